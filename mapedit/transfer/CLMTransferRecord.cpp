/*
 * Serializes a topic transfer record to and from an archive, and holds helpers for telling
 * documents and pictures apart. Write and Read walk the same fields in the same order with no tags
 * between them, so a change to one needs the matching change in the other. Lists are stored as a
 * count followed by their entries, and on reading each count passes through ReadCount before its
 * vector is resized. Read failures surface through the archive's error state.
 */
#include "mapedit/transfer/CLMTransferRecord.h"

#include <random>

#include "framework/io/CSXArch.h"
#include "framework/serialize/SXPictureArchive.h"
#include "view/graphics/TKBMContext.h"

namespace {

// Every entry of a list takes at least this many bytes; a count is checked against what is left
// before anything is allocated.
bool ReadCount(CSXArch& ar, int32_t& count, uint64_t minEntry) {
  count = 0;
  ar.ReadLong(count);
  // The sign test must come before the cast: -1 as uint64_t would become a huge count.
  if (ar.HasError() || count < 0 || !ar.CheckCount(static_cast<uint64_t>(count), minEntry)) {
    ar.SetError();
    return false;
  }
  return true;
}

bool ReadPairs(CSXArch& ar, std::vector<std::pair<int32_t, int32_t>>& out) {
  int32_t n = 0;
  // Two 4-byte integers per pair, so a count of 3 needs at least 24 bytes left.
  if (!ReadCount(ar, n, 8)) return false;
  out.resize(static_cast<size_t>(n));
  for (auto& [a, b] : out) {
    ar.ReadLong(a);
    ar.ReadLong(b);
  }
  return !ar.HasError();
}

void WritePairs(CSXArch& ar, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  ar.WriteLong(static_cast<int32_t>(pairs.size()));
  for (const auto& [a, b] : pairs) {
    ar.WriteLong(a);
    ar.WriteLong(b);
  }
}

bool ReadPictures(CSXArch& ar, std::vector<SLMTransferPicture>& out) {
  int32_t n = 0;
  // An id and a picture record of width, height and byte count.
  if (!ReadCount(ar, n, 16)) return false;
  out.resize(static_cast<size_t>(n));
  for (auto& p : out) {
    ar.ReadLong(p.id);
    // Stop before the picture is decoded if its id could not be read.
    if (ar.HasError()) return false;
    p.picture = ReadImageFromArchive(ar);
    if (ar.HasError()) return false;
  }
  return true;
}

// An entry without a picture takes 16 bytes, the id plus three zero integers, which is exactly the
// minimum ReadPictures asks for.
void WritePictures(CSXArch& ar, const std::vector<SLMTransferPicture>& pictures) {
  ar.WriteLong(static_cast<int32_t>(pictures.size()));
  for (const auto& p : pictures) {
    ar.WriteLong(p.id);
    // A missing picture still leaves a whole (empty) record.
    if (!p.Get()) {
      ar.WriteLong(0);
      ar.WriteLong(0);
      ar.WriteLong(0);
    } else {
      WriteImageToArchive(p.Get(), ar);
    }
  }
}

}  // namespace

void SLMTransferRecord::Write(CSXArch& ar) const {
  ar.WriteLong(static_cast<int32_t>(relations.size()));
  for (const auto& r : relations) {
    ar.WriteLong(r.index);
    ar.WriteLong(r.source);
    ar.WriteLong(r.target);
  }
  ar.WriteDouble(anchorX);
  ar.WriteDouble(anchorY);
  WritePairs(ar, topicStyles);
  WritePairs(ar, relationStyles);
  WritePairs(ar, shapeStyles);
  ar.WriteLong(static_cast<int32_t>(attachments.size()));
  for (const auto& a : attachments) {
    ar.WriteLong(a.treeItem);
    ar.WriteLong(static_cast<int32_t>(a.drawings.size()));
    for (int32_t id : a.drawings) ar.WriteLong(id);
  }
  ar.WriteLong(static_cast<int32_t>(offsets.size()));
  for (const auto& o : offsets) {
    ar.WriteLong(o.treeItem);
    ar.WriteDouble(o.dx);
    ar.WriteDouble(o.dy);
  }
  ar.WriteUInt32(sourceToken);
  ar.WriteLong(copyNumber);
  WritePictures(ar, topicPictures);
  WritePictures(ar, shapePictures);
  WritePairs(ar, topicPictureIds);
  WritePairs(ar, shapePictureIds);
  ar.WriteLong(static_cast<int32_t>(pictureDrawings.size()));
  for (int32_t id : pictureDrawings) ar.WriteLong(id);
  WritePictures(ar, rasters);
}

