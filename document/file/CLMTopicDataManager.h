#pragma once
// The topic data of a map document: one in-place-edit object per topic, following the kernel
// undoably; the document's topic-size calculator (every topic drawing and the branch manager's
// size queries size topics here); the bindings between topics on pages and their drawings; and
// file item 440 with the topic data and the pictures shown in topics.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/core/TSXPointerTable.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelEvent.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/undo/CSXChunkedMap.h"
#include "framework/undo/CSXStateUndoObject.h"
#include "mapdrawing/topic/CLMTextMeasurer.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "view/views/CSXSubstrateInplaceEdit.h"

class CLMDocument;
class CLMTopicDrawing;
class CSXStateUndoManager;
class ILMBranch;
class ILMBranchPos;
class ISXPicture;

// What the in-place editor of a topic reads and writes: the name of the topic's task. Which
// topics have one follows the kernel undoably through the manager's list; the data itself holds
// nothing to undo, so it is no undoable object and lives as long as its manager.
class CLLMTopicData : public CSXInplaceEditBaseData {
 public:
  explicit CLLMTopicData(ILMBranch* topic) : topic_(topic) {}
  ILMBranch* GetTopic() const { return topic_; }
  SXString GetInplaceText() const;
  // Through the task manager, as one undo step of its own.
  void SetInplaceText(const SXString& text);

 private:
  ILMBranch* topic_;
};

class CLMTopicDataManagerProp : public CSXStateUndoObjectData {
 public:
  // Chunked: a snapshot copy shares the chunks, so a step that adds one topic to a large map
  // copies one chunk rather than an entry per topic. Null for a topic's own data (the topic is
  // its owner), which is made only when first asked for.
  CSXChunkedMap<ILMBranch*, CLLMTopicData*> list;
  bool IsEqual(const ISXStateUndoObjectData& other) const override {
    return list == static_cast<const CLMTopicDataManagerProp&>(other).list;
  }
  void CopyFrom(const ISXStateUndoObjectData& other) override {
    list = static_cast<const CLMTopicDataManagerProp&>(other).list;
  }
};

