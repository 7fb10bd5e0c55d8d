/*
 * Pins the byte layout of a document container and what a load leaves behind when its data are
 * wrong. Items are stored through an archive into memory, the bytes are compared with ones spelled
 * out field by field, and good or damaged bytes are loaded back. The manager writes a tag, a
 * version and an item count, then an id and a payload for each item. Items are handed to it as
 * plain pointers, so they live beside it in the test. The picture codec is global state, which
 * tests swap and then hand back.
 */
#include "framework/serialize/CSXSerializationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/serialize/CSXDocInfoSerializationItem.h"
#include "framework/serialize/CSXSerializationKernelItem.h"
#include "framework/serialize/SXPictureArchive.h"
#include "tests/framework/kernel/KernelTestObjects.h"
#include "tests/support/TestSupport.h"

using namespace ideora::test;

namespace {

// An item whose payload is one int32; it logs its Prepare and Finish calls.
class LogItem : public ISXSerializationItem {
 public:
  LogItem(int32_t id, std::string* log) : id_(id), log_(log) {}
  bool Serialize(CSXArch& ar) override {
    if (ar.IsStoring()) {
      ar.WriteInt(value);
    } else {
      ar.ReadInt(value);
    }
    // The outcome is read from the archive's error state, so a payload cut short, such as one byte
    // where an int32 needs four, fails the item.
    return !ar.HasError();
  }
  void Prepare(CSXArch&) override { *log_ += "p" + std::to_string(id_) + " "; }
  void Finish(CSXArch&) override { *log_ += "f" + std::to_string(id_) + " "; }
  int32_t GetId() const override { return id_; }
  int32_t value = 0;

 private:
  int32_t id_;
  std::string* log_;
};

// The container of a map document: tag, version and the eight items.
struct MapContainer {
  // Items keep the address of this object's log, so a container must stay where it was built and
  // not be copied or moved.
  MapContainer() {
    manager.SetFormatId(CSXSerializationManager::kMapFormatId);
    manager.SetVersion(CSXSerializationManager::kMapVersion);
    // The ids are out of order on purpose: ascending order in the stored bytes can then come only
    // from the manager.
    for (int32_t id : {460, 30, 450, 60, 1, 420, 440, 430}) {
      if (id == 1) {
        manager.AddItem(&docInfo);
      } else {
        items.push_back(std::make_unique<LogItem>(id, &log));
        items.back()->value = id * 10;
        // Each item has its own heap block, so its address holds while the vector grows.
        manager.AddItem(items.back().get());
      }
    }
  }
  CSXSerializationManager manager;
  CSXDocInfoSerializationItem docInfo;
  std::vector<std::unique_ptr<LogItem>> items;
  std::string log;
};

TEST(SerializationManagerTest, TheContainerWritesItsHeaderAndItemsInIdOrder) {
  MapContainer c;
  c.docInfo.AddDocInfoString(u"Title", u"T");
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { c.manager.Serialize(ar); });
  Bytes expected;
  // Tag, version 11 and the count of eight items.
  expected.raw("QVID").i32(11).i32(8);
  // Item 1 comes first: its id, a four-byte mark, one entry, kind 0 for a string, then the name's
  // length in bytes. "Title" has five UTF-16 units, hence 10.
  expected.i32(1).u8(0x49).u8(0x50).u8(0x44).u8(0).i32(1).i32(0).u32(10).utf16(u"Title");
  expected.u32(2).utf16(u"T");
  // The other seven payloads are ten times the id, so 30 is followed by 300 and a payload under
  // the wrong id would show.
  for (int32_t id : {30, 60, 420, 430, 440, 450, 460}) expected.i32(id).i32(id * 10);
  EXPECT_EQ(bytes, expected.data()) << HexDump(bytes);
  // Finish runs in the reverse order of Prepare. Item 1 is missing here because the doc info item
  // does not write to this log.
  EXPECT_EQ(c.log, "p30 p60 p420 p430 p440 p450 p460 f460 f450 f440 f430 f420 f60 f30 ");
}

