#pragma once
// The controllers through which the rest of the program reaches the docked panes of notes,
// quick symbols, cliparts and pages: they follow the map's selection, keep what the panes show
// and carry out the panes' edits on the model, each edit one undo step.

#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"
#include "dialogs/panes/LMPaneActions.h"
#include "framework/core/SXString.h"
#include "mapedit/controller/LMMapDialogs.h"

class CLMQSymbolLibrary;
class ISXPicture;

// Controllers without a modal window: running one answers OK and showing one does nothing.
class CLMPaneDlgController : public CSXDialogController, public CSXValueStateListener {
 public:
  int32_t RunModal() override { return 1; }
  int32_t ShowDialog() override { return 0; }
};

class CLMTextNoteDlgData : public CSXDlgData {
 public:
  CSXValueStateT<SXString> note{0};  // RTF, empty for none
  void SetNote(const SXString& text) { note.SetValue(text); }
};

class CLMTextNoteDlgController : public CLMPaneDlgController, public ILMSelectionDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMTextNoteDlgData* Data() const { return static_cast<CLMTextNoteDlgData*>(GetData()); }

  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController* controller, CLMDocument* document) override;
  // Loads the first topic's note; marks it mixed when another topic's note differs.
  void SetSelection(CLMIdeoraViewController* controller, std::vector<ILMBranchPos*> topics);
  // A document window closed: the defaults, nothing selected.
  void ResetData();
  // The pane's text for every selected topic: through the data, so that a note equal to the
  // first topic's still reaches the others when they differ.
  void WriteNote(const SXString& note);
  const std::vector<ILMBranchPos*>& Topics() const { return topics_; }
  CLMIdeoraViewController* ViewController() const { return controller_; }

  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override;

 private:
  CLMIdeoraViewController* controller_ = nullptr;
  std::vector<ILMBranchPos*> topics_;
};

class CLMIconViewDlgData : public CSXDlgData {
 public:
  std::vector<int32_t> symbols;  // of the selected topics, each once, in order of appearance
  bool hasSelection = false;
  std::vector<SXString> names;
  CSXValueStateT<int32_t> set{0, 0};  // 0 "Modern", 1 "Classic"
  void SetSymbols(std::vector<int32_t> list, bool selection) {
    symbols = std::move(list);
    hasSelection = selection;
  }
};

class CLMIconViewDlgController : public CLMPaneDlgController, public ILMSelectionDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMIconViewDlgData* Data() const { return static_cast<CLMIconViewDlgData*>(GetData()); }
  // The application's symbol library (not owned); without one symbols are neither named nor
  // toggled.
  void SetLibrary(const CLMQSymbolLibrary* library) { library_ = library; }

  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController* controller, CLMDocument* document) override;
  void SetSelection(std::vector<ILMBranchPos*> topics, CLMDocument* document,
                    CLMIdeoraViewController* controller);
  void UpdateFromSelection(const std::vector<ILMBranchPos*>& topics);
  void SetDocument(CLMDocument* document) { document_ = document; }
  // The user picked a symbol: added to the selected topics that lack it, or taken off all when
  // every one carries it; one undo step.
  void ToggleSymbolOnSelection(int32_t symbol);
  // The names of the library's symbols.
  void Reload();

 private:
  void Refresh();

  const CLMQSymbolLibrary* library_ = nullptr;
  CLMDocument* document_ = nullptr;
  CLMIdeoraViewController* controller_ = nullptr;
};

class CLMClipartViewDlgData : public CSXDlgData {
 public:
  bool topicSelected = false;
  CSXValueStateT<int32_t> collection{0, 0};
  CSXValueStateT<int32_t> second{1, 0};
  CSXValueStateT<int32_t> picture{2, -1};  // of the first selected topic, -1 none
  void SetPictureIndex(int32_t index, bool selected) {
    picture.SetValue(index, kSXValueStateCompute);
    topicSelected = selected;
  }
};

class CLMClipartViewDlgController : public CLMPaneDlgController,
                                    public ILMSelectionDialogController {
 public:
  // Reads the collection shown last from the preferences.
  CLMClipartViewDlgController();
  // Keeps the collection shown for the next start.
  ~CLMClipartViewDlgController() override;

  std::unique_ptr<CSXDlgData> CreateData() override;
  CLMClipartViewDlgData* Data() const { return static_cast<CLMClipartViewDlgData*>(GetData()); }

  void SetMapSelection(const CLMIdeoraViewController::SelectionSplit& selection,
                       CLMIdeoraViewController* controller, CLMDocument* document) override;
  void SetSelection(CLMIdeoraViewController* controller, std::vector<ILMBranchPos*> topics);
  // "Add to Topic": the picture (a global picture index) on every selected topic, one undo step;
  // the floating dialogs follow.
  void ApplyToSelection(int32_t index);
  // With no topic selected: the picture on the map by itself; false when nothing was inserted.
  bool InsertAsPicture(ISXPicture* picture);
  bool HasTopicSelected() const { return !topics_.empty(); }
  int32_t StoredCollection() const { return storedCollection_; }
  void WriteCollection() const;

 private:
  CLMIdeoraViewController* controller_ = nullptr;
  std::vector<ILMBranchPos*> topics_;
  int32_t storedCollection_ = -1;
};

class CLMPageViewDlgController : public CLMPaneDlgController, public ILMPageListDialogController {
 public:
  std::unique_ptr<CSXDlgData> CreateData() override;
  // The page list's repaint, set when the pane is made; cleared with null.
  void SetRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
  // A page's preview changed: the attached list repaints its thumbnails.
  void RedrawPages() override;

 private:
  std::function<void()> redraw_;
};

// Registers the four pane controllers under their keys (once at start-up).
void LMRegisterPaneControllers(const CLMQSymbolLibrary* library);
