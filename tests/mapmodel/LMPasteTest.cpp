// Pasting copied object sets into a map kernel: a set comes from the clipboard, which any
// program can write, so whatever does not hang together is refused and leaves the map as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "mapmodel/relation/CLMRelation.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTaskManager.h"
#include "tests/mapmodel/support/MapFixture.h"

using namespace ideora::test;

namespace {

// Returns what has been written to the archive so far. The write position gives the length, so it
// is read before the seek to the start.
std::vector<uint8_t> Bytes(CSXArch& ar) {
  std::vector<uint8_t> bytes(static_cast<size_t>(ar.GetPosition()));
  ar.GetFile()->Seek(0, 0);
  ar.GetFile()->Read(bytes.data(), bytes.size(), 0);
  return bytes;
}

// One object of a hand-made set: its class, the id it is stored under and its record.
struct Entry {
  int32_t classId;
  int32_t id;
  std::vector<uint8_t> record;
};

// The map is a central topic with two main topics, x and y, where x has the sub-topic a. Tests
// copy x and a and paste them under y, so the originals stay available for comparison.
class MapPasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = m.AddPage();
    central = m.Central(page);
    x = m.Add(central, 200, 0);
    y = m.Add(central, 200, 300);
    a = m.Add(x, 300, 0);
  }

  static CSXObject* Task(CLMBranchPos* pos) {
    return dynamic_cast<CSXObject*>(pos->GetItem()->GetTask());
  }

  // Serializes the object into an archive of its own, so the record holds that object's bytes
  // alone and can be patched by offset.
  Entry Of(CSXObject* o) {
    CSXArch ar(nullptr, 0, false);
    o->Serialize(ar);
    return {static_cast<int32_t>(o->GetClassID()), o->GetID(), Bytes(ar)};
  }

  // X and its sub-topic A as the map's copy would list them.
  std::vector<Entry> CopyOfXA() {
    // The order matters to the tests that patch entries by index: items come first, then tasks,
    // branches and positions, with x before a in each group. So entry 0 is the item of x, entry 2
    // its task and entry 3 the task of a.
    std::vector<Entry> entries;
    for (CLMBranchPos* pos : {x, a}) entries.push_back(Of(pos->GetItem()));
    for (CLMBranchPos* pos : {x, a}) entries.push_back(Of(Task(pos)));
    for (CLMBranchPos* pos : {x, a}) entries.push_back(Of(MapFixture::Branch(pos)));
    for (CLMBranchPos* pos : {x, a}) entries.push_back(Of(pos));
    return entries;
  }

  // Writes the version, the number of entries, and then class id, id and record for each. No
  // length precedes a record, so its end is known only by reading it through. Version 11 is the
  // one the successful pastes use.
  static std::vector<uint8_t> Pack(const std::vector<Entry>& entries, int32_t version = 11) {
    CSXArch ar(nullptr, 0, false);
    ar.WriteLong(version);
    ar.WriteLong(static_cast<int32_t>(entries.size()));
    for (const Entry& e : entries) {
      ar.WriteLong(e.classId);
      ar.WriteLong(e.id);
      ar.Write(e.record.data(), e.record.size(), 0);
    }
    return Bytes(ar);
  }

  // Overwrites four bytes in place without changing the record's length. The offset plus 4 must
  // lie within the record.
  static void SetLong(std::vector<uint8_t>& record, size_t offset, int32_t value) {
    std::memcpy(record.data() + offset, &value, 4);
  }

  // Reads the set inside one change, which is ended on success and cancelled on refusal, so that
  // nothing from a half-read set stays in the map. The bytes are taken by value, so a case can be
  // tried again from the same set.
  bool Paste(std::vector<uint8_t> bytes, SXParameterMap params) {
    CSXArch ar(bytes.data(), bytes.size(), true);
    SXParameterMap idMap;
    m.Kernel().BeginChange();
    const bool ok = m.Objects().ReadObjectSet(ar, params, idMap);
    if (ok) {
      m.Kernel().EndChange();
    } else {
      m.Kernel().CancelChange();
    }
    return ok;
  }

  // Key 0 carries the id of the topic item to paste under. The refused cases with a missing,
  // deleted or wrong target vary just this entry.
  SXParameterMap OntoY() { return {{0, y->GetItem()->GetID()}, {1, 0}}; }

  MapFixture m;
  CLPProject* page = nullptr;
  CLMBranchPos* central = nullptr;
  CLMBranchPos *x = nullptr, *y = nullptr, *a = nullptr;
};

