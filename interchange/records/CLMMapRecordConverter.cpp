#include "interchange/records/CLMMapRecordConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/values/CSXImageStore.h"
#include "interchange/records/MMan5Codings.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "framework/values/CSXDateTime.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranch.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/branch/CLMBranchPos.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "mapmodel/layout/LMLayoutGeometry.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "view/text/CSXRichTextService.h"

namespace {

// Where a new page's central topic stands, as for every new page.
constexpr double kCentralX = 777;
constexpr double kCentralY = 777;

// Task-field marks of a topic: which task values its shape shows.
constexpr int32_t kShowStart = 1;
constexpr int32_t kShowFinish = 2;
constexpr int32_t kShowDuration = 4;
constexpr int32_t kShowComplete = 16;

bool HasFraction(double v) {
  return std::isfinite(v) && v != std::floor(v);
}

// Whether the first step gives the record's topic anything besides its texts: its side (the
// central topic), distances, relations, symbols, task values or a picture.
bool GivesMoreThanTexts(const MMan5TopicRecord& record, bool central) {
  return central || record.style.distanceFromParent >= 0 || record.style.siblingDistance >= 0 ||
         !record.relations.empty() || !record.quickSymbols.empty() ||
         record.task.Get().presentFlags != 0 || !record.pictureFile.empty();
}

// Whether LookOf finds the same look in both records: it reads their styles and these values of
// their own besides (a value that is not a number reads as another, which only asks again).
bool SameLookInputs(const MMan5TopicRecord& a, const MMan5TopicRecord& b) {
  return a.style == b.style && a.padding == b.padding && a.textAlignment == b.textAlignment &&
         a.picturePlacement == b.picturePlacement && a.verticalAlignment == b.verticalAlignment &&
         a.horizontalAlignment == b.horizontalAlignment;
}

// The record's growth direction as the map kernel's arrangement; -1 when it gives none.
int32_t Arrangement(const MMan5TopicRecord& record) {
  switch (record.style.directionCode) {
    case 0:
      return kArrangeRadial;
    case 1:
      return kArrangeRight;
    case 2:
      return kArrangeBottom;
    case 3:
      return kArrangeTop;
    default:
      return -1;
  }
}

int32_t LinkKind(MMan5HyperlinkKind kind) {
  switch (kind) {
    case MMan5HyperlinkKind::kFile:
      return kLinkFile;
    case MMan5HyperlinkKind::kMail:
      return kLinkEmail;
    case MMan5HyperlinkKind::kWeb:
      break;
  }
  return kLinkUrl;
}

// A record's colour word (0x00BBGGRR) as an opaque colour.
TK_COLOR OpaqueColour(uint32_t word) {
  return TK_COLOR::FromARGB(255, static_cast<uint8_t>(word & 0xFF),
                            static_cast<uint8_t>((word >> 8) & 0xFF),
                            static_cast<uint8_t>((word >> 16) & 0xFF));
}

void WriteLong(CSXDStyle& style, int32_t id, int32_t value) {
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true));
  if (!a)
    a = dynamic_cast<ISXStyleAttribVariant*>(style.AddAttrib(id, &CSXDStyleAttribVariant::classID));
  if (a) a->SetLong(value);
}

void WriteDouble(CSXDStyle& style, int32_t id, double value) {
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true));
  if (!a)
    a = dynamic_cast<ISXStyleAttribVariant*>(style.AddAttrib(id, &CSXDStyleAttribVariant::classID));
  if (a) a->SetDouble(value);
}

void WriteColour(CSXDStyle& style, int32_t id, const TK_COLOR& colour) {
  auto* a = dynamic_cast<ISXStyleAttribColor*>(style.GetAttrib(id, true, true));
  if (!a)
    a = dynamic_cast<ISXStyleAttribColor*>(style.AddAttrib(id, &CSXDStyleAttribColor::classID));
  if (a) a->SetColor(colour);
}

void WriteRect(CSXDStyle& style, int32_t id, const TSXRect<double>& rect) {
  auto* a = dynamic_cast<ISXStyleAttribRect*>(style.GetAttrib(id, true, true));
  if (!a) a = dynamic_cast<ISXStyleAttribRect*>(style.AddAttrib(id, &CSXDStyleAttribRect::classID));
  if (a) a->SetRect(rect);
}

// A length from a file in millimetres as pixels; false for what no drawing can hold.
bool ToPixels(double mm, double perMm, double& px) {
  px = mm * perMm;
  return std::isfinite(px) && px >= 0 && px < 1e6;
}

// Whether the style (through its chain) gives the value already.
bool Gives(CSXDStyle& style, const CLMMapRecordConverter::LookValue& v) {
  using Kind = CLMMapRecordConverter::LookValue::Kind;
  CSXDStyleAttrib* found = style.GetAttrib(v.id, false, false);
  if (!found) return false;
  switch (v.kind) {
    case Kind::kLong:
    case Kind::kDouble: {
      const CSXDStyleAttribVariant* given = found->AsVariant();
      if (!given) return false;
      const CSXVariant& value = given->GetValue();
      // A number is compared as the drawings read it.
      return v.kind == Kind::kLong ? value.GetLong() == v.number : value.GetDouble() == v.real;
    }
    case Kind::kColour: {
      const auto* given = dynamic_cast<ISXStyleAttribColor*>(found);
      return given && given->GetColor().kind == v.colour.kind &&
             given->GetColor().value == v.colour.value;
    }
    case Kind::kRect: {
      const auto* given = dynamic_cast<ISXStyleAttribRect*>(found);
      if (!given) return false;
      const TSXRect<double>& r = given->GetRect();
      return r.left == v.rect.left && r.top == v.rect.top && r.right == v.rect.right &&
             r.bottom == v.rect.bottom;
    }
  }
  return false;
}

bool SameValue(const CLMMapRecordConverter::LookValue& a,
               const CLMMapRecordConverter::LookValue& b) {
  using Kind = CLMMapRecordConverter::LookValue::Kind;
  if (a.id != b.id || a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::kLong:
      return a.number == b.number;
    case Kind::kDouble:
      return a.real == b.real;
    case Kind::kColour:
      return a.colour.kind == b.colour.kind && a.colour.value == b.colour.value;
    case Kind::kRect:
      return a.rect.left == b.rect.left && a.rect.top == b.rect.top &&
             a.rect.right == b.rect.right && a.rect.bottom == b.rect.bottom;
  }
  return false;
}

