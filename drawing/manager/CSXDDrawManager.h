#pragma once
// The draw manager: the view of one drawing model. It owns the top-level drawings and the
// layers, batches every change of the model into one update (which brackets one undo step and
// repaints once), converts and scrolls between drawing and view coordinates, zooms, and stores
// its part of the model. Interaction (painting, selection, mouse tools) builds on it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "drawing/drawings/CSXDDrawingStorage.h"
#include "drawing/manager/CSXDPlacedExtent.h"
#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/layers/CSXDLayer.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "view/graphics/CTKFont.h"
#include "view/views/CSXSubstrateInplaceEdit.h"
#include "view/views/CSXView.h"

class CSXDDrawing;
class CSXDState;
class CSXDStateManager;
class CSXDWYSIWYGManager;
class CSXCustomInplaceEdit;
class CSXStateUndoNotification;
class ISXDVFRasterImagesManager;
class TKBMContext;

// The selection as the draw manager reaches it once a selection manager is connected.
class ISXDDrawingSelection {
 public:
  virtual ~ISXDDrawingSelection() = default;
  virtual bool SelectDrawing(CSXDDrawing* drawing) = 0;
  virtual bool DeselectDrawing(CSXDDrawing* drawing) = 0;
  virtual bool ClearSelection() = 0;
  virtual std::vector<CSXDDrawing*> GetSelected() const = 0;
  // Makes a selected drawing the primary one (the first).
  virtual void MakePrimary(CSXDDrawing* drawing) = 0;
};

// Paints under the drawings (the map's background, a page picture's frame); rectangles in drawing
// units: the area to paint and the area the view shows.
class ISXDBackgroundDrawListener {
 public:
  virtual ~ISXDBackgroundDrawListener() = default;
  virtual void DrawBackground(ITKGraphics* graphics, const SXRectD& area,
                              const SXRectD& visible) = 0;
};

// The working copies of a live drag, painted over the model's drawings.
class ISXDPreviewPainter {
 public:
  virtual ~ISXDPreviewPainter() = default;
  virtual void PaintAll(ITKGraphics& graphics, const SXRectD& area) = 0;
};

// The current mouse tool's own drawing (rubber lines and the like), painted last.
class ISXDToolFeedback {
 public:
  virtual ~ISXDToolFeedback() = default;
  virtual void DrawFeedback(ITKGraphics* graphics) = 0;
};

// What printing reads of the document's page setup, in drawing units.
struct SXDPageSetup {
  double pageWidth = 0.0;
  double pageHeight = 0.0;
  SXRectD margins;  // left, top, right, bottom
  SXString header;
  CTKFont headerFont;
  SXString footer;
  CTKFont footerFont;
};

class CSXDDrawManagerProp : public CSXDLayerManagerProp {
 public:
  SXDStorageFields storage;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CSXDDrawManager : public CSXView,
                        public CSXDDrawingStorage,
                        public CSXDLayerManager,
                        public ISXDUpdateBatch,
                        public CSXSubstrateInplaceEdit {
  SX_DECLARE_RTTI(CSXDDrawManager)

 public:
  explicit CSXDDrawManager(CSXDContextBase* context);
  ~CSXDDrawManager() override;

  bool IsKindOf(const ClassID* record) const override { return CSXDObject::IsKindOf(record); }
  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CSXDDrawManagerProp>();
  }
  // The record: top-level drawings, layers, current layer.
  void Serialize(CSXArch& ar) override;
  SXDStorageFields* GetStorageState() const override;
  void OnDelete() override { Clear(); }
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;

  // ---- manager part
  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override;
  void Reset() override;
  void OnEndLoad() override;

  // ---- update batch (the context's change bracket)
  void BeginUpdate() override;
  bool EndUpdate() override;
  void CancelUpdate() override;
  int32_t GetUpdateDepth() const { return nesting_; }
  bool IsUpdateInProgress() const { return inProgress_; }
  const std::vector<SXRectD>& GetPendingRects() const { return pending_; }
  // A batch that invalidated more than kMaxPendingRects areas repaints the whole visible area
  // when it ends: further invalidations in it cost nothing, and a drawing need not measure
  // itself for one.
  static constexpr size_t kMaxPendingRects = 256;
  bool IsWholeViewPending() const { return wholeViewPending_ && (nesting_ > 0 || inProgress_); }