TEST(SerializationManagerTest, LoadingChecksTagVersionAndItemIds) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    int32_t loadedVersion;
    bool finished;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"version 10", Bytes().raw("QVID").i32(10).i32(1).i32(60).i32(7), true, 10, true});
  // A version above the container's 11 is refused, yet it is still reported as the loaded version.
  cases.push_back({"version 12", Bytes().raw("QVID").i32(12).i32(0), false, 12, false});
  // Finish reaches registered items even when the data name none of them.
  cases.push_back({"no items", Bytes().raw("QVID").i32(11).i32(0), true, 11, true});
  // A negative count loads like a count of zero.
  cases.push_back({"negative count", Bytes().raw("QVID").i32(11).i32(-3), true, 11, true});
  // A wrong tag ends the load before the version is taken, so the loaded version stays at -1.
  cases.push_back({"foreign tag", Bytes().raw("XVID").i32(11).i32(0), false, -1, false});
  cases.push_back({"unknown item", Bytes().raw("QVID").i32(11).i32(1).i32(999), false, 11, false});
  // Both payloads are complete; the repeated id alone makes the load fail.
  cases.push_back({"item twice", Bytes().raw("QVID").i32(11).i32(2).i32(60).i32(1).i32(60).i32(2),
                   false, 11, false});
  cases.push_back(
      {"short payload", Bytes().raw("QVID").i32(11).i32(1).i32(60).u8(1), false, 11, false});
  cases.push_back(
      {"count beyond the data", Bytes().raw("QVID").i32(11).i32(1000).i32(60), false, 11, false});
  for (const Case& c : cases) {
    // A fresh container for each case keeps the log and the loaded version of one case out of the
    // next.
    MapContainer m;
    const bool ok = Load(c.bytes.data(), [&](CSXArch& ar) { return m.manager.Serialize(ar); });
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(m.manager.GetLoadedVersion(), c.loadedVersion) << c.name;
    // Prepare logs "p" and ids are digits, so an "f" in the log can come only from Finish.
    EXPECT_EQ(m.log.find('f') != std::string::npos, c.finished) << c.name;
  }
}

// A picture codec for tests: the "encoding" is the width and height as two bytes.
struct FakePicture : ISXPicture {
  FakePicture(int32_t w, int32_t h) : w(w), h(h) {}
  int32_t GetWidth() const override { return w; }
  int32_t GetHeight() const override { return h; }
  int32_t w, h;
};
struct FakeCodec : ISXPictureCodec {
  bool Encode(const ISXPicture& p, std::vector<uint8_t>& bytes) override {
    // A side must fit in one byte to come back unchanged, as 3 and 4 do below.
    bytes = {static_cast<uint8_t>(p.GetWidth()), static_cast<uint8_t>(p.GetHeight())};
    return true;
  }
  std::unique_ptr<ISXPicture> Decode(std::span<const uint8_t> bytes) override {
    if (bytes.size() != 2) return nullptr;
    return std::make_unique<FakePicture>(bytes[0], bytes[1]);
  }
  std::unique_ptr<ISXPicture> Copy(const ISXPicture& p) override {
    return std::make_unique<FakePicture>(p.GetWidth(), p.GetHeight());
  }
};

TEST(DocInfoItemTest, EntriesRoundTripAndAppendToThoseThere) {
  // The codec found here is kept so that the last line can put it back for later tests.
  auto previous = SXSetPictureCodec(std::make_unique<FakeCodec>());
  CSXDocInfoSerializationItem source;
  source.AddDocInfoString(u"Author", u"Ada");
  FakePicture picture(3, 4);
  source.AddDocInfoPicture(u"CustomImage", &picture);
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { source.Serialize(ar); });
  Bytes expected;
  // The item is serialized without a manager, so the bytes start with its own mark and entry
  // count, with no container header or id.
  expected.i32(0x445049).i32(2);
  // Lengths count bytes, not characters: "Author" takes 12 and "Ada" takes 6.
  expected.i32(0).u32(12).utf16(u"Author").u32(6).utf16(u"Ada");
  // Kind 1 is a picture: the name in 22 bytes, width 3, height 4, then the length of the encoding
  // and the codec's two bytes.
  expected.i32(1).u32(22).utf16(u"CustomImage").i32(3).i32(4).u32(2).u8(3).u8(4);
  EXPECT_EQ(bytes, expected.data()) << HexDump(bytes);

  CSXDocInfoSerializationItem target;
  target.AddDocInfoString(u"Title", u"kept");
  ASSERT_TRUE(Load(bytes, [&](CSXArch& ar) { return target.Serialize(ar); }));
  // The entry already there plus the two loaded ones.
  ASSERT_EQ(target.GetEntries().size(), 3u);
  auto* author = dynamic_cast<CSXDocInfoStringItem*>(target.FindDocInfoItem(u"Author"));
  ASSERT_NE(author, nullptr);
  EXPECT_EQ(author->GetValue(), u"Ada");
  auto* image = dynamic_cast<CSXDocInfoPictureItem*>(target.FindDocInfoItem(u"CustomImage"));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetPicture(), nullptr);
  EXPECT_EQ(image->GetPicture()->GetHeight(), 4);
  EXPECT_TRUE(target.RemoveDocInfoItem(u"CustomImage"));
  EXPECT_FALSE(target.RemoveDocInfoItem(u"CustomImage"));
  SXSetPictureCodec(std::move(previous));
}