// The topic follows its level's style on the page, as a topic made on the page does; one the
// page build drew follows it already. True when it took the level's style now.
bool FollowLevel(CLMTopicDrawing& drawing, ILMBranchPos* position, CLMIdeoraViewController& view,
                 bool drawnInBuild) {
  if (drawing.GetStyle(true) || (drawnInBuild && drawing.GetBaseStyleId() != 0)) return false;
  const std::map<int32_t, CSXDStyle*>& styles = view.GetLevelStyles();
  auto it = styles.find(view.GetStyleLevelKey(position));
  if (it == styles.end() || !it->second || !it->second->IsAlive() ||
      drawing.GetBaseStyleId() == it->second->GetID())
    return false;
  drawing.SetBaseStyleId(it->second->GetID());
  return true;
}

void Write(CSXDStyle& style, const CLMMapRecordConverter::LookValue& v) {
  using Kind = CLMMapRecordConverter::LookValue::Kind;
  switch (v.kind) {
    case Kind::kLong:
      WriteLong(style, v.id, v.number);
      break;
    case Kind::kDouble:
      WriteDouble(style, v.id, v.real);
      break;
    case Kind::kColour:
      WriteColour(style, v.id, v.colour);
      break;
    case Kind::kRect:
      WriteRect(style, v.id, v.rect);
      break;
  }
}

}  // namespace

struct CLMMapRecordConverter::SLaidOnce {
  std::optional<CLMTopicTail::CLayOnce> lines;
};

CLMMapRecordConverter::CLMMapRecordConverter(CLMDocument& document, const MMan5TopicList& map,
                                             int32_t mode)
    : document_(document), map_(map), mode_(mode) {
  if (ILMAppFunctions* app = LMAppFunctions::Instance()) {
    if (const int32_t dpi = app->GetScreenDpiX(); dpi > 0)
      pixelsPerMmX_ = dpi * 0.03937007874015748;
    if (const int32_t dpi = app->GetScreenDpiY(); dpi > 0)
      pixelsPerMmY_ = dpi * 0.03937007874015748;
  }
}

std::pair<int32_t, double> CLMMapRecordConverter::SplitImportLineKind(int32_t kind) {
  if (kind >= 0 && kind <= 7) return {kind, 1.0};
  static constexpr double kFactor[] = {4.0, 1.0, 6.0};
  if (kind >= 8 && kind <= 13) return {kind <= 10 ? 1 : 3, kFactor[(kind - 8) % 3]};
  return {1, 1.0};
}

bool CLMMapRecordConverter::ParseDate(const std::string& text, double secondsIntoDay,
                                      double& dayNumber) {
  int day = 0;
  int month = 0;
  int year = 0;
  if (std::sscanf(text.c_str(), "%2d.%2d.%4d", &day, &month, &year) != 3) return false;
  CSXDateTime date;
  date.day = day;
  date.month = month;
  date.year = year;
  if (!date.IsValid()) return false;
  dayNumber = date.ToDayNumber() + secondsIntoDay / 86400.0;
  return std::isfinite(dayNumber);
}

SXString CLMMapRecordConverter::TextToRtf(const MMan5TopicRecord& record) {
  const SXString text = SXFromUtf8(record.text);
  if (record.fontRuns.empty() && record.textAlignment != 1 && record.textAlignment != 4)
    return text;
  CSXRichTextService service;
  service.SetText(text);
  for (const MMan5FontRun& run : record.fontRuns) {
    service.SetSelection(run.from, run.to);
    if (!run.faceName.empty()) service.SetFaceName(SXFromUtf8(run.faceName));
    if (run.size > 0 && run.size < 1000) service.SetFontSize(static_cast<int32_t>(run.size * 20));
    uint32_t effects = 0;
    if (run.bold) effects |= CSXRichTextService::kBold;
    if (run.italic) effects |= CSXRichTextService::kItalic;
    if (run.underline) effects |= CSXRichTextService::kUnderline;
    if (run.strikeOut) effects |= CSXRichTextService::kStrikeOut;
    service.SetEffects(effects);
    service.SetTextColor(run.textColour & 0xFFFFFF);
    if (!run.windowBackColour) service.SetBackColor(run.backColour & 0xFFFFFF);
  }
  service.SetSelection(0, -1);
  service.SetAlignment(record.textAlignment == 4   ? CSXRichTextService::kAlignCentre
                       : record.textAlignment == 1 ? CSXRichTextService::kAlignRight
                                                   : CSXRichTextService::kAlignLeft);
  return service.GetText(true);
}

