#include "outline/grid/CSXGridKernel.h"

#include "framework/io/CSXArch.h"
#include "framework/rtti/SXCachedCast.h"
#include "outline/grid/CSXGridIdMarks.h"
#include "outline/grid/CSXGridRestingCells.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {
struct FrameworkGridControl {
  const ClassID* record = nullptr;
  SXGridCreator creator = nullptr;
};
FrameworkGridControl& Installed() {
  static FrameworkGridControl installed;
  return installed;
}
}  // namespace

void CSXGridKernel::SetFrameworkGridControl(const ClassID* record, SXGridCreator creator) {
  Installed() = {record, creator};
}

CSXGridKernel::CSXGridKernel(CSXStateUndoManager* undo) : undo_(undo), shared_(undo != nullptr) {
  if (!undo_) {
    ownUndo_ = std::make_unique<CSXStateUndoManager>();
    undo_ = ownUndo_.get();
  }
  context_ = std::make_unique<CSXGridControlContext>(undo_);
  store_ = std::make_unique<CSXGridObjectManager>();
  store_->SetContext(context_.get());
  store_->SetWriteVersion(kSetVersion);
  store_->SetCompactIdsOnStore(true);
  restingCells_ = std::make_unique<CSXGridRestingCells>(*store_);
  store_->SetRestingReader(restingCells_.get());
  context_->SetRestingCells(restingCells_.get());
  undo_->BeginCommand(0);
  setUpOpen_ = true;
  store_->RegisterManager(&CSXGridControlStyleManager::classID,
                          &CSXGridControlStyleManager::Create);
}

CSXGridKernel::~CSXGridKernel() {
  if (setUpOpen_) undo_->EndCommand();
  store_.reset();
  context_->SetRestingCells(nullptr);
  restingCells_.reset();
  context_.reset();
  ownUndo_.reset();
}

CSXGridControlStyleManager* CSXGridKernel::GetStyleManager() const {
  return SXGridManager<CSXGridControlStyleManager>(store_.get());
}

CSXGridControlHeaderManager* CSXGridKernel::GetHeaderManager() const {
  return context_->GetGridControl();
}

const ClassID* CSXGridKernel::GetGridControlClass() const {
  return Installed().record;
}

bool CSXGridKernel::RegisterGridControlClass(const ClassID* record, SXGridCreator creator) {
  if (!record || !creator) return false;
  return store_->RegisterManager(record, creator);
}

bool CSXGridKernel::RegisterGridControl() {
  return RegisterGridControlClass(Installed().record, Installed().creator);
}

void CSXGridKernel::InitializeKernel() {
  RegisterGridControl();
  const ClassID* gridClass = GetGridControlClass();
  const bool hasGrid = gridClass && store_->GetManager(gridClass);
  if (hasGrid) context_->BeginUpdate();
  FillDefaultStyle();
  if (hasGrid) context_->EndUpdate();
  if (setUpOpen_) {
    setUpOpen_ = false;
    undo_->EndCommand();
  }
  if (!KeepsSetUpInHistory()) undo_->ClearHistory();
}

void CSXGridKernel::FillDefaultStyle() {
  CSXGridControlStyleManager* manager = GetStyleManager();
  CSXGridControlDefaultStyle* style = manager ? manager->GetDefaultStyle() : nullptr;
  if (!style) return;
  auto color = [&](int32_t id, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = dynamic_cast<CSXGridControlStyleAttribColor*>(
        style->GetAttribOrCreate(id, &CSXGridControlStyleAttribColor::classID));
    if (a) a->SetValue(TK_COLOR::FromARGB(0, r, g, b, TKColorRGB));
  };
  // A fresh attribute holds the empty variant, which the kind's no-change test would take for
  // a zero: the values go in whole.
  auto variant = [&](int32_t id, const CSXVariant& value) {
    auto* a = dynamic_cast<CSXGridControlStyleAttribVariant*>(
        style->GetAttribOrCreate(id, &CSXGridControlStyleAttribVariant::classID));
    if (a) a->SetValue(value);
  };
  auto setDouble = [&](int32_t id, double v) {
    CSXVariant value;
    value.SetDouble(v);
    variant(id, value);
  };
  auto setLong = [&](int32_t id, int32_t v) {
    CSXVariant value;
    value.SetLong(v);
    variant(id, value);
  };
  color(1, 222, 222, 222);
  color(2, 0, 0, 0);
  setDouble(3, 1.0);
  setLong(4, 1);
  color(5, 255, 255, 255);
  color(6, 0, 0, 0);
  setLong(7, 1);
  color(8, 0, 0, 0);
  color(9, 0, 0, 0);
  setLong(10, 1);
  setDouble(11, 0.0);
  setDouble(12, 1.57);
  CSXVariant face;
  face.SetString(u"Arial");
  variant(13, face);
  setLong(14, 8);
  setLong(15, 0);
  setLong(16, 3);
  setLong(17, 0);
  color(18, 0, 0, 0);
  color(19, 255, 255, 255);
  setLong(20, 0);
}

