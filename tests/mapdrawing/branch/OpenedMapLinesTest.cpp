// The branch lines of a map opened as a document: they rest from the end of the load on, the lay
// that follows a load leaves them at rest, what the view asks of them reads as of lines awake,
// and the opened map stores, steps, undoes and redoes as the same bytes loaded plainly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"
#include "view/graphics/TKBMContext.h"

namespace {

using ideora::test::BytesDifference;
using ideora::test::DescribeZone;
using ideora::test::StoreCompactKernel;
using ideora::test::StoreReadBack;
using ideora::test::TopicKernel;

// A root with three sub-topics, one of them placed against the root and moved with it since its
// line was laid, and a sub-topic of the first.
std::vector<uint8_t> MapBytes() {
  TopicKernel k;
  // Plain pointers: the steps' lambdas take them, and not every compiler here captures bindings.
  const TopicKernel::SSmallTree tree = k.SmallTree();
  CLMTopicDrawing *root = tree.root, *a = tree.a, *b = tree.b, *c = tree.c, *d = tree.d;
  k.Step([&] { b->PlaceAgainst(root); });
  k.Step([&] {
    for (CLMTopicDrawing* t : {a, b, c, d})
      SXDCast<CLMTopicTail>(t->GetOwnTail())->UpdateGeometry(false);
  });
  k.Step([&] { SXDCast<CLMTopicTail>(c->GetOwnTail())->SetKind(CLMTopicTail::kElbow); });
  // Carries b and its line along unheard: the file holds them where they went.
  k.Step([&] { root->Offset({7.25, -3.5}); });
  return StoreReadBack(*k.kernel);
}

// The bytes loaded into a new page and every line laid once after, as the map view does when a
// document opens (the load starts the history) or plainly (the load is a step of its own).
struct LoadedMap : TopicKernel {
  LoadedMap(const std::vector<uint8_t>& bytes, bool opened) {
    Step([&] {
      if (opened) undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          bytes, [&](CSXArch& ar) { return kernel->GetObjectManager()->Serialize(ar); });
      restingAfterLoad = Resting();
      // A file holds where drawings stand: the view places every sub-topic against its parent
      // again, and its line against it as it lays the line.
      {
        CLMTopicTail::CLayOnce once;
        for (CLMTopicTail* line : Lines()) {
          line->GetSource()->PlaceAgainst(line->GetDestination());
          line->RequestGeometry();
        }
      }
      // Before the step ends, which would put a line woken in it to rest again.
      restingAfterLay = Resting();
    });
  }
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> all;
    kernel->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
      if (auto* t = SXDCast<T>(o); t && t->IsAlive() && !t->IsDeleted()) all.push_back(t);
    });
    return all;
  }
  std::vector<CLMTopicDrawing*> Topics() { return All<CLMTopicDrawing>(); }
  // The lines that join two topics (the root's own line joins none).
  std::vector<CLMTopicTail*> Lines() {
    std::vector<CLMTopicTail*> lines;
    for (CLMTopicTail* line : All<CLMTopicTail>())
      if (line->GetDestination()) lines.push_back(line);
    return lines;
  }
  CLMTopicDrawing* Topic(size_t i) { return Topics().at(i); }
  CLMTopicTail* Line(size_t i) { return Lines().at(i); }
  std::vector<bool> Resting() {
    std::vector<bool> resting;
    for (CLMTopicTail* line : Lines()) resting.push_back(line->IsAtRest());
    return resting;
  }
  std::vector<uint8_t> Bytes() { return StoreCompactKernel(*kernel); }
  bool loaded = false;
  std::vector<bool> restingAfterLoad;
  std::vector<bool> restingAfterLay;
};

std::string Text(const SXRectD& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom) + ";";
}