TEST(DocInfoItemTest, MalformedEntriesFailTheLoad) {
  // Each case starts with a valid mark and a count, so the failure comes from what follows. The
  // last two hold a complete entry "A" first: in one the next kind is 9, in the other a name
  // claims 40 bytes where only four are left.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"unknown kind", Bytes().i32(0x445049).i32(2).i32(2).u32(0).i32(0).u32(0).u32(0)},
      {"count beyond the data", Bytes().i32(0x445049).i32(100000).i32(0)},
      {"picture bytes beyond the data",
       Bytes().i32(0x445049).i32(1).i32(1).u32(0).i32(1).i32(1).u32(0xFFFFFFFF).u8(1)},
      {"a good entry, then one of unknown kind",
       Bytes().i32(0x445049).i32(2).i32(0).u32(2).utf16(u"A").u32(0).i32(9).u32(0).u32(0)},
      {"a good entry, then one cut short",
       Bytes().i32(0x445049).i32(2).i32(0).u32(2).utf16(u"A").u32(0).i32(0).u32(40).u32(0)},
  };
  for (const auto& [name, bytes] : cases) {
    CSXDocInfoSerializationItem item;
    item.AddDocInfoString(u"Title", u"kept");
    EXPECT_FALSE(Load(bytes.data(), [&](CSXArch& ar) { return item.Serialize(ar); })) << name;
    // One entry means that "A", though read in full, was not left behind by the failure that came
    // after it.
    ASSERT_EQ(item.GetEntries().size(), 1u) << name << ": a failed load adds no entry";
    EXPECT_NE(item.FindDocInfoItem(u"Title"), nullptr) << name;
  }
}

TEST(PictureArchiveTest, WithoutACodecTheRecordStaysReadable) {
  auto previous = SXSetPictureCodec(nullptr);
  FakePicture picture(5, 6);
  // Starts as true so that the false checked below must come from the call.
  bool written = true;
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) {
    written = WriteImageToArchive(&picture, ar);
    EXPECT_FALSE(WriteImageToArchive(nullptr, ar));
    // A marker behind the record, to show whether a reader stops exactly at the record's end.
    ar.WriteInt(77);
  });
  EXPECT_FALSE(written);
  // Width, height and an encoding length of 0 are written even without a codec. The null picture
  // adds no bytes.
  EXPECT_EQ(bytes, Bytes().i32(5).i32(6).u32(0).i32(77).data());
  int32_t after = 0;
  EXPECT_TRUE(Load(bytes, [&](CSXArch& ar) {
    // No picture comes back, but the record's 12 bytes are consumed, which lets the next read find
    // 77.
    EXPECT_EQ(ReadImageFromArchive(ar), nullptr);
    ar.ReadInt(after);
    return true;
  }));
  EXPECT_EQ(after, 77);
  SXSetPictureCodec(std::move(previous));
}

