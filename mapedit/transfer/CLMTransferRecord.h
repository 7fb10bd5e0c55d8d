#pragma once
// The topic transfer record after its three object sets: relations, anchor, styles, attached
// drawings, offsets, the source's token and copy number, and the pictures. It travels on the
// clipboard and in drags, so it is outside data: Read checks every count against what is left
// and keeps nothing of a record that does not read whole.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/values/CSXImageStore.h"

class CSXArch;

struct SLMTransferRelation {
  int32_t index = 0;
  int32_t source = 0;  // tree-item ids
  int32_t target = 0;
};

struct SLMTransferAttachment {
  int32_t treeItem = 0;
  std::vector<int32_t> drawings;
};

struct SLMTransferOffset {
  int32_t treeItem = 0;
  double dx = 0.0;
  double dy = 0.0;
};

struct SLMTransferPicture {
  int32_t id = 0;
  std::unique_ptr<ISXPicture> picture;  // read: null when the record held no decodable picture
  const ISXPicture* source = nullptr;   // written: a picture of the document's stores
  const ISXPicture* Get() const { return picture ? picture.get() : source; }
};

struct SLMTransferRecord {
  std::vector<SLMTransferRelation> relations;
  double anchorX = 0.0;
  double anchorY = 0.0;
  std::vector<std::pair<int32_t, int32_t>> topicStyles;     // tree item -> style
  std::vector<std::pair<int32_t, int32_t>> relationStyles;  // relation index -> style
  std::vector<std::pair<int32_t, int32_t>> shapeStyles;     // shape -> style
  std::vector<SLMTransferAttachment> attachments;
  std::vector<SLMTransferOffset> offsets;
  uint32_t sourceToken = 0;
  int32_t copyNumber = 0;
  std::vector<SLMTransferPicture> topicPictures;
  std::vector<SLMTransferPicture> shapePictures;
  std::vector<std::pair<int32_t, int32_t>> topicPictureIds;  // tree item -> picture
  std::vector<std::pair<int32_t, int32_t>> shapePictureIds;  // tree item -> picture
  std::vector<int32_t> pictureDrawings;
  std::vector<SLMTransferPicture> rasters;

  // Fields 4 to 18 in order.
  void Write(CSXArch& ar) const;
  // False, with the archive's error set, when the bytes are not a whole record.
  bool Read(CSXArch& ar);
};

// What a paste remembers so that the same clipboard content pasted again reuses the pictures
// the first paste added. Not part of the undo state.
struct SLMPasteMemory {
  int32_t sequence = -1;
  bool valid = false;
  std::map<int32_t, int32_t> topicPictureMap;
  std::map<int32_t, int32_t> shapePictureMap;
  std::map<int32_t, int32_t> rasterMap;
  // The point of the map's context menu while it is shown.
  bool hasPastePoint = false;
  double pasteX = 0.0;
  double pasteY = 0.0;
  // The clipboard sequence seen by the last free picture inserted.
  int32_t pictureSequence = -1;
  bool pictureSequenceValid = false;
};

// A random token per document: it tells a record from this document (for reusing pictures)
// and grants nothing else.
uint32_t LMDocumentTransferToken(const void* document);
// The process-wide cascade of free drawings pasted again and again without a point.
double& LMTransferCascadeOffset();
// Pixel-equal pictures.
bool LMSamePicture(const ISXPicture* a, const ISXPicture* b);