  // ---- invalidation and geometry
  void InvalidateDrawingArea(const SXRectD* rect, bool direct);
  // Drawings placed against a moved one moved unheard (see SXDAnchor): the whole visible area
  // is repainted (once per batch). The content bounds hear of the moved drawing (or of a new
  // anchor it was placed against) and carry what stands against it; null measures everything.
  void InvalidatePlacedMove();
  void NotePlacedMove(CSXDDrawing* drawing);
  void SuspendInvalidation() { suspended_ = true; }
  void ResumeInvalidation() { suspended_ = false; }
  bool IsPrinting();
  bool IsRenderingToBitmap() const { return renderingToBitmap_; }
  // Pictures of vector drawings drawn on a white ground first; the map's draw manager asks for
  // it when it prints with the application's option set.
  virtual bool WantsOpaquePictureGround() { return false; }
  void SetRenderingToBitmap(bool on) { renderingToBitmap_ = on; }
  // A walk over the top-level drawings.
  SXRectD GetContentBounds(bool selectedOnly);
  // What the visible drawings put on paper: the content bounds and the drawings' own bounds,
  // each grown by its stroke and shadow (its invalidation margin). Empty when nothing is visible.
  SXRectD GetPrintedBounds();
  // GetContentBounds(false) as kept up to date while drawings move, appear and go, and across
  // undo, redo and cancelled steps: costs what changed since the last call, not the page.
  SXRectD GetKeptContentBounds();
  // The page will be looked up by place (a window paints it): its next whole count makes the
  // trees at once, where a union counted first would be thrown away by the first look-up.
  void ExpectLookUps() { extentLookedUp_ = true; }
  // Whether the kept content bounds are counted in trees of placement (see CSXDPlacedExtent).
  bool KeepsExtentTrees() const { return !extent_.IsFlat() && extent_.GetCount() > 0; }
  // Sets the view's extent to the kept content bounds.
  void UpdateContentExtent();
  void ScrollRectIntoView(const SXRectD& rect, bool centre);
  void ScrollDrawingIntoView(CSXDDrawing* drawing, bool centre);
  // The area the view shows, in drawing units.
  SXRectD GetVisibleArea();
  void ZoomToRect(const SXRectD& rect, int32_t flags);
  void SetRubberBand(const SXRectD& rect);
  const SXRectD& GetRubberBand() const { return rubberBand_; }
  int32_t GetLastMouseFlags() const { return lastMouseFlags_; }
  void SetLastMouseFlags(int32_t flags) { lastMouseFlags_ = flags; }
  int32_t GetToolMode() const { return toolMode_; }
  void SetToolMode(int32_t mode) { toolMode_ = mode; }
  bool IsContentChanged() const { return contentChanged_; }
  void NotifyHotZoneSet();
  void NotifyHotZoneCleared();
  void ToPageRect(const SXRectD& client, const SXRectD& in, SXRectD& out) const;
  void ToPagePoint(const SXRectD& client, const SXPointD& in, SXPointD& out) const;
  void FromPagePoint(const SXRectD& client, const SXPointD& in, SXPointD& out) const;
  void ToWindowRect(const SXRectD& client, const SXRectD& in, SXRectD& out);

  // ---- top-level drawings
  void AddDrawing(CSXDDrawing* drawing);
  bool RemoveDrawing(CSXDDrawing* drawing);
  bool DeleteDrawing(CSXDDrawing* drawing);
  void DeleteAllDrawings();
  void Clear();
  void Add(CSXDDrawing* drawing) override { AddDrawing(drawing); }
  bool Remove(CSXDDrawing* drawing) override { return RemoveDrawing(drawing); }
  bool DeleteChild(CSXDDrawing* drawing) override { return DeleteDrawing(drawing); }
  void RemoveAll() override { DeleteAllDrawings(); }
  // The layered walks: layers from last to first, skipping hidden and unselectable ones. The hit
  // test asks only the drawings the place index finds near the point, when it can: a large page
  // holds far more drawings than lie under the pointer.
  CSXDActiveZone* HitTest(const SXPointD& point) override;
  // The same answer from a walk over every drawing.
  CSXDActiveZone* HitTestEveryDrawing(const SXPointD& point);
  // How far from its drawing's painting a zone may still be hit (a shape's grown outline).
  static constexpr double kHitReach = 16.0;
  void CollectInRect(SXDZoneList& out, const SXRectD& rect) override;
  void AttachDrawing(CSXDDrawing* drawing);
  void DetachDrawing(CSXDDrawing* drawing);
  // Made by class record and added to the top level; null for a class that is not a drawing.
  CSXDDrawing* CreateDrawing(const ClassID* record);
  // Neither draw manager of the program makes a drawing for a bare tag.
  virtual CSXDDrawing* CreateDrawingForTag(const ClassID* record, int32_t tag);