// Starts from a default record, so nothing from an earlier use of the object survives.
bool SLMTransferRecord::Read(CSXArch& ar) {
  *this = SLMTransferRecord();
  int32_t n = 0;
  // Index, source and target, 4 bytes each.
  if (!ReadCount(ar, n, 12)) return false;
  relations.resize(static_cast<size_t>(n));
  for (auto& r : relations) {
    ar.ReadLong(r.index);
    ar.ReadLong(r.source);
    ar.ReadLong(r.target);
  }
  ar.ReadDouble(anchorX);
  ar.ReadDouble(anchorY);
  // The || chain does the reading itself: operands run left to right, in the order Write stored
  // the lists, and the first failure skips the rest. Reordering them would break the format.
  if (ar.HasError() || !ReadPairs(ar, topicStyles) || !ReadPairs(ar, relationStyles) ||
      !ReadPairs(ar, shapeStyles) || !ReadCount(ar, n, 8))
    return false;
  attachments.resize(static_cast<size_t>(n));
  for (auto& a : attachments) {
    int32_t m = 0;
    ar.ReadLong(a.treeItem);
    // The outer minimum of 8 covers only the item id and this inner count, so the drawings need
    // their own check.
    if (!ReadCount(ar, m, 4)) return false;
    a.drawings.resize(static_cast<size_t>(m));
    for (int32_t& id : a.drawings) ar.ReadLong(id);
  }
  // 20 bytes: a 4-byte id and two 8-byte doubles.
  if (ar.HasError() || !ReadCount(ar, n, 20)) return false;
  offsets.resize(static_cast<size_t>(n));
  for (auto& o : offsets) {
    ar.ReadLong(o.treeItem);
    ar.ReadDouble(o.dx);
    ar.ReadDouble(o.dy);
  }
  ar.ReadUInt32(sourceToken);
  ar.ReadLong(copyNumber);
  if (ar.HasError() || !ReadPictures(ar, topicPictures) || !ReadPictures(ar, shapePictures) ||
      !ReadPairs(ar, topicPictureIds) || !ReadPairs(ar, shapePictureIds) || !ReadCount(ar, n, 4))
    return false;
  pictureDrawings.resize(static_cast<size_t>(n));
  for (int32_t& id : pictureDrawings) ar.ReadLong(id);
  if (ar.HasError() || !ReadPictures(ar, rasters)) return false;
  return !ar.HasError();
}

// The address serves only as a map key and is never dereferenced. Zero is redrawn because it is
// the default sourceToken of a record that has none.
uint32_t LMDocumentTransferToken(const void* document) {
  static std::map<const void*, uint32_t> tokens;
  auto it = tokens.find(document);
  if (it != tokens.end()) return it->second;
  std::random_device random;
  uint32_t token = 0;
  while (token == 0) token = random();
  tokens[document] = token;
  return token;
}

// Returns a reference, so callers advance or reset the one shared value in place.
double& LMTransferCascadeOffset() {
  static double offset = 0.0;
  return offset;
}

// Two null pointers count as equal, while null against a picture fails the casts and gives false.
// Different objects that are not both TKBMContext are also unequal.
bool LMSamePicture(const ISXPicture* a, const ISXPicture* b) {
  if (a == b) return true;
  auto* x = dynamic_cast<const TKBMContext*>(a);
  auto* y = dynamic_cast<const TKBMContext*>(b);
  if (!x || !y) return false;
  // Both sides are converted to one format so that the same pixels stored differently still match.
  return x->Image().convertToFormat(QImage::Format_ARGB32) ==
         y->Image().convertToFormat(QImage::Format_ARGB32);
}
