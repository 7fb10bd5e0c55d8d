// Level styles, text-format edits and map themes of a page: every topic takes the look of its
// level in the page's theme, except for what was set on the topic by hand.
#include <algorithm>
#include <set>

#include "document/CLMDocument.h"
#include "document/presets/CLMStylePresetManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMControllerLooks.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/text/CSXRichTextService.h"

namespace {

// Point sizes of the font steps.
constexpr int32_t kFontSteps[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int32_t kFontStepCount = static_cast<int32_t>(std::size(kFontSteps));
// The text attributes a topic's rich text carries.
constexpr int32_t kTextAttributes[] = {SXDFontName, SXDFontSize, SXDFontStyle, SXDTextColor,
                                       SXDTextBackColor};

// A missing placement or tree item gives -1, so a test for level 0 never takes it for a floating
// topic.
int32_t TreeLevel(ILMBranchPos* placement) {
  ILPTreeItem* item = placement ? placement->GetTreeItem() : nullptr;
  return item ? item->GetLevel() : -1;
}

// Being the root means having a tree item without a parent; a placement with no tree item is not
// taken for one.
bool IsProjectRoot(ILMBranchPos* placement) {
  ILPTreeItem* item = placement ? placement->GetTreeItem() : nullptr;
  return item && item->GetParent() == nullptr;
}

// A style colour as the rich text takes it: red in the low byte, then green and blue. The alpha
// stays out, so that opaque white is not mistaken for the "no colour" value.
uint32_t ColorRefOf(const TK_COLOR& color) {
  // For example red 255, green 128 and blue 0 give 0x0080FF.
  return static_cast<uint32_t>(color.Red()) | (static_cast<uint32_t>(color.Green()) << 8) |
         (static_cast<uint32_t>(color.Blue()) << 16);
}

// The way back from a colour reference: the top byte is masked off and the colour is made fully
// opaque, since the reference holds no alpha.
TK_COLOR ColorOfRef(int32_t colorRef) {
  return MakeColorFromRGB(static_cast<uint32_t>(colorRef) & 0x00FFFFFFu, 255);
}

// The value keeps the type the attribute already has: one that holds a double is written as a
// double, otherwise as a long. An attribute that is not a variant is left as it is.
void WriteLong(CSXDStyle& style, int32_t id, int32_t value) {
  auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true));
  if (!a) return;
  if (a->GetValue().GetType() == kSXVariantDouble) {
    a->SetDouble(value);
  } else {
    a->SetLong(value);
  }
}

void WriteText(CSXDStyle& style, int32_t id, const SXString& text) {
  if (auto* a = dynamic_cast<ISXStyleAttribVariant*>(style.GetAttrib(id, true, true)))
    a->SetString(text.c_str());
}

void WriteColor(CSXDStyle& style, int32_t id, const TK_COLOR& color) {
  if (auto* a = dynamic_cast<ISXStyleAttribColor*>(style.GetAttrib(id, true, true)))
    a->SetColor(color);
}

// The ids come as a list of their own, so a caller can change styles while it walks them. A null
// style gives an empty list, which lets StyleTree merge the ids of themes that lack a style for a
// level.
std::vector<int32_t> AttribIds(CSXDStyle* style) {
  std::vector<int32_t> ids;
  if (style) style->GetAttribIds(ids);
  return ids;
}

// Loads a topic's text into the service with all of it selected.
SXString LoadText(CSXRichTextService& text, ILMBranchPos* placement) {
  // The name is returned as the task stores it, before any formatting, so that StyleTree can tell
  // afterwards whether the text changed. A placement without a branch or task loads an empty text.
  ILMBranch* branch = placement ? placement->GetBranch() : nullptr;
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  const SXString name = task ? task->GetName() : SXString();
  text.SetTextToFormat(SXStringView(name));
  // The format calls that follow are meant for the whole text, hence the selection; an empty text
  // has nothing to select.
  if (text.GetTextLength() > 0) text.SetSelection(0, -1);
  return name;
}

// The next font size of the steps, in twentieths of a point.
int32_t StepFontSize(int32_t twips, bool grow) {
  // Growing finds the pair of steps around the size, lower bound included: 220 (11 pt) gives 240,
  // and the in-between 210 (10.5 pt) gives 220.
  if (grow) {
    for (int32_t i = 0; i + 1 < kFontStepCount; ++i)
      if (kFontSteps[i] * 20 <= twips && twips < kFontSteps[i + 1] * 20)
        return kFontSteps[i + 1] * 20;
    // Below the first step, and from the last one on, the size grows by a single point: 1440 (72
    // pt) becomes 1460.
    return twips + 20;
  }
  // Shrinking includes the upper bound instead, so a size that sits on a step moves to the one
  // below: 240 gives 220, and 210 gives 200.
  for (int32_t i = kFontStepCount - 2; i >= 0; --i)
    if (kFontSteps[i] * 20 < twips && twips <= kFontSteps[i + 1] * 20) return kFontSteps[i] * 20;
  // At or below 8 pt and above 72 pt the size goes down by one point: 1500 becomes 1480.
  return twips - 20;
}

}  // namespace

// ---- the controller's looks

void SLMControllerLooksDeleter::operator()(SLMControllerLooks* looks) const {
  // The delete stands here because this is where the complete type is included, which it needs to
  // run the destructor.
  delete looks;
}

