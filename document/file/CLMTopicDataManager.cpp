#include "document/file/CLMTopicDataManager.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

#include "document/CLMDocument.h"
#include "document/presets/CLMStylePresetManager.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/rtti/SXCachedCast.h"
#include "framework/serialize/SXPictureArchive.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapdrawing/topic/LMTopicLayout.h"
#include "mapmodel/branch/CLMBranch.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/events/CLMEvents.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/text/CSXRichTextService.h"

namespace {

// While a page built at once is shown and measured: the drawings its view brought up to date.
// The page's sizes are asked right after the view drew it, with nothing changed in between, so
// that those drawings answer with the size they have.
struct SShownPage {
  const CLMTopicDataManager* manager = nullptr;
  TSXPointerSet<const CLMTopicDrawing*> laidOut;
};
thread_local SShownPage tShownPage;

constexpr double kFailedWidth = 100.0;
constexpr double kFailedHeight = 30.0;

bool IsDeletedPosition(const ILMBranchPos* position) {
  auto* undoable = dynamic_cast<const CSXStateUndoObject*>(position);
  return undoable && undoable->IsDeleted();
}

const CSXObject* KernelObjectOf(const ILMBranch* topic) {
  return dynamic_cast<const CSXObject*>(topic);
}

const CSXObject* KernelObjectOf(const ILMBranchPos* position) {
  return dynamic_cast<const CSXObject*>(position);
}

// A floating topic's (or a central topic's) level, without counting the levels above: asked of
// every topic above one being styled.
bool AtLevelZero(ILMBranchPos* position) {
  ILPTreeItem* item = position ? position->GetTreeItem() : nullptr;
  ILPTreeItem* parent = item ? item->GetParent() : nullptr;
  return parent && !parent->GetParent();
}

bool IsRootItem(ILMBranchPos* position) {
  ILPTreeItem* item = position ? position->GetTreeItem() : nullptr;
  return item && item->GetParent() == nullptr;
}

// The font table group of a rich text; empty for plain text, which is measured in the default
// font.
SXStringView FontTableOf(SXStringView text) {
  if (!CSXRichTextService::IsRtfText(text)) return {};
  const size_t at = text.find(u"{\\fonttbl");
  if (at == SXStringView::npos) return text.substr(0, 5);
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++i;  // an escaped brace opens or closes nothing
    } else if (text[i] == u'{') {
      ++depth;
    } else if (text[i] == u'}' && --depth == 0) {
      return text.substr(at, i + 1 - at);
    }
  }
  return text.substr(at);
}

// A picture record, then a count and that many ids.
struct LoadedGroup {
  std::unique_ptr<ISXPicture> picture;
  std::vector<int32_t> ids;
};

bool ReadGroups(CSXArch& ar, std::vector<LoadedGroup>& groups) {
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 16)) return false;
  groups.reserve(static_cast<size_t>(count));
  for (int32_t g = 0; g < count; ++g) {
    LoadedGroup group;
    group.picture = ReadImageFromArchive(ar);
    int32_t k = 0;
    ar.ReadLong(k);
    if (ar.HasError() || k < 0 || !ar.CheckCount(static_cast<uint64_t>(k), 4)) return false;
    group.ids.resize(static_cast<size_t>(k));
    for (int32_t& id : group.ids) ar.ReadLong(id);
    if (ar.HasError()) return false;
    groups.push_back(std::move(group));
  }
  return true;
}

}  // namespace

// ---- topic data

SXString CLLMTopicData::GetInplaceText() const {
  ILPTask* task = topic_ ? topic_->GetTask() : nullptr;
  return task ? task->GetName() : SXString();
}

void CLLMTopicData::SetInplaceText(const SXString& text) {
  if (ILPTask* task = topic_ ? topic_->GetTask() : nullptr) task->SetName(text);
}

// ---- the manager

CLMTopicDataManager::CLMTopicDataManager(CLMDocument* document, CSXStateUndoManager* undo)
    : CSXStateUndoObject(undo), document_(document) {
  Subscribe(kEvBranchAdd, [this](Event& e) {
    OnBranchAdded(static_cast<CLMEventBranch&>(e).GetObject());
    return 0;
  });
  Subscribe(kEvBranchDel, [this](Event& e) {
    OnBranchDeleted(static_cast<CLMEventBranch&>(e).GetObject());
    return 0;
  });
  Subscribe(kEvBranchUpdate, [](Event&) { return 0; });
}

CLMTopicDataManager::~CLMTopicDataManager() {
  DetachFromAll();
  if (CSXKernelMessageBroadcaster* b = GetBroadcaster()) b->RemoveObserver(this);
  drawingOf_.clear();
  positionOf_.clear();
  namedBy_.clear();
  own_.clear();
  takenLinks_.clear();
  takenKeys_.clear();
  untakenPositions_.clear();
  untakenDrawings_.clear();
  shapePictures_.clear();
}

void CLMTopicDataManager::Connect(CSXKernel& kernel) {
  kernel_ = &kernel;
  if (CSXKernelMessageBroadcaster* b = kernel.GetMessageBroadcaster()) b->AddObserver(this);
  if (auto* events = kernel.GetEventManager()) events->AttachListener(this);
}