bool CLMMapRecordConverter::Convert() {
  CSXKernel* kernel = document_.GetKernel();
  if (!kernel || map_.empty() || !map_.front()) return false;
  CSXObjectManager& objects = *kernel->GetObjectManager();
  auto* pages = GetManagerAs<CLPProjectManager>(objects, ll_LPProjectManager);
  branches_ = GetManagerAs<CLMBranchManager>(objects, ll_LMBranchManager);
  relations_ = GetManagerAs<CLMRelationManager>(objects, ll_LMRelationManager);
  resources_ = GetManagerAs<CLPResourceManager>(objects, ll_LPResourceManager);
  assignments_ = GetManagerAs<CLPAssignmentManager>(objects, ll_LPAssignmentManager);
  if (!pages || !branches_) return false;

  // New topics keep the places they are given until the map is arranged at the end: sorting
  // out overlaps after every one of them would cost the square of the topic count.
  const bool suspended = branches_->IsSuspendOverlaps();
  branches_->SetSuspendOverlaps(true);

  // When both steps make one (an opening), the page's drawings are laid out once, where the
  // arrangement puts them: every branch line is laid once and the page measured once, at the
  // end, rather than where the page build left the topics and again after their looks.
  const CSXStateUndoManager* undo = document_.GetStateUndoManager();
  holdDrawings_ = undo && undo->IsInStep();
  struct SHeldDrawings {
    CSXDContext*& held;
    ~SHeldDrawings() {
      if (held) std::exchange(held, nullptr)->EndChange();
    }
  } releaseDrawings{heldDrawings_};
  // Lays the lines inside the held batch: made after it, it closes before it.
  SLaidOnce laidLines;
  std::optional<CLMTopicTail::CLayOnce>& laidOnce = laidLines.lines;
  if (holdDrawings_) laidOnce.emplace();
  laidOnce_ = &laidLines;
  struct SForget {
    SLaidOnce*& laid;
    ~SForget() { laid = nullptr; }
  } forgetLines{laidOnce_};

  // First step: the page, its topics and what they hold. The central topic's sub-topics are
  // made as one page build; callouts, floating topics and what stands under them topic by
  // topic, afterwards.
  document_.BeginCommand();
  kernel_ = kernel;
  madeInChange_ = 0;
  kernel->BeginChange();
  CLPProject* page = pages->CreateProject();
  page_ = page;
  ILMBranchPos* root = page ? branches_->FindPos(page->GetTreeItemOf()) : nullptr;
  if (root) {
    for (size_t i = 0; i < map_.size(); ++i) {
      MMan5TopicRecord* record = map_[i];
      if (!record) continue;
      ILMBranchPos* top = AddPosition(root, *record);
      // The top records keep their position too, so that relations can end at them.
      record->createdPosition = top;
      if (!top) continue;
      if (i == 0 && pageBuild_) {
        BuildCentralSubtree(*record);
      } else {
        if (i == 0) MakePageView();
        CreateTopicsNow(*record, top);
      }
      if (i != 0) continue;
      auto* mapRecord = dynamic_cast<MMan5MapRecord*>(record);
      if (!mapRecord) continue;
      for (auto& floating : mapRecord->mainTopics) {
        floating->createdPosition = AddPosition(root, *floating);
        if (floating->createdPosition) CreateTopicsNow(*floating, floating->createdPosition);
      }
      for (auto it = mapRecord->floatingTopics.rbegin(); it != mapRecord->floatingTopics.rend();
           ++it) {
        (*it)->createdPosition = AddPosition(root, **it);
        if ((*it)->createdPosition) CreateTopicsNow(**it, (*it)->createdPosition);
      }
    }
    MakePageView();
    // A callout stands after its topic's sub-topics; the sub-topics of callouts can hold
    // callouts again, which this loop comes to as well.
    for (size_t i = 0; i < callouts_.size(); ++i) {
      MMan5TopicRecord* callout = callouts_[i];
      ILMBranchPos* parent = callout->parent ? callout->parent->createdPosition : nullptr;
      callout->createdPosition = parent ? AddCallout(parent) : nullptr;
      if (callout->createdPosition) CreateTopicsNow(*callout, callout->createdPosition);
    }
    NextChange();
    for (MMan5TopicRecord* record : map_)
      if (record) ApplySubtree(*record, true);
  }
  kernel->EndChange();
  document_.EndCommand();
  SXPhaseTrace::Mark("texts and task values given, first step committed");
  if (!root) {
    branches_->SetSuspendOverlaps(suspended);
    return false;
  }

  // Second step: where the topics stand and how they look.
  document_.BeginCommand();
  kernel->BeginChange();
  for (MMan5TopicRecord* record : map_)
    if (record) ApplySubtree(*record, false);
  CLMViewManager* views = CLMViewManager::Of(document_);
  CLMIdeoraViewController* view =
      views ? views->GetController(CLMViewManager::PageIdOf(page)) : nullptr;
  CSXDContext* drawings =
      view && view->GetDrawKernel() ? view->GetDrawKernel()->GetContext() : nullptr;
  // Every branch line is laid once, where the arrangement puts its topics: their looks resize
  // the topics first, and a line laid at each resize re-reads all its parent's lines.
  if (drawings && !laidOnce) laidOnce.emplace();
  if (drawings) {
    drawings->BeginChange();
    // Before any topic follows a level style: a write to a style tells every drawing on it.
    if (earlyLevelLooks_.empty()) {
      ApplyLevelDefaults(*view, nullptr);
    } else {
      RenewLevelLooks();
    }
    SXPhaseTrace::Mark("level looks given");
    // With each record whether the page build drew its topic (with its level's style).
    std::vector<std::pair<MMan5TopicRecord*, bool>> pending;
    for (MMan5TopicRecord* record : map_)
      if (record) pending.emplace_back(record, false);
    if (auto* mapRecord = dynamic_cast<MMan5MapRecord*>(map_.front())) {
      for (auto& t : mapRecord->mainTopics) pending.emplace_back(t.get(), false);
      for (auto& t : mapRecord->floatingTopics) pending.emplace_back(t.get(), false);
    }
    givenLooks_.clear();
    while (!pending.empty()) {
      const auto [r, drawnInBuild] = pending.back();
      pending.pop_back();
      if (!r->createdPosition) continue;
      // Laid out by the build, a topic it drew holds its level's look and nothing of its own
      // (LaidOutByBuild): its level's style, which its drawing follows, gives all of it.
      if (!drawnInBuild || laidOut_.empty()) ApplyTopicAppearance(*r, *view, drawnInBuild);
      const bool builds = builtAtOnce_ && (drawnInBuild || r == map_.front());
      for (auto& child : r->children)
        pending.emplace_back(child.get(), builds && !child->calloutFlag);
    }
    for (const auto& [entry, relation] : madeRelations_)
      ApplyRelationAppearance(*entry, *relation, *view);
    drawings->EndChange();
  }
  SXPhaseTrace::Mark("topics' looks given");
  branches_->SetSuspendOverlaps(suspended);
  PlaceFloatingSubtopics();
  ILMBranchPos* central = map_.front()->createdPosition;
  const int32_t arrangement = Arrangement(*map_.front());
  // An opening lays the page out as its build would have, every drawing brought up to date at
  // once; relation drawings follow only their topics' moves one by one.
  const bool arrangeAsBuilt = holdDrawings_ && builtAtOnce_ && madeRelations_.empty();
  ILMBranch* branch = central ? central->GetBranch() : nullptr;
  const int32_t side = !branch ? 0 : arrangement >= 0 ? arrangement : branch->GetSide();
  const int32_t ordering = branch ? branch->GetTopicOrdering() : 0;
  // Laid out by the build and left as it was: laying it out again would move nothing.
  const bool laidOut = arrangeAsBuilt && branch && StillAsLaidOut(side, ordering);
  std::vector<SLaidOutTopic>().swap(laidOut_);
  if (dropRecords_) {
    DropRecords();
    SXPhaseTrace::Mark("records dropped");
  }
  if (branch && !laidOut) {
    if (arrangeAsBuilt) {
      branches_->ArrangeBuiltPage(central, side, ordering);
    } else {
      branches_->ArrangeMap(central, side, ordering);
    }
  }
  SXPhaseTrace::Mark("map arranged");
  kernel->EndChange();
  if (laidOnce && drawings) {
    drawings->BeginChange();
    laidOnce->Close();
    drawings->EndChange();
  }
  if (heldDrawings_) std::exchange(heldDrawings_, nullptr)->EndChange();
  SXPhaseTrace::Mark("drawings follow the arrangement");
  document_.EndCommand();
  SXPhaseTrace::Mark("second step committed");
  return true;
}

void CLMMapRecordConverter::NextChange() {
  kernel_->EndChange();
  kernel_->BeginChange();
  madeInChange_ = 0;
}