// The looks are made on first use, also from const methods, so callers get a valid reference
// without any set-up.
SLMControllerLooks& CLMIdeoraViewController::Looks() const {
  if (!looks_) looks_.reset(new SLMControllerLooks);
  return *looks_;
}

// ---- style keys and the theme

namespace {

// What ends the walk from a topic up to the placement that decides its level's key.
enum ELevelWalkEnd : int32_t { kWalkOn, kWalkPageRoot, kWalkCentral, kWalkCallout, kWalkFloating };

}  // namespace

// The key picks the level's style in both the theme and the page. 0 is the central topic, 1 to 5
// the levels below it, 6 a callout, 7 what hangs below a callout, 8 a floating topic (tree level
// 0) and 9 what hangs below one. The tests run in a fixed order and the first that matches
// decides.
int32_t CLMIdeoraViewController::GetStyleLevelKey(ILMBranchPos* placement) const {
  if (!placement) return 0;
  if (placement->IsCentralTopic()) return 0;
  if (IsCallout(placement)) return 6;
  if (TreeLevel(placement) == 0) return 8;
  // Counts the ordinary topics between the placement and the ancestor that ends the walk.
  int32_t steps = 0;
  for (ILMBranchPos* p = placement->GetParentBranchPos(); p; p = p->GetParentBranchPos()) {
    // The project root is tested before the other ends, as in WalkToLevel; a topic that reaches it
    // first gets key 2.
    if (IsProjectRoot(p)) return 2;
    // A child of the central topic has 0 steps and key 1, a grandchild 1 step and key 2. From the
    // fifth level down the key stays at 5.
    if (p->IsCentralTopic()) return 1 + std::min(steps, 4);
    if (IsCallout(p)) return 7;
    if (TreeLevel(p) == 0) return 9;
    ++steps;
  }
  // The parents ran out without meeting any of the ends; such a topic is treated like one below
  // the project root.
  return 2;
}

// The remembered walks hold only while the tree above the placements stays the same, so they are
// thrown away at each switch, on or off.
void CLMIdeoraViewController::SetNewTopicsFollowLevels(bool on) {
  newTopicsFollowLevels_ = on;
  levelWalks_.clear();
}

// Returns where the walk ends and how many ordinary topics lie on it, the starting one included.
// With B below A below the central topic, a walk from B ends as central with 2 steps, which makes
// key 3 for a child of B.
CLMIdeoraViewController::SLevelWalk CLMIdeoraViewController::WalkToLevel(ILMBranchPos* from) {
  // The walk of GetStyleLevelKey from a parent, each placement passed remembered with where its
  // own walk ends.
  std::vector<ILMBranchPos*> passed;
  SLevelWalk end{kWalkOn, 0};
  for (ILMBranchPos* p = from; p; p = p->GetParentBranchPos()) {
    // A remembered walk ends the search early. Its steps already count the placement found, so the
    // ones passed below it only add to them.
    if (auto known = levelWalks_.find(p); known != levelWalks_.end()) {
      end = known->second;
      break;
    }
    // These tests and their order must match those in GetStyleLevelKey, or the two would give
    // different keys for the same topic.
    const int32_t kind = IsProjectRoot(p)      ? kWalkPageRoot
                         : p->IsCentralTopic() ? kWalkCentral
                         : IsCallout(p)        ? kWalkCallout
                         : TreeLevel(p) == 0   ? kWalkFloating
                                               : kWalkOn;
    if (kind != kWalkOn) {
      end = {kind, 0};
      // The end is remembered with 0 steps, as it does not count as an ordinary topic itself.
      levelWalks_.emplace(p, end);
      break;
    }
    passed.push_back(p);
  }
  // Backwards, from the placement nearest the end down to the start, so that each one is stored
  // with its own distance: in the example above A gets 1 and then B gets 2.
  for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
    ++end.steps;
    levelWalks_.emplace(*it, end);
  }
  return end;
}

// Gives the key that GetStyleLevelKey would, but through the remembered walks, which spares
// climbing the same parents for many topics. Topics decided by what they are, not by their
// parents, need no walk and go straight to GetStyleLevelKey.
int32_t CLMIdeoraViewController::FollowedLevelKey(ILMBranchPos* placement) {
  if (!placement || placement->IsCentralTopic() || IsCallout(placement) ||
      TreeLevel(placement) == 0)
    return GetStyleLevelKey(placement);
  const SLevelWalk walk = WalkToLevel(placement->GetParentBranchPos());
  switch (walk.end) {
    case kWalkCentral:
      return 1 + std::min(walk.steps, 4);
    case kWalkCallout:
      return 7;
    case kWalkFloating:
      return 9;
    // Covers both the project root and a walk that ran out of parents, which share key 2.
    default:
      return 2;
  }
}

// Null means that there is no theme, that the theme has no style for the key, or that the style is
// no longer alive; callers have to allow for it. The style returned belongs to the theme, not to
// the page's drawing kernel.
CSXDStyle* CLMIdeoraViewController::GetThemeStyle(int32_t key) const {
  CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr;
  CLMStylePreset* preset = presets ? PageTheme(*presets) : nullptr;
  if (!preset) return nullptr;
  auto it = preset->styles.find(key);
  return it != preset->styles.end() && it->second && it->second->IsAlive() ? it->second : nullptr;
}

