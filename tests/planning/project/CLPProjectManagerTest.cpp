/*
 * Exercises projects from creation through edits and deletion to undo, with a fresh kernel for
 * each case. The fixture's flag chooses a map kernel or a planning-only one, which changes the
 * default page names. Its log gathers event ids as text, and taking the log empties it, so a test
 * takes it once before the step it wants to measure.
 */
#include "planning/project/CLPProjectManager.h"

#include <gtest/gtest.h>

#include "tests/planning/support/PlanningFixture.h"

using namespace ideora::test;

namespace {

TEST(CLPProjectManager, PagesAreNamedFromTheKernelProperties) {
  PlanningFixture map;
  CLPProject* first = map.Projects().CreateProject();
  CLPProject* second = map.Projects().CreateProject();
  EXPECT_EQ(SXToUtf8(first->GetName()), "Page1");
  EXPECT_EQ(SXToUtf8(second->GetName()), "Page2");
  // The counter moves on with each page: after Page1 and Page2 it stands at 3.
  EXPECT_EQ(map.Properties().GetInt(275), 3);
  EXPECT_EQ(first->GetIndex(), 0);
  EXPECT_EQ(second->GetIndex(), 1);

  PlanningFixture planning(false);
  EXPECT_EQ(SXToUtf8(planning.Projects().CreateProject()->GetName()), "Project1");
}

TEST(CLPProjectManager, NewPageHasRootItemAndRootTaskOnTheDefaultDate) {
  PlanningFixture f(false);  // property 278 is 100.0 here
  CLPProject* page = f.Projects().CreateProject();
  EXPECT_EQ(page->GetStartDate(), 100.0);
  EXPECT_EQ(page->GetFinishDate(), 100.0);
  CLPTreeItem* root = page->GetTreeItemOf();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetTreePosition(), 0);
  EXPECT_EQ(root->GetChildCount(), 0);
  ILPTask* rootTask = page->GetRootTask();
  ASSERT_NE(rootTask, nullptr);
  EXPECT_EQ(rootTask->GetStartDate(), 100.0);
  EXPECT_TRUE(root->IsProjectRoot());
  EXPECT_EQ(root->GetRootProject(), static_cast<ILPProject*>(page));
  EXPECT_TRUE(f.Projects().GetProjects() == f.Projects().GetProjects());
  // The root item exists by now, yet the walk ends at once: it does not report the root itself.
  EXPECT_TRUE(page->TreeItemManager()->GetItems(nullptr, true).IsEnd());

  ILPTask* central = rootTask->AddSubtask(0);
  // Position and level count differently: the root holds position 0, so its first child is at 1,
  // but that child is level 0.
  EXPECT_EQ(PlanningFixture::Item(central)->GetTreePosition(), 1);
  EXPECT_EQ(PlanningFixture::Item(central)->GetLevel(), 0);
  EXPECT_EQ(central->GetStartDate(), 100.0);
}

TEST(CLPProjectManager, EventsReachTheModelListenersBeforeAddProjectReturns) {
  PlanningFixture f;
  PlanningEventLog kernelSide;
  f.Kernel().GetKernelEventManager()->AttachListener(&kernelSide);
  f.Log().Take();
  f.Kernel().BeginChange();  // still inside an outer change when AddProject returns
  f.Projects().CreateProject();
  const std::string seen = kernelSide.Take();
  EXPECT_EQ(f.Log().Take(), "");  // the views hear of it at the end of the change
  f.Kernel().EndChange();
  EXPECT_NE(seen.find("10601"), std::string::npos);
  EXPECT_NE(seen.find("10701"), std::string::npos);
  EXPECT_NE(seen.find("10401"), std::string::npos);
  EXPECT_NE(seen.find("10606"), std::string::npos);  // the root task was named
  EXPECT_NE(f.Log().Take(), "");
  // The listener is a local destroyed before the fixture, so it must be detached while both still
  // exist.
  f.Kernel().GetKernelEventManager()->DetachListener(&kernelSide);
}

TEST(CLPProjectManager, SettersCompareWithinTolerance) {
  PlanningFixture f(false);
  CLPProject* page = f.Projects().CreateProject();
  f.Log().Take();
  // A change within the tolerance is dropped, not stored silently: the date stays exactly 100.0.
  page->SetStartDate(100.0 + 1e-7);
  EXPECT_EQ(f.Log().Take(), "");
  EXPECT_EQ(page->GetStartDate(), 100.0);
  page->SetStartDate(101.0);
  EXPECT_EQ(f.Log().Take(), "10604");
  page->SetAuthor(u"Ann");
  page->SetAuthor(u"Ann");
  page->SetCompany(u"Acme");
  EXPECT_EQ(f.Log().Take(), "10607 10608");
  page->SetName(u"Plan");
  // One rename posts two events, the second being the task-name event also seen at creation.
  EXPECT_EQ(f.Log().Take(), "10409 10606");
  EXPECT_EQ(SXToUtf8(page->GetName()), "Plan");
  EXPECT_EQ(SXToUtf8(page->Fields()->name), "Plan");
}

TEST(CLPProjectManager, IteratorsAndDeletion) {
  PlanningFixture f;
  CLPProject* a = f.AddPage();
  CLPProject* b = f.AddPage();
  CLPProject* c = f.AddPage();
  std::vector<ILPProject*> backward;
  for (auto it = f.Projects().GetProjectsBackward(); !it.IsEnd(); it.Next())
    backward.push_back(it.Get());
  EXPECT_EQ(backward, (std::vector<ILPProject*>{c, b, a}));
  auto it = f.Projects().GetProjects();
  // Stepping back from the first project leaves the range, which also counts as the end.
  it.Prev();
  EXPECT_TRUE(it.IsEnd());

  const int32_t aId = a->GetID();
  ILPTask* rootTask = a->GetRootTask();
  int32_t deletedId = -2;
  f.Log().onEvent = [&](CSXEventT<CSXEventEnum>& e) {
    if (auto* del = dynamic_cast<CLPEventProjectDel*>(&e)) deletedId = del->GetProjectID();
  };
  f.Log().Take();
  f.Projects().DeleteProjectAt(0);
  // The old pointers stay readable after the deletion, because undo revives these same objects.
  EXPECT_FALSE(a->IsAlive());
  EXPECT_FALSE(PlanningFixture::Task(rootTask)->IsAlive());
  EXPECT_EQ(b->GetIndex(), 0);
  EXPECT_EQ(f.Projects().GetProjectCount(), 2);
  const std::string log = f.Log().Take();
  // Ids have five digits, so the last five characters are the final event: the project's deletion
  // comes last.
  EXPECT_EQ(log.substr(log.size() - 5), "10602");
  EXPECT_EQ(deletedId, aId);
  f.Projects().DeleteProjectAt(5);  // ignored
  EXPECT_EQ(f.Projects().GetProjectCount(), 2);

  // The ignored call left no undo step, so a single undo restores the page at index 0.
  f.Undo().Undo();
  EXPECT_TRUE(a->IsAlive());
  EXPECT_EQ(a->GetIndex(), 0);
  EXPECT_EQ(f.Projects().GetProjectCount(), 3);
}

}  // namespace