  // ---- layers
  CSXDLayer* AddLayer();
  // Deletes the layer's drawings and the layer with the undoable delete, in one step.
  bool DeleteLayer(CSXDLayer* layer);
  bool SetCurrentLayer(CSXDLayer* layer);
  CSXDLayer* GetCurrentLayer() const;

  // ---- selection, hot drawing, editors
  void ConnectSelection(ISXDDrawingSelection* selection) { selection_ = selection; }
  ISXDDrawingSelection* GetSelection() const { return selection_; }
  bool Select(CSXDDrawing* drawing);
  bool Deselect(CSXDDrawing* drawing);
  bool DeselectAll();
  void SelectAll();
  void MakePrimary(CSXDDrawing* drawing);
  CSXDDrawing* GetHotDrawing() const;
  // Repaints the old and the new hot drawing.
  void SetHotDrawing(CSXDDrawing* drawing);
  bool IsHotDrawing(const CSXDDrawing* drawing) const;
  // The first registration of a kind holds; the editor is attached to this view's substrate.
  void RegisterInplaceEdit(int32_t kind, CSXCustomInplaceEdit* editor);
  CSXCustomInplaceEdit* GetInplaceEdit(int32_t kind) const;
  bool GetKeepProportions() const { return keepProportions_; }
  void SetKeepProportions(bool keep) { keepProportions_ = keep; }
  // The stock marker images that the map's draw manager fills (5 and 6 are the marks).
  void SetStockImages(std::vector<const TKBMContext*> images) { stockImages_ = std::move(images); }
  const TKBMContext* GetStockImage(size_t index) const;
  CSXDStyleManager* GetStyleManager() const;
  // The document's picture store; vector drawings take it when they reconnect.
  void SetRasterImages(ISXDVFRasterImagesManager* store) { rasterImages_ = store; }
  ISXDVFRasterImagesManager* GetRasterImages() const { return rasterImages_; }

  // ---- events
  CSXDDrawKernelEventManager& GetEventManager() { return events_; }
  void PostEvent(CSXDDrawKernelEvent* event, bool deliverNow) {
    events_.PostEvent(event, deliverNow);
  }
  // Delivered at once unless a delivery runs (a post from inside one starts no nested one).
  void PostEventSoon(CSXDDrawKernelEvent* event) {
    events_.PostEvent(event, !events_.IsDelivering());
  }
  // Broadcasts a question to the application (CSXDrawKernelNotificationMessage); its answer.
  intptr_t Ask(int32_t code, void* payload);
  // The same sent to the first listener that handles it.
  intptr_t AskFirst(int32_t code, void* payload);

  // ---- hit testing
  CSXDDrawing* FindDrawingAt(double x, double y, bool excludeSelected, const ClassID* record);
  CSXDDrawing* FindFreeDrawingAt(double x, double y);
  CSXDDrawing* FindFreeDrawingInRect(const SXRectD& rect);

  // ---- mouse tools and input
  // The machine, made on first need.
  CSXDStateManager& GetStateMachine();
  CSXDStateManager* GetStateManager() const { return states_.get(); }
  // The current mouse-tool state (the undo snapshot keeps the name GetCurrentState).
  CSXDState* GetMouseState();
  void SetHandScrollMode(bool on);
  void SetZoomBoxMode(bool on);
  // Ends a shape tool under way without building anything.
  void FinishDrawingTool();
  // Selected shape drawings show their vertex marks: a change of tool or selection repaints them.
  void InvalidateSelectedShapes();
  // The map's draw manager decides about user drags; here there are none.
  virtual bool CanStartUserDrag(const SXPointD& point);
  virtual void OnUserDragBegin() {}
  virtual void OnUserDragEnd() {}
  virtual void OnUserDragMove(int32_t flags, const SXPointD& point);
  virtual void OnUserDragDrop(int32_t flags, const SXPointD& point);
  bool OnMouseLeave(double x, double y, int32_t flags, int32_t extra) override;
  bool OnMouseMove(double x, double y, int32_t flags, int32_t extra) override;
  bool OnLButtonDblClk(double x, double y, int32_t flags, int32_t extra) override;
  bool OnLButtonDown(double x, double y, int32_t flags, int32_t extra) override;
  bool OnLButtonUp(double x, double y, int32_t flags, int32_t extra) override;
  bool OnRButtonDown(double x, double y, int32_t flags, int32_t extra) override;
  bool OnRButtonUp(double x, double y, int32_t flags, int32_t extra) override;
  bool OnKeyUp(int32_t key, int32_t flags) override;
  bool OnChar(int32_t character, int32_t flags) override;