namespace {

// The id of the theme a page uses: its own, else the document's current one, else the first.
int32_t ThemeIdFor(const CLMStylePresetManager& presets, int32_t pageId) {
  if (presets.FindPreset(pageId)) return pageId;
  if (presets.GetCurrentPreset()) return presets.GetCurrentId();
  // With no theme at all the id is -1, which the callers look up like any other id before they
  // test the result for null.
  return presets.GetPresets().empty() ? -1 : presets.GetPresets().begin()->first;
}

}  // namespace

CLMStylePreset* CLMIdeoraViewController::PageTheme(const CLMStylePresetManager& presets) const {
  // Only looks the theme up; the page's stored id stays as it is, unlike in
  // BindLevelStylesToTheme.
  return presets.FindPreset(ThemeIdFor(presets, presetId_));
}

// Makes sure the page has a style for each key of its theme. Without copyAttributes only newly
// made styles are filled, so existing ones keep their attributes; with it all of them are filled
// afresh. Page styles whose key the theme lacks are not touched.
void CLMIdeoraViewController::BindLevelStylesToTheme(bool copyAttributes) {
  CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr;
  CSXDStyleManager* styles = drawKernel_ ? drawKernel_->GetStyles() : nullptr;
  if (!presets || !styles) return;
  // The fallback found here becomes the page's own id, so that later lookups by presetId_ find the
  // same theme.
  SetPresetId(ThemeIdFor(*presets, presetId_));
  CLMStylePreset* preset = presets->FindPreset(presetId_);
  if (!preset) return;
  // The theme's styles live in the document's drawing kernel and a page's in its own; no
  // reference crosses the two, so a page style holds a copy of its theme style's attributes.
  drawKernel_->GetContext()->BeginChange();
  for (const auto& [key, theme] : preset->styles) {
    // A reference into the map: a new key starts as a null entry, and the style created below is
    // stored through it.
    CSXDStyle*& page = levelStyles_[key];
    const bool made = !page || !page->IsAlive();
    if (made) page = styles->CreateStyleFrom(true, true);
    if (!page || !theme) continue;
    if (made || copyAttributes) {
      // Emptied first, or attributes that the new theme does not set would linger from the former
      // one.
      page->RemoveAllAttribs();
      page->ApplyFrom(*theme, false, true);
    }
  }
  drawKernel_->GetContext()->EndChange();
}

// ---- level styles

void CLMIdeoraViewController::CopyStyleAttribute(CSXRichTextService* text, CSXDStyle& target,
                                                 int32_t id, CSXDStyleAttrib& source, bool apply) {
  // Passes one attribute on to a topic's own style, and for font name and text colours also to its
  // rich text, which carries these itself. Ids outside the switch are ignored; font size and font
  // style are among them, so a topic does not take those from its parent this way.
  if (!apply) return;
  // The source is one kind or the other; a case whose kind does not fit the attribute copies
  // nothing.
  auto* colour = dynamic_cast<CSXDStyleAttribColor*>(&source);
  auto* variant = dynamic_cast<CSXDStyleAttribVariant*>(&source);
  switch (id) {
    case SXDLineColor:
    case SXDFillColor:
    case SXDFillBackColor:
    case SXDShadowColor:
    case SXDShadowBackColor:
      if (colour) WriteColor(target, id, colour->GetColor());
      break;
    case SXDLineStyle:
    case SXDFillStyle:
    case SXDShadowFillStyle:
    case SXDShadowAngle:
      if (auto* a = dynamic_cast<ISXStyleAttribVariant*>(target.GetAttrib(id, true, true));
          a && variant)
        a->SetValue(variant->GetValue());
      break;
    case SXDFontName:
      if (!variant) break;
      if (text) text->SetFaceName(SXStringView(variant->GetValue().GetString()));
      WriteText(target, id, variant->GetValue().GetString());
      break;
    case SXDTextColor:
    case SXDTextBackColor:
      if (!colour) break;
      if (text) {
        const uint32_t ref = ColorRefOf(colour->GetColor());
        id == SXDTextColor ? text->SetTextColor(ref) : text->SetBackColor(ref);
      }
      WriteColor(target, id, colour->GetColor());
      break;
    default:
      break;
  }
}

void CLMIdeoraViewController::ApplyLevelStyle(ILMBranchPos* placement, int32_t depth) {
  if (!placement || IsDeleted()) return;
  // One text service for the whole sub-tree: loading a text replaces what the last one left.
  std::unique_ptr<CSXRichTextService> text = CreateRichTextService();
  // Without a text service the pass still goes on: StyleTree then sets the styles and leaves the
  // texts alone.
  StyleTree(placement, depth, text.get());
}