void CLMMapRecordConverter::MakePageView() {
  // The page's view exists before the first change of topics closes, so that the events of
  // the changes make the drawings of every topic (and the topics their sizes).
  if (pageViewMade_ || !page_) return;
  pageViewMade_ = true;
  CLMViewManager* views = CLMViewManager::Of(document_);
  if (!views) return;
  views->CreatePageView(page_);
  CLMIdeoraViewController* view = views->GetController(CLMViewManager::PageIdOf(page_));
  CSXDContext* drawings =
      view && view->GetDrawKernel() ? view->GetDrawKernel()->GetContext() : nullptr;
  if (holdDrawings_ && drawings && !heldDrawings_) {
    drawings->BeginChange();
    heldDrawings_ = drawings;
  }
}

void CLMMapRecordConverter::PlaceFloatingSubtopics() {
  // The arrangement lays out the central topic's tree only; the topics under a floating topic
  // are placed one after the other, parents first, as the map places a sub-topic added to a
  // floating topic: the first beside its parent, each further one below the one before.
  std::vector<MMan5TopicRecord*> pending;
  for (size_t i = 1; i < map_.size(); ++i)
    if (map_[i]) pending.push_back(map_[i]);
  if (auto* mapRecord = dynamic_cast<MMan5MapRecord*>(map_.front())) {
    for (auto& t : mapRecord->mainTopics) pending.push_back(t.get());
    for (auto& t : mapRecord->floatingTopics) pending.push_back(t.get());
  }
  // Placing sorts out overlaps, which the build held off until now.
  const bool suspended = branches_->IsSuspendOverlaps();
  branches_->SetSuspendOverlaps(false);
  while (!pending.empty()) {
    MMan5TopicRecord* parent = pending.back();
    pending.pop_back();
    auto* at = dynamic_cast<CLMBranchPos*>(parent->createdPosition);
    if (!at) continue;
    CLMBranchPos* before = nullptr;
    for (auto& child : parent->children) {
      auto* pos = dynamic_cast<CLMBranchPos*>(child->createdPosition);
      if (!pos || child->calloutFlag) continue;
      // A topic the author placed by hand keeps its place.
      if (!HasFraction(child->offsetX) && !HasFraction(child->offsetY)) {
        // With no sibling before it, a count of all the parent's children tells the layout
        // that none stands before this one.
        branches_->PlaceTopicEx(pos, before, at, nullptr, before ? 1 : at->GetChildCount(), 0);
      }
      before = pos;
      pending.push_back(child.get());
    }
  }
  branches_->SetSuspendOverlaps(suspended);
}

void CLMMapRecordConverter::DropRecords() {
  callouts_.clear();
  madeRelations_.clear();
  for (MMan5TopicRecord* record : map_) {
    if (!record) continue;
    record->children.clear();
    record->relations.clear();
    if (auto* mapRecord = dynamic_cast<MMan5MapRecord*>(record)) {
      mapRecord->mainTopics.clear();
      mapRecord->floatingTopics.clear();
    }
  }
}

ILMBranchPos* CLMMapRecordConverter::AddPosition(ILMBranchPos* parent,
                                                 const MMan5TopicRecord& record) {
  if (!parent) return nullptr;
  if (parent->GetParentBranchPos() == nullptr) {
    // A topic of the page itself: the central topic, or a floating topic placed from the
    // central topic by its offset.
    const bool central = &record == map_.front();
    const double x = central ? kCentralX : kCentralX + record.offsetX * pixelsPerMmX_;
    const double y = central ? kCentralY : kCentralY + record.offsetY * pixelsPerMmY_;
    return branches_->AddBranchPos(parent, std::isfinite(x) ? x : kCentralX,
                                   std::isfinite(y) ? y : kCentralY, false, nullptr);
  }
  if (record.calloutFlag) return AddCallout(parent);
  return branches_->AddBranchPos(parent, 0.0, 0.0, false, nullptr);
}

ILMBranchPos* CLMMapRecordConverter::AddCallout(ILMBranchPos* parent) {
  ILMBranchPos* made = branches_->AddCalloutBranchPos(parent, 0.0, 0.0, true, nullptr);
  // Marked as the map's callout command marks one: the page styles it as a callout.
  if (ILMBranch* branch = made ? made->GetBranch() : nullptr)
    branch->SetFlagged(CLMIdeoraViewController::kCalloutFlagId, true);
  return made;
}

void CLMMapRecordConverter::BuildCentralSubtree(MMan5TopicRecord& central) {
  ILMBranchPos* at = central.createdPosition;
  // The page's view and the central topic are made first, so that the view hears of the page
  // it shows before the page's topics are shown to it all at once.
  MakePageView();
  NextChange();
  builtAtOnce_ = branches_->BeginPageBuild(at);
  if (!builtAtOnce_) {
    CreateTopicsNow(central, at);
    return;
  }
  // The topics' branches as they are made, the central topic's first: nothing the import does
  // after the build takes a topic away, and a branch found again from its place is looked up
  // through its task.
  ILMBranch* centralBranch = at->GetBranch();
  std::vector<const ILMBranch*> built{centralBranch};
  if (centralBranch) ApplyTexts(central, *centralBranch);
  // Every topic made below is named from its record.
  std::optional<CLPTaskManager::SLPNamedBuild> named;
  named.emplace(GetManagerAs<CLPTaskManager>(*kernel_->GetObjectManager(), ll_LPTaskManager));
  // Callouts are gathered in the order the topic-by-topic build gathers them.
  std::vector<MMan5TopicRecord*> pending{&central};
  while (!pending.empty()) {
    MMan5TopicRecord* parent = pending.back();
    pending.pop_back();
    for (auto& child : parent->children) {
      if (child->calloutFlag) {
        callouts_.push_back(child.get());
        continue;
      }
      ILMBranchPos* made =
          branches_->AddBranchPos(parent->createdPosition, 0.0, 0.0, false, nullptr);
      child->createdPosition = made;
      ILMBranch* branch = made ? made->GetBranch() : nullptr;
      if (!branch) continue;
      built.push_back(branch);
      ApplyTexts(*child, *branch);
      pending.push_back(child.get());
    }
  }
  named.reset();
  SXPhaseTrace::Mark("central topic's tree built");
  // Laid out with the rest of the page in the second step, once the topics have their looks.
  // Drawn with their levels' styles, which the looks give them: laid out once, as they end.
  CLMViewManager* views = CLMViewManager::Of(document_);
  CLMIdeoraViewController* view =
      views ? views->GetController(CLMViewManager::PageIdOf(page_)) : nullptr;
  if (view) {
    // Given before the topics are drawn, so that each is laid out once, with its level's look.
    ApplyLevelDefaults(*view, &earlyLevelLooks_);
    view->SetNewTopicsFollowLevels(true);
  }
  const bool layOut = view && LaidOutByBuild(central, *view);
  // Laid out by the build, the central topic stands with the size its level's look gives it,
  // which it takes with its looks otherwise.
  if (auto* drawing = layOut ? dynamic_cast<CLMTopicDrawing*>(view->FindTopicDrawing(at)) : nullptr)
    FollowLevel(*drawing, at, *view, false);
  // The tree's topics parents first, level by level, as the build would list them from the
  // kernel, which would ask every topic for each of its children.
  std::vector<ILMBranchPos*> made{at};
  std::vector<const MMan5TopicRecord*> level{&central};
  for (size_t i = 0; i < level.size(); ++i) {
    for (const auto& child : level[i]->children) {
      if (!child->createdPosition || child->calloutFlag) continue;
      made.push_back(child->createdPosition);
      level.push_back(child.get());
    }
  }
  std::vector<const MMan5TopicRecord*>().swap(level);
  // Laid out by the build, the tree's records hold nothing the import reads after it (see
  // LaidOutByBuild): dropped now, the page's drawings take their memory.
  if (layOut && dropRecords_) {
    central.children.clear();
    SXPhaseTrace::Mark("its records dropped");
  }
  // Laid out by the build, the tree's lines are laid at the build's end, unheard, as any page
  // built at once lays them: nothing the import does after the build moves them.
  std::optional<CLMTopicTail::CLayOnce>* laidOnce = laidOnce_ ? &laidOnce_->lines : nullptr;
  const bool layAtBuild = layOut && laidOnce && laidOnce->has_value();
  if (layAtBuild) laidOnce->reset();
  branches_->EndPageBuild(layOut, made);
  // Lines that anything moves from here on are laid once, at the import's end.
  if (layAtBuild) laidOnce->emplace();
  if (view) view->SetNewTopicsFollowLevels(false);
  if (layOut) NoteLaidOut(built);
  SXPhaseTrace::Mark("its drawings and outline rows made");
}