TEST(KernelItemTest, ANativeFileRoundTripRebindsReferencesAndKeepsTheUndoLimit) {
  TestKernel source;
  CTestItem* a = source.manager->AddItem(1);
  CTestItem* b = source.manager->AddItem(2);
  source.kernel->BeginChange();
  a->State()->link = b;
  source.kernel->EndChange();
  source.undo.SetLimit(25);
  CSXSerializationManager saving;
  saving.SetFormatId(CSXSerializationManager::kMapFormatId);
  saving.SetVersion(11);
  CSXSerializationKernelItem sourceItem(source.kernel.get(), &source.undo);
  saving.AddItem(&sourceItem);
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { EXPECT_TRUE(saving.Serialize(ar)); });
  // Header, then item 30: the kernel version is the container's.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20),
            Bytes().raw("QVID").i32(11).i32(1).i32(30).i32(11).data());
  // The undo limit is the last field of the kernel item's payload.
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), Bytes().i32(25).data());

  TestKernel target;
  // The target already has objects of its own, so loaded ones have to live beside ids in use.
  for (int i = 0; i < 3; ++i) target.manager->AddItem(50 + i);
  CSXSerializationManager loading;
  loading.SetFormatId(CSXSerializationManager::kMapFormatId);
  loading.SetVersion(11);
  CSXSerializationKernelItem targetItem(target.kernel.get(), &target.undo);
  loading.AddItem(&targetItem);
  ASSERT_TRUE(Load(bytes, [&](CSXArch& ar) { return loading.Serialize(ar); }));
  EXPECT_EQ(target.undo.GetLimit(), 25);
  EXPECT_TRUE(target.Objects().GetLoadIdMap().empty());
  CTestItem* loadedA = nullptr;
  target.Objects().ForEachObject([&](CSXObject* o) {
    // Loaded objects get other ids than in the source, so the item is found by its value; the
    // target's own items hold 50 to 52.
    auto* item = dynamic_cast<CTestItem*>(o);
    if (item && item->State()->value == 1) loadedA = item;
  });
  ASSERT_NE(loadedA, nullptr);
  EXPECT_NE(loadedA->GetID(), a->GetID());
  ASSERT_FALSE(loadedA->State()->link.IsNull());
  // None of the target's own items has the value 2, so the link was bound to the loaded copy of b.
  EXPECT_EQ(loadedA->State()->link->State()->value, 2);
}

}  // namespace

namespace {

// A file cut anywhere, also after the kernel item (before its undo limit, or inside a later
// item), leaves the kernel as it was: no object, no changed state, no undo step, no new limit.
TEST(KernelItemTest, AFailedLoadAnywhereLeavesTheKernelAsItWas) {
  TestKernel source;
  CTestItem* a = source.manager->AddItem(1);
  CTestItem* b = source.manager->AddItem(2);
  source.kernel->BeginChange();
  a->State()->link = b;
  source.kernel->EndChange();
  source.undo.SetLimit(25);
  std::string log;
  // Id 60 sorts after the kernel item's 30, so some cuts fall where the kernel item is already
  // complete.
  LogItem later(60, &log);
  later.value = 600;
  CSXSerializationManager saving;
  saving.SetFormatId(CSXSerializationManager::kMapFormatId);
  saving.SetVersion(11);
  CSXSerializationKernelItem sourceItem(source.kernel.get(), &source.undo);
  saving.AddItem(&sourceItem);
  saving.AddItem(&later);
  const std::vector<uint8_t> bytes = Store([&](CSXArch& ar) { EXPECT_TRUE(saving.Serialize(ar)); });

  TestKernel target;
  for (int i = 0; i < 3; ++i) target.manager->AddItem(50 + i);
  // Differs from the stored 25, so a limit taken over too early would be noticed.
  target.undo.SetLimit(7);
  CTestItem* changed = target.manager->AddItem(9);
  target.undo.Undo();  // a redo step must survive too
  (void)changed;
  CSXSerializationManager loading;
  loading.SetFormatId(CSXSerializationManager::kMapFormatId);
  loading.SetVersion(11);
  CSXSerializationKernelItem targetItem(target.kernel.get(), &target.undo);
  LogItem targetLater(60, &log);
  loading.AddItem(&targetItem);
  loading.AddItem(&targetLater);
  const std::string before = target.State();
  // Every proper prefix is tried, from no bytes to all but the last. The same manager and items
  // serve all of them, so a failed load must not disturb the next one.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    ASSERT_FALSE(Load(part, [&](CSXArch& ar) { return loading.Serialize(ar); })) << cut;
    ASSERT_EQ(target.State(), before) << cut;
  }
  // The whole file still loads after all those failures, which shows that the cuts alone caused
  // them.
  ASSERT_TRUE(Load(bytes, [&](CSXArch& ar) { return loading.Serialize(ar); }));
  EXPECT_EQ(target.undo.GetLimit(), 25);
  EXPECT_EQ(targetLater.value, 600);
  EXPECT_NE(target.State(), before);
}

}  // namespace