void CLMIdeoraViewController::StyleTree(ILMBranchPos* placement, int32_t depth,
                                        CSXRichTextService* text) {
  // Styles one topic in three steps: the own style is rebased on its level, the text takes the
  // level's text attributes, and what the theme leaves open is filled from the parent. Then it
  // goes down to the children.
  if (!placement || IsDeleted()) return;
  auto* drawing = dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(placement));
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CSXDStyleManager* styles = drawKernel_ ? drawKernel_->GetStyles() : nullptr;
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  // Only this topic's own styling depends on these; its children are visited even when it has no
  // drawing.
  if (drawing && !drawing->IsDeleted() && dm && styles && kernel && undo_) {
    const int32_t key = GetStyleLevelKey(placement);
    auto found = levelStyles_.find(key);
    CSXDStyle* level = found != levelStyles_.end() && found->second && found->second->IsAlive()
                           ? found->second
                           : nullptr;
    // With no living style for the level the base id is 0.
    const int32_t levelId = level ? level->GetID() : 0;
    undo_->BeginCommand(0);
    dm->BeginUpdate();
    // The own style keeps only what was set on the topic, on top of the style of its level.
    CSXDStyle* own = drawing->GetStyle(true);
    // The own style is rebuilt only if it or the drawing still refers to another base, for
    // instance after the topic moved to a different level.
    if (own && (drawing->GetBaseStyleId() != levelId || own->GetBaseStyleId() != levelId)) {
      // A scratch style carries the hand-set values across, because the old own style is released
      // before the new one exists.
      CSXDStyle* kept = styles->CreateStyleFrom(true, true);
      for (int32_t id : AttribIds(own)) {
        CSXDStyleAttrib* a = own->GetOwnAttrib(id);
        CSXDStyleAttrib* to = a && kept && IsStyleAttributeRecorded(placement, id)
                                  ? kept->GetAttrib(id, true, true)
                                  : nullptr;
        if (to) to->CopyValueFrom(*a);
      }
      // The owner entry is keyed by the style's pointer and has to go before the style is
      // released.
      Links()->styleOwners.erase(own);
      drawing->ReleaseOwnStyle();
      // Set before OwnStyleOf is called, which derives the new own style from the drawing's shared
      // style at that moment.
      drawing->SetBaseStyleId(levelId);
      if (CSXDStyle* fresh = OwnStyleOf(drawing, placement); fresh && kept) {
        for (int32_t id : AttribIds(kept))
          if (CSXDStyleAttrib* a = kept->GetOwnAttrib(id))
            if (CSXDStyleAttrib* to = fresh->GetAttrib(id, true, true)) to->CopyValueFrom(*a);
      }
      if (kept) styles->RemoveStyle(kept);
    } else {
      drawing->SetBaseStyleId(levelId);
    }
    // The text takes the level's text attributes that were not set by hand.
    const SXString before = text ? LoadText(*text, placement) : SXString();
    // Without a level style the text is set from the style the drawing shares.
    CSXDStyle* source = level ? level : drawing->GetStyle(false);
    if (text && source) {
      for (int32_t id : kTextAttributes) {
        // What was set by hand stays in the text as it is.
        if (IsStyleAttributeRecorded(placement, id)) continue;
        switch (id) {
          case SXDFontName:
            text->SetFaceName(SXStringView(source->ReadString(id)));
            break;
          case SXDFontSize:
            // Styles hold the size in points, the text service takes twentieths: 12 becomes 240.
            text->SetFontSize(source->ReadLong(id) * 20);
            break;
          case SXDFontStyle:
            text->SetEffects(static_cast<uint32_t>(source->ReadLong(id)));
            break;
          case SXDTextColor:
            text->SetTextColor(ColorRefOf(source->ReadColor(id)));
            break;
          // The one id of kTextAttributes left over here is the background colour.
          default:
            text->SetBackColor(ColorRefOf(source->ReadColor(id)));
            break;
        }
      }
    }
    // Below a topic other than the central one, what the level's theme style leaves open comes
    // from the parent.
    ILMBranchPos* parent = placement->GetParentBranchPos();
    auto* parentDrawing = dynamic_cast<CLMTopicDrawing*>(drawing->GetParentTopicDrawing());
    CSXDStyle* parentStyle = parentDrawing ? parentDrawing->GetStyle(false) : nullptr;
    // A callout (key 6) takes nothing from its parent.
    if (parentStyle && parent && !parent->IsCentralTopic() && key != 6) {
      CSXDStyle* themeStyle = GetThemeStyle(key);
      CSXDStyle* parentTheme = GetThemeStyle(GetStyleLevelKey(parent));
      const std::vector<int32_t> a = AttribIds(themeStyle);
      const std::vector<int32_t> b = AttribIds(parentStyle);
      const std::vector<int32_t> c = AttribIds(parentTheme);
      // A set, so that an id held by more than one of the styles is handled once.
      std::set<int32_t> all(a.begin(), a.end());
      all.insert(b.begin(), b.end());
      all.insert(c.begin(), c.end());
      auto holds = [](const std::vector<int32_t>& ids, int32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
      };
      for (int32_t id : all) {
        if (IsStyleAttributeRecorded(placement, id)) continue;
        // The level's theme style comes first, then the parent's current style, then the theme
        // style of the parent's level. If the theme sets the fill colour and the parent both fill
        // and line colour, the fill comes from the theme and the line from the parent.
        CSXDStyle* from = holds(a, id) ? themeStyle : holds(b, id) ? parentStyle : parentTheme;
        CSXDStyleAttrib* attrib = from ? from->GetOwnAttrib(id) : nullptr;
        if (!attrib) continue;
        // The own style is made only when there is something to put in it. Values written here are
        // not recorded as set by hand, so a later pass may replace them.
        if (CSXDStyle* mine = OwnStyleOf(drawing, placement))
          CopyStyleAttribute(text, *mine, id, *attrib, true);
      }
    }
    dm->EndUpdate();
    if (text) {
      const SXString after = text->GetText(true);
      ILPTask* task = placement->GetBranch() ? placement->GetBranch()->GetTask() : nullptr;
      // The task is renamed only when the formatting really changed its text.
      if (task && after != before) {
        kernel->BeginChange();
        task->SetName(after);
        kernel->EndChange();
      }
    }
    if (!drawing->IsDeleted()) {
      kernel->BeginChange();
      drawing->RefreshLayout();
      kernel->EndChange();
      // The tail is updated after the topic's layout has been refreshed.
      if (auto* line = dynamic_cast<CLMTopicTail*>(drawing->GetOwnTail()))
        line->UpdateGeometry(false);
    }
    undo_->EndCommand();
  }
  // The depth counts this topic too: 1 styles it alone, 2 adds its children. A parent is finished
  // before its children, which read its style for the attributes left open.
  if (depth > 1) {
    for (int32_t i = 0; i < placement->GetChildCount(); ++i)
      StyleTree(placement->GetChildBranchPos(i), depth - 1, text);
  }
}