TEST_F(MapPasteTest, AHandMadeCopyPastesLikeTheCopiedTopics) {
  ASSERT_TRUE(Paste(Pack(CopyOfXA()), OntoY()));
  ASSERT_EQ(y->GetChildCount(), 1);
  ASSERT_EQ(y->GetChildPos(0)->GetChildCount(), 1);
  // The first main topic still has its own sub-topic, and the second now holds the copy of both.
  EXPECT_EQ(MapFixture::Tree(central),
            "Main Idea(Main Topic(Subtopic) Main Topic(Main Topic(Subtopic)))");
}

TEST_F(MapPasteTest, ACopyOfATopicWithAResourceLeavesTheStandardCalendarBehind) {
  auto* resources = GetManagerAs<CLPResourceManager>(m.Objects(), ll_LPResourceManager);
  auto* assignments = GetManagerAs<CLPAssignmentManager>(m.Objects(), ll_LPAssignmentManager);
  auto* calendars = GetManagerAs<CLPCalendarManagerMS>(m.Objects(), ll_LPCalendarManagerMS);
  ASSERT_NE(resources, nullptr);
  ASSERT_NE(assignments, nullptr);
  m.Kernel().BeginChange();
  ILPResource* r = resources->AddResource(0, false);
  auto* resource = dynamic_cast<CLPResource*>(r);
  ASSERT_NE(resource, nullptr);
  // The resource is tied to the standard calendar on purpose, so that the copy below has a
  // reference that could drag the calendar into the set.
  resource->SetCalendarMS(calendars->Standard());
  ASSERT_NE(assignments->AddAssignment(r, a->GetItem()->GetTask(), 1.0), nullptr);
  m.Kernel().EndChange();
  ASSERT_EQ(resource->GetCalendarMS(), calendars->Standard());

  CSXArch out(nullptr, 0, false);
  // This set is written by the map's own copy from the two topic items, not packed by hand as in
  // the other tests.
  ASSERT_TRUE(m.Objects().WriteObjectSet(out, {x->GetItem()->GetID(), a->GetItem()->GetID()}));
  // A set naming the standard calendar would be refused.
  ASSERT_TRUE(Paste(Bytes(out), OntoY()));
  int standards = 0;
  m.Objects().ForEachObject([&](CSXObject* o) {
    // Only live objects are counted, so a deleted calendar could not raise the number.
    standards += (o->IsAlive() && o->GetClassID() == ll_LPWPCalendarMS) ? 1 : 0;
  });
  EXPECT_EQ(standards, 1);
  EXPECT_EQ(calendars->Standard()->GetID(), calendars->GetListItem(0)->GetID());
}

