#pragma once
// The draw manager of a map: the drawing kernel's draw manager with the map's marker images,
// its picture, shape-outline and quick-symbol lookups, the zoom by Ctrl and the mouse wheel,
// the scrolling and ordering keys, moving the selection with the arrow keys, and the modes of
// the map's insertion tools.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "drawing/manager/CSXDDrawManager.h"
#include "framework/values/CSXImageStore.h"
#include "view/graphics/TKOutline.h"

class CLMIdeoraDrawManager;
class CSXRichTextService;
class TKBMContext;

// The application's pictures the map draws with: cliparts by index and quick symbols of the
// chosen set. The application registers one at start-up.
class ILMApplicationPictures {
 public:
  virtual ~ILMApplicationPictures() = default;
  virtual ISXPicture* GetClipartImage(int32_t index) = 0;
  virtual ISXPicture* GetQuickSymbolImage(int32_t symbol) = 0;
  // Whether the library has a picture under the index, loaded or not: a clip-art of a category
  // not read yet counts though GetClipartImage has nothing for it so far.
  virtual bool HasClipart(int32_t index) { return GetClipartImage(index) != nullptr; }
};
// Installs the application's pictures (not owned; null removes them); answers the previous.
ILMApplicationPictures* LMSetApplicationPictures(ILMApplicationPictures* pictures);

// Hands out the marker images to the outline and the buttons of topics.
class CIXIconDelegate {
 public:
  explicit CIXIconDelegate(CLMIdeoraDrawManager* manager) : manager_(manager) {}
  virtual ~CIXIconDelegate() = default;
  // The marker image under the key; a key not yet known is entered with no picture.
  virtual const TKBMContext* GetIcon(int32_t key);

 private:
  CLMIdeoraDrawManager* manager_;
};

// A topic drawing tells the arrow-key walk which topic drawing is its parent.
class ILMTopicDrawingParent {
 public:
  virtual ~ILMTopicDrawingParent() = default;
  // Null for a topic without a parent topic.
  virtual CSXDDrawing* GetParentTopicDrawing() const = 0;
};

using LMShapeTable = std::map<int32_t, std::unique_ptr<TKOutline>>;

class CLMIdeoraDrawManagerProp : public CSXDDrawManagerProp {
 public:
  const LMShapeTable* shapes = nullptr;
  CSXImageStore* customPictures = nullptr;
  CSXImageStore* documentPictures = nullptr;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CLMIdeoraDrawManager : public CSXDDrawManager {
  SX_DECLARE_RTTI(CLMIdeoraDrawManager)

 public:
  // Sent through the broadcaster after the wheel changed the zoom.
  static constexpr int32_t kZoomChangedNotification = 23;
  enum Marker : int32_t {
    kMarkerTaskNote = 0,
    kMarkerTaskInfo = 1,
    kMarkerHyperlink = 2,
    kMarkerPlus = 3,
    kMarkerMinus = 4,
    kMarkerYellowDot = 5,
    kMarkerGreenDot = 6,
  };
  enum Direction : int32_t { kRight = 0, kLeft = 1, kUp = 2, kDown = 3 };

  explicit CLMIdeoraDrawManager(CSXDContextBase* context);
  ~CLMIdeoraDrawManager() override;

  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CLMIdeoraDrawManagerProp>();
  }
  void Attach() override;
  // The drawing kernel's creators, then those of the map's drawings and relation handles.
  void RegisterCreators(SXCreatorMapT<SXDClassID>& creators) override;
  // The in-place text edit's commit (kind 0) and cancel (kind 1) from the rich-text service.
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // The wheel zoom with Ctrl, and the invalidation of the drawing under a released button.
  void OnMouseNotification(CSXNotificationMouse* n) override;
  // Scrolling, ordering and arrow keys; others go to the view.
  void OnKeyNotification(CSXNotificationKey* n) override;