// Returns the topic's own style and makes one if there is none yet, so calling it can change the
// drawing. The result is null without a drawing or style manager.
CSXDStyle* CLMIdeoraViewController::OwnStyleOf(CLMTopicDrawing* drawing, ILMBranchPos* placement) {
  if (!drawing) return nullptr;
  if (CSXDStyle* own = drawing->GetStyle(true)) return own;
  CSXDStyleManager* styles = drawKernel_ ? drawKernel_->GetStyles() : nullptr;
  // Derived, so that what the topic does not set follows its level.
  CSXDStyle* own = styles ? styles->CreateStyle(drawing->GetStyle(false), true) : nullptr;
  if (!own) return nullptr;
  drawing->SetOwnStyle(own);
  // The entry ties the style to its branch; StyleTree and DropOwnLook erase it again when they
  // release the style.
  if (placement && placement->GetBranch()) RecordStyleOwner(own, placement->GetBranch());
  return own;
}

// Starts at the root's children; the root placement itself is not styled. The outer undo command
// encloses the ones StyleTree opens for each topic.
void CLMIdeoraViewController::ApplyLevelStylesToPage() {
  ILMBranchPos* root = RootPlacement();
  if (!root || !undo_) return;
  undo_->BeginCommand(0);
  std::unique_ptr<CSXRichTextService> text = CreateRichTextService();
  for (int32_t i = 0; i < root->GetChildCount(); ++i)
    StyleTree(root->GetChildBranchPos(i), kWholeSubtree, text.get());
  undo_->EndCommand();
  InvalidatePagePreview();
}

// Run once the topic is in the tree: it takes the look of its level, is made visible and ends up
// as the only selected topic.
void CLMIdeoraViewController::FinishNewTopic(ILMBranchPos* placement) {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  if (!placement || !kernel || !undo_) return;
  undo_->BeginCommand(0);
  ApplyLevelStyle(placement, kWholeSubtree);
  ILMBranchPos* parent = placement->GetParentBranchPos();
  // A collapsed parent is opened before the new topic's drawing is looked up and selected.
  if (parent && !parent->AreSubBranchesVisible()) {
    kernel->BeginChange();
    parent->SetSubBranchesVisible(true);
    kernel->EndChange();
  }
  ILMTopicDrawing* drawing = FindTopicDrawing(placement);
  CLMIdeoraDrawManager* dm = GetDrawManager();
  if (dm && drawing) {
    if (ISXDDrawingSelection* selection = dm->GetSelection()) selection->ClearSelection();
    dm->Select(drawing->AsDrawing());
    SyncOutlineSelection();
  }
  undo_->EndCommand();
  // The new topic may lie outside the window, for instance left of what was the map's edge.
  if (dm && drawing && !drawing->AsDrawing()->IsDeleted())
    dm->ScrollDrawingIntoView(drawing->AsDrawing(), false);
  if (drawing && !drawing->AsDrawing()->IsDeleted()) drawing->AsDrawing()->InvalidateAll();
}

// ---- text-format edits

std::vector<std::pair<ILMBranchPos*, CLMTopicDrawing*>> CLMIdeoraViewController::SelectedTopics() {
  // Keeps the order of the selection and leaves out drawings that are not topics or have no
  // placement.
  std::vector<std::pair<ILMBranchPos*, CLMTopicDrawing*>> out;
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  if (!selection) return out;
  for (CSXDDrawing* d : selection->GetSelected()) {
    auto* topic = dynamic_cast<CLMTopicDrawing*>(d);
    ILMBranchPos* placement = topic ? FindBranchByDrawing(topic) : nullptr;
    if (placement) out.emplace_back(placement, topic);
  }
  return out;
}

