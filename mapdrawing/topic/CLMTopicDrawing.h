#pragma once
// The drawing of one topic on the map: its box in one of the topic shapes, number text, main
// text, quick-symbol strip, picture and buttons, and the bookkeeping that ties it to its own
// branch line, the branch lines of its subtopics and its relations.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "framework/core/SXString.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/TLMSharedBlock.h"
#include "mapdrawing/picture/CLMTopicImageDrawing.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "view/views/CSXSubstrateInplaceEdit.h"

class ITKGraphics;

// What only a topic with sub-topics holds: its expand button, the lines of its sub-topics and
// how far they spread. A leaf carries none of it.
struct SLMTopicBranchFields {
  SXDRef<CSXDActiveZone> expandButton;
  // Ascending by object id.
  std::vector<SXDRef<CSXDConnector>> childLines;
  // Upper-left, lower-left, upper-right, lower-right.
  double spreadMax[4] = {0, 0, 0, 0};
  double spreadMin[4] = {0, 0, 0, 0};

  bool Equals(const SLMTopicBranchFields& other) const;
  bool IsDefault() const;
};

// What most topics leave at their defaults: the note, info and link buttons, number text, quick
// symbols, picture, relations, options, wrap width and a pending manual wrap.
struct SLMTopicExtraFields {
  SXDRef<CSXDActiveZone> taskNoteButton;
  SXDRef<CSXDActiveZone> taskInfoButton;
  SXDRef<CSXDActiveZone> hyperlinkButton;
  int32_t symbolWidth = 20;
  int32_t symbolHeight = 20;
  int32_t pictureId = -1;
  int32_t shapePictureId = -1;
  SXPointD numberSize;
  SXPointD symbolStripSize;
  SXPointD pictureAreaSize;
  double requestedWrap = -1.0;
  SXString numberText;
  std::vector<int32_t> symbolIds;
  std::map<int32_t, int32_t> symbolZones;  // zone object id -> symbol id
  std::vector<SXDRef<CSXDConnector>> relations;
  int32_t optionB = 0;
  int32_t optionA = 2;
  double textWidth = 227.0;

  bool Equals(const SLMTopicExtraFields& other) const;
  bool IsDefault() const;
};

// What a topic's lay places its parts by: kept alike awake and at rest.
struct SLMTopicLaidPlaces {
  SXPointD textSize;
  SXPointD numberOffset;
  SXPointD symbolStripOffset;
  SXPointD pictureOffset;
  SXPointD textOffset;
  SXRectD box;
};

// A topic's fields: what every topic sets inline, the rest in blocks that the topics at their
// defaults go without (write them through Write(), which leaves other snapshots' blocks alone).
class CLMTopicDrawingProp : public CSXDDrawingProp, public SLMTopicLaidPlaces {
 public:
  SXDRef<CSXDActiveZone> textZone;
  SXDRef<CSXDDrawing> pictureDrawing;
  SXDRef<CSXDConnector> branchLine;
  SXString text;
  TLMSharedBlock<SLMTopicBranchFields> branch;
  TLMSharedBlock<SLMTopicExtraFields> extras;
  // The object whose text the in-place editor edits; not stored.
  CSXInplaceEditBaseData* editData = nullptr;

  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;

  // A page read holds one per topic until its topics rest: from chunks that go back to the
  // system once they rest, so that they stand under none of the rest of the open.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
};