bool CLMMapRecordConverter::LaidOutByBuild(MMan5TopicRecord& central,
                                           CLMIdeoraViewController& view) {
  // Outside an opening the places are the second undo step's, not the first's.
  if (!layOutByBuild_ || !holdDrawings_ || !shareLevelStyles_ || !callouts_.empty() ||
      map_.size() != 1)
    return false;
  if (auto* mapRecord = dynamic_cast<MMan5MapRecord*>(&central);
      mapRecord && (!mapRecord->mainTopics.empty() || !mapRecord->floatingTopics.empty()))
    return false;
  auto* at = dynamic_cast<CLMBranchPos*>(central.createdPosition);
  CLMBranch* branch = at ? at->GetBranchObject() : nullptr;
  if (!branch) return false;
  // The build lays the tree out to the central topic's side as it stands.
  if (const int32_t side = Arrangement(central); side >= 0 && side != branch->GetSide())
    return false;
  const std::map<int32_t, CSXDStyle*>& styles = view.GetLevelStyles();
  givenLooks_.clear();
  // By style key, the last record found to hold its level's look alone: most topics of a level
  // look alike, and one that reads as that record needs no look made and compared.
  std::array<const MMan5TopicRecord*, 6> levelLookAlone{};
  // With each record its depth below the central topic.
  std::vector<std::pair<const MMan5TopicRecord*, int32_t>> pending{{&central, 0}};
  while (!pending.empty()) {
    const auto [r, depth] = pending.back();
    pending.pop_back();
    const MMan5StyleRecord& s = r->style;
    // What the first step gives after the build, and what the second moves or resizes.
    if (!r->createdPosition || !r->relations.empty() || !r->quickSymbols.empty() ||
        !r->pictureFile.empty() || r->task.Get().presentFlags != 0 || HasFraction(r->offsetX) ||
        HasFraction(r->offsetY) || r->topicWidth > 0 || s.distanceFromParent >= 0 ||
        s.siblingDistance >= 0 || (s.topicShape == 8 && !s.customShapePictureFile.empty()))
      return false;
    // A look the topic's level does not give is a style of its own, which resizes it.
    // The page's style keys by depth, as GetStyleLevelKey gives them in the central tree.
    const int32_t key = depth == 0 ? 0 : 1 + std::min(depth - 1, 4);
    const MMan5TopicRecord*& alone = levelLookAlone[static_cast<size_t>(key)];
    if (!alone || !SameLookInputs(*alone, *r)) {
      LookOf(*r, look_);
      if (!look_.empty()) {
        const auto it = styles.find(key);
        if (it == styles.end() || !it->second || !it->second->IsAlive()) return false;
        const std::vector<bool>& given = GivenBy(*it->second, look_);
        if (std::find(given.begin(), given.end(), false) != given.end()) return false;
      }
      alone = r;
    }
    for (const auto& child : r->children) pending.emplace_back(child.get(), depth + 1);
  }
  return true;
}

std::pair<double, double> CLMMapRecordConverter::SizeOf(const ILMBranch& branch) {
  const SLMSize size = branch.GetSize();
  return {size.width, size.height};
}

void CLMMapRecordConverter::NoteLaidOut(const std::vector<const ILMBranch*>& built) {
  laidOut_.clear();
  const ILMBranch* central = built.empty() ? nullptr : built.front();
  if (!central) return;
  laidOutSide_ = central->GetSide();
  laidOutOrdering_ = central->GetTopicOrdering();
  // The build made the whole tree (LaidOutByBuild): these are all its topics.
  laidOut_.reserve(built.size());
  for (const ILMBranch* branch : built)
    laidOut_.push_back({branch, branch ? SizeOf(*branch) : std::pair{-1.0, -1.0}});
}

bool CLMMapRecordConverter::StillAsLaidOut(int32_t arrangement, int32_t ordering) const {
  if (laidOut_.empty() || arrangement != laidOutSide_ || ordering != laidOutOrdering_) return false;
  // The records leave no topic, distance or place for later (LaidOutByBuild): of what the
  // layout reads, only the sizes can have changed since, with the looks.
  for (const SLaidOutTopic& t : laidOut_)
    if (!t.branch || SizeOf(*t.branch) != t.size) return false;
  return true;
}

void CLMMapRecordConverter::CreateTopicsNow(MMan5TopicRecord& record, ILMBranchPos* position) {
  // Iteratively: a deep tree from a file must not recurse once per level.
  std::vector<std::pair<MMan5TopicRecord*, ILMBranchPos*>> pending{{&record, position}};
  while (!pending.empty()) {
    auto [parent, at] = pending.back();
    pending.pop_back();
    for (auto& child : parent->children) {
      if (child->calloutFlag) {
        callouts_.push_back(child.get());
        continue;
      }
      child->createdPosition = AddPosition(at, *child);
      if (child->createdPosition) pending.emplace_back(child.get(), child->createdPosition);
    }
  }
}