CSXObjectManager* CLMTopicDataManager::KernelObjects() const {
  return kernel_ ? kernel_->GetObjectManager() : nullptr;
}

void CLMTopicDataManager::OnBranchAdded(ILMBranch* topic) {
  if (!topic || HasTopicData(topic)) return;
  if (CLMTopicDataManagerProp* f = ListFields()) f->list.Set(topic, nullptr);
}

void CLMTopicDataManager::ListBuiltTopics(const std::vector<ILMBranchPos*>& positions) {
  std::vector<ILMBranch*> topics;
  topics.reserve(positions.size());
  for (ILMBranchPos* pos : positions) {
    if (ILMBranch* topic = pos ? pos->GetBranch() : nullptr) topics.push_back(topic);
  }
  if (topics.empty()) return;
  std::sort(topics.begin(), topics.end(), std::less<ILMBranch*>());
  CLMTopicDataManagerProp* f = ListFields();
  if (!f) return;
  // Merged with the list in key order, rather than one insert each into the middle of the
  // list; a topic listed already keeps its entry, as OnBranchAdded leaves it.
  decltype(f->list)::List merged;
  auto listed = f->list.begin();
  const auto end = f->list.end();
  const std::less<ILMBranch*> less;
  for (size_t i = 0; i < topics.size(); ++i) {
    ILMBranch* topic = topics[i];
    if (i > 0 && topic == topics[i - 1]) continue;
    for (; listed != end && less(listed->first, topic); ++listed) merged.push_back(*listed);
    if (listed != end && listed->first == topic) continue;
    merged.push_back({topic, nullptr});
  }
  for (; listed != end; ++listed) merged.push_back(*listed);
  f->list.AssignSorted(std::move(merged));
}

void CLMTopicDataManager::OnBranchDeleted(ILMBranch* topic) {
  if (!HasTopicData(topic)) return;
  if (CLMTopicDataManagerProp* f = ListFields()) f->list.erase(topic);
}

CLLMTopicData* CLMTopicDataManager::FindTopicData(ILMBranch* topic) {
  return ListedTopicData(topic, true);
}

CLLMTopicData* CLMTopicDataManager::ListedTopicData(ILMBranch* topic, bool make) {
  CLMTopicDataManagerProp* f = ListFields();
  CLLMTopicData* const* data = f && topic ? f->list.Get(topic) : nullptr;
  if (!data) return nullptr;
  if (*data) return *data;
  CLLMTopicData* own = own_.Find(topic);
  if (!own && make) {
    own = &made_.emplace_back(topic);
    own_.Set(topic, own);
  }
  return own;
}

bool CLMTopicDataManager::HasTopicData(ILMBranch* topic) {
  CLMTopicDataManagerProp* f = ListFields();
  return f && topic && f->list.contains(topic);
}

CSXInplaceEditBaseData* CLMTopicDataManager::TopicEditData(ILMTopicDrawing* drawing, bool make) {
  ILMBranchPos* position = FindBranchPos(drawing);
  ILMBranch* topic = position && !IsDeletedPosition(position) ? position->GetBranch() : nullptr;
  return ListedTopicData(topic, make);
}

size_t CLMTopicDataManager::GetTopicDataCount() {
  CLMTopicDataManagerProp* f = ListFields();
  return f ? f->list.size() : 0;
}

// ---- bindings

bool CLMTopicDataManager::CanTakeLinks() const {
  return !linksSource_ && drawingOf_.empty() && positionOf_.empty() && namedBy_.empty();
}

bool CLMTopicDataManager::TakeLinks(const void* source, const LinkMap& links, const KeyMap& keys) {
  if (!source || !CanTakeLinks() || links.size() != keys.size()) return false;
  linksSource_ = source;
  takenLinks_ = links;
  takenKeys_ = keys;
  untakenPositions_.clear();
  untakenDrawings_.clear();
  takenTouched_ = false;
  return true;
}

void CLMTopicDataManager::ReleaseLinks(const void* source) {
  if (!source || source != linksSource_) return;
  if (takenTouched_) {
    ThawLinks();
    return;
  }
  linksSource_ = nullptr;
  takenLinks_.clear();
  takenKeys_.clear();
  untakenPositions_.clear();
  untakenDrawings_.clear();
}

ILMTopicDrawing* CLMTopicDataManager::DrawingOf(ILMBranchPos* position) const {
  if (ILMTopicDrawing* drawing = drawingOf_.Find(position)) return drawing;
  if (!linksSource_ || untakenPositions_.Contains(position)) return nullptr;
  ILMTopicDrawing* const* taken = takenLinks_.Get(position);
  return taken ? *taken : nullptr;
}

ILMBranchPos* CLMTopicDataManager::PositionOf(ILMTopicDrawing* drawing) const {
  if (ILMBranchPos* position = positionOf_.Find(drawing)) return position;
  if (!linksSource_ || untakenDrawings_.Contains(drawing)) return nullptr;
  ILMBranchPos* const* taken = takenKeys_.Get(drawing);
  return taken ? *taken : nullptr;
}

void CLMTopicDataManager::ErasePosition(ILMBranchPos* position) {
  drawingOf_.EraseAll(position);
  if (linksSource_ && takenLinks_.contains(position)) {
    untakenPositions_.Insert(position);
    takenTouched_ = true;
  }
}