class CLMTopicDrawing : public CSXInplaceEditBaseData,
                        public CSXDDrawing,
                        public ILMTopicDrawing,
                        public ILMTopicDrawingParent,
                        public ILMTopicPictureOwner,
                        public ILMRelationEnd {
  SX_DECLARE_RTTI(CLMTopicDrawing)

 public:
  static constexpr int32_t kLinkTag = SXDFourCC('l', 'i', 'n', 'k');
  static constexpr int32_t kExpandedTag = SXDFourCC('c', 'o', 'l', 'p');
  static constexpr int32_t kCollapsedTag = SXDFourCC('x', 'p', 'n', 'd');
  static constexpr int32_t kSymbolTag = SXDFourCC('m', 'a', 'i', 'n');
  static constexpr int32_t kTextZoneTag = 6;
  static constexpr double kDefaultTextWidth = 227.0;
  static constexpr double kMinTextWidth = 30.0;
  enum ZoneNumber : int32_t {
    kZoneTaskNote = 0,
    kZoneTaskInfo = 1,
    kZoneHyperlink = 2,
    kZoneExpand = 3,
    kZoneText = 4,
    kZoneFirstSymbol = 5,
  };
  enum ChangeFlags : uint32_t { kTextChanged = 1 };

  explicit CLMTopicDrawing(CSXDContextBase* context);
  ~CLMTopicDrawing() override;

  // The next topic drawing made on this thread while one stands is made by a draw manager,
  // which lists it at once: its line goes into that list with it, never into the topic's own
  // list first. Given a place, it is made at its origin and size, which its topic was laid out
  // with, before its handles, line and picture: they are made where they stay instead of at
  // the page's origin and laid again as it is placed and sized. Its first layout still reports
  // its size, as a drawing made empty reports it.
  class CMadeAt {
   public:
    CMadeAt();
    CMadeAt(const SXPointD& origin, const SXPointD& size);
    ~CMadeAt();
    CMadeAt(const CMadeAt&) = delete;
    CMadeAt& operator=(const CMadeAt&) = delete;

   private:
    friend class CLMTopicDrawing;
    SXPointD origin_;
    SXPointD size_;
    const CMadeAt* outer_;
  };
  // While one stands on this thread, a drawing made at its size (CMadeAt) does not report that
  // size at its first layout: its maker took the size from its topic and hears no report.
  class CMadeSizeKnown {
   public:
    CMadeSizeKnown();
    ~CMadeSizeKnown();
    CMadeSizeKnown(const CMadeSizeKnown&) = delete;
    CMadeSizeKnown& operator=(const CMadeSizeKnown&) = delete;

   private:
    bool outer_;
  };

  // ---- object and drawing part
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CLMTopicDrawingProp>();
  }
  void Serialize(CSXArch& ar) override;
  void InitDefaults() override;
  void SetParent(CSXDObject* parent) override;
  void ReconnectListeners(CSXListener* listener) override;
  void Delete() override;
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  CSXDDrawing* Clone() override;
  using CSXDDrawing::CopyFrom;
  virtual CLMTopicDrawing* CopyFrom(CLMTopicDrawing& other);
  void Show() override;
  void Hide() override;
  void OnStateChanged(int kind) override;
  void AdjustBounds(SXRectD& bounds) override;
  // Its own branch line and the sub-topics placed against it.
  bool HasPlacedDrawings() const override;
  void InvalidatePlacedDrawings() override;
  void SetSize(const SXPointD& size) override;
  void Select() override;
  const char16_t* GetText() override;
  using CSXDDrawing::SetText;
  CSXDDrawing* SetText(const char16_t* text) override;
  // As SetText(const char16_t*), taking the text over.
  void TakeText(SXString&& text);
  int32_t GetTextLength() override;
  // False for the drawing itself and the topic's own zones; true for the resize handles.
  bool FilterZone(const CSXDActiveZone* zone) const;
  bool HandlesZoneAlone(CSXDActiveZone* zone) override { return FilterZone(zone); }
  // The in-place editor of the draw manager for the text zone; null for any other zone.
  CSXCustomInplaceEdit* GetInplaceEditFor(const CSXDActiveZone* zone) const;
  CSXCustomInplaceEdit* GetInplaceEditor(CSXDActiveZone* zone) override {
    return GetInplaceEditFor(zone);
  }
  // The object set here, or else the topic's own from the size calculator.
  CSXInplaceEditBaseData* GetEditData() const override;
  void SetEditData(CSXInplaceEditBaseData* data) override;
  // The same, but makes no object for the topic.
  CSXInplaceEditBaseData* PeekEditData() const;

  // ---- ILMTopicDrawing
  void SetTopicOrigin(const SXPointD& point) override;
  // The same for a topic that only moved: its zones stand against its size and laid places,
  // which a move keeps, so only the fold button, which goes to the side away from the parent,
  // is laid again.
  void MoveTopicTo(const SXPointD& point);
  void SetText(const SXString& text) override;
  void SetEditMode(int32_t value) override { editMode_ = value; }
  int32_t GetEditMode() const { return editMode_; }
  void RefreshLayout() override;
  void UpdateSymbolZones() override;
  void UpdatePicture() override;
  void ShowTaskNoteButton(bool show) override;
  void ShowTaskInfoButton(bool show) override;
  void ShowHyperlinkButton(bool show) override;
  void ShowExpandButton(bool show) override;
  void SetExpanded(bool expanded) override;
  bool IsExpanded() const override;
  void SetImageId(int32_t id) override;
  int32_t GetPictureId() const override;
  void SetShapePictureId(int32_t id) override;
  int32_t GetShapePictureId() const override;
  void SetParentDrawing(CSXDDrawing* parent) override;
  void ShowRelations(bool show) override;
  CSXDDrawing* AsDrawing() override { return this; }
  CSXDDrawing* GetParentTopicDrawing() const override;

  // ---- the topic's own operations
  CLMTopicDrawing* SetTopicData(ILMTopicSizeCalculator* calculator);
  ILMTopicSizeCalculator* GetTopicData() const { return calculator_; }
  void AddChildTail(CSXDConnector* line);
  void RemoveChildTail(CSXDConnector* line);
  std::vector<CSXDConnector*> GetChildTails() const;
  void AddRelation(CSXDConnector* relation);
  void RemoveRelation(CSXDConnector* relation);
  void AddRelation(CLMRelationDrawing* relation) override {
    AddRelation(static_cast<CSXDConnector*>(relation));
  }
  void RemoveRelation(CLMRelationDrawing* relation) override {
    RemoveRelation(static_cast<CSXDConnector*>(relation));
  }
  CLMRelationDrawing* GetLastRelation() const override;
  // A topic under a dragged relation end or drop shows the hover frame.
  void SetHighlighted(bool on) override;
  CSXDConnector* GetRelationAt(int32_t index) const;
  int32_t GetRelationCount() const;
  CSXDConnector* GetOwnTail() const;
  CSXDDrawing* GetPictureDrawing() const;
  SXPointD GetPictureAreaSize() const;
  void UpdatePictureSelection() override;
  // The picture's own resize.
  void SetPictureAreaSize(const SXPointD& size) override;
  int32_t SymbolIdOfZone(int32_t zoneId) const;
  bool IsTaskNoteButton(const CSXDActiveZone* zone) const;
  bool IsTaskInfoButton(const CSXDActiveZone* zone) const;
  bool IsHyperlinkButton(const CSXDActiveZone* zone) const;
  bool IsExpandButton(const CSXDActiveZone* zone) const;
  bool IsTextZone(const CSXDActiveZone* zone) const;
  // The text zone, made when a load kept it at rest; null for none.
  CSXDActiveZone* GetTextZone();
  bool IsTextZoneShown() const;

  // Plain values of the snapshot.
  const CLMTopicDrawingProp* TopicFields() const { return Prop<CLMTopicDrawingProp>(); }
  CLMTopicDrawingProp* MutableTopicFields() { return Prop<CLMTopicDrawingProp>(); }
  const SXString& GetTopicText() const;
  const SXString& GetNumberText() const;
  double GetTextWidth() const;
  virtual void SetTextWidth(double width);
  void SetTextWidthWhole(double width);
  const std::vector<int32_t>& GetSymbolIds() const;
  void SetSymbolIds(const std::vector<int32_t>& ids);
  int32_t GetTopicOptionA() const;
  void SetTopicOptionA(int32_t value);
  int32_t GetTopicOptionB() const;
  void SetTopicOptionB(int32_t value);
  SXRectD GetBoxRect() const;
  // The layout of the size calculator: number text, symbol strip, text, box and offsets.
  struct Layout {
    SXPointD numberSize;
    SXPointD symbolStripSize;
    SXPointD textSize;
    SXRectD box;
    SXPointD numberOffset;
    SXPointD symbolStripOffset;
    SXPointD pictureOffset;
    SXPointD textOffset;
    SXString numberText;
  };
  // Writes nothing, and so leaves a topic at rest, when the layout is the one stored.
  void StoreLayout(const Layout& layout);
  bool IsLayoutStored(const Layout& layout) const;
  uint32_t GetChangeFlags() const { return changeFlags_; }
  // The stored text size answers for the text as it stands, with no measuring, until the text,
  // its width or the box changes: an opened map's sizes that a sample measured the same.
  void TrustStoredTextSize() { changeFlags_ &= ~static_cast<uint32_t>(kTextChanged); }
  bool IsLayoutNeeded() const { return layoutNeeded_ != 0; }
  // Made at its origin and size (CMadeAt) and not laid out since.
  bool IsMadeSized() const { return madeSized_ != 0; }
  // At rest as an open read it, its stored text size trusted and nothing laid since: while the
  // open binds its topics, a new layout would come out as the stored one (later, a style the
  // topic follows may have changed without waking it).
  bool IsLaidAsRead() const {
    return IsAtRest() && (changeFlags_ & kTextChanged) == 0 && layoutNeeded_ == 0;
  }
  bool IsPictureSelected() const override { return pictureSelected_ != 0; }
  void SetPictureSelected(bool on) override { pictureSelected_ = on ? 1 : 0; }
  int32_t GetDropArea() const { return dropArea_; }
  void SetDropArea(int32_t area) { dropArea_ = area; }
  // The topic shape of the drawing's style (attribute 285).
  int32_t GetTopicShape();

  // Read from what a topic at rest keeps, without making its snapshot: a page walks its topics
  // whenever it lays, paints, hit-tests or invalidates them.
  CSXDObject* GetParent() const override;
  bool IsVisible() const override;
  bool IsActive() const override;
  int32_t GetTag() const override;
  const SXDStorageFields* ReadStorageState() const override;
  CSXDStyle* GetStyle(bool ownOnly) override;
  // Whether the topic keeps its record at rest instead of its snapshot (see Rest).
  bool IsAtRest() const { return aside_ != nullptr; }
  // What a stored text size was measured from, read at rest as awake; the text and block stand
  // until the topic is next written.
  struct StoredText {
    SXStringView text;
    SXPointD textSize;
    const SLMTopicExtraFields* extras = nullptr;
  };
  bool ReadStoredText(StoredText& stored) const;
  // The blocks of the snapshot, read at rest as awake; defaults for a deleted topic.
  const SLMTopicBranchFields& ReadBranch() const;
  const SLMTopicExtraFields& ReadExtras() const;
  // What the lay places the parts by, read at rest as awake; false for a deleted topic.
  using LaidPlaces = SLMTopicLaidPlaces;
  bool ReadLaidPlaces(LaidPlaces& laid) const;
  // The text size a lay takes: measured again after the text changed, else the stored one. A
  // topic at rest stays so unless a pending manual wrap must be let go.
  SXPointD MeasureLaidText(double wrapWidth = -1.0);
  // An open wakes a topic to bind it to its page and rests it again at once: the open then holds
  // one topic's snapshot at a time.
  void RestAgainWhileOpening();

  // PlaceAgainst, which a topic at rest takes without its snapshot: placed so already, or placed
  // in the open that read it. False when nothing was written.
  bool Place(CSXDActiveZone* anchor);

  // ---- branch attachment geometry
  bool GetTailAttachPoint(SXPointD& point);
  // As GetTailAttachPoint, given the centre of the topic's parent drawing, `parent`.
  bool GetTailAttachPointUnder(const CSXDDrawing* parent, const SXPointD& parentCentre,
                               SXPointD& point);
  // `centre`, when given, takes this drawing's centre as measured for the point; `childAnchor`,
  // when given, the child's own GetTailAttachPointUnder(this, centre) when the point was
  // measured from it (and keeps its value otherwise, with false in `childAnchored`).
  bool GetChildAttachPoint(CLMTopicDrawing* child, int32_t& lineKind, SXPointD& point,
                           SXPointD* centre = nullptr, SXPointD* childAnchor = nullptr,
                           bool* childAnchored = nullptr);
  double GetSpreadRatio(const SXPointD& centre, const SXPointD& anchor) const;
  // True when the spread changed.
  bool UpdateChildSpread();

  // ---- layout and painting
  void MeasureText(SXPointD& size, double wrapWidth);
  virtual void Relayout(const SXPointD& size);
  void DrawContent(ITKGraphics& g) override;
  virtual void DrawBody(ITKGraphics& g, const SXRectD& rect);
  virtual void DrawZone(ITKGraphics& g, CSXDActiveZone* zone);
  virtual void DrawShape(ITKGraphics& g, const SXRectD& rect);
  // The box for the topic shape (the shape dispatch).
  void DrawTopicShape(ITKGraphics& g, const SXRectD& rect);
  static void AddRoundRectPath(ITKGraphics& g, const SXRectD& rect, double rx, double ry);
  static void AddCloudPath(ITKGraphics& g, const SXRectD& rect);
  // The rectangle grown to everything a repaint of the topic may touch.
  SXRectD GrowInvalidArea(const SXRectD& rect);

  // ---- zones, buttons and hit testing
  CSXDActiveZone* ShowZone(int32_t number, bool show, bool place);
  void LayoutZone(CSXDActiveZone* zone);
  void LayoutClickZone(CSXDActiveZone* zone) override { LayoutZone(zone); }
  void LayoutHandles() override;
  // What LayoutHandles lays but the handles: the buttons, the text zone and the symbol zones,
  // which stand against the laid places as well as the size.
  void LayoutOwnZones();
  void LayoutRestingClickZone(int32_t id) override;
  int32_t CountZoneFieldRefs(int32_t id) const override;
  void BindZoneFieldRefs(const CSXDDrawingProp& fields, CSXDActiveZone* zone) const override;
  void OnZoneClick(CSXDActiveZone* zone) override;
  int32_t HitTestDropArea(const SXPointD& point) const;
  void ResizeLeft(double d, bool keepAspect) override;
  void ResizeRight(double d, bool keepAspect) override;
  bool IsShownSymbolZone(const CSXDActiveZone* zone) const;
  // Every zone the topic paints: buttons, symbol zones and the text zone.
  bool IsOwnClickZone(const CSXDActiveZone* zone) const;

 protected:
  // Every topic of a page has a drawing: after an open it keeps what its snapshot held, the
  // values many topics share (place, style and layout) in one counted record, and makes its
  // snapshot again when first written or read beyond what it keeps.
  void OnBaselineSettled() override;
  // An open rests its topics as soon as their references are bound: the rest of the open reads
  // them, and writes what it must into what they keep (see MayChangeAtRest).
  void OnLoadRead() override;
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override;
  bool ReadRestingPlace(SXDGeometry& geometry, SXDAnchor& anchor) const override;
  const SXDRefList<CSXDActiveZone>* ReadRestingZoneRefs() const override;
  const SXDRefList<CSXDActiveZone>* RestingZoneRefs() const override;

  CLMIdeoraDrawManager* MapManager() const;
  // The size calculator's or the draw manager's measurement; false when neither can measure.
  bool MeasureWith(SXStringView text, double wrapWidth, SXPointD& size);

 private:
  const SXDRef<CSXDActiveZone>* ButtonRef(int32_t number) const;
  CSXInplaceEditBaseData* OwnEditData() const;
  // The text zone's field, read at rest as awake; null while deleted.
  const SXDRef<CSXDActiveZone>* ReadTextZoneRef() const;
  // The same field for writing.
  SXDRef<CSXDActiveZone>* ButtonField(int32_t number);
  const ClassID* ZoneClass(const ClassID* record) const;
  // The text zone kept at rest; none when it is made or missing.
  std::optional<SXDRestingZone> RestingTextZone() const;
  // Where the fields place the text zone: origin and size.
  SXDGeometry TextZonePlace() const;
  // The text in the rectangle of its zone, unless the in-place editor shows it.
  void DrawTextZone(ITKGraphics& g, const SXRectD& rect);
  void PaintFrames(ITKGraphics& g, const SXPointD& size);
  void PaintDropAreas(ITKGraphics& g, const SXPointD& size);
  void DrawCallout(ITKGraphics& g, const SXRectD& rect, int32_t shape);
  void SortChildLines();
  void PostResize(const SXPointD& size);

  // What a topic at rest keeps of its snapshot; the values it shares with other topics.
  struct SAside;
  struct SShared;
  struct SKept;
  const SAside* Resting() const { return aside_.get(); }
  // Puts the topic to rest when its one snapshot can be made again from SAside exactly.
  void Rest();
  // What the topic would keep at rest; null when its snapshot cannot be made again from it.
  std::unique_ptr<SAside> MakeAside() const;
  // Rests the topic as soon as a load has read its record (`mark`: the load's pending
  // references before it), so that a large page never holds the snapshots of all its topics
  // at once; it stays awake, to rest at OnLoadRead, when its references cannot all be kept.
  void RestAfterRead(CSXObjectManager_RTTIObject& om, size_t mark);

  std::unique_ptr<SAside> aside_;
  ILMTopicSizeCalculator* calculator_ = nullptr;
  uint32_t changeFlags_ = 0;
  uint8_t layoutNeeded_ = 0;
  uint8_t pictureSelected_ = 0;
  // Set by MoveTopicTo until its move lays the zones.
  uint8_t movingAlone_ = 0;
  // Made at its size (CMadeAt) and not laid out since.
  uint8_t madeSized_ = 0;
  // Rested as its load read it: until the load's end the load may still bind what it keeps.
  uint8_t restedInRead_ = 0;
  int32_t dropArea_ = 0;
  int32_t editMode_ = 0;
};

// The class records of the map's drawings by name; null until their creators are registered.
inline bool LMIsTopicDrawing(const CSXDDrawing* drawing) {
  return drawing && drawing->IsKindOf(&CLMTopicDrawing::classID);
}