bool CSXGridKernel::ValidateLoaded() const {
  const int32_t version = store_->GetStoredKernelVersion();
  if (version < 1 || version > kSetVersion) return false;
  CSXGridControlStyleManager* manager = GetStyleManager();
  CSXGridControlDefaultStyle* defaultStyle = manager ? manager->GetDefaultStyle() : nullptr;
  if (!defaultStyle || !defaultStyle->IsAlive() || defaultStyle->GetBase()) return false;
  CSXGridControlStyle* current = manager->GetCurrentStyle();
  if (!current || !current->IsAlive()) return false;
  CSXGridControlHeaderManager* grid = GetHeaderManager();
  auto kept = [grid](const CSXGridObjectBase* o) {
    return grid ? grid->IsKept(o) : o && o->IsAlive();
  };
  // Every base chain ends: a chain longer than the number of objects runs in a circle.
  const size_t limit = store_->GetObjectCount();
  bool ok = true;
  store_->ForEachObject([&](CSXGridObjectBase* o) {
    if (!ok || SXGridIsCell(o)) return;
    auto* style = SXCachedCast<CSXGridControlStyle>(o);
    if (!style || !kept(style)) return;
    for (const auto& [id, ref] : style->GetOwnAttribs()) {
      if (ref.Get() && !kept(ref.Get())) ok = false;
    }
    size_t steps = 0;
    for (CSXGridControlStyle* s = style->GetBase(); ok && s; s = s->GetBase()) {
      if (s == style || ++steps > limit || !kept(s)) ok = false;
    }
  });
  if (!ok) return false;
  return !grid || grid->ValidateLoaded();
}

std::vector<int32_t> CSXGridKernel::ReplaceableObjects() const {
  // The managers and the single objects of their classes (root, header row, default and
  // current style) are read over; everything else is the outline a load replaces. Cells at rest
  // go with their rows.
  std::vector<int32_t> out;
  store_->ForEachObject([&](CSXGridObjectBase* o) {
    if (!o->IsAlive() || store_->IsSingleInstanceClass(o->GetClassID())) return;
    if (dynamic_cast<CSXGridControlManager*>(o)) return;
    out.push_back(o->GetID());
  });
  return out;
}

bool CSXGridKernel::ValidateReplacing(const CSXGridIdMarks& replaced) const {
  CSXGridControlHeaderManager* grid = GetHeaderManager();
  if (grid) grid->SetReplacedObjects(&replaced);
  const bool ok = ValidateLoaded();
  if (grid) grid->SetReplacedObjects(nullptr);
  return ok;
}

bool CSXGridKernel::Serialize(CSXArch& ar) {
  if (ar.IsStoring()) return store_->Serialize(ar);
  // One outer level of the bracket: the whole load is one step that can still be cancelled.
  context_->BeginUpdate();
  // Only its own history: a shared one is its owner's to keep.
  if (loadStartsHistory_ && !shared_) undo_->MakeStepBaseline();
  // What the outline holds now: a sound load takes its place whole, checked without it first
  // so that a refused load touches none of it.
  const std::vector<int32_t> replaced = ReplaceableObjects();
  CSXGridIdMarks marks(store_->GetObjectCount());
  for (int32_t id : replaced) marks.Mark(id);
  // Marked for the load too: its end tells whether the tree it read is one against them, and
  // the checks below take that answer instead of walking a large tree again.
  CSXGridControlHeaderManager* before = GetHeaderManager();
  if (before) before->SetReplacedObjects(&marks);
  restingCells_->BeginLoad();
  const bool ok = store_->Serialize(ar) && ValidateReplacing(marks);
  if (before) before->SetReplacedObjects(nullptr);
  if (!ok) {
    ar.SetError();
    restingCells_->ForgetLastLoad();
    context_->EndUpdateCancel();
    if (CSXGridControlHeaderManager* grid = GetHeaderManager()) grid->OnLoadFailed();
    // Links are not part of the snapshots: lay them again over the restored state.
    store_->ForEachObject([](CSXGridObjectBase* o) {
      if (auto* style = SXCachedCast<CSXGridControlStyle>(o)) style->RelistenToBase();
      if (auto* row = SXCachedCast<CSXGridControlRow>(o)) row->RelistenToStyle();
      if (auto* cell = SXCachedCast<CSXGridControlCell>(o)) cell->RelistenToStyle();
    });
    return false;
  }
  for (int32_t id : replaced) {
    auto* o = dynamic_cast<CSXGridControlObject*>(store_->FindObject(id));
    if (o && o->IsAlive()) o->MarkDeleted();
  }
  context_->EndUpdate();
  return true;
}