void CLMTopicDataManager::EraseDrawing(ILMTopicDrawing* drawing) {
  positionOf_.EraseAll(drawing);
  if (linksSource_ && takenKeys_.contains(drawing)) {
    untakenDrawings_.Insert(drawing);
    takenTouched_ = true;
  }
}

void CLMTopicDataManager::ThawLinks() {
  if (!linksSource_) return;
  LinkMap links;
  KeyMap keys;
  links.swap(takenLinks_);
  keys.swap(takenKeys_);
  TSXPointerSet<ILMBranchPos*> untakenPositions;
  TSXPointerSet<ILMTopicDrawing*> untakenDrawings;
  untakenPositions.swap(untakenPositions_);
  untakenDrawings.swap(untakenDrawings_);
  linksSource_ = nullptr;
  takenTouched_ = false;
  drawingOf_.reserve(drawingOf_.size() + links.size());
  positionOf_.reserve(positionOf_.size() + keys.size());
  for (const auto& [position, drawing] : links) {
    if (!untakenPositions.Contains(position) && !drawingOf_.Find(position))
      drawingOf_.Set(position, drawing);
  }
  for (const auto& [drawing, position] : keys) {
    if (!untakenDrawings.Contains(drawing) && !positionOf_.Find(drawing))
      positionOf_.Set(drawing, position);
  }
}

void CLMTopicDataManager::BindTopicData(ILMBranchPos* position, ILMTopicDrawing* drawing) {
  if (!position || !drawing) return;
  if (linksSource_ && (takenLinks_.contains(position) || takenKeys_.contains(drawing)))
    takenTouched_ = true;
  ILMTopicDrawing* was = DrawingOf(position);
  if (was != drawing) {
    // The position's drawing before, if it still names the position, goes on naming it.
    if (was && PositionOf(was) == position) namedBy_.Add(position, was);
    drawingOf_.Set(position, drawing);
  }
  ILMBranchPos* named = PositionOf(drawing);
  // The drawing named another position (or this one, as a former drawing of it): it names
  // this position now, as its drawing.
  if (named) namedBy_.Erase(named, drawing);
  if (named != position) positionOf_.Set(drawing, position);
}

void CLMTopicDataManager::RemoveTopicData(ILMBranchPos* position) {
  // Every drawing that names the position: its drawing, and the former ones in the reverse index
  // rather than found by a walk over all drawings.
  if (ILMTopicDrawing* drawing = DrawingOf(position)) {
    if (PositionOf(drawing) == position) EraseDrawing(drawing);
    ErasePosition(position);
  }
  namedBy_.ForEachOf(position, [&](ILMTopicDrawing* drawing) { EraseDrawing(drawing); });
  namedBy_.EraseAll(position);
}

void CLMTopicDataManager::ForgetDeletedPositions() {
  std::vector<ILMBranchPos*> gone;
  auto note = [&](ILMBranchPos* position, ILMTopicDrawing*) {
    ++positionsLookedAt_;
    if (IsDeletedPosition(position)) gone.push_back(position);
  };
  drawingOf_.ForEach(note);
  namedBy_.ForEach(note);
  if (linksSource_) {
    for (const auto& [position, drawing] : takenLinks_) {
      if (!drawingOf_.Find(position) && !untakenPositions_.Contains(position))
        note(position, drawing);
    }
  }
  for (ILMBranchPos* position : gone) RemoveTopicData(position);
}

void CLMTopicDataManager::ForgetDeletedPositions(const std::vector<ILMBranchPos*>& among) {
  for (ILMBranchPos* position : among) {
    ++positionsLookedAt_;
    if (position && IsDeletedPosition(position)) RemoveTopicData(position);
  }
}

ILMBranchPos* CLMTopicDataManager::FindBranchPos(ILMTopicDrawing* drawing) const {
  return drawing ? PositionOf(drawing) : nullptr;
}

ILMTopicDrawing* CLMTopicDataManager::FindTopicDrawing(ILMBranchPos* position) const {
  return position ? DrawingOf(position) : nullptr;
}

void CLMTopicDataManager::ApplyCustomImage(ILMBranchPos* position) {
  // Asked of every topic an open binds, and few have a shape picture: the drawing is looked up
  // only for those.
  auto shape = shapePictures_.find(position);
  if (shape == shapePictures_.end()) return;
  if (ILMTopicDrawing* drawing = FindTopicDrawing(position))
    drawing->SetShapePictureId(shape->second);
}

int32_t CLMTopicDataManager::GetLoadedShapePicture(ILMBranchPos* position) const {
  auto it = shapePictures_.find(position);
  return it == shapePictures_.end() ? -1 : it->second;
}

// ---- sizes

bool CLMTopicDataManager::MeasureText(SXStringView text, double wrapWidth, TSXPoint<double>& size) {
  return measurer_.Measure(text, wrapWidth, size);
}

bool CLMTopicDataManager::MeasureTextUnwrapped(SXStringView text, TSXPoint<double>& size) {
  return measurer_.Measure(text, kUnwrapped, size);
}