// The kind selects the attribute: 0 font name, 1 size in twentieths of a point, 2 effects, 3 text
// colour, 4 background colour. Each change goes to three places: the rich text, the topic's own
// style and the record of what was set by hand.
bool CLMIdeoraViewController::SetSelectionTextFormat(const SLMTextFormat& format) {
  std::unique_ptr<CSXRichTextService> text = CreateRichTextService();
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  const auto selected = SelectedTopics();
  if (!text || !kernel || !undo_ || selected.empty()) return false;
  undo_->BeginCommand(0);
  for (const auto& [placement, drawing] : selected) {
    // The list was taken before the loop, and the loop itself changes the page, so each topic is
    // checked again on its turn.
    if (drawing->IsDeleted() || !IsOnPage(placement)) continue;
    LoadText(*text, placement);
    CSXDStyle* own = OwnStyleOf(drawing, placement);
    // Set for font name and colours, which CopyStyleAttribute hands down to the topics below. Size
    // and effects are not handed down, so no new pass over the sub-tree is needed for them.
    bool restyle = false;
    int32_t attribute = 0;
    switch (format.kind) {
      case 0:
        text->SetFaceName(SXStringView(format.fontName));
        if (own) WriteText(*own, SXDFontName, format.fontName);
        attribute = SXDFontName;
        restyle = true;
        break;
      case 1:
        text->SetFontSize(format.value);
        // The style takes whole points: 240 is stored as 12, and 250 also as 12, while the text
        // gets the exact size.
        if (own) WriteLong(*own, SXDFontSize, format.value / 20);
        attribute = SXDFontSize;
        break;
      case 2:
        text->SetEffects(static_cast<uint32_t>(format.value));
        if (own) WriteLong(*own, SXDFontStyle, format.value);
        attribute = SXDFontStyle;
        break;
      case 3:
      case 4:
        attribute = format.kind == 3 ? SXDTextColor : SXDTextBackColor;
        format.kind == 3 ? text->SetTextColor(static_cast<uint32_t>(format.value) & 0xFFFFFF)
                         : text->SetBackColor(static_cast<uint32_t>(format.value) & 0xFFFFFF);
        if (own) WriteColor(*own, attribute, ColorOfRef(format.value));
        restyle = true;
        break;
      default:
        // Continues the loop over the topics, so an unknown kind neither records nor stores
        // anything.
        continue;
    }
    // Has to come before the level pass, which would otherwise put the level's value back over the
    // one just set.
    RecordStyleAttribute(placement, attribute);
    // The text is stored before the sub-tree is styled again, so that the level pass sees it.
    kernel->BeginChange();
    placement->GetBranch()->GetTask()->SetName(text->GetText(true));
    kernel->EndChange();
    if (restyle) ApplyLevelStyle(placement, kWholeSubtree);
  }
  undo_->EndCommand();
  InvalidatePagePreview();
  return true;
}

bool CLMIdeoraViewController::SetSelectionFontName(const SXString& name) {
  return SetSelectionTextFormat({0, name, 0});
}

bool CLMIdeoraViewController::SetSelectionFontSize(int32_t twips) {
  return SetSelectionTextFormat({1, {}, twips});
}

bool CLMIdeoraViewController::SetSelectionTextEffects(int32_t flags) {
  return SetSelectionTextFormat({2, {}, flags});
}

// The colour has red in the low byte, so 0x0000FF is pure red.
bool CLMIdeoraViewController::SetSelectionTextColor(int32_t colorRef) {
  return SetSelectionTextFormat({3, {}, colorRef});
}

bool CLMIdeoraViewController::SetSelectionTextBackground(int32_t colorRef) {
  return SetSelectionTextFormat({4, {}, colorRef});
}

// Each topic steps from its own size, so a selection of 11 and 20 pt grows to 12 and 22 pt instead
// of becoming uniform.
bool CLMIdeoraViewController::StepSelectionFontSize(bool grow) {
  std::unique_ptr<CSXRichTextService> text = CreateRichTextService();
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  const auto selected = SelectedTopics();
  if (!text || !kernel || !undo_ || selected.empty()) return false;
  undo_->BeginCommand(0);
  for (const auto& [placement, drawing] : selected) {
    if (drawing->IsDeleted() || !IsOnPage(placement)) continue;
    LoadText(*text, placement);
    int32_t twips = 0;
    text->GetFontSize(twips);
    const int32_t size = StepFontSize(twips, grow);
    if (text->GetTextLength() > 0) text->SetSelection(0, -1);
    text->SetFontSize(size);
    if (CSXDStyle* own = OwnStyleOf(drawing, placement)) WriteLong(*own, SXDFontSize, size / 20);
    // Recorded as set by hand, so that the next level pass leaves the new size alone.
    RecordStyleAttribute(placement, SXDFontSize);
    kernel->BeginChange();
    placement->GetBranch()->GetTask()->SetName(text->GetText(true));
    kernel->EndChange();
  }
  undo_->EndCommand();
  InvalidatePagePreview();
  return true;
}

// ---- text-format queries

