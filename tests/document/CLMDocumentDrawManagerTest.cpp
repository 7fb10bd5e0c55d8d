// The document hands its shape table and picture stores to its map draw manager.
#include <gtest/gtest.h>

#include "document/CLMDocument.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/raster/CLMVFRasterImageManager.h"
#include "tests/document/DocumentFixture.h"
#include "view/graphics/TKBMContext.h"

namespace {

TEST(DocumentDrawManager, TopicsFindTheDocumentsOutlinesAndPicturesById) {
  std::unique_ptr<CLMDocument> doc = ideora::test::NewDocument();
  CLMIdeoraDrawManager* dm = doc->GetDrawKernel()->GetMapDrawManager();
  ASSERT_NE(dm, nullptr);
  ASSERT_FALSE(doc->GetShapeTable().empty());
  const auto& [index, outline] = *doc->GetShapeTable().begin();
  // Compares addresses: the manager must return the very outline the document owns, not an equal
  // copy.
  EXPECT_EQ(dm->GetShapeOutline(index), outline.get());

  auto* picture = new TKBMContext();
  const int32_t id = doc->GetDocumentPictures()->GetOrAddId(picture);
  // Document pictures are numbered from 10000, while custom pictures start at 0, so each kind has
  // its own lookup and an id means nothing without its store.
  ASSERT_GE(id, 10000);
  EXPECT_EQ(dm->GetImageById(id), picture);
  // The picture just added has the highest id so far, so the next number is unknown and must give
  // null.
  EXPECT_EQ(dm->GetImageById(id + 1), nullptr);
  auto* custom = new TKBMContext();
  const int32_t customId = doc->GetCustomPictures()->GetOrAddId(custom);
  EXPECT_EQ(dm->GetCustomPicture(customId), custom);
  EXPECT_EQ(dm->GetRasterImages(), doc->GetRasterImages());
}

}  // namespace