TSXPoint<double> CLMTopicDataManager::MeasureTopicText(SXStringView text, double wrapWidth) {
  TSXPoint<double> size;
  if (!measurer_.Measure(text, wrapWidth <= 0 ? kDefaultWrapWidth : wrapWidth, size)) {
    size = {kFailedWidth, kFailedHeight};
  }
  return size;
}

bool CLMTopicDataManager::TrustStoredTextSizes(const std::vector<CLMTopicDrawing*>& drawings) {
  struct Stored {
    SXStringView text;
    double wrap;
    SXPointD size;
  };
  // A word per text, read again from its topic when asked: the open calls this near its highest
  // memory. The low bit marks a topic's number text. In small blocks, since the free room then
  // lies in small pieces and one block of a large map's texts would stand above them all.
  std::deque<uintptr_t> texts;
  for (CLMTopicDrawing* d : drawings) {
    // Read as the topics rest: the open holds no snapshot of them here.
    CLMTopicDrawing::StoredText f;
    // A pending manual resize measures at a width of its own.
    if (!d || !d->ReadStoredText(f) || f.extras->requestedWrap > 0) continue;
    static_assert(alignof(CLMTopicDrawing) > 1);
    texts.push_back(reinterpret_cast<uintptr_t>(d));
    if (!f.extras->numberText.empty()) texts.push_back(reinterpret_cast<uintptr_t>(d) | 1);
  }
  if (texts.empty()) return false;
  // Nothing here changes a topic's stored text: every read gives what the first one gave.
  auto read = [](uintptr_t word) {
    auto* d = reinterpret_cast<CLMTopicDrawing*>(word & ~uintptr_t{1});
    CLMTopicDrawing::StoredText f;
    d->ReadStoredText(f);
    if (word & 1) return Stored{f.extras->numberText, kUnwrapped, f.extras->numberSize};
    return Stored{f.text, f.extras->textWidth, f.textSize};
  };
  auto at = [&](size_t i) { return read(texts[i]); };
  // The sample: texts spread over the map, and the first text of every set of fonts a rich text
  // names, since a font missing here changes only the texts that use it.
  const size_t step = std::max<size_t>(1, texts.size() / kTrustSample);
  std::unordered_set<SXStringView> fontSets;
  // Equal texts stored with different sizes are left to be measured. Each text is grouped with
  // the first equal one in one walk in the topics' order, through an open-addressed table of
  // half hashes and indexes: the texts of a large map are read in the order they lie in memory,
  // and only a text whose half hash is met again is compared with the one that has it.
  size_t bits = 6;
  while ((size_t{1} << bits) < 2 * texts.size()) ++bits;
  const size_t mask = (size_t{1} << bits) - 1;
  constexpr uint64_t kFree = UINT64_MAX;
  std::vector<uint64_t> slots(mask + 1, kFree);
  // The first text of each one's group; by its first text, whether a group's sizes disagree or
  // its number text is remembered.
  std::vector<uint32_t> first(texts.size());
  constexpr uint8_t kDisagree = 1;
  constexpr uint8_t kRemembered = 2;
  std::vector<uint8_t> disagrees(texts.size(), 0);
  size_t i = 0;
  for (auto it = texts.begin(); it != texts.end(); ++it, ++i) {
    const Stored s = read(*it);
    const bool newFonts = fontSets.insert(FontTableOf(s.text)).second;
    if (i % step == 0 || newFonts) {
      TSXPoint<double> size;
      if (!measurer_.MeasureAnew(s.text, s.wrap, size) || size != s.size) return false;
    }
    const size_t hash =
        std::hash<SXStringView>()(s.text) ^ (std::hash<double>()(s.wrap) * 0x9E3779B97F4A7C15ull);
    const auto half = static_cast<uint32_t>(hash ^ (hash >> 32));
    first[i] = static_cast<uint32_t>(i);
    for (size_t slot = (half * 0x9E3779B9u) & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == kFree) {
        slots[slot] = (uint64_t{half} << 32) | i;
        break;
      }
      if (static_cast<uint32_t>(slots[slot] >> 32) != half) continue;
      const auto other = static_cast<uint32_t>(slots[slot]);
      const Stored t = at(other);
      if (!(t.text == s.text && t.wrap == s.wrap)) continue;
      first[i] = other;
      if (t.size != s.size) disagrees[other] = kDisagree;
      break;
    }
  }
  std::vector<uint64_t>().swap(slots);
  // A group whose sizes agree, and agree with an answer remembered before, is trusted: its
  // drawings keep their sizes and its number text is remembered by the first of the group.
  // Its first text comes before the others.
  std::vector<uint32_t> remembered;
  i = 0;
  for (auto it = texts.begin(); it != texts.end(); ++it, ++i) {
    const uint32_t lead = first[i];
    if (lead == i && disagrees[i] != kDisagree) {
      const Stored s = read(*it);
      if (measurer_.Contradicts(s.text, s.wrap, s.size)) disagrees[i] = kDisagree;
    }
    if (disagrees[lead] == kDisagree) continue;
    if (!(*it & 1)) {
      reinterpret_cast<CLMTopicDrawing*>(*it)->TrustStoredTextSize();
    } else if (disagrees[lead] != kRemembered) {
      disagrees[lead] = kRemembered;
      remembered.push_back(lead);
    }
  }
  // Let go before the remembered sizes are added: this is the open's highest point.
  std::vector<uint32_t>().swap(first);
  std::vector<uint8_t>().swap(disagrees);
  std::sort(remembered.begin(), remembered.end());
  measurer_.Reserve(measurer_.GetEntryCount() + remembered.size());
  for (uint32_t r : remembered) {
    const Stored s = at(r);
    measurer_.Remember(s.text, s.wrap, s.size);
  }
  return true;
}

