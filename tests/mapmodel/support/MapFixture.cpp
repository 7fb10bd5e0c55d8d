/*
 * Gives the map tests a kernel with undo, a log of its events, a listener that answers size
 * queries, and text dumps for comparing states. The fixture builds the kernel, finds the branch
 * manager in it and attaches the log, after which each delivered event passes through OnEvent and
 * waits until a test takes it. Store and Load carry a map to another fixture as bytes. The
 * destructor undoes this in reverse, because the kernel refers to members of the fixture.
 */
#include "tests/mapmodel/support/MapFixture.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "framework/io/CSXArch.h"
#include "mapmodel/LMMapModel.h"
#include "planning/tree/CLPTreeItem.h"

namespace ideora::test {

int MapEventLog::OnEvent(Event& e) {
  // Stored before the handler runs, so a handler that takes the log finds the current event in it.
  ids_.push_back(e.GetID());
  if (onEvent) onEvent(e);
  return 0;
}

std::string MapEventLog::Take() {
  std::string out;
  char buf[16];
  for (CSXEventEnum id : ids_) {
    // Eight hex digits, a blank and the terminating zero need 10 characters, so 16 are enough for
    // a 32-bit id.
    std::snprintf(buf, sizeof buf, "%x ", static_cast<unsigned>(id));
    out += buf;
  }
  ids_.clear();
  if (!out.empty()) out.pop_back();
  return out;
}

std::string MapEventLog::TakeMap() {
  std::vector<CSXEventEnum> all;
  // The swap empties the log, and just ids from 0x20000 up to 0x2ffff are put back. Events outside
  // that range are therefore gone after this call, not kept for a later Take.
  all.swap(ids_);
  for (CSXEventEnum id : all) {
    if (id >= 0x20000 && id < 0x30000) ids_.push_back(id);
  }
  return Take();
}

bool SizeListener::OnKernelMessage(SXKernelMessage& message) {
  // With answering switched off the query is left unchanged and is not recorded in modes.
  if (message.kind != SLMBranchSizeQuery::kKind || !answer) return false;
  // The cast is valid only because the kind was compared first.
  auto& query = static_cast<SLMBranchSizeQuery&>(message);
  modes.push_back(query.mode);
  query.width = width;
  query.height = height;
  return true;
}

MapFixture::MapFixture() {
  kernel_ = LMCreateMapKernel(&undo_);
  branches_ = GetManagerAs<CLMBranchManager>(Objects(), ll_LMBranchManager);
  // Attached once the kernel is complete, so what happens during its creation is not logged.
  kernel_->GetEventManager()->AttachListener(&log_);
}

MapFixture::~MapFixture() {
  // The log is detached and the kernel destroyed here, while the log and the undo object still
  // exist as members.
  kernel_->GetEventManager()->DetachListener(&log_);
  kernel_.reset();
}

CLPProject* MapFixture::AddPage(double x, double y) {
  return LMAddMapPage(*kernel_, x, y);
}

CLMBranchPos* MapFixture::Central(CLPProject* page) {
  return dynamic_cast<CLMBranchPos*>(branches_->GetRootBranchPos(page));
}

CLMBranchPos* MapFixture::Add(CLMBranchPos* parent, double x, double y, bool autoPlace) {
  return dynamic_cast<CLMBranchPos*>(branches_->AddBranchPos(parent, x, y, autoPlace, nullptr));
}

void MapFixture::Put(CLMBranchPos* pos, double x, double y) {
  kernel_->BeginChange();
  // The placement runs inside a change bracket, so its events are delivered when the bracket
  // closes.
  branches_->PlaceOnly(pos, x, y);
  kernel_->EndChange();
}

std::string MapFixture::Name(CLMBranchPos* pos) {
  // Each step tolerates a missing object, so a dump can name a placement without a topic or task.
  CLMBranch* b = pos ? pos->GetBranchObject() : nullptr;
  ILPTask* t = b ? b->GetTask() : nullptr;
  return t ? SXToUtf8(t->GetName()) : "?";
}

// Writes a subtree as a name followed by its children in brackets, for instance "a(b c(d))". The
// position must not be null, although Name would accept that, because its children are counted.
std::string MapFixture::Tree(CLMBranchPos* pos) {
  std::string out = Name(pos);
  if (pos->GetChildCount() > 0) {
    out += "(";
    for (int32_t i = 0; i < pos->GetChildCount(); ++i) {
      if (i) out += " ";
      out += Tree(pos->GetChildPos(i));
    }
    out += ")";
  }
  return out;
}

std::string MapFixture::Dump() {
  std::ostringstream out;
  Objects().ForEachObject([&](CSXObject* o) {
    // Deleted objects may remain in the table after an undo or redo. Leaving them out lets two
    // states with the same living objects compare equal.
    if (!o->IsAlive()) return;
    // The stream keeps its number base, so it is set back to decimal before the other fields are
    // written.
    out << o->GetID() << ":" << std::hex << o->GetClassID() << std::dec;
    if (auto* b = dynamic_cast<CLMBranch*>(o)) {
      // Read as a reader does: a branch at rest stays so.
      const SLMBranchFields* f = std::as_const(*b).Fields();
      const SLMBranchRareFields& r = f->Rare();
      out << " task" << f->task.GetID() << " f" << f->Flags() << " " << f->Width() << "x"
          << f->Height() << " pic" << r.pictureId << " d" << f->DistanceFromParent() << "/"
          << f->DistanceBetweenSiblings() << " side" << f->Side() << " ord" << r.ordering << " u"
          << r.unnumbered << " n'" << SXToUtf8(f->Number()) << "' q";
      for (int32_t s : r.symbols) out << s << ",";
      out << " fl";
      for (int32_t s : r.flagged) out << s << ",";
      out << " " << r.second1 << "," << r.second2 << "," << r.extraReal << "," << r.extraInteger;
    } else if (auto* p = dynamic_cast<CLMBranchPos*>(o)) {
      const SLMBranchPosFields* f = p->Fields();
      const SLMPoint at = p->GetPosition();
      out << " item" << f->treeItem.GetID() << " (" << at.x << "," << at.y << ") m" << f->mark
          << " s" << f->subBranchesVisible << " v" << f->visible;
    } else if (auto* m = dynamic_cast<CLMBranchManager*>(o)) {
      const auto* state = static_cast<CLMBranchManagerProp*>(m->GetCurrentState());
      for (const auto& [k, e] : state->v.branches) {
        out << " b" << k << "=" << e.first.GetID() << ">" << e.second.GetID();
      }
      for (const auto& [k, e] : state->v.positions) {
        out << " p" << k << "=" << e.first.GetID() << ">" << e.second.GetID();
      }
    } else if (auto* t = dynamic_cast<CLPTask*>(o)) {
      out << " '" << SXToUtf8(t->GetName()) << "' c" << t->GetComplete();
    } else if (auto* i = dynamic_cast<CLPTreeItem*>(o)) {
      ILPTreeItem* parent = i->GetParent();
      // An item without a parent is written as -1. The index is included so that a changed order
      // among siblings shows as well.
      out << " parent" << (parent ? dynamic_cast<CLPTreeItem*>(parent)->GetID() : -1) << " #"
          << i->GetIndex();
    }
    out << "\n";
  });
  // Relations and attached objects dump themselves through their own fields.
  return out.str();
}

std::vector<uint8_t> MapFixture::Store() {
  // No buffer is passed in, so the bytes are fetched from the archive's own file afterwards.
  CSXArch ar(nullptr, 0, false);
  Objects().SetWriteVersion(11);  // the kernel version of current files
  Objects().Serialize(ar);
  ISXBaseFile* file = ar.GetFile();
  std::vector<uint8_t> bytes(static_cast<size_t>(ar.GetPosition()));
  // Writing leaves the file at its end, so it has to be rewound before the bytes are read.
  file->Seek(0, 0);
  file->Read(bytes.data(), bytes.size(), 0);
  return bytes;
}

bool MapFixture::Load(const std::vector<uint8_t>& bytes) {
  // The archive takes a writable pointer, so it works on a copy that lives as long as it does and
  // leaves the caller's bytes unchanged.
  std::vector<uint8_t> copy = bytes;
  CSXArch ar(copy.data(), copy.size(), true);
  return Objects().Serialize(ar);
}

}  // namespace ideora::test
