// A full map's file damaged at every offset: every refused open leaves the map it was read into
// storing the same bytes as before, so nothing of the damage can reach the next save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "drawing/shapes/CSXDShapeDrawing.h"
#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

SXString U(const fs::path& p) {
  return SXFromUtf8(p.string());
}

// Two pages with their views, topics, a relation, a picture on the map, a note and a link.
void BuildFullMap(MapEditDoc& m) {
  for (int i = 0; i < 2; ++i) {
    auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ILMBranchPos* central = m.Central(page);
    ILMBranchPos* a = m.AddFinishedTopic(central, u"A" + SXFromUtf8(std::to_string(i)));
    ILMBranchPos* b = m.AddFinishedTopic(a, u"B" + SXFromUtf8(std::to_string(i)));
    m.Command([&] { m.Relations().AddRelation(central->GetBranch(), b->GetBranch()); });
    m.Command([&] { b->GetBranch()->GetTask()->SetNote(u"a note"); });
    HyperLinkRecord r;
    r.kind = kLinkFile;
    r.target = u"/somewhere/x.txt";
    CLMSingleHyperLink link;
    link.AddLink(r);
    m.Command([&] { a->GetBranch()->GetTask()->SetHyperlink(link.ToString(), -1); });
    if (i == 0) {
      auto picture = std::make_unique<TKBMContext>();
      picture->Create(8, 6);
      picture->Image().fill(0xFF2040C0);
      const SXPointD at(260, 90);
      m.Controller(page)->InsertPicture(picture.get(), &at, nullptr, false, false);
    }
  }
  m.doc->GetProperties()->SetString(kPropAuthor, u"Ann");
}

// Everything the document would write, in the file's own form.
std::vector<uint8_t> StoredBytes(CLMDocument& doc) {
  CSXArch ar(nullptr, 0, false);
  CSXObjectManager_RTTIObject* drawObjects = doc.GetDrawKernel()->GetObjectManager();
  drawObjects->BeginStoreIds();
  doc.GetSerializationManager()->Serialize(ar);
  drawObjects->EndStoreIds();
  auto* file = dynamic_cast<CSXMemoryFile*>(ar.GetFile());
  const auto* bytes = static_cast<const uint8_t*>(file->GetBuffer());
  return std::vector<uint8_t>(bytes, bytes + file->GetPosition());
}

// The offsets are spread over parts that run side by side. Every offset takes about 100 s of one
// core; a stride of 7 (prime to the sizes of every stored number, so each byte position of a
// number is hit) keeps a run near 15 s. Set it to 1 to damage every offset.
constexpr int kParts = 8;
constexpr size_t kStride = 7;

class DamagedMapFileTest : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir_;
};

TEST_P(DamagedMapFileTest, EveryRefusedOpenLeavesTheMapStoringTheSameBytes) {
  MapEditDoc source;
  BuildFullMap(source);
  const fs::path good = dir_.file("good.qvid");
  ASSERT_TRUE(source.doc->SaveToFile(U(good)));
  const std::vector<uint8_t> bytes = ReadWholeFile(good);

  // The map the damaged files are read into: the same map, opened.
  auto open = [&] {
    auto m = std::make_unique<MapEditDoc>();
    EXPECT_TRUE(m->doc->OpenFromFile(U(good)));
    return m;
  };
  std::unique_ptr<MapEditDoc> target = open();
  const std::vector<uint8_t> stored = StoredBytes(*target->doc);
  const int32_t nextKernelId = target->doc->GetKernel()->GetObjectManager()->GetNextObjectID();

  const fs::path damaged = dir_.file("damaged.qvid");
  const size_t part = (bytes.size() + kParts - 1) / kParts;
  const size_t from = part * static_cast<size_t>(GetParam());
  size_t refused = 0;
  for (size_t at = from; at < std::min(bytes.size(), from + part); at += kStride) {
    std::vector<uint8_t> copy = bytes;
    copy[at] ^= 0xFF;
    WriteWholeFile(damaged, copy);
    if (target->doc->LoadFromFile(U(damaged))) {
      // The damage fell on a value that may hold anything: the map took it; start afresh.
      target = open();
      continue;
    }
    ++refused;
    const std::vector<uint8_t> now = StoredBytes(*target->doc);
    // Where they differ is looked for only when they do: unoptimised, the search over every
    // byte of every refusal cost more than the comparison.
    if (now != stored) {
      const auto differ = std::mismatch(now.begin(), now.end(), stored.begin(), stored.end());
      FAIL() << "damage at " << at << ": the stored bytes differ from "
             << (differ.first - now.begin()) << " of " << now.size() << " (was " << stored.size()
             << ")";
    }
    ASSERT_EQ(target->doc->GetKernel()->GetObjectManager()->GetNextObjectID(), nextKernelId)
        << "damage at " << at;
  }
  EXPECT_GT(refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Parts, DamagedMapFileTest, ::testing::Range(0, kParts));

// Every number of the drawing records that places or sizes something (origins, sizes, boxes,
// offsets, control points of topic, branch-line, relation and picture drawings), set to NaN or
// an infinity, refuses the file and leaves the open map as it was.
TEST(NonFiniteDrawingTest, DrawingRecordsWithNonFiniteNumbersRefuseTheFile) {
  TempDir dir;
  MapEditDoc source;
  BuildFullMap(source);
  const fs::path good = dir.file("good.qvid");
  ASSERT_TRUE(source.doc->SaveToFile(U(good)));
  const std::vector<uint8_t> bytes = ReadWholeFile(good);
  // Item 450 stands before item 460, the last one.
  CSXSerializationManager& items = *source.doc->GetSerializationManager();
  CSXObjectManager_RTTIObject* drawObjects = source.doc->GetDrawKernel()->GetObjectManager();
  auto payload = [&](int32_t id) {
    CSXArch ar(nullptr, 0, false);
    drawObjects->BeginStoreIds();
    items.FindItem(id)->Serialize(ar);
    drawObjects->EndStoreIds();
    return static_cast<size_t>(ar.GetFile()->GetPosition());
  };
  const size_t end = bytes.size() - payload(460) - 4;
  const size_t begin = end - payload(450);
  ASSERT_LT(begin, end);

  MapEditDoc target;
  ASSERT_TRUE(target.doc->OpenFromFile(U(good)));
  const std::vector<uint8_t> stored = StoredBytes(*target.doc);
  const fs::path damaged = dir.file("damaged.qvid");
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  size_t numbers = 0;
  for (size_t at = begin; at + 8 <= end; ++at) {
    double v = 0;
    std::memcpy(&v, bytes.data() + at, 8);
    // Numbers as drawings hold them: whole or simple fractions of moderate size; the bytes of
    // counts, ids and texts read as far smaller or stranger numbers.
    if (!std::isfinite(v) || std::fabs(v) < 0.01 || std::fabs(v) > 1e6 ||
        v * 64 != std::floor(v * 64))
      continue;
    ++numbers;
    for (double b : bad) {
      std::vector<uint8_t> copy = bytes;
      std::memcpy(copy.data() + at, &b, 8);
      WriteWholeFile(damaged, copy);
      ASSERT_FALSE(target.doc->LoadFromFile(U(damaged))) << "value " << v << " at " << at;
      ASSERT_EQ(StoredBytes(*target.doc), stored) << "value " << v << " at " << at;
    }
  }
  EXPECT_GE(numbers, 20u);
}

}  // namespace
}  // namespace ideora::test