class CLMTopicDataManager : public CSXStateUndoObject,
                            public CSXEventListenerT<CSXEventEnum>,
                            public ISXKernelMessageListener,
                            public ILMTopicSizeCalculator,
                            public ISXSerializationItem {
 public:
  static constexpr int32_t kItemId = 440;
  static constexpr double kDefaultWrapWidth = 227.0;
  static constexpr double kUnwrapped = 10000.0;

  CLMTopicDataManager(CLMDocument* document, CSXStateUndoManager* undo);
  ~CLMTopicDataManager() override;

  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CLMTopicDataManagerProp>();
  }
  // Listens to the kernel's events and size queries.
  void Connect(CSXKernel& kernel);

  // ---- size calculator
  TSXPoint<double> CalculatePositionSize(ILMBranchPos* position) override;
  TSXPoint<double> CalculateTopicSize(const SXString& text, CSXDStyle* style,
                                      CLMTopicDrawing* drawing) override;
  // The size a drawing made now for the position would lay with the style, before one is made:
  // none when it would depend on what only a drawing holds (a picture, symbols).
  std::optional<TSXPoint<double>> CalculateUndrawnSize(ILMBranchPos* position, CSXDStyle* style);
  bool MeasureText(SXStringView text, double wrapWidth, TSXPoint<double>& size) override;
  // Unwrapped (wrap width 10000).
  bool MeasureTextUnwrapped(SXStringView text, TSXPoint<double>& size);
  // At the wrap width (227 for 0 or less); 100 by 30 when nothing can measure.
  TSXPoint<double> MeasureTopicText(SXStringView text, double wrapWidth);
  virtual TSXPoint<double> UpdateTopicDrawing(ILMBranchPos* position);
  // The same for the drawing the caller found bound to the position: an opened page updates
  // every topic, and the look-up is done once. `opening`: the open binds its topics, and a
  // topic laid as read keeps its layout. `topic`: the position's topic, when the caller has it.
  TSXPoint<double> UpdateBoundTopicDrawing(ILMBranchPos* position, CLMTopicDrawing* drawing,
                                           bool opening = false, ILMBranch* topic = nullptr);
  // While one lives, each style's values and the numbering setting are read once for every topic
  // sized: an opened map sizes all its topics at once, and neither changes meanwhile.
  class CSizeBatch {
   public:
    explicit CSizeBatch(CLMTopicDataManager* manager);
    ~CSizeBatch();
    CSizeBatch(const CSizeBatch&) = delete;
    CSizeBatch& operator=(const CSizeBatch&) = delete;

   private:
    CLMTopicDataManager* manager_;
  };
  // While a page built at once is measured before its view draws it: its view sizes the topics
  // as their drawings will lay them. Until the page is finished.
  using UndrawnSizer = std::function<std::optional<TSXPoint<double>>(ILMBranchPos*)>;
  void SetBuiltPageSizer(UndrawnSizer sizer);
  // The style key a map page gives the topic (by kind and level): the size planned for a topic
  // is computed with the style its drawing is drawn with.
  static int32_t StyleKeyOf(ILMBranchPos* position);
  CLMTextMeasurer& GetMeasurer() { return measurer_; }
  // After a load: the text sizes the drawings were stored with answer for their texts once a
  // sample of them (spread over the map, and one text per set of fonts) measures the same here,
  // so that only texts that change later are measured. Each drawing answers for its own text
  // (the measurer keeps no answer per topic); the number texts are remembered. False when
  // nothing was taken over.
  static constexpr size_t kTrustSample = 24;
  bool TrustStoredTextSizes(const std::vector<CLMTopicDrawing*>& drawings);

  // ---- kernel
  bool OnKernelMessage(SXKernelMessage& message) override;
  // Made for the topic when it has none yet but is listed.
  CLLMTopicData* FindTopicData(ILMBranch* topic);
  bool HasTopicData(ILMBranch* topic);
  size_t GetTopicDataCount();
  // The topic data of the drawing's topic.
  CSXInplaceEditBaseData* TopicEditData(ILMTopicDrawing* drawing, bool make) override;

  // ---- bindings of the map views
  void BindTopicData(ILMBranchPos* position, ILMTopicDrawing* drawing);
  // Drops the bindings of positions that an undo or a redo took away: once their step leaves
  // the history they are freed, and a binding must not outlive them.
  void ForgetDeletedPositions();
  // The same for those of `among` that are deleted: a change that took topics away names them,
  // and a walk over every binding of a large map would cost far more than the change.
  void ForgetDeletedPositions(const std::vector<ILMBranchPos*>& among);
  // How many bound positions the two above looked at; for tests.
  int64_t PositionsLookedAt() const { return positionsLookedAt_; }
  void RemoveTopicData(ILMBranchPos* position);
  ILMBranchPos* FindBranchPos(ILMTopicDrawing* drawing) const;
  ILMTopicDrawing* FindTopicDrawing(ILMBranchPos* position) const;
  // A page view just read holds the same pairs both ways for its undo history: a copy of its
  // links (which shares their chunks) answers for the bindings until the first change to one of
  // them. Only while nothing is bound here and every drawing has one position; false otherwise.
  using LinkMap = CSXChunkedMap<ILMBranchPos*, ILMTopicDrawing*>;
  using KeyMap = CSXChunkedMap<ILMTopicDrawing*, ILMBranchPos*>;
  bool CanTakeLinks() const;
  bool TakeLinks(const void* source, const LinkMap& links, const KeyMap& keys);
  // The source's links answer no more (its drawings go with it).
  void ReleaseLinks(const void* source);
  void ApplyCustomImage(ILMBranchPos* position);
  // The shape picture item 440 loaded for a position; -1 when none.
  int32_t GetLoadedShapePicture(ILMBranchPos* position) const;

  // ---- item 440
  bool Serialize(CSXArch& ar) override;
  void Abort(CSXArch& ar) override;
  void Finish(CSXArch& ar) override;
  int32_t GetId() const override { return kItemId; }

 private:
  CLMTopicDataManagerProp* ListFields() {
    return static_cast<CLMTopicDataManagerProp*>(GetCurrentState());
  }
  CSXObjectManager* KernelObjects() const;
  int32_t StoredIdOf(const CSXObject* object) const;
  bool Store(CSXArch& ar);
  bool Load(CSXArch& ar);
  // Each side's binding: the tables', else the taken links' unless unbound since.
  ILMTopicDrawing* DrawingOf(ILMBranchPos* position) const;
  ILMBranchPos* PositionOf(ILMTopicDrawing* drawing) const;
  // Unbinds the key on its side, in the tables and among the taken links.
  void ErasePosition(ILMBranchPos* position);
  void EraseDrawing(ILMTopicDrawing* drawing);
  // The taken links that still answer become bindings of the tables.
  void ThawLinks();
  void OnBranchAdded(ILMBranch* topic);
  // The topics of a page built at once, listed as OnBranchAdded lists each.
  void ListBuiltTopics(const std::vector<ILMBranchPos*>& positions);
  void OnBranchDeleted(ILMBranch* topic);

  CLMDocument* document_;
  CSXKernel* kernel_ = nullptr;
  CLMTextMeasurer measurer_;
  // Hashed: an opened map binds every topic at once, and nothing walks these in an order. In
  // tables of slots rather than of nodes: an entry per topic each.
  int64_t positionsLookedAt_ = 0;
  TSXPointerTable<ILMBranchPos*, ILMTopicDrawing*> drawingOf_;
  TSXPointerTable<ILMTopicDrawing*, ILMBranchPos*> positionOf_;
  // The drawings whose positionOf_ entry names a position that took another drawing since
  // (usually none), so that forgetting a position does not walk every drawing.
  TSXPointerTable<ILMBranchPos*, ILMTopicDrawing*> namedBy_;
  // Bindings taken from a page view's links (see TakeLinks), beneath those of the tables: a key
  // the tables hold answers from them, and a taken key unbound since is listed as such. Edits
  // bind and unbind a few topics; copying every link into the tables at the first of them cost
  // as much as the map is large.
  const void* linksSource_ = nullptr;
  LinkMap takenLinks_;
  KeyMap takenKeys_;
  TSXPointerSet<ILMBranchPos*> untakenPositions_;
  TSXPointerSet<ILMTopicDrawing*> untakenDrawings_;
  // A binding or an unbinding reached a taken key since the take: once the links are let go,
  // what they still answer for stays bound, as the bindings made one by one would.
  bool takenTouched_ = false;
  std::map<ILMBranchPos*, int32_t> shapePictures_;
  // Every topic data made here, the deleted ones too: the undo history and the drawings may name
  // them until the manager goes. Two words each, in blocks that never move.
  std::deque<CLLMTopicData> made_;
  // The topics' own data made so far, by topic: the same one whenever the list names it again.
  TSXPointerTable<ILMBranch*, CLLMTopicData*> own_;
  // What the last load put into the picture stores, taken back when the load fails later.
  std::vector<int32_t> loadedDocumentPictures_;
  std::vector<int32_t> loadedCustomPictures_;
  std::map<ILMBranchPos*, int32_t> shapePicturesBeforeLoad_;
  bool loading_ = false;
  // The data of a listed topic; its own is made when missing only if `make`.
  CLLMTopicData* ListedTopicData(ILMBranch* topic, bool make);
  // The drawing, when one is sized, and the position whose number it shows; the text's size
  // when it was measured already.
  TSXPoint<double> SizeTopic(const SXString& text, CSXDStyle* style, CLMTopicDrawing* drawing,
                             ILMBranchPos* position, const TSXPoint<double>* measured = nullptr);
  UndrawnSizer builtPageSizer_;
  // The size batch below was opened with the sizer, and closes with it.
  bool sizerBatch_ = false;
  struct SSizeBatch;
  std::unique_ptr<SSizeBatch> sizeBatch_;
  // The drawing UpdateBoundTopicDrawing lays out, its position and the position's topic, for its
  // size's look-up.
  const CLMTopicDrawing* sizing_ = nullptr;
  ILMBranchPos* sizingPosition_ = nullptr;
  ILMBranch* sizingTopic_ = nullptr;
};
