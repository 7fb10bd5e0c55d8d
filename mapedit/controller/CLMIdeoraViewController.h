#pragma once
// The controller of one page of a map document: it hears the kernel's change batches, collects
// which topics and relations of its page changed, and at the end of each batch brings the
// page's drawings into line in one pass. The links between the kernel's objects and the page's
// drawings are its undoable state, so that an undo step restores drawings, kernel objects and
// links together.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drawing/states/CSXDDrawKernelEvents.h"
#include "framework/core/TSXRect.h"
#include "framework/kernel/CSXKernelEvent.h"
#include "framework/notify/CSXBroadcaster.h"
#include "framework/undo/CSXStateUndoObject.h"
#include "mapedit/controller/CLMCanvasListener.h"
#include "mapedit/controller/CLMLinkMap.h"
#include "mapedit/controller/CLMOutlineRows.h"
#include "mapedit/controller/CLMPendingMarks.h"
#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"

class CLMCanvasListener;
class CLMDocument;
class CSXCustomInplaceEdit;
class CSXRichTextService;
class CSXDStyleAttrib;
class CLMStylePresetManager;
struct CLMStylePreset;
class ITKGraphics;
class TKBMContext;
struct SLMControllerLooks;
class CLMLoadedTree;
class CLMGridControl;
class CSXGridControlNode;
class CSXGridControlRow;
class CLMIdeoraDrawKernel;
class CLMIdeoraDrawManager;
class CLMRelationDrawing;
class CLMTopicDrawing;
class CLMBranchManager;
class CLPProjectManager;
class CSXArch;
class CSXDActiveZone;
class CSXView;
class ISXDDrawing;
class CSXDDrawing;
class CSXDStyle;
class CSXGridKernel;
class CSXStateUndoManager;
class CLMControllerDragDrop;
class CLMViewManager;
class CSXDDrawKernelEventMoveDrawing;
class CSXDDrawKernelEventBeforeEndMoving;
class ILMBranch;
class ILPTreeItem;
class TKBMContext;
struct SLMPasteMemory;
struct SXStateUndoChange;
class ILMBranchPos;
class ILMRelationPos;
class ILMTopicDrawing;
class ILPProject;

// The free drawings that hang on a topic, in order, and the topic's last known position.
struct SLMAttachment {
  std::vector<CSXDDrawing*> drawings;
  double x = 0.0;
  double y = 0.0;
  bool operator==(const SLMAttachment&) const = default;
};

// A text format handed to or read from the selected topics. Kinds: 0 font name, 1 font size in
// twentieths of a point, 2 effect flags, 3 text colour and 4 text background colour as Windows
// RGB values (0x00BBGGRR). The font name is a string of any length.
struct SLMTextFormat {
  int32_t kind = 0;
  SXString fontName;
  int32_t value = 0;
};

// What the controller keeps for its looks: theme styles, preview, background, in-place editor.
struct SLMControllerLooksDeleter {
  void operator()(SLMControllerLooks* looks) const;
};

// What a page build holds from its topics shown to its page finished (DrawBuiltTopics).
struct SLMBuiltPageHold;
struct SLMBuiltPageHoldEnd {
  void operator()(SLMBuiltPageHold* hold) const;
};

// The controller's snapshot: the six links of the page view record, under one set of names.
class CLMIdeoraViewControllerProp : public CSXStateUndoObjectData {
 public:
  bool IsEqual(const ISXStateUndoObjectData& other) const override;
  void CopyFrom(const ISXStateUndoObjectData& other) override;

  // Chunked copy-on-write maps: a step copies and compares only the chunks it changed. Read
  // them as maps; write through Set, Mutable, erase and EraseIf.
  CLMLinkMap<ILMBranchPos*, ILMTopicDrawing*> topicDrawings;
  CLMLinkMap<ILMRelationPos*, CLMRelationDrawing*> relationDrawings;
  CSXChunkedMap<CSXDDrawing*, ILMBranchPos*> drawingOwners;
  CSXChunkedMap<ILMBranchPos*, SLMAttachment> attachments;
  CSXChunkedMap<CSXDStyle*, ILMBranch*> styleOwners;
  CSXChunkedMap<ILMBranchPos*, std::vector<int32_t>> explicitAttributes;
  // The page's theme (style preset) id; -1 until the page view recorded one.
  int32_t presetId = -1;
};