void CLMMapRecordConverter::ApplySubtree(MMan5TopicRecord& record, bool dataPass) {
  // With each record whether the page build made its topic (and gave it its texts).
  const bool central = &record == map_.front();
  std::vector<std::pair<MMan5TopicRecord*, bool>> pending{{&record, central && builtAtOnce_}};
  if (central)
    if (auto* mapRecord = dynamic_cast<MMan5MapRecord*>(&record)) {
      for (auto& t : mapRecord->mainTopics) pending.emplace_back(t.get(), false);
      for (auto& t : mapRecord->floatingTopics) pending.emplace_back(t.get(), false);
    }
  while (!pending.empty()) {
    const auto [r, built] = pending.back();
    pending.pop_back();
    if (!r->createdPosition) continue;  // its subtree was not made either
    ApplyRecord(*r, dataPass, built);
    // The texts, notes and task values of a large map are given in changes of a few thousand
    // topics as well.
    if (dataPass && ++madeInChange_ >= topicsPerChange_) NextChange();
    for (auto& child : r->children) pending.emplace_back(child.get(), built && !child->calloutFlag);
  }
}

void CLMMapRecordConverter::ApplyRecord(MMan5TopicRecord& record, bool dataPass, bool built) {
  ILMBranchPos* position = record.createdPosition;
  // Only a topic the author moved by hand carries a fractional offset; whole offsets are the
  // other program's own placement, which the arrangement redoes. Most topics have none, which
  // the record tells without asking the kernel.
  if (!dataPass && !HasFraction(record.offsetX) && !HasFraction(record.offsetY)) return;
  // The same for a topic the page build made with its texts: most hold nothing more.
  if (dataPass && built && !GivesMoreThanTexts(record, &record == map_.front())) return;
  ILMBranch* branch = position ? position->GetBranch() : nullptr;
  if (!branch) return;
  if (dataPass) {
    ApplyBranchAttributes(record, *branch);
    if (!built) ApplyTexts(record, *branch);
    ApplyTaskData(record, *branch);
    ApplyPicture(record, *branch);
  } else {
    ApplyPosition(record, *position);
  }
}

void CLMMapRecordConverter::ApplyBranchAttributes(const MMan5TopicRecord& record,
                                                  ILMBranch& branch) {
  // The growth direction is the map's: the kernel's side of any other topic is where it
  // stands beside the central topic, which the arrangement decides.
  if (&record == map_.front())
    if (const int32_t arrangement = Arrangement(record); arrangement >= 0)
      branch.SetSide(arrangement);
  if (record.style.distanceFromParent >= 0 && std::isfinite(record.style.distanceFromParent))
    branch.SetDistanceFromParent(record.style.distanceFromParent);
  if (record.style.siblingDistance >= 0 && std::isfinite(record.style.siblingDistance))
    branch.SetDistanceBetweenSiblings(record.style.siblingDistance);
  if (relations_) {
    for (const MMan5RelationEntry& relation : record.relations) {
      // A relation to a topic the map does not hold, or that was not made, is left out.
      ILMBranchPos* target = relation.target ? relation.target->createdPosition : nullptr;
      ILMBranch* other = target ? target->GetBranch() : nullptr;
      if (!other || other == &branch) continue;
      if (ILMRelation* made = relations_->AddRelation(&branch, other))
        madeRelations_.emplace_back(&relation, made);
    }
  }
  for (const int32_t symbol : record.quickSymbols) branch.AddQuickSymbol(symbol, -1);
}

void CLMMapRecordConverter::ApplyPosition(const MMan5TopicRecord& record, ILMBranchPos& position) {
  if (!HasFraction(record.offsetX) && !HasFraction(record.offsetY)) return;
  if (position.GetParentBranchPos() == nullptr || position.IsCentralTopic()) return;
  if (!position.GetParentBranchPos()->GetParentBranchPos()) return;  // floating: placed already
  const double x = record.offsetX * pixelsPerMmX_;
  const double y = record.offsetY * pixelsPerMmY_;
  if (std::isfinite(x) && std::isfinite(y)) position.SetPosition(x, y, mode_ != 0, true, true);
}

void CLMMapRecordConverter::ApplyTexts(const MMan5TopicRecord& record, ILMBranch& branch) {
  ILPTask* task = branch.GetTask();
  if (!task) return;
  task->SetName(TextToRtf(record));
  if (!record.note.empty()) task->SetNote(SXFromUtf8(record.note));
  if (!record.hyperlink.empty()) {
    CLMSingleHyperLink link;
    link.AddLink(HyperLinkRecord{SXFromUtf8(record.hyperlink), LinkKind(record.hyperlinkKind), 0});
    task->SetHyperlink(link.ToString(), -1);
  }
}

void CLMMapRecordConverter::ApplyTaskData(const MMan5TopicRecord& record, ILMBranch& branch) {
  ILPTask* task = branch.GetTask();
  if (!task) return;
  const MMan5TaskRecord& data = record.task.Get();
  int32_t shown = 0;
  double day = 0;
  if ((data.presentFlags & kMMan5TaskStart) && ParseDate(data.startDate, 0, day)) {
    task->SetStartDate(day);
    shown |= kShowStart;
  }
  if ((data.presentFlags & kMMan5TaskDue) && ParseDate(data.dueDate, 86399, day)) {
    task->SetFinishDate(day);
    shown |= kShowFinish;
  }
  if (data.presentFlags & kMMan5TaskDuration) {
    task->SetDurationInUnits(data.duration, LPUnitHours);
    shown |= kShowDuration;
  }
  if (data.presentFlags & kMMan5TaskPercentage) {
    task->SetComplete(data.percentage * 0.01);
    shown |= kShowComplete;
  }
  if (data.presentFlags & kMMan5TaskResources) AssignResources(data.resources, *task);
  if (shown != 0) branch.SetFlags(shown, true);
}