bool CLMIdeoraViewController::QuerySelectionTextFormat(SLMTextFormat& format) {
  CLMIdeoraDrawManager* dm = GetDrawManager();
  ISXDDrawingSelection* selection = dm ? dm->GetSelection() : nullptr;
  const std::vector<CSXDDrawing*> drawings =
      selection ? selection->GetSelected() : std::vector<CSXDDrawing*>{};
  // Only the first selected drawing is asked. If that is not a topic the query fails, even when
  // topics follow it in the selection.
  auto* topic = drawings.empty() ? nullptr : dynamic_cast<CLMTopicDrawing*>(drawings.front());
  ILMBranchPos* placement = topic ? FindBranchByDrawing(topic) : nullptr;
  if (!placement) return false;
  ILMBranch* branch = placement->GetBranch();
  ILPTask* task = branch ? branch->GetTask() : nullptr;
  SLMTextFormatAnswers& answers = Looks().textFormat;
  // The answers are read from the stored text alone, formatting included, so they stay good as
  // long as that text is the same. This spares loading it again for each of the separate queries
  // about one topic.
  if (!answers.known || answers.text != (task ? task->GetName() : SXString())) {
    std::unique_ptr<CSXRichTextService> text = CreateRichTextService();
    if (!text) return false;
    // Cleared first, so that nothing read from the former text remains; the known flag is set only
    // after all the values have been read.
    answers = SLMTextFormatAnswers();
    answers.text = LoadText(*text, placement);
    text->GetFaceName(answers.face);
    text->GetFontSize(answers.size);
    uint32_t flags = 0;
    text->GetEffects(flags);
    answers.effects = static_cast<int32_t>(flags);
    uint32_t ref = 0;
    text->GetTextColor(ref);
    answers.color = static_cast<int32_t>(ref);
    text->GetBackColor(answers.back);
    answers.known = true;
  }
  switch (format.kind) {
    case 0:
      format.fontName = answers.face;
      break;
    case 1:
      format.value = answers.size;
      break;
    case 2:
      format.value = answers.effects;
      break;
    case 3:
      format.value = answers.color;
      break;
    case 4:
      format.value = answers.back;
      break;
    // An unknown kind leaves the format as it came in, and the query still returns true.
    default:
      break;
  }
  return true;
}

bool CLMIdeoraViewController::GetSelectionFontName(SXString& name) {
  SLMTextFormat format{0, {}, 0};
  if (!QuerySelectionTextFormat(format)) return false;
  name = format.fontName;
  return true;
}

namespace {

// Shared by the getters with a number as their answer. The member call comes in as a lambda, and
// the caller's value is not touched when the query fails.
template <class Query>
bool QueryValue(Query query, int32_t kind, int32_t& value) {
  SLMTextFormat format{kind, {}, 0};
  if (!query(format)) return false;
  value = format.value;
  return true;
}

}  // namespace

bool CLMIdeoraViewController::GetSelectionFontSize(int32_t& twips) {
  return QueryValue([this](SLMTextFormat& f) { return QuerySelectionTextFormat(f); }, 1, twips);
}

bool CLMIdeoraViewController::GetSelectionFontEffects(int32_t& flags) {
  return QueryValue([this](SLMTextFormat& f) { return QuerySelectionTextFormat(f); }, 2, flags);
}

bool CLMIdeoraViewController::GetSelectionTextColor(int32_t& colorRef) {
  return QueryValue([this](SLMTextFormat& f) { return QuerySelectionTextFormat(f); }, 3, colorRef);
}

bool CLMIdeoraViewController::GetSelectionTextBackColor(int32_t& colorRef) {
  return QueryValue([this](SLMTextFormat& f) { return QuerySelectionTextFormat(f); }, 4, colorRef);
}

// ---- map themes

std::vector<ILMBranchPos*> CLMIdeoraViewController::PageTopics() const {
  // Lists parents before their children and siblings in order, with a stack instead of recursion.
  // Children are pushed last to first so that the first is popped next: with A1 and A2 below A,
  // and B beside A, the list is A, A1, A2, B. The root is left out.
  std::vector<ILMBranchPos*> out;
  ILMBranchPos* root = RootPlacement();
  std::vector<ILMBranchPos*> stack;
  if (root)
    for (int32_t i = root->GetChildCount() - 1; i >= 0; --i)
      stack.push_back(root->GetChildBranchPos(i));
  while (!stack.empty()) {
    ILMBranchPos* p = stack.back();
    stack.pop_back();
    if (!p) continue;
    out.push_back(p);
    for (int32_t i = p->GetChildCount() - 1; i >= 0; --i) stack.push_back(p->GetChildBranchPos(i));
  }
  return out;
}

// Forgets what was set by hand, even when the topic has no drawing at the moment. The own style is
// then either released or kept and emptied. The topic is not restyled here; the callers run the
// level pass afterwards.
void CLMIdeoraViewController::DropOwnLook(ILMBranchPos* placement, bool releaseStyle) {
  Links()->explicitAttributes.erase(placement);
  auto* drawing = dynamic_cast<CLMTopicDrawing*>(FindTopicDrawing(placement));
  CSXDStyle* own = drawing && !drawing->IsDeleted() ? drawing->GetStyle(true) : nullptr;
  if (!own) return;
  if (releaseStyle) {
    Links()->styleOwners.erase(own);
    drawing->ReleaseOwnStyle();
  } else {
    own->RemoveAllAttribs();
  }
}

