/*
 * Checks that objects attached to a topic can be found through it, disappear with it and return on
 * undo. The fixture makes one topic under a central topic, and the tests add objects through the
 * manager, then compare its index, the logged event numbers and the stored bytes. Taking the log
 * also empties it, so each expectation covers only the events since the previous take.
 */
#include "mapmodel/attached/CLMAttachedObject.h"

#include <gtest/gtest.h>

#include "framework/io/CSXMemoryFile.h"
#include "mapmodel/events/CLMEvents.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

class AttachedObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    central = m.Central(m.AddPage());
    topic = m.Add(central, 200, 0);
    objects = GetLMAttachedObjectManager(m.Branches());
    // Drops the events of the set-up, which would otherwise appear in the first comparison of a
    // test.
    m.Log().Take();
  }
  MapFixture m;
  CLMBranchPos* central = nullptr;
  CLMBranchPos* topic = nullptr;
  CLMAttachedObjectManager* objects = nullptr;
};

TEST_F(AttachedObjectTest, ObjectsAreIndexedByTopicAndGoWithIt) {
  CLMBranch* branch = MapFixture::Branch(topic);
  auto* first = dynamic_cast<CLMAttachedObject*>(objects->AddAttachedObject(branch));
  auto* second = dynamic_cast<CLMAttachedObject*>(objects->AddAttachedObject(branch));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m.Log().TakeMap(), "20501 20501");
  EXPECT_EQ(objects->GetObjectsOf(branch), (std::vector<CLMAttachedObject*>{first, second}));
  EXPECT_EQ(first->GetBranch(), branch);
  EXPECT_EQ(first->GetAttachedObjectPos(nullptr), nullptr);
  objects->DeleteAttachedObject(first);
  EXPECT_EQ(m.Log().TakeMap(), "20502");
  EXPECT_EQ(objects->GetObjectsOf(branch), (std::vector<CLMAttachedObject*>{second}));

  const std::string before = m.Dump();
  m.Branches().DeleteBranch(topic);
  // Deleting a topic may log other events as well, so the deletion is searched for instead of
  // comparing the whole log.
  EXPECT_NE(m.Log().TakeMap().find("20502"), std::string::npos);
  EXPECT_FALSE(second->IsAlive());
  EXPECT_TRUE(objects->GetObjectsOf(branch).empty());
  m.Undo().Undo();
  EXPECT_EQ(m.Dump(), before);
  EXPECT_TRUE(second->IsAlive());
  // Undo revives the same object, so the pointer held from before the deletion matches again.
  EXPECT_EQ(objects->GetObjectsOf(branch), (std::vector<CLMAttachedObject*>{second}));
  EXPECT_EQ(objects->AddAttachedObject(nullptr), nullptr);
}

TEST_F(AttachedObjectTest, SizeSetterCarriesTheOldSize) {
  auto* o = objects->AddAttachedObject(MapFixture::Branch(topic));
  ASSERT_TRUE(o->SetSize(10, 20));
  m.Log().Take();
  // Setting the size it already has answers false and logs nothing.
  EXPECT_FALSE(o->SetSize(10, 20));
  EXPECT_EQ(m.Log().Take(), "");
  // These checks run only if the event arrives; the log comparison after the call catches a
  // missing one.
  m.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* ev = dynamic_cast<CLMEventAttachedObjectUpdateSize*>(&e)) {
      EXPECT_EQ(ev->GetPrevWidth(), 10);
      EXPECT_EQ(ev->GetPrevHeight(), 20);
    }
  };
  EXPECT_TRUE(o->SetSize(30, 20));
  EXPECT_EQ(m.Log().TakeMap(), "20504");
  EXPECT_EQ(o->GetSize(), (SLMSize{30, 20}));
}

TEST_F(AttachedObjectTest, AddingAtAPointAddsTheObjectButAnswersNoPlacement) {
  EXPECT_EQ(objects->AddAttachedObjectAt(topic, 5, 5), nullptr);
  EXPECT_EQ(objects->GetObjectsOf(MapFixture::Branch(topic)).size(), 1u);
  EXPECT_EQ(objects->AddAttachedObjectAt(nullptr, 5, 5), nullptr);
}

TEST_F(AttachedObjectTest, TheManagerRecordEndsWithAnEmptyPlacementIndex) {
  objects->AddAttachedObject(MapFixture::Branch(topic));
  objects->AddAttachedObject(MapFixture::Branch(central));
  CSXMemoryFile file(64, 64);
  int64_t length = 0;
  {
    // The length is carried out of the block because the archive is gone by the time the buffer is
    // read.
    CSXArch ar(file, false);
    objects->Serialize(ar);
    length = ar.GetPosition();
  }
  // A count of 4 bytes, two entries of 8 bytes and a second count of 4 make 24, so the last count
  // fills bytes 20 to 23.
  ASSERT_EQ(length, 4 + 2 * 8 + 4);
  const auto* bytes = static_cast<const uint8_t*>(file.GetBuffer());
  EXPECT_EQ(bytes[0], 2);
  for (int i = 20; i < 24; ++i) EXPECT_EQ(bytes[i], 0);

  // Loaded into a fresh kernel, every object hangs on the same topic again.
  MapFixture loaded;
  ASSERT_TRUE(loaded.Load(m.Store()));
  CLMAttachedObjectManager* lm = GetLMAttachedObjectManager(loaded.Branches());
  size_t indexed = 0;
  loaded.Objects().ForEachObject([&](CSXObject* o) {
    auto* a = dynamic_cast<CLMAttachedObject*>(o);
    if (!a || !a->IsAlive()) return;
    auto* b = dynamic_cast<CLMBranch*>(a->GetBranch());
    // A failed assertion leaves only the lambda; the final count of 2 then fails too.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lm->GetObjectsOf(b), std::vector<CLMAttachedObject*>{a});
    ++indexed;
  });
  EXPECT_EQ(indexed, 2u);
}

}  // namespace