  // ---- drag preview
  CSXDWYSIWYGManager* ConnectWysiwygManager();
  CSXDWYSIWYGManager* DisconnectWysiwygManager();
  bool HasWysiwygManager() const { return wysiwyg_ != nullptr; }
  CSXDWYSIWYGManager* GetWysiwygManager() const { return wysiwyg_; }
  bool IsDragPreviewActive() const { return dragPreviewActive_; }
  // Fills the preview with working copies of the selection; the copy's zone that stands for the
  // given zone, or null when a drawing was given. Opens an update batch that EndDragPreview
  // closes.
  CSXDActiveZone* BeginDragPreview(CSXDActiveZone* zone);
  void EndDragPreview();

  // ---- in-place text editing
  CSXCustomInplaceEdit* BeginTextEdit(CSXDActiveZone* zone, int32_t character);
  CSXCustomInplaceEdit* BeginTextEditAt(CSXDActiveZone* zone, const SXPointD& point);
  CSXDActiveZone* GetEditedZone() const { return editedZone_.Get(); }
  void FocusView() override { SetViewFocus(); }
  void* SetCurrentEditor(CSXCustomInplaceEdit* editor) override;

  // ---- painting, printing, rendering into bitmaps
  void SetBackgroundListener(ISXDBackgroundDrawListener* listener) { background_ = listener; }
  void ConnectPreviewPainter(ISXDPreviewPainter* painter) { preview_ = painter; }
  void SetToolFeedback(ISXDToolFeedback* feedback) { feedback_ = feedback; }
  void SetPageSetup(const SXDPageSetup& setup) { pageSetup_ = setup; }
  const SXDPageSetup& GetPageSetup() const { return pageSetup_; }
  // True when a clip was pushed and popped again.
  bool Paint(ITKGraphics& graphics, const SXRectD* rect);
  // The top-level drawings of visible layers whose painting may reach into the area (page
  // coordinates), in the order they are painted, looked up by place; false (and `out` empty)
  // when they cannot be, and the caller walks them all.
  bool CollectNear(const SXRectD& area, std::vector<CSXDDrawing*>& out);
  // Fewer found drawings than the layers' drawings over this are ordered by their places in
  // the layers rather than by a pass over the lists.
  static constexpr size_t kFewOfLayers = 16;
  // The top-level drawings whose painting may reach into the area, with the selected and the
  // hot one, sorted by address (a caller that asks few of them needs no pass over the layers);
  // false when the index does not count every drawing of the layers.
  bool FindNear(const SXRectD& area, std::vector<CSXDDrawing*>& found);
  // Calls visit(drawing) on the top-level drawings that `walked` takes, in storage order, but
  // on none that `mayHold` rules out by where it stands (see CSXDPlacedExtent::WalkInOrder);
  // the selected and the hot drawing are visited wherever they stand. A visit answers false
  // to end the walk. False, before any visit, when the index cannot answer for every drawing
  // of the list: the caller walks the list. With `byCentres`, `mayHold` may be handed the
  // rectangle the drawings' centres lie in instead of their bounds.
  bool WalkInStorageOrder(bool (*walked)(const CSXDDrawing*),
                          const std::function<bool(const SXRectD&)>& mayHold,
                          const std::function<bool(CSXDDrawing*)>& visit, bool byCentres = false);
  // The first top-level drawing in storage order that such a walk would visit with its centre
  // right of `x` (left of it when `right` is false), hidden ones left out; null for none. False
  // when the index can not tell: the caller walks.
  bool FirstInStorageOrderBeyond(bool (*walked)(const CSXDDrawing*), double x, bool right,
                                 CSXDDrawing*& first);
  // The top-level drawings as a picture of `cell` page units to a pixel shows them (see
  // CSXDPlacedExtent::CollectAtDetail), in no order; false (and `out` empty) when they cannot
  // be looked up so (a hidden layer, a drawing the index does not count).
  bool CollectAtDetail(double cell, double span, std::vector<SXDPlacedDetail>& out);
  void Draw(ITKGraphics* graphics, const SXRectD& rect) override;
  void OnBeginPrinting() override;
  void PrintPage(int32_t page, ITKGraphics* graphics) override;
  const SXRectD& GetPrintableArea() const { return printable_; }
  const SXRectD& GetHeaderArea() const { return headerArea_; }
  const SXRectD& GetFooterArea() const { return footerArea_; }
  // Scales the area uniformly into the target inside the margins and centres it. False (and no
  // transform) for an area without width or height.
  static bool FitToTarget(ITKGraphics& graphics, const SXRectD& target, const SXRectD& area,
                          const SXRectD& margins);
  void DrawDrawings(ITKGraphics& graphics, const SXRectD& area, bool selectedOnly,
                    std::vector<CSXDDrawing*>* out, const std::vector<CSXDDrawing*>* filter);
  // Nothing is drawn for an empty area (a page without drawings); false then.
  bool RenderToBitmap(TKBMContext& context, const SXRectD& margins, bool selectedOnly,
                      const SXRectD* area, std::vector<CSXDDrawing*>* out,
                      const std::vector<CSXDDrawing*>* filter);
  // The same into any graphics whose target is the given pixel rectangle.
  bool RenderInto(ITKGraphics& graphics, const SXRectD& target, const SXRectD& margins,
                  bool selectedOnly, const SXRectD* area, std::vector<CSXDDrawing*>* out,
                  const std::vector<CSXDDrawing*>* filter);