class CLMIdeoraViewController : public CSXEventListenerT<CSXEventEnum>,
                                public CSXStateUndoObject,
                                public CSXListener {
 public:
  // Pending change flags of one batch.
  static constexpr int32_t kChanged = 0x0F;
  static constexpr int32_t kAdded = 0x10;
  static constexpr int32_t kRemoved = 0x20;
  // Only the placement's position changed (see MoveTopicDrawing).
  static constexpr int32_t kMoved = 0x40;
  // The batch found the placement on the page when it marked it; the kernel does not change
  // before the batch is applied, so it need not be asked again.
  static constexpr int32_t kOnPage = 0x80;
  // Style keys of the page's level styles: 0 the central topic ... 10 relations.
  static constexpr int32_t kRelationStyleKey = 10;

  CLMIdeoraViewController(CLMDocument* document, CSXStateUndoManager* undo);
  ~CLMIdeoraViewController() override;

  // Binds the page's drawing kernel (and outline kernel, which may be null) and starts hearing
  // the document kernel's batches.
  void BindKernels(CLMIdeoraDrawKernel* drawKernel, CSXGridKernel* gridKernel);
  // restoring: the page view is being read from a file; its level styles come from the file.
  void Initialize(bool restoring);
  void SetPage(ILPProject* page) { page_ = page; }
  ILPProject* GetPage() const { return page_; }
  CLMDocument* GetDocument() const { return document_; }
  CLMIdeoraDrawKernel* GetDrawKernel() const { return drawKernel_; }
  CLMIdeoraDrawManager* GetDrawManager() const;
  CSXGridKernel* GetGridKernel() const { return gridKernel_; }

  // Switches the hearing of kernel batches and undo notices on or off (a page view removed in
  // the undo history hears nothing).
  void SetListening(bool on);
  bool IsListening() const { return listening_; }

  // ---- the drawings kept in step with the kernel
  void ApplyPendingChanges();
  void ClearAllDrawings();
  // Every drawing of the page made again from the kernel (after an import).
  void BuildDrawingsFromKernel();
  // The topics of a page built without events (CLMBranchManager::BeginPageBuild), the central
  // topic first, in one batch as their events would have had them: with `added` drawn (the
  // central topic's drawing brought up to date), else every drawing placed where the page was
  // laid out (it was measured as it was drawn). From the first to the second the branch lines
  // wait to be laid and the page to be measured: the page is laid out in between.
  void DrawBuiltTopics(const std::vector<ILMBranchPos*>& topics, bool added);
  // The size the placement's drawing lays, made now, before it is made (with its drawing's own
  // look when it has one); none when only a drawing can tell.
  std::optional<TSXPoint<double>> MeasureUndrawnTopic(ILMBranchPos* placement);
  void UpdateTopicDrawing(ILMTopicDrawing* drawing, ILMBranchPos* placement);
  // The same with the parent's placement and the drawing the branch line hangs on (null when
  // the parent stands alone) already looked up.
  void UpdateTopicDrawingUnder(ILMTopicDrawing* drawing, ILMBranchPos* placement,
                               ILMBranchPos* parent, CSXDDrawing* parentDrawing);
  // Gives every topic drawing its topic's data again (after a load, an undo or a redo).
  void RebindTopicData();
  // Hangs a free drawing on a topic: it follows the topic's moves and goes with the topic.
  bool AttachDrawing(ILMBranchPos* placement, CSXDDrawing* drawing);
  bool IsPreviewSuspended() const { return previewSuspended_; }
  void SetPreviewSuspended(bool on) { previewSuspended_ = on; }
  // Drawings the current operation places itself; attached drawings in it are not moved again.
  std::vector<CSXDDrawing*>& ExclusionList() { return exclusions_; }

  // ---- graphic export and brainstorming (the export itself is CLMPictureExport's)
  // File > Export > Graphic File: 1 when the dialog was confirmed, 0 when cancelled.
  int32_t ExportGraphicFile();
  int32_t RenderPageToFiles(ILPProject* page, struct SLMPictureExportSettings& settings);
  bool ExportAllPages(struct SLMPictureExportSettings& settings);
  // The ideas of a brainstorming fill columns of ten below the map, as floating topics.
  struct SLMBrainstorm {
    int32_t counter = 0;
    double originX = 0.0;
    double originY = 0.0;
    double columnStep = 0.0;
    double rowStep = 0.0;
    SXRectD rect;
    SXString idea;
  };
  void PrepareBrainstorm();
  // The brainstorming pane writes the idea before it asks for the topic.
  void SetBrainstormIdea(const SXString& idea) { brainstorm_.idea = idea; }
  // The topic added for the idea, null when none was (an empty idea).
  ILMBranchPos* AddBrainstormTopic();
  void EndBrainstorm();
  class ILPTask* QueryRootBranch();
  const SLMBrainstorm& GetBrainstorm() const { return brainstorm_; }

 private:
  SLMBrainstorm brainstorm_;

 public:
  // ---- look-ups (null or false when nothing is found or the controller is deleted)
  ILMTopicDrawing* FindTopicDrawing(ILMBranchPos* placement);
  CLMRelationDrawing* FindRelationDrawing(ILMRelationPos* placement);
  ILMBranchPos* FindBranchByDrawing(ILMTopicDrawing* drawing);
  ILMRelationPos* FindRelationByDrawing(CLMRelationDrawing* drawing);
  ILMBranchPos* FindDrawingOwner(CSXDDrawing* drawing);
  const SLMAttachment* FindAttachment(ILMBranchPos* placement);
  ILMBranch* FindStyleOwner(CSXDStyle* style);
  void RecordStyleOwner(CSXDStyle* style, ILMBranch* owner);
  void RecordStyleAttribute(ILMBranchPos* placement, int32_t attributeId);
  bool IsStyleAttributeRecorded(ILMBranchPos* placement, int32_t attributeId);
  const CLMIdeoraViewControllerProp* GetLinks();

  // ---- level styles and theme
  const std::map<int32_t, CSXDStyle*>& GetLevelStyles() const { return levelStyles_; }
  int32_t GetCurrentPresetId() const { return presetId_; }
  // While on, a topic drawn for a new topic follows its level's style from its making: an import
  // that gives its topics their levels' styles lays each topic out once, with that style.
  void SetNewTopicsFollowLevels(bool on);

  // ---- level styles, text formats, map themes, page preview and in-place editing
  static constexpr int32_t kWholeSubtree = 100000;
  int32_t GetStyleLevelKey(ILMBranchPos* placement) const;
  // The topic takes the look of its level but keeps what was set on it by hand; depth 1 is the
  // topic alone, kWholeSubtree its whole sub-tree.
  void ApplyLevelStyle(ILMBranchPos* placement, int32_t depth);
  // Every topic of the page styled for its level (after its drawings were built from the kernel).
  void ApplyLevelStylesToPage();
  void FinishNewTopic(ILMBranchPos* placement);
  // The theme's style of a key (in the document's drawing kernel); null when it has none.
  CSXDStyle* GetThemeStyle(int32_t key) const;
  bool SetSelectionTextFormat(const SLMTextFormat& format);
  bool SetSelectionFontName(const SXString& name);
  bool SetSelectionFontSize(int32_t twips);
  bool SetSelectionTextEffects(int32_t flags);
  bool SetSelectionTextColor(int32_t colorRef);
  bool SetSelectionTextBackground(int32_t colorRef);
  bool StepSelectionFontSize(bool grow);
  void ApplyTheme(int32_t presetId);
  bool ResetLevelToThemeDefault();
  bool SetLevelStyleFromTopic();
  bool LoadThemeFromFile(const SXString& path);
  bool SaveThemeAs(const SXString& path);
  static void CopyStyleAttribute(CSXRichTextService* text, CSXDStyle& target, int32_t id,
                                 CSXDStyleAttrib& source, bool apply);
  bool QuerySelectionTextFormat(SLMTextFormat& format);
  bool GetSelectionFontName(SXString& name);
  bool GetSelectionFontSize(int32_t& twips);
  bool GetSelectionFontEffects(int32_t& flags);
  bool GetSelectionTextColor(int32_t& colorRef);
  bool GetSelectionTextBackColor(int32_t& colorRef);
  // Renders the page's preview now and tells the page list (its RedrawPages); a batch only
  // marks it stale and tells the list, and the stale preview is rendered when it is next asked
  // for.
  void UpdatePagePreview();
  void InvalidatePagePreview();
  bool IsPagePreviewStale() const;
  void DrawBackgroundToBitmap(TKBMContext& bitmap);
  // The page background (property 305 colour or 307 picture) over the rectangle.
  void PaintPageBackground(ITKGraphics& graphics, const SXRectD& area);
  const TKBMContext* GetPagePreview();
  // How many times the preview was rendered.
  int32_t GetPreviewRenderCount() const;
  // The map's in-place editor of topic texts, registered with the draw manager.
  CSXCustomInplaceEdit* GetMapTextEditor() const;
  // Opens the editor on the first selected topic: -1 with its whole text selected, a character
  // in place of its text. False when no topic is selected.
  bool EditSelectedTopicText(int32_t character = -1);
  // Ends the map's open edit, storing the text or dropping it; false when none was open.
  bool EndTopicTextEdit(bool store);

  // ---- the page view state record of the native file
  // Stores or loads by the archive's direction; false when the loaded data is malformed.
  bool SerializeState(CSXArch& ar);
  // After every item of the file was read: binds what the record named.
  void RebindAfterLoad(CSXArch& ar);

  // CSXStateUndoObject.
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMIdeoraViewControllerProp>();
  }
  void OnStateChanged(int kind) override;
  bool WasStateRestored() const { return stateRestored_; }
  void ClearStateRestored() { stateRestored_ = false; }

  // Kernel batches.
  int OnEventsBegin(const Group& group) override;
  int OnEvent(Event& event) override;
  int OnEventsEnd(const Group& group) override;
  // Undo and redo notices of the document's undo manager.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

  // A topic's placement on this page, when it is alive and placed here.
  bool IsOnPage(ILMBranchPos* placement) const;

  // ---- map commands: selection queries, topic commands, structure edits, levels and
  // numbering. Each command is one undo step of the document.
  // Callouts and the task information a topic shows are kept on its branch for the map view:
  // the callout mark as one of the branch's flagged ids, the task-information mask (0x01 start,
  // 0x02 due, 0x04 duration, 0x08 resources, 0x10 complete) as its extra integer.
  static constexpr int32_t kCalloutFlagId = 1;
  static bool IsCallout(ILMBranchPos* topic);
  static int32_t GetTaskInfoMask(ILMBranchPos* topic);
  static int32_t GetTaskInfoMask(ILMBranch* branch);
  CLMBranchManager* GetBranchManager() const;
  CLPProjectManager* GetProjectManager() const;
  ILMBranchPos* GetCentralTopic() const;
  // The selected drawings in selection order, and the topics among them.
  std::vector<CSXDDrawing*> SelectedDrawings() const;
  ILMBranchPos* TopicOf(CSXDDrawing* drawing);
  ILMBranchPos* FirstSelectedTopic();
  // Selected topics in selection order, those inside another's sub-tree dropped.
  std::vector<ILMBranchPos*> SelectedTopLevelTopics();
  // S: the selected topics as above; T (when asked): every topic of the page in tree order.
  bool CollectSelectedTopics(std::vector<ILMBranchPos*>& selected, std::vector<ILMBranchPos*>* all);

  bool HasSelection();
  bool SelectionHasBranch();
  bool IsCentralTopicSelected(bool pictureMatters);
  bool IsOnlyCentralTopicSelected(bool pictureMatters) {
    return IsCentralTopicSelected(pictureMatters);
  }
  bool CanDeleteSelection() { return CanDelete(); }
  bool CanDelete() { return !IsOnlyCentralTopicSelected(true); }
  bool SelectionHasTaskInfo();
  bool SelectionHasSymbols();
  bool SelectionHasPicture();
  bool SelectionHasTextNote();
  bool CheckSelectionKinds(bool allowLines);
  void DeleteTextNote();

  void AddTopic(bool subTopic);
  void AddCalloutTopic();
  // At the point, or at the last context-menu point without one.
  void AddFloatingTopic(const SXPointD* at);
  void SetContextMenuPoint(const SXPointD& point) { contextPoint_ = point; }
  // F2 on the map: the first selected drawing's text opens in the in-place editor.
  void EditTopicText();
  void DeleteSelection();
  void DetachTopic();
  bool CanDetachTopic();
  void DetachConnectedObject();
  bool CanDetachConnectedObject();
  void RemoveSymbols();
  void RemovePicture();
  void RemoveTopicPicture(ILMTopicDrawing* drawing);
  bool CanFormatTopics();
  void SetTopicOptionByCommand(int32_t commandId);
  bool IsTopicOptionAChecked(int32_t commandId);
  bool IsTopicOptionBChecked(int32_t commandId);
  void StepSelectionForward();
  void StepSelectionBack();
  // The kind of context menu a right-button release on the drawing (null: free canvas) opens.
  int32_t ContextMenuKind(CSXDDrawing* drawing);

  void IndentTopics();
  bool CanIndentTopics();
  void OutdentTopics();
  bool CanOutdentSelection();
  void MoveTopicsToPrevious();
  bool CanMoveTopicsToPrevious();
  void MoveTopicsToNext();
  bool CanMoveTopicsToNext();
  // Whether a selected topic of the page's tree has an unselected sibling before it (-1) or
  // after it (1).
  bool AnySelectedWithSibling(int32_t step);
  // Move to Previous (step -1) and Move to Next (1).
  void MoveTopicsAmongSiblings(int32_t step);
  void MarkSubtreeChanged(ILMBranchPos* topic);
  void DeleteRelationsOfSubtree(ILMBranchPos* topic);

  void SetTopicLevels(bool expand, int32_t depth, bool foldBelow);
  void CollapseTopics() { SetTopicLevels(false, 0, false); }
  void ExpandTopics() { SetTopicLevels(true, 0, false); }
  void ShowLevel(int32_t level) { SetTopicLevels(true, level - 1, true); }
  void ShowAllTopics() { SetTopicLevels(true, -1, false); }
  bool CanCollapse();
  bool CanExpand();
  bool HasDepth(int32_t depth);
  bool HasHiddenSubtopics();
  void ArrangeMap(int32_t commandId);
  bool IsArrangeChecked(int32_t commandId);
  void SetTopicOrdering(int32_t commandId);
  bool IsTopicOrderingChecked(int32_t commandId);
  // kind 6..9, depth 1 children, -1 whole sub-tree, n down to level n; always from the centre.
  void SortTopics(int32_t kind, int32_t depth, bool backwards);
  void ToggleAutoNumeration();
  bool IsAutoNumeration() const { return AutoNumbering(); }

  // ---- topics in transfer: the transfer record, the clipboard, dropped text and pictures
  // (mapedit/transfer/CLMIdeoraViewControllerTransfer.cpp)
  void WriteTransferRecord(const std::vector<CSXDDrawing*>& drawings, CSXArch& ar,
                           TKBMContext* picture, SXString* text);
  // False (and the document untouched) when the record is malformed or names what it must not.
  bool ReadTransferRecord(CSXArch& ar, const SXPointD* point, ILPTreeItem* target, bool repeat);
  // False when nothing reached the clipboard.
  bool CopySelection();
  void CutSelection();
  void PasteClipboard();
  bool PasteTransferRecord(const void* bytes, size_t count, const SXPointD* point);
  bool DuplicateDrawings(const std::vector<CSXDDrawing*>& drawings, ILPTreeItem* target,
                         const SXPointD* point);
  void InsertPicture(const TKBMContext* bitmap, const SXPointD* point, ILMTopicDrawing* target,
                     bool addToStore, bool pictureTopic);
  void DropText(const SXString& text, double x, double y, CSXView* view);
  bool AddTextTopic(const SXString& text, const SXPointD* point, bool add, bool onMap);
  ILMBranchPos* AddPictureTopic(ILMBranchPos* parent, int32_t pictureId);
  // The topic shows the picture; a drop on one of the box's sides (areas 2 to 5) places it there.
  void GiveTopicPicture(CLMTopicDrawing* drawing, ILMBranchPos* topic, int32_t pictureId,
                        int32_t area);
  // Drags on the map: a release moves or re-parents (code 1), a Ctrl release copies (code 2).
  int OnMoveDrawings(CSXDDrawKernelEventMoveDrawing& event);
  int OnBeforeEndMoving(CSXDDrawKernelEventBeforeEndMoving& event);
  void AttachToTopic(ILMTopicDrawing* target, const std::vector<ILMBranchPos*>& topics,
                     const std::vector<CSXDDrawing*>& drawings, bool front);
  // Each selected topic (not the central one, not one inside another's sub-tree) by index.
  bool GetSelectedBranchText(const std::vector<CSXDDrawing*>& selection, int32_t index,
                             SXString& text);
  // False when the topic did not move; a refused record has then cancelled the open step.
  bool MoveSelectedBranchToPage(const std::vector<CSXDDrawing*>& selection, int32_t index,
                                CLMIdeoraViewController* source, CLMIdeoraViewController* target);
  bool MoveBranchToPage(ILMBranchPos* topic, CLMIdeoraViewController* source,
                        CLMIdeoraViewController* target);
  // The whole command: a page of its own for each selected topic, in one undo step; the number
  // of pages made, 0 (the document unchanged, the user told) when any topic could not move.
  int32_t MoveSelectionToNewPages(CLMViewManager& views);
  // Topics, a quick symbol or a clipart dropped on the map (the program's own drag formats).
  void DropItems(const void* data, int32_t count, int32_t format, const SXPointD& point,
                 CSXView* view);
  CLMControllerDragDrop* GetDragDrop();
  // Hands the drag-and-drop delegate to the map and the outline and hears the map's drag-out.
  void InstallTransfer();
  // The map's drag-out question and key presses that transfer handles; true when handled.
  bool HandleTransferNotification(CSXBroadcaster* sender, CSXNotification* notification);
  std::shared_ptr<CLMControllerDragDrop> dragDrop_;
  // Where the map's context menu was opened; pastes from that menu go there.
  void SetPastePoint(const SXPointD* point);
  SLMPasteMemory& PasteMemory();
  void FinishTransferredTopic(ILMBranchPos* topic);
  ILMBranchPos* SelectedTopicOr(ILMBranchPos* fallback);
  void ClearDragState();
  // The drawing a drag of the map's own drawings was let go on stops being marked.
  void EndDropTarget();
  std::shared_ptr<SLMPasteMemory> pasteMemory_;
  // ---- outline rows: the row of each topic placement in the page's outline. The map is a
  // plain member (the outline keeps no history of its own): undo and redo bring the rows back
  // in line with the tree.
  CLMGridControl* GetOutline() const;
  CSXGridControlNode* FindGridRow(ILMBranchPos* placement) const;
  ILMBranchPos* FindBranchByGridRow(CSXGridControlNode* node) const;
  // Rows dragged inside the outline: rows may be moved or copied (3), and the dropped rows'
  // topics go under the target row's topic from the index on (with copy, copies go after its
  // last sub-topic), as one undo step; false when nothing changed.
  int32_t GetOutlineDropEffect() const { return 3; }
  bool OnOutlineRowsDropped(const std::vector<CSXGridControlNode*>& rows, int32_t index,
                            CSXGridControlNode* target, bool copy);
  // Topic placements bound to rows now (the rows put off made first).
  size_t GetOutlineRowCount() const;
  // A large import into an outline never shown puts its rows off: they are made, as its batch
  // would have made them, a slice at a time while the window waits for the user, or at once
  // when first wanted (the outline given a size, a save, a print, the next step or batch, a
  // look-up of a row).
  void MakeOwedRows();
  // One slice: at most `most` rows made or updated, and no more once `budgetMs` (when above
  // zero) is spent; false once no row is owed.
  bool MakeSomeOwedRows(size_t most, double budgetMs = 0.0);
  bool OwesRows() const { return rowsOwed_; }
  void CreateOutlineRow(ILMBranchPos* placement);
  void UpdateOutlineRow(CSXGridControlNode* row, ILMBranchPos* placement);
  void RefreshOutlineRow(ILMBranchPos* placement);
  // Every row made, moved or dropped to match the page's tree.
  void SyncOutlineRows();
  // The same after an undo or redo for the topics its changes name (with the rows that came,
  // went or moved with them); false, having changed nothing, when the changes name something
  // the rows may show that it cannot follow: the caller then syncs every row.
  bool SyncChangedOutlineRows(const std::vector<SXStateUndoChange>& changes);

 private:
  void SetUpOutline(bool restoring);
  void RemoveOutlineRow(ILMBranchPos* placement);
  void ClearOutlineRows();
  void ForgetRowsUnder(CSXGridControlNode* node);
  // Keeps the ids of the rows of the node and those below it for removedRowIds_.
  void RememberRemovedRows(CSXGridControlNode* node);
  // Puts the rows of the parent's children in the children's order.
  void OrderChildRows(ILMBranchPos* parent);
  // The same under the row the children's rows belong under (null: nothing to order), the
  // children found in `tree` when given.
  void OrderChildRowsUnder(ILMBranchPos* parent, CSXGridControlNode* under,
                           const CLMLoadedTree* tree = nullptr);
  void BindLoadedRows(CLMLoadedTree& tree);
  // UpdateOutlineRow with the row the placement's row belongs under found by the caller: null
  // leaves the row where it is.
  void UpdateOutlineRowUnder(CSXGridControlNode* node, ILMBranchPos* placement,
                             CSXGridControlNode* under);
  void ForgetOutlineHistory();
  // The outline's update bracket around one batch; the end re-lays the rows out when asked.
  // `startsHistory`: the batch's rows rest as an opened outline's whatever the document's step.
  void BeginOutlineBatch(bool startsHistory = false);
  void EndOutlineBatch(bool relayout);
  // The rows of live topics with the ids the outline's record gives their nodes.
  std::vector<std::pair<ILMBranchPos*, int32_t>> StoredOutlineRows() const;
  CSXGridControlNode* FindStoredRow(int32_t storedId) const;
  CLMOutlineRows outlineRows_;
  // The put-off rows and how far their making has come (CLMOwedRows.h).
  struct SOwedRows;
  std::unique_ptr<SOwedRows> owed_;
  bool rowsOwed_ = false;
  // The next slice of the put-off rows is asked of the event loop.
  void ScheduleOwedRows(int32_t delayMs);
  // Ends the outline batch the slices share, the rows left as they are.
  void CloseOwedRowsBatch();
  // Const look-ups of rows make the put-off rows first.
  void MakeOwedRowsFirst() const;
  std::vector<std::pair<ILMBranchPos*, CSXGridControlNode*>> loadedRows_;
  // The grid ids of the rows of removed topics (node, row, then the cells by column): an undo
  // that brings a topic back makes its row under the same ids, so the outline's record is the
  // one it was.
  std::map<const ILMBranchPos*, std::vector<int32_t>> removedRowIds_;
  // While a batch is applied (the tree stands still): the places of sub-topics among their
  // siblings under parents of many, by item id, so that a row made for each of a thousand
  // sub-topics does not walk them all to find its place.
  struct SSiblingPlaces {
    int32_t depth = 0;
    std::unordered_map<const void*, std::unordered_map<int32_t, int32_t>> byParent;
  };
  SSiblingPlaces siblingPlaces_;
  int32_t IndexAmongSiblings(ILMBranchPos* placement);
  // ---- end of outline rows

 private:
  CLMIdeoraViewControllerProp* Links();
  void MarkTopic(ILMBranchPos* placement, int32_t flags);
  void MarkBranchPosAdded(ILMBranchPos* placement);
  void MarkBranchPosChanged(ILMBranchPos* placement);
  void MarkRelation(ILMRelationPos* placement, int32_t flags);
  void MarkRelationEnds(ILMRelationPos* placement);
  void MarkAllChanged();
  bool AutoNumbering() const;
  // The drawings attached to a moved topic and to the topics below it, which went along.
  void MoveAttachedDrawings(ILMBranchPos* placement);
  void MoveAttachedDrawingsOf(ILMBranchPos* placement);
  void MirrorAttachedDrawings(ILMBranchPos* placement);
  void ShowTopic(ILMBranchPos* placement, bool visible);
  void RemoveTopicDrawings(ILMBranchPos* placement);
  void CreateTopicDrawing(ILMBranchPos* placement);
  CLMRelationDrawing* CreateRelationDrawing(ILMRelationPos* placement);
  ILMBranchPos* RootPlacement() const;
  void CreateLevelStyles();

  CLMDocument* document_ = nullptr;
  CSXStateUndoManager* undo_ = nullptr;
  CLMIdeoraDrawKernel* drawKernel_ = nullptr;
  CSXGridKernel* gridKernel_ = nullptr;
  ILPProject* page_ = nullptr;
  std::map<void*, int32_t> pendingAttached_;
  CLMPendingMarks<ILMBranchPos> pendingTopics_;
  // The batch's pending topics already hold every topic of the page (see MarkAllChanged).
  bool allMarked_ = false;
  std::map<ILMRelationPos*, int32_t> pendingRelations_;
  std::map<int32_t, CSXDStyle*> levelStyles_;
  std::vector<CSXDDrawing*> exclusions_;
  int32_t presetId_ = -1;
  double reservedReal_ = 0.0;
  int32_t reservedInt_ = 0;
  int32_t backgroundKind_ = 0;
  bool previewSuspended_ = false;
  bool stateRestored_ = false;
  bool listening_ = false;
  bool attached_ = false;
  bool restoring_ = false;
  // While drawings are made for topics the kernel already placed, the sizes they report only
  // reach the kernel: the neighbours make room for a topic that grows, not for one being drawn.
  bool drawingNewTopics_ = false;
  bool newTopicsFollowLevels_ = false;
  // Where the walk up to a level's key ends from a placement (what ends it and after how many
  // steps), kept while new topics follow their levels: a built page walks each branch once.
  struct SLevelWalk {
    int32_t end;
    int32_t steps;
  };
  std::unordered_map<ILMBranchPos*, SLevelWalk> levelWalks_;
  SLevelWalk WalkToLevel(ILMBranchPos* from);
  int32_t FollowedLevelKey(ILMBranchPos* placement);
  std::unique_ptr<SLMBuiltPageHold, SLMBuiltPageHoldEnd> builtPageHold_;
  // A built page measured before its topics are drawn: they are drawn once it is laid out,
  // where they stand, rather than drawn, then moved and their lines laid again.
  std::vector<ILMBranchPos*> undrawnBuild_;
  bool drawingUndrawnBuild_ = false;
  bool MeasureBuiltPageUndrawn(const std::vector<ILMBranchPos*>& topics);
  // Level styles, text formats, themes, preview and in-place editing.
  SLMControllerLooks& Looks() const;
  void BindLevelStylesToTheme(bool copyAttributes);
  void StyleTree(ILMBranchPos* placement, int32_t depth, CSXRichTextService* text);
  CLMStylePreset* PageTheme(const CLMStylePresetManager& presets) const;
  void CreateInplaceEditors();
  CSXDStyle* OwnStyleOf(CLMTopicDrawing* drawing, ILMBranchPos* placement);
  std::vector<std::pair<ILMBranchPos*, CLMTopicDrawing*>> SelectedTopics();
  std::vector<ILMBranchPos*> PageTopics() const;
  void DropOwnLook(ILMBranchPos* placement, bool releaseStyle);
  mutable std::unique_ptr<SLMControllerLooks, SLMControllerLooksDeleter> looks_;
  // Map commands.
  std::vector<ILMBranchPos*> LevelTargets();
  void StepSelection(bool forward);
  SXPointD contextPoint_{0.0, 0.0};
  // ---- the canvas: zoom and fit, canvas events and gestures, floating dialogs and tips
 public:
  // The selection of the map split for the floating dialogs (topic pictures left out).
  struct SelectionSplit {
    std::vector<CSXDDrawing*> drawings;
    std::vector<ILMBranchPos*> topics;
    std::vector<ILMBranch*> branches;
  };
  // Zooms about the window's centre; the scale is kept inside the view's range.
  void SetZoom(double factor);
  // The zoom in percent that fits the map (or the selection) into the window; -1 without a draw
  // manager or without anything to fit.
  int32_t ComputeFitZoom(bool selectedOnly);
  // Centres the map (or the selection) in the window.
  void ScrollRegionIntoView(bool selectedOnly);

  SelectionSplit CollectSelection();
  // Hands the selection to the modeless dialogs and panes registered in the dialog factory.
  void UpdateFloatingDialogs();
  // Tip texts (empty when there is nothing to show) and the tips shown with them.
  SXString BuildNoteTip(ILMBranch* branch);
  SXString BuildHyperlinkTip(ILMBranch* branch);
  SXString BuildTaskInfoTip(ILMBranch* branch);
  SXString BuildSymbolTip(CSXDActiveZone* symbolZone);
  void ShowSymbolTip(CSXDActiveZone* symbolZone, CSXView* view);

  // The draw manager's events and questions, handled here.
  int OnDrawKernelEvent(CSXDDrawKernelEvent& event);
  bool OnDrawKernelQuestion(int32_t code, void* payload, intptr_t* answer);
  // A new topic at a point: under the central topic, or floating with Ctrl; finished and
  // selected. One undo step with the caller's command.
  ILMBranchPos* AddTopicAt(double x, double y, bool floating);
  // A new sub-topic of a topic at a point.
  ILMBranchPos* AddSubTopicAt(ILMBranchPos* parent, double x, double y);
  const SXPointD* GetContextMenuPoint() const { return contextMenuPoint_; }
  const SXPointD& GetLastRightClickPoint() const { return lastRightClick_; }
  int32_t GetSelectionReflex() const { return selectionReflex_; }
  // The topic (or relation) drawing shown as the target of the topics being dragged; null none.
  CSXDDrawing* GetDropTarget() const;
  // Paints the page's background: a colour, or the page's picture file.
  void DrawBackground(ITKGraphics* graphics, const SXRectD& area);
  // Insert > Relationship: the next press on a topic and release on another draw a relation
  // between them; the tool is active until then.
  void BeginInsertRelationship();
  bool IsRelationshipToolActive() const;

 private:
  void BindCanvas();
  int OnTopicResized(CSXDDrawKernelEvent& event);
  int OnClickOnFreeSpace(CSXDDrawKernelEvent& event);
  int OnEndUserDrag(CSXDDrawKernelEvent& event);
  int OnRelationAdded(CSXDDrawKernelEvent& event);
  int OnRelationDeleted(CSXDDrawKernelEvent& event);
  int OnRelationEndMoved(CSXDDrawKernelEvent& event);
  int OnSelectionChanged(CSXDDrawKernelEvent& event);
  int OnMovingDrawings(CSXDDrawKernelEvent& event);
  int OnMouseRightUp(CSXDDrawKernelEvent& event);
  int OnShowHideButtonClick(CSXDDrawKernelEvent& event);
  int OnTopicIconClick(CSXDDrawKernelEvent& event);
  int OnTopicButtonEvent(CSXDDrawKernelEvent& event);
  int OnTopicImageUpdated(CSXDDrawKernelEvent& event);
  ILMBranchPos* TopicOfEvent(ISXDDrawing* drawing);

  std::unique_ptr<CLMCanvasListener> canvas_;
  SXPointD lastRightClick_;
  SXPointD* contextMenuPoint_ = nullptr;
  int32_t selectionReflex_ = 2;
  // ---- end of the canvas
  // ---- page build, theme id and first showing (CLMIdeoraViewControllerBuild.cpp)
 public:
  // What the canvas tells its listeners; the first size it gets centres the central topic.
  void OnCanvasNotification(CSXNotification* notification);
  // Centres the page's central topic in the window; false without a window size or topic.
  bool CentreCentralTopic();
  bool WasCanvasShown() const { return canvasShown_; }

 private:
  // After a build from the kernel: every topic styled for its level, then the sizes and
  // spacings the kernel lays the page out with.
  void SettleBuiltTopics(const std::vector<ILMBranchPos*>& topics);
  // The page's theme id, kept in the undo state as well, so that undo gives it back.
  void SetPresetId(int32_t id);
  void RestorePresetId();
  bool canvasShown_ = false;
  // ---- end of page build, theme id and first showing
  // ---- controller notifications: topics' own styles, format requests, the draw manager's
  // questions and tips, Ctrl+Space, and the panes after an undo
  // (mapedit/controller/CLMIdeoraViewControllerNotifications.cpp)
 public:
  // Everything but the kernel's batches and the outline's messages; true when handled.
  bool HandleControllerNotification(CSXBroadcaster* sender, CSXNotification* notification);
  // A topic's own style changed: the topic is measured again and the map laid out around it.
  // False for a style that belongs to no topic.
  bool OnTopicStyleChanged(CSXDStyle* style);
  bool OnRichTextFormat(class CSXRichTextNotificationMessage& message);
  // The draw manager's questions other than the topic test and the floating-topic release.
  bool AnswerDrawKernelQuestion(int32_t code, void* payload, intptr_t* answer);
  // The floating-topic question with 0 (ask), 1 (off), 2 (on) or 3 (toggle): the mode after.
  intptr_t AnswerFloatingTopicMode(int32_t request);
  // The tip of the topic button or symbol under the pointer, or none.
  void ShowTipOfHotZone();
  void HideMapTip();

 private:
  void OnUndoStep(const class CSXStateUndoNotification& step);
  // A topic that only moved in a batch: its drawing goes to the placement's position and its
  // branch line follows; text, buttons, symbols, picture and outline row stay as they are.
  void MoveTopicDrawing(ILMTopicDrawing* drawing, ILMBranchPos* placement);
  // Places a topic drawing against its parent topic's drawing (null: on its own) where its
  // placement stands; false when it stood there already.
  bool PlaceTopicDrawing(CLMTopicDrawing* td, ILMBranchPos* placement, CSXDDrawing* parentDrawing);
  // ---- end of controller notifications
  // ---- the outline side: its selection kept equal to the map's, clicks on its marker columns
  // and its cell tips (mapedit/controller/CLMIdeoraViewControllerOutline.cpp)
 public:
  // Map to outline: the rows of the selected topics, the first topic's row current and, with
  // scroll, shown.
  void SyncOutlineSelection(bool scroll = true);
  // Outline to map: the topics of the selected rows, the current row's topic current.
  void SyncMapSelection();
  // One row alone selected and current (null: none); state goes to the node's selection.
  void SelectInOutline(CSXGridControlNode* row, bool state);
  // True while one selection is being copied to the other.
  bool IsSyncingSelection() const { return selectionSync_ > 0; }
  // A message of the outline grid (kind, value, extra of its sync message).
  void OnOutlineMessage(int32_t kind, intptr_t value, intptr_t extra);
  // A click at a point of the outline (grid document units): true when it hit the content of a
  // cell of the symbol or marker columns.
  bool OnTopicButtonClick(double x, double y);
  // The tip of an outline cell: 2 note, 3 hyperlink, 4 task information; empty for others.
  SXString BuildOutlineCellTip(CSXGridControlRow* row, int32_t columnKind);
  void ShowOutlineCellTip(CSXGridControlRow* row, int32_t columnKind);
  // The topic whose row carries the data object (row data of the outline), or null.
  ILMBranchPos* FindBranchByRowData(const void* data) const;
  // After an undo or a redo: the map selection the step left, copied to the outline.
  void FollowSelectionAfterUndo(const class CSXStateUndoNotification& step);

  class CLMOutlineLink;
  struct SLMOutlineLinkDeleter {
    void operator()(CLMOutlineLink* link) const;
  };

 private:
  void LinkOutline();
  std::unique_ptr<CLMOutlineLink, SLMOutlineLinkDeleter> outlineLink_;
  int32_t selectionSync_ = 0;
  // ---- end of the outline side
};