struct CLMTopicDataManager::SSizeBatch {
  std::vector<std::pair<const CSXDStyle*, LMTopicStyleValues>> styles;
  std::optional<bool> numbering;
};

CLMTopicDataManager::CSizeBatch::CSizeBatch(CLMTopicDataManager* manager) : manager_(manager) {
  // An inner batch leaves the outer one's values in place.
  if (manager_ && !manager_->sizeBatch_) {
    manager_->sizeBatch_ = std::make_unique<SSizeBatch>();
  } else {
    manager_ = nullptr;
  }
}

CLMTopicDataManager::CSizeBatch::~CSizeBatch() {
  if (manager_) manager_->sizeBatch_.reset();
}

TSXPoint<double> CLMTopicDataManager::CalculateTopicSize(const SXString& text, CSXDStyle* style,
                                                         CLMTopicDrawing* drawing) {
  ILMBranchPos* position = !drawing             ? nullptr
                           : drawing == sizing_ ? sizingPosition_
                                                : FindBranchPos(drawing);
  return SizeTopic(text, style, drawing, position);
}

std::optional<TSXPoint<double>> CLMTopicDataManager::CalculateUndrawnSize(ILMBranchPos* position,
                                                                          CSXDStyle* style) {
  ILMBranch* topic = position ? position->GetBranch() : nullptr;
  ILPTask* task = topic ? topic->GetTask() : nullptr;
  // A picture's area and a symbol strip are sized from what the drawing holds.
  if (!task || topic->GetPictureId() != -1 || topic->GetQuickSymbolCount() > 0) return {};
  const SXString name = task->GetName();
  // A drawing given no text measures none.
  TSXPoint<double> text;
  if (!name.empty() && !measurer_.Measure(name, kDefaultWrapWidth, text)) return {};
  return SizeTopic(name, style, nullptr, position, &text);
}

void CLMTopicDataManager::SetBuiltPageSizer(UndrawnSizer sizer) {
  builtPageSizer_ = std::move(sizer);
  // Every topic of the page is sized with the same few styles, which do not change meanwhile.
  if (builtPageSizer_ && !sizeBatch_) {
    sizeBatch_ = std::make_unique<SSizeBatch>();
    sizerBatch_ = true;
  } else if (!builtPageSizer_ && sizerBatch_) {
    sizeBatch_.reset();
    sizerBatch_ = false;
  }
}

TSXPoint<double> CLMTopicDataManager::SizeTopic(const SXString& text, CSXDStyle* style,
                                                CLMTopicDrawing* drawing, ILMBranchPos* position,
                                                const TSXPoint<double>* measured) {
  LMTopicParts parts;
  SXString number;
  bool numbered = false;
  if (position) {
    if (sizeBatch_ && sizeBatch_->numbering) {
      numbered = *sizeBatch_->numbering;
    } else {
      CSXKernelProperty* properties = document_ ? document_->GetProperties() : nullptr;
      numbered = properties && properties->GetBool(kPropAutoNumbering);
      if (sizeBatch_) sizeBatch_->numbering = numbered;
    }
  }
  if (numbered) {
    CSXObjectManager* om = KernelObjects();
    auto* branches = om ? GetManagerAs<CLMBranchManager>(*om, ll_LMBranchManager) : nullptr;
    if (branches) number = branches->GetNumber(position);
  }
  if (!number.empty() && !MeasureTextUnwrapped(number, parts.number)) parts.number = {};
  if (drawing) {
    // Read as the drawing stands: a topic at rest whose layout is the stored one stays so. The
    // text size is stored with the layout.
    parts.text = drawing->MeasureLaidText();
    parts.picture = drawing->GetPictureAreaSize();
    ILMBranch* topic = !position                                     ? nullptr
                       : position == sizingPosition_ && sizingTopic_ ? sizingTopic_
                                                                     : position->GetBranch();
    if (topic && !drawing->IsDeleted()) {
      const SLMTopicExtraFields& x = drawing->ReadExtras();
      parts.symbols =
          LMSymbolStripSize(topic->GetQuickSymbolCount(), x.symbolWidth, x.symbolHeight);
    }
  } else if (measured) {
    parts.text = *measured;
  } else if (!text.empty() || !position) {
    parts.text = MeasureTopicText(text, kDefaultWrapWidth);
  }
  LMTopicStyleValues values;
  if (sizeBatch_) {
    auto& read = sizeBatch_->styles;
    auto it =
        std::find_if(read.begin(), read.end(), [&](const auto& e) { return e.first == style; });
    if (it == read.end()) it = read.insert(read.end(), {style, LMReadTopicStyle(style)});
    values = it->second;
  } else {
    values = LMReadTopicStyle(style);
  }
  const LMTopicLayout layout = LMLayoutTopic(parts, values);
  if (drawing) {
    CLMTopicDrawing::Layout stored;
    stored.symbolStripSize = parts.symbols;
    stored.numberSize = parts.number;
    stored.textSize = parts.text;
    stored.box = layout.content;
    stored.numberOffset = layout.numberAt;
    stored.symbolStripOffset = layout.symbolsAt;
    stored.pictureOffset = layout.pictureAt;
    stored.textOffset = layout.textAt;
    stored.numberText = number;
    drawing->StoreLayout(stored);
  }
  return layout.outer;
}