 private:
  CSXDDrawManagerProp* ManagerFields() { return Prop<CSXDDrawManagerProp>(); }
  const CSXDDrawManagerProp* ManagerFields() const { return Prop<CSXDDrawManagerProp>(); }
  void OnUpdateBegin();
  void OnUpdateCommit();
  void OnUpdateCancel();
  // The rectangle enlarged to the right and bottom so that the band's edge is repainted.
  SXRectD RubberBandArea(const SXRectD& rect);
  // Passes a mouse input inside the visible area to the current state.
  bool RouteMouse(void (CSXDState::*op)(int32_t, const SXPointD&), double x, double y,
                  int32_t flags);
  CSXCustomInplaceEdit* PrepareTextEdit(CSXDActiveZone* zone, SXRectD& rect,
                                        CSXInplaceEditBaseData*& data);
  // A top-level drawing may have moved, been resized, shown, hidden, added or taken away.
  void NoteContentChange(CSXDDrawing* drawing);
  void NoteAllContentChanged();
  // Counts every drawing anew in trees of placement.
  void MakeExtentTrees();
  // Brings the index up to date, in trees; false when it does not count every drawing of the
  // layers (or, with `wholePage`, when a layer is hidden or the top level holds drawings no
  // layer paints).
  bool ReadyToLookUp(bool wholePage);
  // The selected and the hot top-level drawings, which may be dragged about unheard.
  std::vector<CSXDDrawing*> MayMoveUnheard();
  // What an undo or redo changed, from its notification.
  void NoteUndoneContent(const CSXStateUndoNotification& step);

  int32_t nesting_ = 0;
  bool inProgress_ = false;
  bool cancelled_ = false;
  std::vector<SXRectD> pending_;
  bool wholeViewPending_ = false;
  bool suspended_ = false;
  bool contentChanged_ = false;
  // The kept content bounds: the drawings noted since the last measure (with a watch, as one
  // may be destroyed before then), or everything when extentAll_ is set; extentRewinds_ is the
  // undo manager's rewind count the extent is good for (a cancelled step tells no one).
  CSXDPlacedExtent extent_{this};
  std::vector<std::pair<CSXDDrawing*, CSXAliveWatch>> extentNoted_;
  bool extentAll_ = true;
  uint64_t extentRewinds_ = 0;
  // Painted by place once: the extent is kept in trees from then on, never as one union.
  bool extentLookedUp_ = false;
  bool renderingToBitmap_ = false;
  SXRectD rubberBand_;
  int32_t toolMode_ = 0;
  int32_t lastMouseFlags_ = 0;
  bool dragPreviewActive_ = false;
  bool keepProportions_ = false;
  ISXDDrawingSelection* selection_ = nullptr;
  SXDRef<CSXDDrawing> hotDrawing_;
  std::unique_ptr<CSXDStateManager> states_;
  CSXDWYSIWYGManager* wysiwyg_ = nullptr;
  SXDRef<CSXDActiveZone> editedZone_;
  std::map<int32_t, CSXCustomInplaceEdit*> editors_;
  SXDRef<CSXDLayer> currentLayer_;
  // Read here and taken over only when the load succeeds: the current layer is in no snapshot,
  // so a failed load could not take it back.
  SXDRef<CSXDLayer> loadedCurrentLayer_;
  bool currentLayerLoaded_ = false;
  std::vector<const TKBMContext*> stockImages_;
  ISXDVFRasterImagesManager* rasterImages_ = nullptr;
  CSXDDrawKernelEventManager events_;
  ISXDBackgroundDrawListener* background_ = nullptr;
  ISXDPreviewPainter* preview_ = nullptr;
  ISXDToolFeedback* feedback_ = nullptr;
  SXDPageSetup pageSetup_;
  SXRectD printable_;
  SXRectD headerArea_;
  SXRectD footerArea_;
};