// Every case leaves the stored map, the undo history and the document's version as they were,
// also when it is tried a second time.
TEST_F(MapPasteTest, SetsThatDoNotHangTogetherAreRefused) {
  auto* links = GetManagerAs<CLPLinkManager>(m.Objects(), ll_LPLinkManager);
  auto* relations = GetManagerAs<CLMRelationManager>(m.Objects(), ll_LMRelationManager);
  auto* resources = GetManagerAs<CLPResourceManager>(m.Objects(), ll_LPResourceManager);
  auto* assignments = GetManagerAs<CLPAssignmentManager>(m.Objects(), ll_LPAssignmentManager);
  auto* calendars = GetManagerAs<CLPCalendarManagerMS>(m.Objects(), ll_LPCalendarManagerMS);
  ASSERT_TRUE(links && relations && resources && assignments && calendars);
  CLPProject* second = m.AddPage();
  // AddLink answers 0 when the link was made. It is the first link in the map, hence list item 0
  // on the next line.
  ASSERT_EQ(links->AddLink(x->GetItem()->GetTask(), y->GetItem()->GetTask(), 1, 0, 0, false), 0);
  CSXObject* link = links->GetListItem(0);
  ILMRelation* relation = relations->AddRelation(MapFixture::Branch(x), MapFixture::Branch(a));
  m.Kernel().BeginChange();
  ILPResource* resource = resources->AddResource(0, true);
  ILPAssignment* assignment = assignments->AddAssignment(resource, a->GetItem()->GetTask(), 1.0);
  m.Kernel().EndChange();
  ASSERT_TRUE(link && relation && assignment);
  CLMBranchPos* gone = m.Add(central, 500, 500);
  // The id is read while the topic still exists, for the case with a deleted target.
  const int32_t goneId = gone->GetItem()->GetID();
  m.Kernel().BeginChange();
  // x and y are subtasks 0 and 1 of the central topic, so the topic just added is number 2.
  central->GetItem()->GetTask()->DeleteSubtask(2);
  m.Kernel().EndChange();

  const int32_t xItem = x->GetItem()->GetID();
  const int32_t aItem = a->GetItem()->GetID();
  // Appends one object to an otherwise good copy, so that a refusal is due to that object.
  auto with = [&](CSXObject* o) {
    std::vector<Entry> e = CopyOfXA();
    e.push_back(Of(o));
    return Pack(e);
  };
  auto patched = [&](auto f) {
    std::vector<Entry> e = CopyOfXA();
    f(e);
    return Pack(e);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> set;
    SXParameterMap params;
  };
  // Offset 4 of an item record holds the parent's id. Writing the id of x into its own record
  // makes it its own parent, while writing the id of a gives a loop, since a already names x as
  // its parent. The doubled id gives the task of a the id of the task of x.
  const std::vector<Case> cases = {
      {"another version", Pack(CopyOfXA(), 10), OntoY()},
      {"the task manager", with(dynamic_cast<CSXObject*>(m.Objects().GetManager(ll_LPTaskManager))),
       OntoY()},
      {"the branch manager", with(&m.Branches()), OntoY()},
      {"the relation manager", with(relations), OntoY()},
      {"the kernel properties", with(GetKernelProperties(m.Objects())), OntoY()},
      {"the standard calendar", with(calendars->Standard()), OntoY()},
      {"an id twice", patched([](std::vector<Entry>& e) { e[3].id = e[2].id; }), OntoY()},
      {"a self-parent", patched([&](std::vector<Entry>& e) { SetLong(e[0].record, 4, xItem); }),
       OntoY()},
      {"a parent cycle", patched([&](std::vector<Entry>& e) { SetLong(e[0].record, 4, aItem); }),
       OntoY()},
      {"a page without its tree", Pack({Of(second)}), {}},
      {"a link to a topic outside", with(link), OntoY()},
      {"an assignment of a resource outside", with(dynamic_cast<CSXObject*>(assignment)), OntoY()},
      {"a relation", with(dynamic_cast<CSXObject*>(relation)), OntoY()},
      {"a missing target", Pack(CopyOfXA()), {{0, 987654}}},
      {"a deleted target", Pack(CopyOfXA()), {{0, goneId}}},
      {"a target of another class", Pack(CopyOfXA()), {{0, Task(y)->GetID()}}},
      {"no target", Pack(CopyOfXA()), {}},
  };
  // Taken after all the preparation above, which itself adds objects and undo steps.
  const std::vector<uint8_t> before = m.Store();
  const int32_t steps = m.Undo().GetUndoCount();
  const int32_t version = m.Objects().GetStoredKernelVersion();
  for (const Case& c : cases) {
    // Something left behind by the first refusal, such as an id still in use, could change the
    // outcome of the second attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(Paste(c.set, c.params)) << c.name;
      EXPECT_EQ(m.Store(), before) << c.name;
      EXPECT_EQ(m.Undo().GetUndoCount(), steps) << c.name;
      EXPECT_EQ(m.Objects().GetStoredKernelVersion(), version) << c.name;
    }
  }
  // The unaltered copy still pastes after 34 refusals (17 cases, twice each). This shows that the
  // cases fail for what was changed in them, and that the refusals did not block later pastes.
  EXPECT_TRUE(Paste(Pack(CopyOfXA()), OntoY()));
}

}  // namespace