int32_t CLMTopicDataManager::StyleKeyOf(ILMBranchPos* position) {
  if (!position) return 0;
  if (position->IsCentralTopic()) return 0;
  if (AtLevelZero(position)) return 8;
  int32_t steps = 0;
  for (ILMBranchPos* p = position->GetParentBranchPos(); p; p = p->GetParentBranchPos()) {
    if (IsRootItem(p)) return 2;
    if (p->IsCentralTopic()) return 1 + std::min(steps, 4);
    if (AtLevelZero(p)) return 9;
    ++steps;
  }
  return 2;
}

TSXPoint<double> CLMTopicDataManager::CalculatePositionSize(ILMBranchPos* position) {
  CSXDStyle* style = nullptr;
  CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr;
  if (CLMStylePreset* preset = presets ? presets->GetCurrentPreset() : nullptr) {
    auto it = preset->styles.find(StyleKeyOf(position));
    if (it != preset->styles.end()) style = it->second;
  }
  ILMBranch* topic = position ? position->GetBranch() : nullptr;
  ILPTask* task = topic ? topic->GetTask() : nullptr;
  return CalculateTopicSize(task ? task->GetName() : SXString(), style, nullptr);
}

TSXPoint<double> CLMTopicDataManager::UpdateTopicDrawing(ILMBranchPos* position) {
  return UpdateBoundTopicDrawing(position,
                                 dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(position)));
}

TSXPoint<double> CLMTopicDataManager::UpdateBoundTopicDrawing(ILMBranchPos* position,
                                                              CLMTopicDrawing* drawing,
                                                              bool opening, ILMBranch* topic) {
  if (!position) return {};
  if (!topic) topic = position->GetBranch();
  if (!drawing || !topic) return {};
  const int32_t count = topic->GetQuickSymbolCount();
  std::vector<int32_t> symbols;
  for (int32_t i = 0; i < count; ++i) symbols.push_back(topic->GetQuickSymbol(i));
  drawing->SetSymbolIds(symbols);
  if (const int32_t picture = topic->GetPictureId(); drawing->GetPictureId() != picture)
    drawing->SetImageId(picture);
  // While only taken links bind (one position to each drawing, both ways), the drawing's
  // position is this one.
  const bool known = linksSource_ && drawingOf_.empty() && positionOf_.empty() &&
                     untakenPositions_.empty() && untakenDrawings_.empty();
  const CLMTopicDrawing* const outer = std::exchange(sizing_, known ? drawing : nullptr);
  ILMBranchPos* const outerPosition = std::exchange(sizingPosition_, position);
  ILMBranch* const outerTopic = std::exchange(sizingTopic_, topic);
  if (!(opening && drawing->IsLaidAsRead())) drawing->RefreshLayout();
  sizing_ = outer;
  sizingPosition_ = outerPosition;
  sizingTopic_ = outerTopic;
  if (tShownPage.manager == this) tShownPage.laidOut.Insert(drawing);
  return drawing->GetSize();
}

bool CLMTopicDataManager::OnKernelMessage(SXKernelMessage& message) {
  if (message.kind == SLMPageBuiltMessage::kKind) {
    // A page built without events: its topics are listed as their adds would have listed them.
    auto& built = static_cast<SLMPageBuiltMessage&>(message);
    if (built.stage == SLMPageBuiltMessage::kTopicsMade && built.topics) {
      // Every topic's text is measured next: room for their answers at once.
      measurer_.Reserve(measurer_.GetEntryCount() + built.topics->size());
      ListBuiltTopics(*built.topics);
      tShownPage.manager = this;
      tShownPage.laidOut.clear();
      tShownPage.laidOut.reserve(built.topics->size());
    } else if (built.stage == SLMPageBuiltMessage::kPageFinished) {
      SetBuiltPageSizer(nullptr);
      if (tShownPage.manager == this) {
        tShownPage.manager = nullptr;
        tShownPage.laidOut.clear();
      }
    }
    return false;
  }
  if (message.kind != SLMBranchSizeQuery::kKind) return false;
  auto& query = static_cast<SLMBranchSizeQuery&>(message);
  const auto isDrawn = [&] {
    ILMBranch* topic = query.object ? query.object->GetBranch() : nullptr;
    return topic && HasTopicData(topic) && FindTopicDrawing(query.object);
  };
  // Looked up only where it decides: a built page's sizer answers for every topic of the page.
  std::optional<bool> known;
  if (query.refreshOnly) known = isDrawn();
  // A size nobody reads is not measured.
  if (known && !*known) return true;
  if (builtPageSizer_) {
    if (const std::optional<TSXPoint<double>> size = builtPageSizer_(query.object)) {
      query.width = size->x;
      query.height = size->y;
      return true;
    }
  }
  const bool drawn = known ? *known : isDrawn();
  auto* shown = drawn && tShownPage.manager == this
                    ? dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(query.object))
                    : nullptr;
  const TSXPoint<double> size = shown && tShownPage.laidOut.Contains(shown) ? shown->GetSize()
                                : drawn ? UpdateTopicDrawing(query.object)
                                        : CalculatePositionSize(query.object);
  query.width = size.x;
  query.height = size.y;
  return true;
}

