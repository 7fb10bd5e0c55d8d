/*
 * Checks the native file of a document by saving, loading and damaging real files in a temporary
 * directory. Most tests build a document, write it with SaveToFile, and compare either the raw
 * bytes or a second document loaded from them. The layout they rely on is a four-byte tag, a
 * version, an item count, then each item's id and payload, with integers stored low byte first.
 * Items that refer to drawing-kernel objects are turned into comparable bytes between
 * BeginStoreIds and EndStoreIds. The parameterised test at the end splits a long run of truncated
 * files into parts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "document/CLMDocument.h"
#include "document/file/CLMReservedItem.h"
#include "document/presets/CLMStylePresetManager.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "framework/serialize/CSXDocInfoSerializationItem.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/raster/CLMVFRasterImageManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "planning/tree/CLPTreeItemManager.h"
#include "tests/document/DocumentFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"

#include <QColor>

namespace {

namespace fs = std::filesystem;
using namespace ideora::test;

// path::string() yields the path's narrow bytes, which are taken as UTF-8 here, so that paths can
// be compared directly with the strings the document returns.
SXString U(const fs::path& p) {
  return SXFromUtf8(p.string());
}

// Builds the text form of a hyperlink holding a single file link, as SetHyperlink takes it. The
// tests pass option 1 for a target that moves with the document file and 0 for one that stays as
// written.
SXString FileLink(const SXString& target, int32_t option) {
  HyperLinkRecord r;
  r.kind = kLinkFile;
  r.target = target;
  r.option = option;
  CLMSingleHyperLink link;
  link.AddLink(r);
  return link.ToString();
}

// Every test runs on a fresh fixture object with its own dir_, so several tests can use the name
// map.qvid without meeting each other's files.
class NativeFileTest : public ::testing::Test {
 protected:
  // Two pages, topics with names, a note and links, properties set.
  std::unique_ptr<CLMDocument> Rich() {
    // The values set here are chosen to be recognised after a load: a page name with non-ASCII
    // characters, a topic nested below another, and a currency and author that later tests read
    // back by value. Both pages must exist before pages[0] and pages[1] are used.
    auto doc = NewDocument();
    doc->AddPage();
    doc->AddPage();
    std::vector<CLPProject*> pages = Pages(*doc);
    doc->GetKernel()->BeginChange();
    pages[0]->SetName(u"First");
    pages[1]->SetName(u"Second \u00e9\u4e2d");
    doc->GetKernel()->EndChange();
    ILMBranchPos* a = AddTopic(*doc, Central(*doc, pages[0]), u"Alpha");
    ILMBranchPos* b = AddTopic(*doc, a, u"Beta");
    AddTopic(*doc, Central(*doc, pages[1]), u"Gamma");
    b->GetBranch()->GetTask()->SetNote(u"a note");
    a->GetBranch()->GetTask()->SetHyperlink(FileLink(u"/somewhere/x.txt", 0), -1);
    doc->GetProperties()->SetString(kPropAuthor, u"Ann");
    doc->GetProperties()->SetInt(kPropPrintFit, 3);
    doc->GetProperties()->SetBool(kPropAutoNumbering, true);
    doc->GetFormatManager()->SetCurrencySymbol(u"EUR");
    return doc;
  }

  TempDir dir_;
};

TEST_F(NativeFileTest, HeaderAndItemOrder) {
  auto doc = Rich();
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  const std::vector<uint8_t> bytes = ReadWholeFile(path);

  // The first 20 bytes are 4 for the tag, 4 each for version 11, item count 8 and the first item's
  // id 1, then the 4 bytes that open that item's payload. The damage tests patch these same
  // offsets: version at 4, count at 8, first id at 12.
  Bytes header;
  header.raw("QVID").i32(11).i32(8).i32(1).raw("IPD").u8(0);
  ASSERT_GE(bytes.size(), 20u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), header.data());

  // The whole file is the header and, in ascending id order, each id and its payload.
  std::map<int32_t, ISXSerializationItem*> byId;
  // The map sorts the items by id, so the expected bytes do not depend on the order in which the
  // manager lists them.
  for (ISXSerializationItem* item : doc->GetSerializationManager()->GetItems()) {
    byId[item->GetId()] = item;
  }
  std::vector<int32_t> ids;
  Bytes expected;
  expected.raw("QVID").i32(11).i32(static_cast<int32_t>(byId.size()));
  std::vector<uint8_t> all = expected.data();
  // Items name drawing-kernel objects by the numbers of the save that writes them all.
  doc->GetDrawKernel()->GetObjectManager()->BeginStoreIds();
  // Rebuilds the file item by item: four bytes of id, then the payload, with no length field or
  // padding between items. Any extra byte written by the save would therefore make the comparison
  // below fail.
  for (auto& [id, item] : byId) {
    ids.push_back(id);
    Bytes idBytes;
    idBytes.i32(id);
    all.insert(all.end(), idBytes.data().begin(), idBytes.data().end());
    const std::vector<uint8_t> payload = ItemBytes(*item);
    all.insert(all.end(), payload.begin(), payload.end());
  }
  doc->GetDrawKernel()->GetObjectManager()->EndStoreIds();
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 30, 60, 420, 430, 440, 450, 460}));
  EXPECT_EQ(bytes, all);
}

TEST_F(NativeFileTest, SaveLoadSaveGivesTheSameBytes) {
  auto doc = Rich();
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetDocumentPath(), U(path));
  const std::vector<uint8_t> first = ReadWholeFile(path);

  // The file is loaded into a fresh document, so whatever matches the original must have come
  // through the file or be a default shared by both.
  auto loaded = NewDocument();
  ASSERT_TRUE(loaded->LoadFromFile(U(path)));
  EXPECT_EQ(Dump(*loaded), Dump(*doc));
  EXPECT_EQ(loaded->GetFormatManager()->GetCurrencySymbol(), u"EUR");
  EXPECT_EQ(loaded->GetStoredSavePath(), U(path));
  // The cast gives null both when the entry is missing and when it is not a string item, so the
  // assertion below covers the two cases.
  auto* author =
      dynamic_cast<CSXDocInfoStringItem*>(loaded->GetDocInfo()->FindDocInfoItem(u"Author"));
  ASSERT_NE(author, nullptr);
  EXPECT_EQ(author->GetValue(), u"Ann");
  EXPECT_TRUE(loaded->GetDocInfo()->FindDocInfoItem(u"Title"));
  EXPECT_EQ(loaded->GetUndoManager()->GetLimit(), doc->GetUndoManager()->GetLimit());

  // Saving back to the same path keeps the path from being a source of difference between the two
  // files. The third document then repeats the cycle from the rewritten file, which would expose a
  // change that only shows after a second load.
  ASSERT_TRUE(loaded->SaveToFile(U(path)));
  const std::vector<uint8_t> second = ReadWholeFile(path);
  EXPECT_EQ(second, first);
  auto again = NewDocument();
  ASSERT_TRUE(again->LoadFromFile(U(path)));
  ASSERT_TRUE(again->SaveToFile(U(path)));
  EXPECT_EQ(ReadWholeFile(path), second);
  EXPECT_EQ(Dump(*again), Dump(*doc));
  // A second load into the same document replaces the document information.
  ASSERT_TRUE(loaded->LoadFromFile(U(path)));
  EXPECT_EQ(loaded->GetDocInfo()->GetEntries().size(), 8u);
}

TEST_F(NativeFileTest, CustomImageGoesIntoTheDocumentInformation) {
  auto doc = NewDocument();
  auto picture = std::make_unique<TKBMContext>();
  picture->Create(6, 5);
  // release() gives up the unique_ptr's hold, so the test does not delete the picture after
  // handing it over.
  const int32_t id = doc->GetCustomPictures()->GetOrAddId(picture.release());
  doc->GetProperties()->SetInt(kPropCustomImageId, id);
  // The information is rebuilt directly from the properties and the given path; no file is written
  // in this test.
  doc->UpdateDocumentInfo(u"/x/a.qvid");
  auto* entry =
      dynamic_cast<CSXDocInfoPictureItem*>(doc->GetDocInfo()->FindDocInfoItem(u"CustomImage"));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->GetPicture(), nullptr);
  EXPECT_EQ(entry->GetPicture()->GetWidth(), 6);
  // Mode 0: no custom image, the entry goes.
  doc->GetProperties()->SetInt(kPropCustomImageMode, 0);
  doc->UpdateDocumentInfo(u"/x/a.qvid");
  EXPECT_EQ(doc->GetDocInfo()->FindDocInfoItem(u"CustomImage"), nullptr);
  EXPECT_EQ(doc->GetDocInfo()->GetEntries().size(), 8u);
  // Another update with a new path changes the stored path but must not add entries, so the count
  // stays at 8.
  doc->UpdateDocumentInfo(u"/x/b.qvid");
  EXPECT_EQ(doc->GetDocInfo()->GetEntries().size(), 8u);
  EXPECT_EQ(doc->GetStoredSavePath(), u"/x/b.qvid");
}

TEST_F(NativeFileTest, TheCustomImageSurvivesOpenSaveOpen) {
  auto doc = Rich();
  auto picture = std::make_unique<TKBMContext>();
  picture->Create(6, 5);
  // A solid colour lets the test check the pixels after loading, not just the size; the pixel (3,
  // 2) read later lies inside the 6 by 5 image.
  picture->Image().fill(QColor(10, 200, 30));
  // A shape picture first, so that the custom image does not sit at the store's first id.
  auto shape = std::make_unique<TKBMContext>();
  shape->Create(2, 2);
  doc->GetCustomPictures()->GetOrAddId(shape.release());
  const int32_t id = doc->GetCustomPictures()->GetOrAddId(picture.release());
  doc->GetProperties()->SetInt(kPropCustomImageMode, 1);
  doc->GetProperties()->SetInt(kPropCustomImageId, id);
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(doc->SaveToFile(U(path)));

  auto customImage = [](CLMDocument& d) -> const TKBMContext* {
    return dynamic_cast<const TKBMContext*>(
        d.GetCustomPictures()->GetPicture(d.GetProperties()->GetInt(kPropCustomImageId, -1)));
  };
  // Round 0 opens the file saved by the original document and saves it again; round 1 opens that
  // second file. An image or id lost on the way from opening to saving would thus show in round 1.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto opened = NewDocument();
    ASSERT_TRUE(opened->OpenFromFile(U(path)));
    const TKBMContext* image = customImage(*opened);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->GetHeight(), 5);
    EXPECT_EQ(image->Image().pixelColor(3, 2), QColor(10, 200, 30));
    EXPECT_FALSE(opened->GetStateUndoManager()->CanUndo());
    ASSERT_TRUE(opened->SaveToFile(U(path)));
  }
  // A file without one leaves no id naming another picture of the document it is read into.
  doc->GetProperties()->SetInt(kPropCustomImageMode, 0);
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  auto plain = NewDocument();
  // Fills the store with id + 1 pictures before loading, so that an id left over from the earlier
  // save would have a picture to hit. The lookup after the load must still find none.
  for (int i = 0; i <= id; ++i) {
    auto other = std::make_unique<TKBMContext>();
    other->Create(3, 3);
    plain->GetCustomPictures()->GetOrAddId(other.release());
  }
  ASSERT_TRUE(plain->LoadFromFile(U(path)));
  EXPECT_EQ(customImage(*plain), nullptr);
}

TEST_F(NativeFileTest, AFileWithoutPresetsKeepsTheDocumentsPresets) {
  auto source = Rich();
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(source->SaveToFile(U(path)));
  std::vector<uint8_t> bytes = ReadWholeFile(path);
  // Item 460 is the last one: cut it off and count one item less.
  source->GetDrawKernel()->GetObjectManager()->BeginStoreIds();
  // The size to cut is the payload plus the 4 bytes of its id. It is measured while store ids are
  // active, as in the layout test, so that it matches what the save wrote.
  const size_t presets = ItemBytes(*source->GetSerializationManager()->FindItem(460)).size() + 4;
  source->GetDrawKernel()->GetObjectManager()->EndStoreIds();
  ASSERT_GT(bytes.size(), presets);
  bytes.resize(bytes.size() - presets);
  // Byte 8 is the low byte of the item count, which goes from 8 to 7; without this the header
  // would announce an item that is no longer there.
  bytes[8] = static_cast<uint8_t>(bytes[8] - 1);
  WriteWholeFile(dir_.file("without.qvid"), bytes);
  Bytes empty;
  empty.raw("QVID").i32(11).i32(0);
  WriteWholeFile(dir_.file("empty.qvid"), empty);

  auto presetIds = [](CLMDocument& d) {
    std::vector<int32_t> ids;
    for (const auto& entry : d.GetStylePresets()->GetPresets()) ids.push_back(entry.first);
    return ids;
  };
  // The first file holds seven items but no presets, the second holds no items at all. Both must
  // load, leaving the preset ids as they were and a current preset that still has styles.
  for (const char* name : {"without.qvid", "empty.qvid"}) {
    SCOPED_TRACE(name);
    auto doc = NewDocument();
    const std::vector<int32_t> before = presetIds(*doc);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(doc->LoadFromFile(U(dir_.file(name))));
    EXPECT_EQ(presetIds(*doc), before);
    ASSERT_NE(doc->GetStylePresets()->GetCurrentPreset(), nullptr);
    EXPECT_FALSE(doc->GetStylePresets()->GetCurrentPreset()->styles.empty());
  }
  // The item read, even empty, replaces them.
  auto doc = NewDocument();
  ASSERT_TRUE(doc->LoadFromFile(U(path)));
  EXPECT_EQ(presetIds(*doc), presetIds(*source));
}

TEST_F(NativeFileTest, FailedSavesKeepTheOldFileAndTheModifiedFlag) {
  auto doc = Rich();
  const fs::path path = dir_.file("map.qvid");
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  ::chmod(path.c_str(), 0640);
  // The new topic makes the second save differ from the first, so it has to replace the existing
  // file, whose mode was just set to 0640.
  AddTopic(*doc, Central(*doc, Pages(*doc)[0]), u"Later");
  ASSERT_TRUE(doc->SaveToFile(U(path)));
  // A replaced file keeps its permissions, and no temporary file stays beside it.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);

  const std::vector<uint8_t> saved = ReadWholeFile(path);
  // A successful save clears the flag, so it is set again here; otherwise the check after the
  // failed save could not tell a kept flag from a cleared one.
  doc->SetModified(true);
  EXPECT_FALSE(doc->SaveToFile(U(dir_.file("missing") / "map.qvid")));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetDocumentPath(), U(path));
  EXPECT_EQ(doc->GetStoredSavePath(), U(path));
  EXPECT_FALSE(doc->SaveToFile(u""));
  EXPECT_EQ(ReadWholeFile(path), saved);
  // Every native type saves natively; others are not this document's to write.
  EXPECT_TRUE(doc->SaveAs(U(dir_.file("t.qvit")), kLMFileTemplate));
  EXPECT_TRUE(doc->SaveAs(U(dir_.file("p.qvd")), kLMFileTemplateOld));
  EXPECT_FALSE(doc->SaveAs(U(dir_.file("x.opml")), 6));
}

TEST_F(NativeFileTest, RelativeLinksFollowTheFile) {
  auto doc = NewDocument();
  doc->AddPage();
  ILMBranchPos* central = Central(*doc, Pages(*doc)[0]);
  ILMBranchPos* relative = AddTopic(*doc, central, u"relative");
  ILMBranchPos* plain = AddTopic(*doc, central, u"plain");
  const fs::path a = dir_.file("a") / "plan.qvid";
  const fs::path b = dir_.file("b") / "deeper" / "plan.qvid";
  fs::create_directories(a.parent_path());
  fs::create_directories(b.parent_path());
  // The link targets are never created on disk; the test is only about how their paths are stored
  // and resolved.
  relative->GetBranch()->GetTask()->SetHyperlink(FileLink(U(dir_.file("a") / "pics" / "x.png"), 1),
                                                 -1);
  plain->GetBranch()->GetTask()->SetHyperlink(FileLink(U(dir_.file("a") / "y.png"), 0), -1);
  ASSERT_TRUE(doc->SaveToFile(U(a)));
  // Copying the file, not saving again, keeps the bytes identical, so any difference in the loaded
  // links comes from where the file lies. The relative target a/pics/x.png is pics/x.png seen from
  // a/plan.qvid, and becomes b/deeper/pics/x.png when loaded from the copy.
  fs::copy_file(a, b);

  // Walks the first page's tree for a topic with the given name. It returns "?" when there is no
  // such topic or its link cannot be parsed, which equals none of the expected paths.
  auto target = [](CLMDocument& d, const char16_t* name) {
    for (auto it = Pages(d)[0]->TreeItemManager()->Items(nullptr, false); !it.IsEnd(); it.Next()) {
      ILPTask* task = it.Get()->GetTask();
      if (task && task->GetName() == name) {
        CLMSingleHyperLink link;
        if (link.FromString(task->GetHyperlink())) return link.GetLink(0)->target;
      }
    }
    return SXString(u"?");
  };
  auto moved = NewDocument();
  ASSERT_TRUE(moved->LoadFromFile(U(b)));
  EXPECT_EQ(target(*moved, u"relative"), U(dir_.file("b") / "deeper" / "pics" / "x.png"));
  EXPECT_EQ(target(*moved, u"plain"), U(dir_.file("a") / "y.png"));

  auto same = NewDocument();
  ASSERT_TRUE(same->LoadFromFile(U(a)));
  EXPECT_EQ(target(*same, u"relative"), U(dir_.file("a") / "pics" / "x.png"));
}

// The file's damaged forms: each fails and leaves the document as it was. The cuts at every
// offset are spread over parts that run side by side.
constexpr int kParts = 8;

class DamagedFileTest : public NativeFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedFileTest, FailsAndChangesNothing) {
  // The damaged files come from a plain one-page document, while the target is a rich one. If even
  // part of a damaged file were taken over, the target's dump, kernel bytes, currency or undo
  // count could show it.
  auto source = NewDocument();
  source->AddPage();
  const fs::path good = dir_.file("good.qvid");
  ASSERT_TRUE(source->SaveToFile(U(good)));
  const std::vector<uint8_t> bytes = ReadWholeFile(good);

  auto doc = Rich();
  ASSERT_TRUE(doc->SaveToFile(U(dir_.file("own.qvid"))));
  // These changes are not in own.qvid, so the state to be kept differs from the last saved file,
  // and going back to that file would not pass as unchanged.
  AddTopic(*doc, Central(*doc, Pages(*doc)[1]), u"unsaved");
  doc->GetFormatManager()->SetCurrencySymbol(u"CHF");
  const std::string before = Dump(*doc);
  const std::vector<uint8_t> kernelBefore =
      ItemBytes(*doc->GetSerializationManager()->FindItem(30));
  const int32_t undoBefore = doc->GetStateUndoManager()->GetUndoCount();

  // Written to memory-backed storage where there is one: this writes thousands of files.
  TempDir shm;
  const fs::path p = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / shm.path().filename()
                                                  : dir_.file("damaged.qvid");
  // The file in /dev/shm lies outside both temporary directories, so it needs its own removal. The
  // destructor also runs on the early return taken by parts 1 to 7.
  struct Remove {
    fs::path p;
    ~Remove() { fs::remove(p); }
  } remove{p};
  auto expectUnchanged = [&](const std::vector<uint8_t>& damaged, const std::string& what) {
    WriteWholeFile(p, damaged);
    EXPECT_FALSE(doc->LoadFromFile(U(p))) << what;
    EXPECT_EQ(Dump(*doc), before) << what;
    EXPECT_EQ(ItemBytes(*doc->GetSerializationManager()->FindItem(30)), kernelBefore) << what;
    EXPECT_EQ(doc->GetFormatManager()->GetCurrencySymbol(), u"CHF") << what;
    EXPECT_EQ(doc->GetStateUndoManager()->GetUndoCount(), undoBefore) << what;
  };
  // Rounds up so that eight parts cover every offset: 1001 bytes give parts of 126, and the last
  // one runs from 882 to 1000. The full length is never used as a cut, since that would be the
  // good file.
  const size_t part = (bytes.size() + kParts - 1) / kParts;
  const size_t from = part * static_cast<size_t>(GetParam());
  for (size_t cut = from; cut < std::min(bytes.size(), from + part); ++cut) {
    expectUnchanged(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut),
                    "cut at " + std::to_string(cut));
  }
  // The single-field damages below do not depend on the offset, so only part 0 runs them.
  if (GetParam() != 0) return;
  std::vector<uint8_t> wrongTag = bytes;
  wrongTag[0] = 'X';
  expectUnchanged(wrongTag, "tag");
  std::vector<uint8_t> newer = bytes;
  newer[4] = 12;
  expectUnchanged(newer, "version 12");
  std::vector<uint8_t> unknownItem = bytes;
  unknownItem[12] = 2;  // item 1's id becomes 2
  expectUnchanged(unknownItem, "unknown item");
  std::vector<uint8_t> hugeCount = bytes;
  // Setting the low byte to FF and the high byte to 7F turns the count of 8 into 2130706687, a
  // huge value that is still positive, so a check for negative counts alone would not catch it.
  hugeCount[8] = 0xFF;
  hugeCount[11] = 0x7F;
  expectUnchanged(hugeCount, "item count");
  EXPECT_FALSE(doc->LoadFromFile(U(dir_.file("does-not-exist.qvid"))));
  EXPECT_EQ(Dump(*doc), before);
}

// Range leaves out its end, so the parameters are 0 to 7, one for each part.
INSTANTIATE_TEST_SUITE_P(Cuts, DamagedFileTest, ::testing::Range(0, kParts));

TEST_F(NativeFileTest, OlderVersionsAndEmptyContainers) {
  auto doc = NewDocument();
  doc->AddPage();
  // An item count of 0: nothing read, and every item is still finished.
  Bytes empty;
  empty.raw("QVID").i32(11).i32(0);
  WriteWholeFile(dir_.file("empty.qvid"), empty);
  EXPECT_TRUE(doc->LoadFromFile(U(dir_.file("empty.qvid"))));
  EXPECT_EQ(Pages(*doc).size(), 1u);
  Bytes older;
  // Version 10 is accepted, whereas the damage test expects version 12 to be refused.
  older.raw("QVID").i32(10).i32(0);
  WriteWholeFile(dir_.file("older.qvid"), older);
  EXPECT_TRUE(doc->LoadFromFile(U(dir_.file("older.qvid"))));
  // A page view or topic data record this build cannot read yet is refused.
  Bytes views;
  views.raw("QVID").i32(11).i32(1).i32(420).i32(1);
  WriteWholeFile(dir_.file("views.qvid"), views);
  EXPECT_FALSE(doc->LoadFromFile(U(dir_.file("views.qvid"))));
}

}  // namespace