  // Painting on the view: the rich-text service collects the topics' texts of a batched draw
  // mode while the drawings paint and draws them after, on the same graphics.
  void Draw(ITKGraphics* graphics, const SXRectD& rect) override;
  // Renders the map (or the area) into the bitmap as the base rendering does, with the rich-text
  // service in the given draw mode; its batched texts are drawn with the same fit as the
  // drawings. The service's mode is restored. False when nothing was drawn.
  bool DrawToBitmap(TKBMContext& bitmap, const SXRectD& margins, bool selectedOnly,
                    const SXRectD* area, std::vector<CSXDDrawing*>* out,
                    const std::vector<CSXDDrawing*>* filter, int32_t drawMode);

  // The three stores of the document, set by the page's controller.
  void SetPictureSources(const LMShapeTable* shapes, CSXImageStore* customPictures,
                         CSXImageStore* documentPictures);
  // Below 10000 the application's clipart, else the document's second picture store.
  ISXPicture* GetImageById(int32_t id) const;
  // Whether a picture number names a picture: a clip-art of the application's library (loaded
  // or not) or a picture of the document. Numbers in another program's data may name none.
  bool NamesPicture(int32_t id) const;
  ISXPicture* GetCustomPicture(int32_t id) const;
  const TKOutline* GetShapeOutline(int32_t index) const;
  ISXPicture* GetQuickSymbolImage(int32_t symbol) const;

  void SetMarkerImage(int32_t key, const TKBMContext* image) { markers_[key] = image; }
  std::map<int32_t, const TKBMContext*>& MarkerImages() { return markers_; }
  CIXIconDelegate* GetIconDelegate() const { return iconDelegate_.get(); }
  CSXRichTextService* GetRichTextService() const { return richText_.get(); }

  bool IsFreehandTopicMode() const { return freehand_ != 0; }
  void SetFreehandTopicMode(bool on) { freehand_ = on ? 1 : 0; }
  bool IsFloatingTopicMode() const { return floating_ != 0; }
  void SetFloatingTopicMode(bool on) { floating_ = on ? 1 : 0; }

  // The drawing the arrow keys move to from the first selected one (null: none found).
  CSXDDrawing* FindNeighbour(Direction direction);
  // How many drawings on the other side a Left or Right walk passes over before it looks the
  // first one on the key's side up by place (tests set 0, so that every such key does).
  static void SetPassedBeforeLookUp(int passed);
  static constexpr int kPassedBeforeLookUp = 256;
  // Orders the page's drawings as the arrow keys walk them, ahead of the first key (an open's
  // look-ups, off the window's thread); a change after it is followed, not ordered again.
  void MakeKeyWalkOrder();
  void MoveSelection(Direction direction);

  // A drag of the selection turns into a freehand drag of a topic: only while the selection is
  // moved (state 3), the first selected drawing is a topic and freehand topic mode is on.
  bool WantsUserDrag(const SXPointD& point);
  bool CanStartUserDrag(const SXPointD& point) override { return WantsUserDrag(point); }
  void OnUserDragBegin() override { BeginDragFeedback(); }
  void OnUserDragEnd() override { EndDragFeedback(); }
  void OnUserDragMove(int32_t, const SXPointD& point) override { TrackDragFeedback(point); }
  void OnUserDragDrop(int32_t, const SXPointD& point) override { EndUserDrag(point); }

  // The feedback of a freehand drag: the line from the dragged drawing's centre to the pointer.
  void BeginDragFeedback();
  void TrackDragFeedback(const SXPointD& point);
  void EndDragFeedback();
  // The release of a freehand drag: posts the end-of-drag event with the first selected
  // drawing; in freehand topic mode what the listeners change is one undo step.
  void EndUserDrag(const SXPointD& point);
  const SXPointD& GetDragReference() const { return dragReference_; }

 private:
  CLMIdeoraDrawManagerProp* MapFields() { return Prop<CLMIdeoraDrawManagerProp>(); }
  const CLMIdeoraDrawManagerProp* MapFields() const { return Prop<CLMIdeoraDrawManagerProp>(); }
  CSXDDrawing* FirstSelected() const;

  std::map<int32_t, const TKBMContext*> markers_;
  SXPointD dragReference_;
  std::unique_ptr<CIXIconDelegate> iconDelegate_;
  std::unique_ptr<CSXRichTextService> richText_;
  uint8_t freehand_ = 0;
  uint8_t floating_ = 0;
};