// ---- item 440

int32_t CLMTopicDataManager::StoredIdOf(const CSXObject* object) const {
  CSXObjectManager* om = KernelObjects();
  if (!om || !object) return -1;
  return om->GetStoredId(object, object->GetID());
}

bool CLMTopicDataManager::Serialize(CSXArch& ar) {
  return ar.IsStoring() ? Store(ar) : Load(ar);
}

bool CLMTopicDataManager::Store(CSXArch& ar) {
  CLMTopicDataManagerProp* f = ListFields();
  const decltype(f->list) list = f ? f->list : decltype(f->list)();
  // In id order, so that the same document always writes the same bytes.
  std::vector<std::pair<int32_t, int32_t>> entries;
  for (const auto& [topic, data] : list) {
    entries.emplace_back(StoredIdOf(KernelObjectOf(topic)),
                         StoredIdOf(KernelObjectOf(data ? data->GetTopic() : topic)));
  }
  std::sort(entries.begin(), entries.end());
  ar.WriteLong(static_cast<int32_t>(entries.size()));
  for (const auto& [key, owner] : entries) {
    ar.WriteLong(key);
    ar.WriteLong(owner);
  }
  // One group per distinct picture, with the topics (or positions) that show it.
  std::vector<std::pair<ISXPicture*, std::vector<int32_t>>> pictures;
  std::vector<std::pair<ISXPicture*, std::vector<int32_t>>> shapes;
  auto add = [](auto& groups, ISXPicture* picture, int32_t id) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == picture; });
    if (it == groups.end()) {
      groups.push_back({picture, {}});
      it = groups.end() - 1;
    }
    if (std::find(it->second.begin(), it->second.end(), id) == it->second.end()) {
      it->second.push_back(id);
    }
  };
  CSXImageStore* custom = document_ ? document_->GetCustomPictures() : nullptr;
  // Positions in id order: the same document writes the same bytes.
  std::vector<std::pair<int32_t, std::pair<ILMTopicDrawing*, ILMBranchPos*>>> bound;
  auto collect = [&](ILMTopicDrawing* drawing, ILMBranchPos* position) {
    if (position && !IsDeletedPosition(position)) {
      bound.push_back({StoredIdOf(KernelObjectOf(position)), {drawing, position}});
    }
  };
  positionOf_.ForEach(collect);
  if (linksSource_) {
    for (const auto& [drawing, position] : takenKeys_) {
      if (!positionOf_.Find(drawing) && !untakenDrawings_.Contains(drawing))
        collect(drawing, position);
    }
  }
  // Drawings of one position (there may be several) by their own ids.
  auto drawingId = [](ILMTopicDrawing* d) {
    CSXDDrawing* drawing = d ? d->AsDrawing() : nullptr;
    return drawing ? drawing->GetId() : -1;
  };
  std::sort(bound.begin(), bound.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return drawingId(a.second.first) < drawingId(b.second.first);
  });
  for (const auto& [positionId, pair] : bound) {
    const auto& [drawing, position] = pair;
    auto* topicDrawing = dynamic_cast<CLMTopicDrawing*>(drawing);
    ILMBranch* topic = position->GetBranch();
    if (!topicDrawing || !topic) continue;
    auto* dm = dynamic_cast<CLMIdeoraDrawManager*>(topicDrawing->GetDrawManager());
    // A picture that resolves to nothing is left out: an empty record is no picture to reload.
    if (ISXPicture* picture =
            topic->GetPictureId() != -1 && dm ? dm->GetImageById(topic->GetPictureId()) : nullptr) {
      add(pictures, picture, StoredIdOf(KernelObjectOf(topic)));
    }
    const int32_t shapeId = topicDrawing->GetShapePictureId();
    if (ISXPicture* picture = shapeId >= 0 && custom ? custom->GetPicture(shapeId) : nullptr) {
      add(shapes, picture, positionId);
    }
  }
  for (const auto* groups : {&pictures, &shapes}) {
    ar.WriteLong(static_cast<int32_t>(groups->size()));
    for (const auto& [picture, ids] : *groups) {
      WriteImageToArchive(picture, ar);
      ar.WriteLong(static_cast<int32_t>(ids.size()));
      for (int32_t id : ids) ar.WriteLong(id);
    }
  }
  return !ar.HasError();
}

