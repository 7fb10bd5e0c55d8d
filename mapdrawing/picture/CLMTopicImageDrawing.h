#pragma once
// The picture of a topic inside the topic's box: a child drawing of its topic that keeps only a
// picture id and asks the map's draw manager for the picture when it paints. Resizing it through
// its handles reports the new size to the page's controller.

#include <cstdint>
#include <memory>

#include "drawing/drawings/CSXDDrawing.h"

// What a picture needs of the topic drawing that owns it; the topic drawing implements it.
class ILMTopicPictureOwner {
 public:
  virtual ~ILMTopicPictureOwner() = default;
  // Set once the user clicked the picture of the selected topic: the picture's handles show.
  virtual bool IsPictureSelected() const = 0;
  virtual void SetPictureSelected(bool selected) = 0;
  // The size of the topic's picture area, as the user resized it.
  virtual void SetPictureAreaSize(const SXPointD& size) = 0;
  // Clears the picture-selected byte again when the topic is no longer selected.
  virtual void UpdatePictureSelection() = 0;
};

class CLMTopicImageDrawingProp : public CSXDDrawingProp {
 public:
  int32_t pictureId = -1;
  bool EqualValues(const CSXDObjectProp& other) const override;
  void CopyValues(const CSXDObjectProp& other) override;
};

class CLMTopicImageDrawing : public CSXDDrawing {
  SX_DECLARE_RTTI(CLMTopicImageDrawing)

 public:
  static constexpr int32_t kNoPicture = -1;
  // 0x00BBGGRR of the selection frame: a light green.
  static constexpr uint32_t kFrameColour = 0x00AAFFAAu;
  static constexpr double kPictureInset = 2.0;

  explicit CLMTopicImageDrawing(CSXDContextBase* context) : CSXDDrawing(context) {}
  ~CLMTopicImageDrawing() override;

  std::unique_ptr<CSXDObjectProp> CreateProp() const override {
    return std::make_unique<CLMTopicImageDrawingProp>();
  }
  // The drawing record, then the picture id. Storing leaves a picture at rest at rest.
  void Serialize(CSXArch& ar) override;
  // Made empty, without a size: its topic gives it one only with a picture.
  void InitDefaults() override;
  // All eight resize handles, except while a file is read (they come from the file).
  void Attach() override;
  bool OnObjectNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // A load that starts the history ends by reconnecting every drawing, its zones at rest by
  // then: an empty picture rests from there, so that the rest of the open reuses its snapshot.
  void ReconnectListeners(CSXListener* listener) override;
  void SetActive(bool active) override;
  CSXDActiveZone* HitTest(const SXPointD& point) override;
  // A rubber band lists the handles it meets: at rest only those handles are made for it.
  void CollectInRect(SXDZoneList& out, const SXRectD& rect) override;
  CSXDDrawing* Clone() override;
  // The picture counts as selected exactly when its topic is.
  bool IsSelected() const override;
  void DrawContent(ITKGraphics& g) override;
  void InvalidateAll() override;
  // Outside a drag only the size changes, so the opposite edge is what moves; during a drag the
  // origin follows the dragged edge.
  bool EdgeResizeMovesOrigin() const override { return IsDragging(); }
  void CopyFrom(CSXDDrawing& other) override;
  // (0, 0) is ignored; any other size is stored in the topic and reported (code 11), except
  // while the picture is being dragged.
  void SetSize(const SXPointD& size) override;

  // Read from what a picture at rest keeps, without making its snapshot: a page walks its
  // pictures whenever it paints, hit-tests or invalidates a topic.
  CSXDObject* GetParent() const override;
  SXPointD GetOrigin() const override;
  SXPointD GetSize() const override;
  double GetAngle() const override;
  bool IsVisible() const override;
  bool IsActive() const override;
  int32_t GetTag() const override;
  const SXDStorageFields* ReadStorageState() const override;
  CSXDStyle* GetStyle(bool ownOnly) override;

  // A bare picture made in the step that starts the history rests at once: a page built in one
  // go then never holds the snapshots of all its pictures.
  void RestAsMade();
  // Moves a picture at rest without waking it, while nothing hears its moves (a page built in
  // one go: its holder counts the extent once); false, moving nothing, when it is awake or heard.
  bool MoveAtRest(const SXPointD& origin);

  void SetPictureId(int32_t id);
  int32_t GetPictureId() const;
  // The topic drawing that owns the picture; null for a clone or a picture on its own.
  CSXDDrawing* GetOwnerTopic() const;
  SXPointD GetCopyOrigin() const { return aside_ && aside_->copy ? aside_->origin : SXPointD(); }

 protected:
  // Nearly every topic of a page holds a picture without a picture: after an open it keeps only
  // its parent, its place and its zone ids, and makes its snapshot again when first used.
  void OnBaselineSettled() override;
  // A picture that rested as its record was read lets go of the zone list it kept for the load.
  void OnLoadRead() override;
  std::unique_ptr<CSXStateUndoObjectData> MakeRestingState() override;
  const SXDRefList<CSXDActiveZone>* RestingZoneRefs() const override;

 private:
  CLMTopicImageDrawingProp* PictureFields() { return Prop<CLMTopicImageDrawingProp>(); }
  const CLMTopicImageDrawingProp* PictureFields() const { return Prop<CLMTopicImageDrawingProp>(); }
  ILMTopicPictureOwner* Owner() const;

  // What a picture keeps beside its snapshot: at rest, what the snapshot held (every other value
  // is the default one); for a clone, where its owner topic was when it was cloned (a dragged
  // clone paints there). A clone never rests.
  struct SAside {
    SXDRef<CSXDObject> parent;
    SXPointD origin;
    int32_t tag = 0;
    bool active = true;
    bool copy = false;
    // Rested as its load read it: until the load's end the load binds the zone list kept here.
    bool inRead = false;
    // The snapshot's zone list, kept only while inRead: the load binds it, and places the zones
    // at rest as it ends.
    SXDRefList<CSXDActiveZone> zones;
    // From the small pools: one for nearly every topic of a page.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
  };
  // The record of a picture at rest; null for one awake.
  const SAside* Resting() const { return aside_ && !aside_->copy ? aside_.get() : nullptr; }
  // Whether a handle kept at rest would be listed for the rectangle once made.
  bool RestingHandlesMeet(const SXRectD& rect) const;
  // Puts the picture to rest when its one snapshot holds nothing but defaults, its parent, its
  // place and its zones at rest.
  void Rest();
  // Rests the picture as soon as a load has read its record (`mark`: the load's pending
  // references before it), so that a large page never holds the snapshots of all its pictures
  // at once; it stays awake, to rest as the load ends, when its record is not one it can keep.
  void RestAfterRead(CSXObjectManager_RTTIObject& om, size_t mark);

  // Every topic of a page has a picture: one pointer for both uses.
  std::unique_ptr<SAside> aside_;
};
