#pragma once
// The controller of one page of a map document: it hears the kernel's change batches, collects
// which topics and relations of its page changed, and at the end of each batch brings the
// page's drawings into line in one pass. The links between the kernel's objects and the page's
// drawings are its undoable state, so that an undo step restores drawings, kernel objects and
// links together.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/kernel/CSXKernelEvent.h"
#include "framework/notify/CSXBroadcaster.h"
#include "framework/undo/CSXStateUndoObject.h"
#include "framework/core/SXString.h"

class CLMDocument;
class CLMGridControl;
class CLMOutlineRowData;
class CSXGridControlNode;
class CLMIdeoraDrawKernel;
class CLMIdeoraDrawManager;
class CLMRelationDrawing;
class CLMTopicDrawing;
class CSXArch;
class CSXDDrawing;
class CSXDStyle;
class CSXGridKernel;
class CSXStateUndoManager;
class ILMBranch;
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

// The controller's snapshot: the six links of the page view record, under one set of names.
class CLMIdeoraViewControllerProp : public CSXStateUndoObjectData {
 public:
  bool IsEqual(const ISXStateUndoObjectData& other) const override;
  void CopyFrom(const ISXStateUndoObjectData& other) override;

  std::map<ILMBranchPos*, ILMTopicDrawing*> topicDrawings;
  std::map<ILMRelationPos*, CLMRelationDrawing*> relationDrawings;
  std::map<CSXDDrawing*, ILMBranchPos*> drawingOwners;
  std::map<ILMBranchPos*, SLMAttachment> attachments;
  std::map<CSXDStyle*, ILMBranch*> styleOwners;
  std::map<ILMBranchPos*, std::vector<int32_t>> explicitAttributes;
};

class CLMIdeoraViewController : public CSXEventListenerT<CSXEventEnum>,
                                public CSXStateUndoObject,
                                public CSXListener {
 public:
  // Pending change flags of one batch.
  static constexpr int32_t kChanged = 0x0F;
  static constexpr int32_t kAdded = 0x10;
  static constexpr int32_t kRemoved = 0x20;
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
  void UpdateTopicDrawing(ILMTopicDrawing* drawing, ILMBranchPos* placement);
  // Gives every topic drawing its topic's data again (after a load, an undo or a redo).
  void RebindTopicData();
  // Hangs a free drawing on a topic: it follows the topic's moves and goes with the topic.
  bool AttachDrawing(ILMBranchPos* placement, CSXDDrawing* drawing);
  bool IsPreviewSuspended() const { return previewSuspended_; }
  void SetPreviewSuspended(bool on) { previewSuspended_ = on; }
  // Drawings the current operation places itself; attached drawings in it are not moved again.
  std::vector<CSXDDrawing*>& ExclusionList() { return exclusions_; }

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

  // ---- outline rows: the row of each topic placement in the page's outline. The map is a
  // plain member (the outline keeps no history of its own): undo and redo bring the rows back
  // in line with the tree.
  CLMGridControl* GetOutline() const;
  CSXGridControlNode* FindGridRow(ILMBranchPos* placement) const;
  ILMBranchPos* FindBranchByGridRow(CSXGridControlNode* node) const;
  const std::map<ILMBranchPos*, CSXGridControlNode*>& GetOutlineRows() const {
    return outlineRows_;
  }
  void CreateOutlineRow(ILMBranchPos* placement);
  void UpdateOutlineRow(CSXGridControlNode* row, ILMBranchPos* placement);
  void RefreshOutlineRow(ILMBranchPos* placement);
  // Every row made, moved or dropped to match the page's tree.
  void SyncOutlineRows();

 private:
  void SetUpOutline(bool restoring);
  void RemoveOutlineRow(ILMBranchPos* placement);
  void ClearOutlineRows();
  void ForgetRowsUnder(CSXGridControlNode* node);
  void BindLoadedRows();
  void ForgetOutlineHistory();
  // The outline's update bracket around one batch; the end re-lays the rows out when asked.
  void BeginOutlineBatch();
  void EndOutlineBatch(bool relayout);
  // The rows of live topics with the ids the outline's record gives their nodes.
  std::vector<std::pair<ILMBranchPos*, int32_t>> StoredOutlineRows() const;
  CSXGridControlNode* FindStoredRow(int32_t storedId) const;
  std::map<ILMBranchPos*, CSXGridControlNode*> outlineRows_;
  std::map<CSXGridControlNode*, ILMBranchPos*> rowTopics_;
  std::map<ILMBranchPos*, std::unique_ptr<CLMOutlineRowData>> rowData_;
  std::vector<std::pair<ILMBranchPos*, CSXGridControlNode*>> loadedRows_;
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
  void MoveAttachedDrawings(ILMBranchPos* placement);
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
  std::map<ILMBranchPos*, int32_t> pendingTopics_;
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
};