// Points along every line and over every topic, ends and corners included.
std::vector<SXPointD> PointsOf(LoadedMap& m) {
  std::vector<SXPointD> points;
  for (CLMTopicTail* line : m.Lines()) {
    const SXRectD r = line->GetBounds();
    for (double f : {0.0, 0.25, 0.5, 1.0}) {
      points.push_back({r.left + f * (r.right - r.left), r.top + f * (r.bottom - r.top)});
      points.push_back({r.left + f * (r.right - r.left), r.bottom - f * (r.bottom - r.top)});
    }
  }
  for (CLMTopicDrawing* t : m.Topics()) {
    const SXRectD r = t->GetBounds();
    points.push_back({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  return points;
}

struct SViewQuery {
  const char* name;
  std::function<std::string(LoadedMap&)> ask;
};

const SViewQuery kViewQueries[] = {
    {"paint to a bitmap",
     [](LoadedMap& m) {
       TKBMContext bitmap;
       bitmap.Create(900, 400);
       m.dm->DrawToBitmap(bitmap, SXRectD(-300, -200, 600, 200), false, nullptr, nullptr, nullptr,
                          0);
       const uint8_t* p = bitmap.GetPixels();
       return std::string(p, p + size_t{900} * 400 * 4);
     }},
    {"hit-test along the lines",
     [](LoadedMap& m) {
       std::string out;
       for (const SXPointD& p : PointsOf(m)) out += DescribeZone(m.dm->HitTest(p)) + ";";
       for (CLMTopicTail* line : m.Lines())
         for (const SXPointD& p : PointsOf(m)) out += DescribeZone(line->HitTest(p)) + ";";
       return out;
     }},
    {"move the mouse over the map",
     [](LoadedMap& m) {
       for (const SXPointD& p : PointsOf(m)) {
         m.dm->OnMouseMove(p.x, p.y, 0, 0);
         m.dm->OnMouseMove(p.x, p.y, 0, 0);
       }
       return DescribeZone(m.dm->GetHotDrawing());
     }},
    {"collect the zones in the page",
     [](LoadedMap& m) {
       SXDZoneList zones;
       m.dm->CollectInRect(zones, {-1e4, -1e4, 1e4, 1e4});
       std::string out;
       for (CSXDActiveZone* z : zones) out += DescribeZone(z) + ";";
       return out;
     }},
    {"what a line reads",
     [](LoadedMap& m) {
       std::string out;
       for (CLMTopicTail* line : m.Lines()) {
         out += Text(line->GetBounds());
         const SXPointD o = line->GetOrigin();
         const SXPointD shift = line->GetPlacementShift();
         out += std::to_string(o.x) + "," + std::to_string(o.y) + "," + std::to_string(shift.x) +
                "," + std::to_string(shift.y) + ";";
         out += DescribeZone(line->GetPlacementAnchor()) + ";" + DescribeZone(line->GetSource()) +
                ";" + DescribeZone(line->GetDestination()) + ";" +
                DescribeZone(SXDCast<CSXDActiveZone>(line->GetParent())) + ";";
         out += std::to_string(line->GetKind()) + std::to_string(line->IsVisible()) +
                std::to_string(line->IsActive()) + std::to_string(line->GetTag()) +
                std::to_string(line->GetChildCount()) + ";";
       }
       return out;
     }},
    {"invalidate every topic and line",
     [](LoadedMap& m) {
       for (CLMTopicDrawing* t : m.Topics()) t->InvalidateAll();
       for (CLMTopicTail* line : m.Lines()) line->InvalidateAll();
       return std::string();
     }},
    {"lay every line again",
     [](LoadedMap& m) {
       m.Step([&] {
         CLMTopicTail::CLayOnce once;
         for (CLMTopicTail* line : m.Lines()) line->RequestGeometry();
       });
       return std::string();
     }},
};

TEST(OpenedMapLines, RestFromTheLoadAndAnswerTheViewAsLinesAwake) {
  const std::vector<uint8_t> bytes = MapBytes();
  ASSERT_FALSE(bytes.empty());
  for (const SViewQuery& query : kViewQueries) {
    SCOPED_TRACE(query.name);
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    const std::vector<bool> all(4, true);
    const std::vector<bool> none(4, false);
    // At rest before the lay that follows the load, and still after it.
    ASSERT_EQ(opened.restingAfterLoad, all);
    ASSERT_EQ(opened.restingAfterLay, all);
    ASSERT_EQ(opened.Resting(), all);
    ASSERT_EQ(plain.Resting(), none);
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    EXPECT_EQ(query.ask(opened), query.ask(plain));
    EXPECT_EQ(opened.Resting(), all);
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    EXPECT_FALSE(opened.undo.CanUndo());
  }
}

// What a user step does to the lines; the plain load is a step of its own, and only the user's
// step is undone and redone.
struct SLineStep {
  const char* name;
  std::function<void(LoadedMap&)> step;
};

const SLineStep kLineSteps[] = {
    {"change a line's kind", [](LoadedMap& m) { m.Line(0)->SetKind(CLMTopicTail::kCurve); }},
    {"move a topic (its lines follow)",
     [](LoadedMap& m) {
       CLMTopicTail::CLayOnce once;
       m.Line(0)->GetSource()->Offset({13.5, -4.25});
     }},
    {"move the root (a placed topic goes along)",
     [](LoadedMap& m) {
       CLMTopicTail::CLayOnce once;
       m.Line(0)->GetDestination()->Offset({-9.5, 6});
     }},
    {"resize a parent topic",
     [](LoadedMap& m) {
       m.Line(3)->GetDestination()->CSXDDrawing::SetSize({200, 90});
     }},
    {"hide a line", [](LoadedMap& m) { m.Line(1)->Hide(); }},
    {"delete a line", [](LoadedMap& m) { m.Line(1)->Delete(); }},
    {"delete a topic", [](LoadedMap& m) { m.Line(3)->GetSource()->Delete(); }},
    {"clone a line", [](LoadedMap& m) { m.dm->AddDrawing(m.Line(2)->Clone()); }},
};

TEST(OpenedMapLines, StepsUndoAndRedoStoreAsOnTheMapLoadedPlainly) {
  const std::vector<uint8_t> bytes = MapBytes();
  ASSERT_FALSE(bytes.empty());
  for (const SLineStep& s : kLineSteps) {
    SCOPED_TRACE(s.name);
    LoadedMap opened(bytes, true);
    LoadedMap plain(bytes, false);
    ASSERT_TRUE(opened.loaded && plain.loaded);
    // Painted and hit-tested first, as a map is before the user does anything.
    for (LoadedMap* m : {&opened, &plain}) {
      TKBMContext bitmap;
      bitmap.Create(64, 64);
      m->dm->DrawToBitmap(bitmap, SXRectD(), false, nullptr, nullptr, nullptr, 0);
      for (const SXPointD& p : PointsOf(*m)) m->dm->HitTest(p);
    }
    ASSERT_EQ(opened.Resting(), std::vector<bool>(4, true));
    EXPECT_EQ(BytesDifference(opened.Bytes(), plain.Bytes()), "");
    StepUndoRedoAlike<LoadedMap>(opened, plain, s.step, true, [] {});
  }
}

}  // namespace

namespace {

// A line's parent topic hears it (the file lists the one as the other's listener): after the
// open, opened or plainly, and through each step, its undo and its redo.
TEST(OpenedMapLines, EachLineIsHeardByItsParentTopicAsStored) {
  const std::vector<uint8_t> bytes = MapBytes();
  const auto expectHeard = [](LoadedMap& m) {
    ASSERT_EQ(m.Lines().size(), 4u);
    for (CLMTopicTail* line : m.Lines()) {
      SCOPED_TRACE(line->GetId());
      if (line->IsDeleted()) continue;
      EXPECT_TRUE(line->HasListener(line->GetDestination()->AsListener()));
      EXPECT_FALSE(line->HasListener(line->GetSource()->AsListener()));
      EXPECT_TRUE(line->GetSource()->HasListener(line->AsListener()));
      EXPECT_TRUE(line->GetDestination()->HasListener(line->AsListener()));
      // Drawings only: none stands in for a listener that did not come back.
      for (CSXListener* l : line->GetListeners()) EXPECT_NE(dynamic_cast<CSXDObject*>(l), nullptr);
    }
  };
  for (const SLineStep& s : kLineSteps) {
    SCOPED_TRACE(s.name);
    for (const bool opened : {true, false}) {
      LoadedMap m(bytes, opened);
      ASSERT_TRUE(m.loaded);
      expectHeard(m);
      m.Step([&] { s.step(m); });
      m.undo.Undo();
      expectHeard(m);
      m.undo.Redo();
      m.undo.Undo();
      expectHeard(m);
    }
  }
}

}  // namespace