void CLMMapRecordConverter::AssignResources(const std::string& text, ILPTask& task) {
  if (!resources_ || !assignments_) return;
  SXString names = SXFromUtf8(text);
  for (char16_t& c : names)
    if (c == u';') c = u',';
  size_t start = 0;
  for (;;) {
    const size_t comma = names.find(u',', start);
    SXString name = names.substr(start, comma == SXString::npos ? SXString::npos : comma - start);
    if (!name.empty() && name.front() == u' ') name.erase(0, 1);
    if (!name.empty()) {
      ILPResource* resource = nullptr;
      if (resourceNames_.insert(name).second) {
        resource = resources_->AddResource(1, true);
        if (resource) resource->SetName(name);
      } else {
        for (IteratorT<ILPResource*> it = resources_->GetResources(); !it.IsEnd(); it.Next())
          if (it.Get() && it.Get()->GetName() == name) {
            resource = it.Get();
            break;
          }
      }
      if (resource) assignments_->AddAssignment(resource, &task, 100.0);
    }
    if (comma == SXString::npos) break;
    start = comma + 1;
  }
}

void CLMMapRecordConverter::ApplyPicture(const MMan5TopicRecord& record, ILMBranch& branch) {
  // Loaded now, into the document: the files the reader unpacked go with its folder.
  if (record.pictureFile.empty() || !branches_) return;
  CSXImageStore* pictures = document_.GetDocumentPictures();
  const int32_t id = pictures ? pictures->AddFromFile(SXFromUtf8(record.pictureFile)) : -1;
  if (id >= 0) branches_->SetPictureId(&branch, id);
}

CSXDStyle* CLMMapRecordConverter::NewOwnStyleFor(CLMTopicDrawing& drawing,
                                                 CLMIdeoraViewController& view) {
  CLMIdeoraDrawKernel* kernel = view.GetDrawKernel();
  CSXDStyleManager* styles = kernel ? kernel->GetStyles() : nullptr;
  return styles ? styles->CreateStyle(drawing.GetStyle(false), true) : nullptr;
}

void CLMMapRecordConverter::GiveOwnStyle(CLMTopicDrawing& drawing, CSXDStyle& own,
                                         ILMBranchPos& position, CLMIdeoraViewController& view) {
  drawing.SetOwnStyle(&own);
  if (ILMBranch* branch = position.GetBranch()) view.RecordStyleOwner(&own, branch);
  // The drawing hears the values it was given at once, as it would have heard each.
  own.Announce();
}

void CLMMapRecordConverter::LookOf(const MMan5TopicRecord& record,
                                   std::vector<LookValue>& look) const {
  look.clear();
  // At most one of each value below.
  look.reserve(16);
  const MMan5StyleRecord& s = record.style;
  const bool mindManager = mode_ == kMindManager;
  auto number = [&](int32_t id, int32_t value) {
    if (value == kMMan5NoCode) return;
    LookValue v;
    v.id = id;
    v.number = value;
    look.push_back(v);
  };
  auto colour = [&](int32_t id, MMan5Colour word) {
    // The reader leaves a colour the map does not give unset; the theme's then stays, where
    // opaque white would hide lines on the white page.
    if (mindManager && word == kMMan5NoColour) return;
    LookValue v;
    v.id = id;
    v.kind = LookValue::Kind::kColour;
    v.colour = OpaqueColour(word);
    look.push_back(v);
  };

  const std::pair<int32_t, double> split = SplitImportLineKind(s.lineKind);
  if (!mindManager) {
    const int32_t w = s.lineWidth < 2 ? s.lineWidth : s.lineWidth / 4 + 1;
    number(SXDLineWidth, static_cast<int32_t>(split.second * w));
  }
  colour(SXDLineColor, s.lineColour);
  colour(SXDFillColor, s.fillColour);
  colour(SXDFillBackColor, s.colour3);
  colour(SXDShadowColor, s.colour4);
  colour(SXDShadowBackColor, s.colour5);
  if (mindManager) {
    // The map gives a fill colour and no fill pattern: its fill is solid.
    if (s.fillColour != kMMan5NoColour) number(SXDFillStyle, 1);
    number(kLMTopicShape, MMan5TopicShapeCode(s.topicShape));
    number(kLMBranchLineKind, MMan5LineKindCode(s.lineKind));
  } else {
    number(SXDFillStyle, s.styleValue7);
    number(SXDShadowFillStyle, s.styleValue10);
    number(kLMTopicShape, s.topicShape);
    number(kLMBranchLineKind, split.first);
  }
  double left = 0, top = 0, right = 0, bottom = 0;
  if (ToPixels(s.leftMargin, pixelsPerMmX_, left) && ToPixels(s.topMargin, pixelsPerMmY_, top) &&
      ToPixels(s.rightMargin, pixelsPerMmX_, right) &&
      ToPixels(s.bottomMargin, pixelsPerMmY_, bottom) && left + top + right + bottom > 0) {
    LookValue v;
    v.id = kLMTopicMargins;
    v.kind = LookValue::Kind::kRect;
    v.rect = TSXRect<double>(left, top, right, bottom);
    look.push_back(v);
  }
  if (double px = 0; record.padding > 0 && ToPixels(record.padding, pixelsPerMmX_, px)) {
    LookValue v;
    v.id = kLMTopicSpacing;
    v.kind = LookValue::Kind::kDouble;
    v.real = px;
    look.push_back(v);
  }
  number(kLMImportedAttr288, record.textAlignment);
  if (record.picturePlacement >= 0 && record.picturePlacement <= 3)
    number(kLMPicturePlacement, record.picturePlacement);
  number(kLMSubtopicAnchor,
         s.connectionPoint >= 0 && s.connectionPoint <= 2 ? s.connectionPoint : kMMan5NoCode);
  number(kLMPictureAlignment, MMan5AlignmentCode(record.picturePlacement, record.verticalAlignment,
                                                 record.horizontalAlignment));
}

const std::vector<bool>& CLMMapRecordConverter::GivenBy(CSXDStyle& shared,
                                                        const std::vector<LookValue>& look) {
  auto it = std::find_if(givenLooks_.begin(), givenLooks_.end(),
                         [&](const SGivenLook& g) { return g.shared == &shared; });
  if (it == givenLooks_.end()) {
    givenLooks_.push_back({&shared, {}, {}});
    it = std::prev(givenLooks_.end());
  } else if (std::equal(look.begin(), look.end(), it->look.begin(), it->look.end(), SameValue)) {
    return it->given;
  }
  it->look = look;
  it->given.clear();
  for (const LookValue& v : look) it->given.push_back(Gives(shared, v));
  return it->given;
}

void CLMMapRecordConverter::RenewLevelLooks() {
  // The values the page build's topics were laid out with stay; the attributes that hold them
  // are made again here, after the page's drawings, as the page has always held them. The
  // drawings on the level need not hear the value go and come back: each would be told three
  // times for every value.
  for (const auto& [style, v] : earlyLevelLooks_) {
    if (!style->IsAlive()) continue;
    CSXDStyle::CQuiet quiet(*style);
    style->RemoveAttrib(v.id);
    Write(*style, v);
  }
  earlyLevelLooks_.clear();
}