void CLMIdeoraViewController::ApplyTheme(int32_t presetId) {
  CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr;
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  // An unknown theme id leaves the page as it was.
  if (!presets || !presets->FindPreset(presetId) || !kernel || !undo_ || !drawKernel_) return;
  undo_->BeginCommand(0);
  // The id goes first, because BindLevelStylesToTheme takes the theme from it.
  SetPresetId(presetId);
  // Existing page styles still hold the former theme's attributes, so they have to be copied anew.
  BindLevelStylesToTheme(true);
  // Every attribute is the theme's again.
  kernel->BeginChange();
  drawKernel_->GetContext()->BeginChange();
  for (ILMBranchPos* p : PageTopics()) DropOwnLook(p, true);
  drawKernel_->GetContext()->EndChange();
  kernel->EndChange();
  // Runs after the records are gone; otherwise the hand-set attributes would survive the change of
  // theme.
  ApplyLevelStylesToPage();
  undo_->EndCommand();
  InvalidatePagePreview();
}

bool CLMIdeoraViewController::ResetLevelToThemeDefault() {
  CSXKernel* kernel = document_ ? document_->GetKernel() : nullptr;
  auto selected = SelectedTopics();
  if (!kernel || !undo_ || !drawKernel_ || selected.empty()) return false;
  // Parents are reset before the topics below them, since a topic takes open attributes from its
  // parent's style. Topics on the same tree level keep the order of the selection.
  std::stable_sort(selected.begin(), selected.end(), [](const auto& a, const auto& b) {
    return TreeLevel(a.first) < TreeLevel(b.first);
  });
  undo_->BeginCommand(0);
  for (const auto& [placement, drawing] : selected) {
    (void)drawing;
    if (!IsOnPage(placement)) continue;
    kernel->BeginChange();
    drawKernel_->GetContext()->BeginChange();
    DropOwnLook(placement, false);
    drawKernel_->GetContext()->EndChange();
    kernel->EndChange();
    // Topics further down are restyled as well, because they may take attributes from this one;
    // what was set by hand on them stays unless they are selected too.
    ApplyLevelStyle(placement, kWholeSubtree);
  }
  undo_->EndCommand();
  UpdatePagePreview();
  return true;
}

// Only the first selected topic counts. Its look is written into the theme, then into the page's
// copy of that style, and then the page is styled again.
bool CLMIdeoraViewController::SetLevelStyleFromTopic() {
  const auto selected = SelectedTopics();
  CLMIdeoraDrawManager* dm = GetDrawManager();
  CLMIdeoraDrawKernel* themes = document_ ? document_->GetDrawKernel() : nullptr;
  CSXDStyleManager* themeStyles = themes ? themes->GetStyles() : nullptr;
  if (selected.empty() || !dm || !themeStyles || !undo_ || !drawKernel_) return false;
  ILMBranchPos* placement = selected.front().first;
  CLMTopicDrawing* drawing = selected.front().second;
  const int32_t key = GetStyleLevelKey(placement);
  CSXDStyle* theme = GetThemeStyle(key);
  if (!theme) return false;
  undo_->BeginCommand(0);
  dm->BeginUpdate();
  // The theme's style of the level becomes what the topic shows.
  themes->GetContext()->BeginChange();
  if (CSXDStyle* merged = themeStyles->CreateStyleFrom(true, true)) {
    merged->ApplyFrom(*theme, true, true);
    // Applied over the theme's attributes, so the topic's values win: a blue fill on the topic
    // replaces a white one in the theme.
    if (CSXDStyle* own = drawing->GetStyle(true)) merged->ApplyFrom(*own, true, true);
    theme->ApplyFrom(*merged, true, true);
    themeStyles->RemoveStyle(merged);
  }
  themes->GetContext()->EndChange();
  drawKernel_->GetContext()->BeginChange();
  // Emptied only after its values have gone into the theme, from where they now reach the topic
  // through its level.
  if (CSXDStyle* own = drawing->GetStyle(true)) own->RemoveAllAttribs();
  // The page's style is a copy, so a change to the theme's style does not reach it by itself.
  if (auto level = levelStyles_.find(key); level != levelStyles_.end() && level->second)
    level->second->ApplyFrom(*theme, true, true);
  // Topics with the same key lose their own attributes, including those set by hand, so that the
  // whole level shows the new style.
  for (ILMBranchPos* p : PageTopics())
    if (GetStyleLevelKey(p) == key) DropOwnLook(p, false);
  drawKernel_->GetContext()->EndChange();
  // The whole page is styled, not just this level, because topics below may take attributes from
  // the ones changed.
  ApplyLevelStylesToPage();
  dm->EndUpdate();
  undo_->EndCommand();
  UpdatePagePreview();
  return true;
}

// A negative id means that nothing was loaded, and the page keeps its theme. Otherwise the loaded
// theme is applied at once, which also drops what was set by hand on the page's topics.
bool CLMIdeoraViewController::LoadThemeFromFile(const SXString& path) {
  CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr;
  const int32_t id = presets ? presets->LoadThemeFile(path) : -1;
  if (id < 0) return false;
  ApplyTheme(id);
  return true;
}

// If the page's id no longer names a theme, the document's current one is saved instead.
bool CLMIdeoraViewController::SaveThemeAs(const SXString& path) {
  CLMStylePresetManager* presets = document_ ? document_->GetStylePresets() : nullptr;
  if (!presets) return false;
  // The page's own theme, which its level edits changed.
  return presets->SaveThemeFile(
      presets->FindPreset(presetId_) ? presetId_ : presets->GetCurrentId(), path);
}