bool CLMTopicDataManager::Load(CSXArch& ar) {
  loading_ = true;
  loadedDocumentPictures_.clear();
  loadedCustomPictures_.clear();
  shapePicturesBeforeLoad_ = shapePictures_;
  CSXObjectManager* om = KernelObjects();
  if (!om) return false;
  auto resolve = [&](int32_t id) -> CSXObject* {
    CSXObject* object = om->FindObject(id, true);
    return object && object->IsAlive() ? object : nullptr;
  };
  // Everything is read and checked first; the document changes only when all of it is sound.
  int32_t count = 0;
  ar.ReadLong(count);
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), 8)) return false;
  std::vector<std::pair<ILMBranch*, ILMBranch*>> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t key = -1;
    int32_t owner = -1;
    ar.ReadLong(key);
    ar.ReadLong(owner);
    auto* a = SXCachedCast<ILMBranch>(resolve(key));
    auto* b = SXCachedCast<ILMBranch>(resolve(owner));
    if (ar.HasError() || !a || !b) return false;
    entries.emplace_back(a, b);
  }
  std::vector<LoadedGroup> pictures;
  std::vector<LoadedGroup> shapes;
  if (!ReadGroups(ar, pictures) || !ReadGroups(ar, shapes)) return false;
  std::vector<std::vector<ILMBranch*>> pictureTopics;
  for (const LoadedGroup& g : pictures) {
    auto& topics = pictureTopics.emplace_back();
    for (int32_t id : g.ids) {
      auto* topic = SXCachedCast<ILMBranch>(resolve(id));
      if (!topic) return false;
      topics.push_back(topic);
    }
  }
  std::vector<std::vector<ILMBranchPos*>> shapePositions;
  for (const LoadedGroup& g : shapes) {
    auto& positions = shapePositions.emplace_back();
    for (int32_t id : g.ids) {
      auto* position = SXCachedCast<ILMBranchPos>(resolve(id));
      if (!position) return false;
      positions.push_back(position);
    }
  }

  CLMTopicDataManagerProp* f = ListFields();
  // A topic listed twice keeps its first entry.
  if (f && f->list.empty()) {
    // An opened file fills an empty list: in key order at once rather than one insert each.
    // Sorted stably, a topic's entries stand side by side in the file's order, so the first
    // of them is the one kept without a set of the topics seen.
    const auto byKey = [](const auto& a, const auto& b) {
      return std::less<ILMBranch*>()(a.first, b.first);
    };
    // The entries were stored in key order: read back, their topics mostly are too.
    if (!std::is_sorted(entries.begin(), entries.end(), byKey))
      std::stable_sort(entries.begin(), entries.end(), byKey);
    decltype(f->list)::List sorted;
    for (const auto& [key, owner] : entries) {
      if (!sorted.empty() && sorted.back().first == key) continue;
      sorted.emplace_back(key, key == owner ? nullptr : &made_.emplace_back(owner));
    }
    f->list.AssignSorted(std::move(sorted));
  } else if (f) {
    std::unordered_set<ILMBranch*> seen;
    seen.reserve(entries.size());
    for (const auto& [key, owner] : entries) {
      if (HasTopicData(key) || !seen.insert(key).second) continue;
      f->list.Set(key, key == owner ? nullptr : &made_.emplace_back(owner));
    }
  }
  CSXImageStore* documentStore = document_ ? document_->GetDocumentPictures() : nullptr;
  for (size_t g = 0; g < pictures.size(); ++g) {
    ISXPicture* picture = pictures[g].picture.get();
    const int32_t id = picture && documentStore ? documentStore->GetOrAddId(picture) : -1;
    if (id == -1) continue;  // no picture in the record: the topics keep theirs
    pictures[g].picture.release();
    loadedDocumentPictures_.push_back(id);
    for (ILMBranch* topic : pictureTopics[g]) {
      if (auto* branch = dynamic_cast<CLMBranch*>(topic)) branch->SetPictureIdEx(id, true);
    }
  }
  shapePictures_.clear();
  CSXImageStore* customStore = document_ ? document_->GetCustomPictures() : nullptr;
  for (size_t g = 0; g < shapes.size(); ++g) {
    ISXPicture* picture = shapes[g].picture.get();
    const int32_t id = picture && customStore ? customStore->GetOrAddId(picture) : -1;
    if (id == -1) continue;
    shapes[g].picture.release();
    loadedCustomPictures_.push_back(id);
    for (ILMBranchPos* position : shapePositions[g]) shapePictures_[position] = id;
  }
  return true;
}

void CLMTopicDataManager::Finish(CSXArch& ar) {
  (void)ar;
  loading_ = false;
  loadedDocumentPictures_.clear();
  loadedCustomPictures_.clear();
}

void CLMTopicDataManager::Abort(CSXArch& ar) {
  (void)ar;
  if (!loading_) return;
  loading_ = false;
  // The topic data and the topics' picture ids go back with the load's undo step; the picture
  // stores and the shape-picture map are not part of it.
  if (CSXImageStore* store = document_ ? document_->GetDocumentPictures() : nullptr) {
    for (int32_t id : loadedDocumentPictures_) store->Remove(id);
  }
  if (CSXImageStore* store = document_ ? document_->GetCustomPictures() : nullptr) {
    for (int32_t id : loadedCustomPictures_) store->Remove(id);
  }
  loadedDocumentPictures_.clear();
  loadedCustomPictures_.clear();
  shapePictures_ = shapePicturesBeforeLoad_;
}