void CLMMapRecordConverter::ApplyLevelDefaults(
    CLMIdeoraViewController& view, std::vector<std::pair<CSXDStyle*, LookValue>>* early) {
  // The look each kind of topic starts as in the map is its level's on the page: a topic that
  // keeps it shares its level's style, and restyling the level later restyles it too.
  auto* mapRecord = dynamic_cast<MMan5MapRecord*>(map_.front());
  if (mode_ != kMindManager || !mapRecord) return;
  const MMan5StyleDefaults none;
  const MMan5StyleDefaults& given = mapRecord->styleDefaults ? *mapRecord->styleDefaults : none;
  const MMan5TopicRecord plain;
  auto level = [&](size_t i) -> const MMan5TopicRecord& {
    if (given.levels.empty()) return plain;
    const auto& at = given.levels[std::min(i, given.levels.size() - 1)];
    return at ? *at : plain;
  };
  // The page's style keys: 0 the central topic, 1 to 5 the levels below it (the fifth and
  // deeper share one), 6 callouts, 8 topics floating on the page.
  const std::pair<int32_t, const MMan5TopicRecord*> keys[] = {
      {0, given.central ? given.central.get() : &plain},
      {1, &level(0)},
      {2, &level(1)},
      {3, &level(2)},
      {4, &level(3)},
      {5, &level(4)},
      {6, given.callout ? given.callout.get() : &plain},
      {8, given.label ? given.label.get() : &plain},
  };
  const std::map<int32_t, CSXDStyle*>& styles = view.GetLevelStyles();
  for (const auto& [key, record] : keys) {
    auto it = styles.find(key);
    CSXDStyle* style =
        it != styles.end() && it->second && it->second->IsAlive() ? it->second : nullptr;
    if (!style) continue;
    LookOf(*record, look_);
    for (const LookValue& v : look_) {
      if (Gives(*style, v)) continue;
      // A value written into an attribute the level holds already keeps that attribute.
      const bool made = style->GetOwnAttrib(v.id) == nullptr;
      Write(*style, v);
      if (early) {
        if (made) early->emplace_back(style, v);
      } else {
        levelsRestyled_ = true;
      }
    }
  }
}

void CLMMapRecordConverter::ApplyTopicAppearance(const MMan5TopicRecord& record,
                                                 CLMIdeoraViewController& view, bool drawnInBuild) {
  ILMBranchPos* position = record.createdPosition;
  auto* drawing =
      position ? dynamic_cast<CLMTopicDrawing*>(view.FindTopicDrawing(position)) : nullptr;
  if (!drawing || drawing->IsDeleted()) return;
  // Laid out already as it stands when the page build drew it with its level's style (see
  // SetNewTopicsFollowLevels), unless the level or anything below changes its look.
  bool restyled = !drawnInBuild || levelsRestyled_;
  if (FollowLevel(*drawing, position, view, drawnInBuild)) restyled = true;
  // A value the level gives already is left to it: a topic whose values are all its level's
  // keeps the shared style, and the map is not filled with one style per topic. The topic's
  // own style is made at the first value that differs; each value it holds is recorded as the
  // topic's own, which restyling its level later keeps.
  CSXDStyle* const shared = drawing->GetStyle(false);
  if (!shared) return;
  // A new style is filled before the drawing takes it: a drawing hears every value written
  // into its style, and a topic is given several.
  CSXDStyle* style = drawing->GetStyle(true);
  const bool fresh = style == nullptr;
  LookOf(record, look_);
  const std::vector<LookValue>& look = look_;
  // Only a topic without a style of its own reads through a style no topic writes to.
  const std::vector<bool>* given = shareLevelStyles_ && fresh ? &GivenBy(*shared, look) : nullptr;
  for (size_t i = 0; i < look.size(); ++i) {
    const LookValue& v = look[i];
    if (shareLevelStyles_ && (given ? (*given)[i] : Gives(*shared, v))) continue;
    if (!style) style = NewOwnStyleFor(*drawing, view);
    if (!style) break;
    Write(*style, v);
    view.RecordStyleAttribute(position, v.id);
    restyled = true;
  }
  if (fresh && style) GiveOwnStyle(*drawing, *style, *position, view);

  // The width in whole millimetres, as the map gives it; none keeps the topic's own.
  if (double px = 0;
      record.topicWidth > 0 && ToPixels(std::trunc(record.topicWidth + 0.99), pixelsPerMmX_, px)) {
    drawing->SetTextWidthWhole(px);
    restyled = true;
  }
  const MMan5StyleRecord& s = record.style;
  if (s.topicShape == 8 && !s.customShapePictureFile.empty()) {
    if (CSXImageStore* shapes = document_.GetCustomPictures()) {
      const int32_t id = shapes->AddFromFile(SXFromUtf8(s.customShapePictureFile));
      if (id >= 0) drawing->SetShapePictureId(id);
      restyled = true;
    }
  }
  if (restyled) drawing->RefreshLayout();
}

void CLMMapRecordConverter::ApplyRelationAppearance(const MMan5RelationEntry& entry,
                                                    ILMRelation& relation,
                                                    CLMIdeoraViewController& view) {
  ILMRelationPos* position = page_ ? relation.GetRelationPos(page_) : nullptr;
  CLMRelationDrawing* drawing = position ? view.FindRelationDrawing(position) : nullptr;
  if (!drawing || drawing->IsDeleted()) return;
  CSXDStyle* style = drawing->MakeOwnStyle();
  if (!style) return;
  const bool mindManager = mode_ == kMindManager;
  if (const int32_t start = MMan5ArrowCode(entry.value1); start != kMMan5NoCode)
    WriteLong(*style, SXDLineStartCap, start);
  if (const int32_t end = MMan5ArrowCode(entry.value2); end != kMMan5NoCode)
    WriteLong(*style, SXDLineEndCap, end);
  // Opaque whatever the top byte says: the reader leaves it 0, which would hide the relation.
  WriteColour(*style, SXDLineColor, OpaqueColour(entry.colour));
  if (double px = 0; entry.lineWidth > 0 && ToPixels(entry.lineWidth, pixelsPerMmX_, px))
    WriteDouble(*style, SXDLineWidth, std::max(1.0, std::trunc(px)));
  const int32_t dash = entry.lineStyleOverride >= 0 ? entry.lineStyleOverride
                       : mindManager                ? MMan5DashStyleCode(entry.lineStyle)
                                                    : entry.lineStyle;
  if (dash != kMMan5NoCode) WriteLong(*style, SXDLineStyle, dash);
}
