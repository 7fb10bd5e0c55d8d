// The draw manager: update batches, invalidation, content bounds, scrolling and zooming.
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/layers/CSXDLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "tests/drawing/DrawingTestSupport.h"
#include "tests/view/graphics/RecordingGraphics.h"

using namespace ideora::test;

namespace {

class PrintingGraphics : public RecordingGraphics {
 public:
  bool IsPrinting() override { return true; }
};

TEST(DrawManagerTest, NestedBatchesRepaintOnceAfterTheOuterEndInOrder) {
  DrawKernelFixture f;
  f.host.invalidated.clear();
  const SXRectD r1(0, 0, 10, 10);
  const SXRectD r2(20, 20, 30, 30);
  const SXRectD r3(40, 40, 50, 50);
  f.dm->BeginUpdate();
  f.dm->InvalidateDrawingArea(&r1, false);
  f.dm->BeginUpdate();
  f.dm->InvalidateDrawingArea(&r2, true);
  f.dm->EndUpdate();
  f.dm->InvalidateDrawingArea(&r3, false);
  EXPECT_TRUE(f.host.invalidated.empty());
  EXPECT_TRUE(f.host.redrawn.empty());
  f.dm->EndUpdate();
  EXPECT_EQ(f.host.invalidated, (std::vector<SXRectD>{r1, r2, r3}));
  EXPECT_TRUE(f.host.redrawn.empty());
  // Outside a batch: direct redraws at once, otherwise invalidates, in view units.
  f.host.scroll = {5, 5};
  f.host.invalidated.clear();
  f.dm->InvalidateDrawingArea(&r1, true);
  f.dm->InvalidateDrawingArea(&r1, false);
  EXPECT_EQ(f.host.redrawn, (std::vector<SXRectD>{{-5, -5, 5, 5}}));
  EXPECT_EQ(f.host.invalidated, (std::vector<SXRectD>{{-5, -5, 5, 5}}));
}

TEST(DrawManagerTest, ACancelledInnerBatchCancelsTheOuterOne) {
  DrawKernelFixture f;
  CSXDConnector* d = f.NewDrawing(0, 0, 10, 10);
  f.host.invalidated.clear();
  f.host.extent = {};
  f.dm->BeginUpdate();
  d->SetOrigin({50, 50});
  f.dm->BeginUpdate();
  f.dm->CreateDrawing(&CSXDConnector::classID);
  f.dm->CancelUpdate();
  EXPECT_FALSE(f.dm->EndUpdate());
  EXPECT_TRUE(f.host.invalidated.empty());
  EXPECT_EQ(f.host.extent, SXRectD());
  EXPECT_EQ(d->GetOrigin(), SXPointD(0, 0));
  EXPECT_EQ(f.dm->GetCount(), 1);
  // The next batch commits normally.
  f.Step([&] { d->SetOrigin({50, 50}); });
  EXPECT_FALSE(f.host.invalidated.empty());
  EXPECT_TRUE(f.undo().CanUndo());
}

TEST(DrawManagerTest, ContentBoundsAndExtent) {
  DrawKernelFixture f;
  EXPECT_EQ(f.dm->GetContentBounds(false), SXRectD());
  CSXDConnector* a = f.NewDrawing(10, 20, 30, 40);
  f.NewDrawing(-5, 0, 10, 10);
  CSXDConnector* hidden = f.NewDrawing(500, 500, 10, 10);
  f.Step([&] { hidden->Hide(); });
  EXPECT_EQ(f.dm->GetContentBounds(false), SXRectD(-5, 0, 40, 60));
  EXPECT_EQ(f.dm->GetContentBounds(true), SXRectD());
  f.dm->GetZoomRecord()->scaleX = 2.0;
  f.dm->GetZoomRecord()->scaleY = 2.0;
  f.dm->UpdateContentExtent();
  EXPECT_EQ(f.host.extent, SXRectD(-10, 0, 80, 120));
  a->SetSelectedFlag(true);
  EXPECT_EQ(f.dm->GetContentBounds(true), SXRectD(10, 20, 40, 60));
}

// On paper a drawing reaches past its rectangle by its stroke and shadow; hidden drawings and
// their marks count for nothing.
TEST(DrawManagerTest, PrintedBoundsTakeInTheStrokesAtTheEdges) {
  DrawKernelFixture f;
  EXPECT_EQ(f.dm->GetPrintedBounds(), SXRectD());
  CSXDConnector* a = f.NewDrawing(10, 20, 30, 40);
  CSXDConnector* b = f.NewDrawing(-5, 0, 10, 10);
  CSXDConnector* hidden = f.NewDrawing(500, 500, 10, 10);
  f.Step([&] { hidden->Hide(); });
  a->SetInvalidationMargin(6);
  b->SetInvalidationMargin(1);
  hidden->SetInvalidationMargin(50);
  EXPECT_EQ(f.dm->GetPrintedBounds(), SXRectD(-6, -1, 46, 66));
  // The content bounds stay the drawings' own rectangles.
  EXPECT_EQ(f.dm->GetContentBounds(false), SXRectD(-5, 0, 40, 60));
  a->SetInvalidationMargin(0);
  b->SetInvalidationMargin(0);
  EXPECT_EQ(f.dm->GetPrintedBounds(), f.dm->GetContentBounds(false));
}

TEST(DrawManagerTest, ZoomStepsAndClamps) {
  struct Case {
    double start;
    SXRectD rect;
    int32_t flags;
    double expected;
  };
  const Case cases[] = {
      {1.0, {}, 0, 1.1},
      {1.0, {}, 4, 0.9},
      {4.0, {}, 0, 4.0},
      {0.1, {}, 4, 0.05},
      {1.0, {0, 0, 100, 100}, 0, 3.0},  // client 400 x 300
      {1.0, {0, 0, 100, 100}, 4, 1.0 / 3.0},
      {1.5, {0, 0, 0, 100}, 0, 1.5},  // one side zero: nothing
  };
  for (const Case& c : cases) {
    DrawKernelFixture f;
    f.dm->GetZoomRecord()->scaleX = c.start;
    f.dm->GetZoomRecord()->scaleY = c.start;
    f.dm->ZoomToRect(c.rect, c.flags);
    EXPECT_NEAR(f.dm->GetZoomRecord()->scaleX, c.expected, 1e-12);
    EXPECT_NEAR(f.dm->GetZoomRecord()->scaleY, c.expected, 1e-12);
  }
}

// Rectangles with NaN or infinite sides, or too wide to measure, leave the zoom and the scroll
// position as they were, whichever way they are asked for.
TEST(DrawManagerTest, NonFiniteRectanglesLeaveZoomAndScrollFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const SXRectD rects[] = {
      {nan, 0, 100, 100}, {0, nan, 100, 100},  {0, 0, nan, nan},
      {0, 0, inf, 100},   {-inf, 0, 100, 100}, {0, -inf, 100, inf},
  };
  for (const SXRectD& r : rects) {
    SCOPED_TRACE(std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                 std::to_string(r.right) + " " + std::to_string(r.bottom));
    DrawKernelFixture f;
    f.dm->GetZoomRecord()->scaleX = 1.5;
    f.dm->GetZoomRecord()->scaleY = 1.5;
    f.host.scroll = {100, 50};
    for (const int32_t flags : {0, 4}) f.dm->ZoomToRect(r, flags);
    for (const bool centre : {false, true}) f.dm->ScrollRectIntoView(r, centre);
    EXPECT_EQ(f.dm->GetZoomRecord()->scaleX, 1.5);
    EXPECT_EQ(f.dm->GetZoomRecord()->scaleY, 1.5);
    EXPECT_EQ(f.host.scroll, SXPointD(100, 50));
    EXPECT_TRUE(f.host.scrolledTo.empty());
  }
  // Finite sides too far apart to measure: no zoom, and a finite scroll.
  DrawKernelFixture f;
  const SXRectD wide{-1e308, -1e308, 1e308, 1e308};
  f.dm->ZoomToRect(wide, 0);
  EXPECT_EQ(f.dm->GetZoomRecord()->scaleX, 1.0);
  for (const bool centre : {false, true}) f.dm->ScrollRectIntoView(wide, centre);
  for (const SXPointD& p : f.host.scrolledTo) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
}

TEST(DrawManagerTest, ScrollingIntoViewKeepsAMarginOfTen) {
  DrawKernelFixture f;
  // Inside with room to spare: nothing.
  f.dm->ScrollRectIntoView({50, 50, 100, 100}, false);
  EXPECT_TRUE(f.host.scrolledTo.empty());
  // Past the right edge: the least move that restores the margin.
  f.dm->ScrollRectIntoView({380, 50, 420, 100}, false);
  ASSERT_EQ(f.host.scrolledTo.size(), 1u);
  EXPECT_EQ(f.host.scrolledTo[0], SXPointD(30, 0));
  // Centred: the rectangle's centre goes to the middle of the client area.
  f.dm->ScrollRectIntoView({0, 0, 100, 100}, true);
  EXPECT_EQ(f.host.scrolledTo.back(), SXPointD(50 - 200, 50 - 150));
  CSXDConnector* d = f.NewDrawing(1000, 1000, 10, 10);
  f.dm->ScrollDrawingIntoView(d, true);
  EXPECT_EQ(f.host.scrolledTo.back(), SXPointD(1005 - 200, 1005 - 150));
  f.dm->ScrollDrawingIntoView(nullptr, true);
  EXPECT_EQ(f.host.scrolledTo.size(), 3u);
}

TEST(DrawManagerTest, NothingIsQueuedWhilePrintingOrSuspended) {
  DrawKernelFixture f;
  PrintingGraphics printing;
  f.host.graphics = &printing;
  f.host.invalidated.clear();
  const SXRectD r(0, 0, 10, 10);
  f.dm->BeginUpdate();
  f.dm->InvalidateDrawingArea(&r, false);
  EXPECT_TRUE(f.dm->GetPendingRects().empty());
  f.dm->EndUpdate();
  f.host.graphics = nullptr;
  f.dm->SuspendInvalidation();
  f.dm->InvalidateDrawingArea(&r, false);
  f.dm->ResumeInvalidation();
  EXPECT_TRUE(f.host.invalidated.empty());
}

TEST(DrawManagerTest, RubberBandRepaintsOldAndNewAreas) {
  DrawKernelFixture f;
  f.dm->SetRubberBand({0, 0, 10, 10});
  f.dm->GetZoomRecord()->scaleX = 0.5;
  f.dm->GetZoomRecord()->scaleY = 0.5;
  f.host.invalidated.clear();
  f.dm->SetRubberBand({20, 20, 40, 40});
  ASSERT_EQ(f.host.invalidated.size(), 2u);
  EXPECT_EQ(f.host.invalidated[0], SXRectD(0, 0, 6.25, 6.25));  // (10 + 2.5) x 0.5
  EXPECT_EQ(f.host.invalidated[1], SXRectD(10, 10, 21.25, 21.25));
}

TEST(DrawManagerTest, UndoRepaintsTheWholeView) {
  DrawKernelFixture f;
  f.NewDrawing(0, 0, 10, 10);
  f.host.invalidated.clear();
  f.undo().Undo();
  ASSERT_FALSE(f.host.invalidated.empty());
  EXPECT_EQ(f.host.invalidated.back(), f.host.client);
  EXPECT_EQ(f.dm->GetCount(), 0);
}

}  // namespace

namespace ideora::test {
namespace {

// Each drawing's index is where a walk of the list finds it, or -1 once it has left the list.
void ExpectIndexesAsWalked(DrawKernelFixture& f, const std::vector<CSXDDrawing*>& made, int step) {
  std::map<const CSXDDrawing*, int32_t> walked;
  for (int32_t i = 0; i < f.dm->GetCount(); ++i) walked.emplace(f.dm->GetAt(i), i);
  for (CSXDDrawing* d : made) {
    auto it = walked.find(d);
    ASSERT_EQ(f.dm->IndexOf(d), it == walked.end() ? -1 : it->second) << "step " << step;
  }
}

// The position of a drawing in a storage is the one a walk of the list finds, whatever was
// done to the list before: many drawings made in one step (the look-up table), removals, moves,
// undo and redo.
TEST(DrawManagerTest, PositionsOfDrawingsMatchTheirPlaceInTheList) {
  DrawKernelFixture f;
  std::mt19937 rng(77);
  std::vector<CSXDDrawing*> made;
  auto check = [&](int step) { ExpectIndexesAsWalked(f, made, step); };
  for (int step = 0; step < 60; ++step) {
    const int op = static_cast<int>(rng() % 6);
    f.Step([&] {
      if (op <= 1) {
        // A batch of drawings in one step.
        for (int i = 0; i < 70; ++i) {
          made.push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
          if (i % 7 == 0) {
            ASSERT_EQ(f.dm->IndexOf(made.back()), f.dm->GetCount() - 1);
          }
        }
      } else if (op == 2 && f.dm->GetCount() > 0) {
        f.dm->DeleteDrawing(f.dm->GetAt(static_cast<int32_t>(rng() % f.dm->GetCount())));
      } else if (op == 3 && f.dm->GetCount() > 0) {
        f.dm->SendToBack(f.dm->GetAt(static_cast<int32_t>(rng() % f.dm->GetCount())));
      }
    });
    if (op == 4) f.undo().Undo();
    if (op == 5) f.undo().Redo();
    check(step);
    // Appending a drawing that is there already changes nothing.
    if (f.dm->GetCount() > 0) {
      const int32_t count = f.dm->GetCount();
      f.Step([&] { f.dm->Add(f.dm->GetAt(count - 1)); });
      ASSERT_EQ(f.dm->GetCount(), count);
    }
  }
}

// The same when the steps after a large one each change a few places of a long list and ask
// for positions in between: each step's snapshot starts from the table of the one before, and
// undo and redo put back snapshots that hold older tables.
TEST(DrawManagerTest, PositionsStayRightWhenLaterStepsShareTheLookUpTable) {
  DrawKernelFixture f;
  std::mt19937 rng(2026);
  std::vector<CSXDDrawing*> made;
  const auto pick = [&](int32_t n) {
    return static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
  };
  auto check = [&](int step) { ExpectIndexesAsWalked(f, made, step); };
  f.Step([&] {
    for (int i = 0; i < 300; ++i) made.push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
  });
  check(-1);
  for (int step = 0; step < 80; ++step) {
    const int32_t kind = pick(8);
    if (kind == 6) {
      f.undo().Undo();
    } else if (kind == 7) {
      f.undo().Redo();
    } else {
      f.Step([&] {
        for (int32_t n = 1 + pick(3); n-- > 0 && f.dm->GetCount() > 1;) {
          CSXDDrawing* d = f.dm->GetAt(pick(f.dm->GetCount()));
          switch (kind) {
            case 0:
              f.dm->DeleteDrawing(d);
              break;
            case 1:
              f.dm->SendToBack(d);
              break;
            case 2:
              f.dm->BringToFront(d);
              break;
            case 3:
              f.dm->MoveTo(d, pick(f.dm->GetCount()));
              break;
            default:
              made.push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
              break;
          }
          // Asked in the middle of the step as well, as a command that moves several does.
          check(step);
        }
      });
    }
    check(step);
  }
}

// Long runs of erases in one step, as a deleted subtree makes them: the look-up table is
// brought over the erases in one pass each time its log of edits outgrows it, with drawings
// appended between the erases, a move that ends the run of erases alone, positions asked all
// along, and the step undone and redone.
TEST(DrawManagerTest, PositionsStayRightThroughLongRunsOfErasesInOneStep) {
  struct Run {
    int erases;
    int appendEvery;  // 0: none
    bool moveHalfway;
  };
  const Run kRuns[] = {{900, 0, false}, {700, 50, false}, {800, 0, true}, {600, 7, true}};
  for (const Run& run : kRuns) {
    SCOPED_TRACE(testing::Message() << "erases " << run.erases << ", appends every "
                                    << run.appendEvery << ", move " << run.moveHalfway);
    DrawKernelFixture f;
    std::mt19937 rng(static_cast<unsigned>(run.erases + run.appendEvery));
    std::vector<CSXDDrawing*> made;
    const auto pick = [&](int32_t n) {
      return static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
    };
    auto check = [&](int step) { ExpectIndexesAsWalked(f, made, step); };
    f.Step([&] {
      for (int i = 0; i < 3000; ++i) made.push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
    });
    f.undo().ClearHistory();
    check(-1);
    f.Step([&] {
      for (int i = 0; i < run.erases && f.dm->GetCount() > 1; ++i) {
        f.dm->DeleteDrawing(f.dm->GetAt(pick(f.dm->GetCount())));
        if (run.appendEvery != 0 && i % run.appendEvery == 0)
          made.push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
        if (run.moveHalfway && i == run.erases / 2)
          f.dm->MoveTo(f.dm->GetAt(pick(f.dm->GetCount())), pick(f.dm->GetCount()));
        if (i % 97 == 0) check(i);
      }
    });
    check(run.erases);
    ASSERT_TRUE(f.undo().Undo());
    check(-2);
    ASSERT_TRUE(f.undo().Redo());
    check(-3);
  }
}

// Pages of different lengths deleting in turns, each in a step of its own that stays open:
// the table of each is brought over its erases between those of the other, whose list is
// shorter or longer, and each answers as a walk of its own list does, also after undo and redo.
TEST(DrawManagerTest, PositionsStayRightWhenPagesOfOtherLengthsEraseInTurns) {
  const int kSizes[] = {3000, 1100, 5000};
  std::vector<std::unique_ptr<DrawKernelFixture>> pages;
  std::vector<std::vector<CSXDDrawing*>> made(std::size(kSizes));
  for (size_t k = 0; k < std::size(kSizes); ++k) {
    pages.push_back(std::make_unique<DrawKernelFixture>());
    DrawKernelFixture& f = *pages.back();
    f.Step([&] {
      for (int i = 0; i < kSizes[k]; ++i)
        made[k].push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
    });
    f.undo().ClearHistory();
  }
  std::mt19937 rng(1717);
  for (auto& page : pages) page->context().BeginChange();
  for (int i = 0; i < 2400; ++i) {
    const size_t k = static_cast<size_t>(i) % pages.size();
    DrawKernelFixture& f = *pages[k];
    if (f.dm->GetCount() > 1) {
      f.dm->DeleteDrawing(f.dm->GetAt(static_cast<int32_t>(rng() % f.dm->GetCount())));
    }
    if (i % 61 == 0) ExpectIndexesAsWalked(f, made[k], i);
  }
  for (auto& page : pages) page->context().EndChange();
  for (size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "page of " << kSizes[k]);
    ExpectIndexesAsWalked(*pages[k], made[k], -1);
    ASSERT_TRUE(pages[k]->undo().Undo());
    ExpectIndexesAsWalked(*pages[k], made[k], -2);
    ASSERT_TRUE(pages[k]->undo().Redo());
    ExpectIndexesAsWalked(*pages[k], made[k], -3);
  }
}

// A list long enough to span many chunks and pages of chunks (the layer's, which holds every
// drawing made), edited anywhere in steps, with runs of undos and redos between them and new
// steps after undos (which drop the steps undone): each snapshot the undo history puts back
// shares the one look-up table with the others, brought over by the changes between the lists,
// and must answer as a walk of its own list does.
TEST(DrawManagerTest, PositionsStayRightWhenUndoAndRedoBringBackOtherSnapshotsOfALongList) {
  DrawKernelFixture f;
  CSXDLayer* layer = f.dm->GetCurrentLayer();
  ASSERT_NE(layer, nullptr);
  std::mt19937 rng(54);
  std::vector<CSXDDrawing*> made;
  const auto pick = [&](int32_t n) {
    return static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
  };
  auto check = [&](int step) {
    std::map<const CSXDDrawing*, int32_t> walked;
    int32_t at = 0;
    for (const auto& ref : layer->Children()) walked.emplace(ref.Get(), at++);
    for (CSXDDrawing* d : made) {
      auto it = walked.find(d);
      ASSERT_EQ(layer->IndexOf(d), it == walked.end() ? -1 : it->second) << "step " << step;
    }
  };
  f.Step([&] {
    for (int i = 0; i < 3000; ++i) made.push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
  });
  ASSERT_EQ(layer->GetCount(), 3000);
  // The list stays long: no undo takes back the drawings made first.
  f.undo().ClearHistory();
  check(-1);
  for (int step = 0; step < 90; ++step) {
    const int32_t kind = pick(7);
    if (kind >= 5) {
      for (int32_t n = 1 + pick(4); n-- > 0;) {
        if (kind == 5) {
          f.undo().Undo();
        } else {
          f.undo().Redo();
        }
      }
    } else {
      f.Step([&] {
        // Some steps change many places, more than the table follows between two snapshots.
        const int32_t edits = step % 15 == 0 ? 400 : 1 + pick(3);
        for (int32_t n = edits; n-- > 0 && layer->GetCount() > 1;) {
          CSXDDrawing* d = layer->GetAt(pick(layer->GetCount()));
          switch (kind) {
            case 0:
              f.dm->DeleteDrawing(d);
              break;
            case 1:
              layer->SendToBack(d);
              break;
            case 2:
              layer->MoveTo(d, pick(layer->GetCount()));
              break;
            default:
              made.push_back(f.dm->CreateDrawing(&CSXDConnector::classID));
              layer->MoveTo(made.back(), pick(layer->GetCount()));
              break;
          }
        }
      });
    }
    check(step);
    EXPECT_TRUE(layer->ReadStorageState()->IsIndexed()) << "step " << step;
  }
}

}  // namespace
}  // namespace ideora::test

// The kept content bounds and the view's extent against a walk over the page, after every random
// edit, cancelled batch, undo and redo (deleted drawings, hidden ones, drawings made and taken away
// again, and drawings placed against others that move, hidden or shown, with what stands against
// them).
// Whether painting the drawing into the area would paint anything of it or its children, as the
// paint walk asks them.
bool PaintsInto(CSXDDrawing* d, const SXRectD& area) {
  if (!d->IsVisible()) return false;
  if (d->NeedsPaint(&area)) return true;
  for (const auto& ref : d->Children()) {
    if (ref.Get() && PaintsInto(ref.Get(), area)) return true;
  }
  return false;
}

// The drawings looked up by place hold every drawing a walk of the layers paints into each of
// a few areas, in the walk's order.
// Returns how many drawings the walks painted.
size_t ExpectNearAsWalked(DrawKernelFixture& f, std::mt19937& rng, int span, const char* what) {
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const bool wasRendering = f.dm->IsRenderingToBitmap();
  f.dm->SetRenderingToBitmap(true);
  size_t painted = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = pick(span) - span / 2.0;
    const double y = pick(span) - span / 2.0;
    const double w = pick(span / 4) + 1.0;
    const double h = pick(span / 4) + 1.0;
    const SXRectD area(x, y, x + w, y + h);
    std::vector<CSXDDrawing*> walked;
    for (const auto& layer : f.dm->Layers()) {
      if (!layer.Get() || !layer->IsVisible()) continue;
      for (const auto& ref : layer->Children()) {
        if (ref.Get() && PaintsInto(ref.Get(), area)) walked.push_back(ref.Get());
      }
    }
    std::vector<CSXDDrawing*> near;
    EXPECT_TRUE(f.dm->CollectNear(area, near)) << what;
    std::erase_if(near, [&](CSXDDrawing* d) { return !PaintsInto(d, area); });
    EXPECT_EQ(near, walked) << what << ": area " << x << ", " << y << ", " << w << " x " << h;
    painted += walked.size();
  }
  f.dm->SetRenderingToBitmap(wasRendering);
  return painted;
}

// One random run of edits drawn from `seed`.
void ExpectKeptBoundsAcrossEdits(uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  DrawKernelFixture f;
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const auto coordinate = [&] { return static_cast<double>(pick(400) - 200); };
  const auto anyDrawing = [&]() -> CSXDDrawing* {
    return f.dm->GetCount() > 0 ? f.dm->GetAt(pick(f.dm->GetCount())) : nullptr;
  };
  // The areas looked at take their own numbers, so the edits stay the ones above.
  std::mt19937 areas(23);
  size_t painted = 0;
  for (int i = 0; i < 600; ++i) {
    CSXDDrawing* d = anyDrawing();
    switch (pick(11)) {
      case 0:
        f.NewDrawing(coordinate(), coordinate(), pick(50) + 1, pick(50) + 1);
        break;
      case 1:
        if (d) f.Step([&] { d->SetOrigin({coordinate(), coordinate()}); });
        break;
      case 2:
        if (d) f.Step([&] { d->SetSize({pick(80) + 1.0, pick(80) + 1.0}); });
        break;
      case 3:
        if (d) f.Step([&] { d->IsVisible() ? d->Hide() : d->Show(); });
        break;
      case 4:
        if (d) f.Step([&] { f.dm->DeleteDrawing(d); });
        break;
      case 5:
        // Several drawings moved in one batch, one of them twice.
        f.Step([&] {
          for (int k = 0; k < 3; ++k) {
            if (CSXDDrawing* m = anyDrawing()) m->SetOrigin({coordinate(), coordinate()});
          }
          if (d) d->SetOrigin({coordinate(), coordinate()});
        });
        break;
      case 6: {
        // A batch that is cancelled: what it made and moved goes back without a message.
        f.dm->BeginUpdate();
        f.dm->CreateDrawing(&CSXDConnector::classID);
        if (d) d->SetOrigin({coordinate(), coordinate()});
        EXPECT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
        f.dm->CancelUpdate();
        break;
      }
      case 7:
        f.undo().Undo();
        break;
      case 8:
        f.undo().Redo();
        break;
      case 9:
        // Placed against another drawing, or let go (a chain back to itself is refused).
        if (d) {
          CSXDDrawing* anchor = pick(4) == 0 ? nullptr : anyDrawing();
          f.Step([&] { d->PlaceAgainst(anchor == d ? nullptr : anchor); });
        }
        break;
      default:
        // A drawing that may carry others moved, measured in the same batch before the move.
        if (d) {
          f.Step([&] {
            EXPECT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
            d->SetOrigin({coordinate(), coordinate()});
          });
        }
        break;
    }
    ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << "edit " << i;
    painted += ExpectNearAsWalked(f, areas, 500, "edit");
    if (::testing::Test::HasFailure()) return;
    // The view scrolls over what the page holds now, an undo or redo outside a batch included.
    ASSERT_EQ(f.host.extent, f.dm->GetContentBounds(false)) << "extent after edit " << i;
  }
  // The areas looked at held drawings.
  EXPECT_GT(painted, 100u);
  // The view's extent follows the kept bounds.
  CSXDConnector* far = f.NewDrawing(1000, 1000, 10, 10);
  EXPECT_EQ(f.host.extent.right, 1010);
  f.Step([&] { f.dm->DeleteDrawing(far); });
  EXPECT_EQ(f.host.extent, f.dm->GetContentBounds(false));
}

TEST(DrawManagerTest, KeptContentBoundsEqualAWalkAcrossEditsUndoAndRedo) {
  // Seed 1 deletes the anchor of a placed drawing, which then stood elsewhere once the step
  // closed.
  for (uint32_t seed : {19u, 1u}) {
    ExpectKeptBoundsAcrossEdits(seed);
    if (::testing::Test::HasFailure()) return;
  }
}

// A batch that moves a few drawings repaints what they covered; one that moves very many
// repaints the visible area once, and its drawings stop measuring themselves for it.
TEST(DrawManagerTest, ABatchOfManyInvalidationsRepaintsTheVisibleAreaOnce) {
  DrawKernelFixture f;
  std::vector<CSXDConnector*> drawings;
  for (int i = 0; i < 200; ++i) drawings.push_back(f.NewDrawing(i * 3.0, 10, 2, 2));
  f.host.invalidated.clear();
  f.Step([&] { drawings[0]->SetOrigin({0, 50}); });
  ASSERT_FALSE(f.host.invalidated.empty());
  EXPECT_LT(f.host.invalidated.size(), 5u);
  for (const SXRectD& r : f.host.invalidated) EXPECT_LT(r.Width(), 10.0);
  f.host.invalidated.clear();
  f.Step([&] {
    for (CSXDConnector* d : drawings) d->Move({0, 1});
    EXPECT_TRUE(f.dm->IsWholeViewPending());
    EXPECT_TRUE(f.dm->GetPendingRects().empty());
  });
  EXPECT_FALSE(f.dm->IsWholeViewPending());
  ASSERT_EQ(f.host.invalidated.size(), 1u);
  EXPECT_EQ(f.host.invalidated[0], f.host.client);
  // The next batch measures again.
  f.host.invalidated.clear();
  f.Step([&] { drawings[1]->SetOrigin({3, 80}); });
  ASSERT_FALSE(f.host.invalidated.empty());
  EXPECT_LT(f.host.invalidated[0].Width(), 10.0);
}

namespace {

// Drawings spread over a square of `span`, of sizes up to `largest`, and all but one in
// `placedOneIn` placed against an earlier one: trees of placement, made in one step.
struct SForest {
  int count;
  int span;
  int largest;
  int placedOneIn;
};
std::vector<CSXDDrawing*> MakePlacedForest(DrawKernelFixture& f, std::mt19937& rng,
                                           const SForest& forest) {
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<CSXDDrawing*> drawings;
  f.Step([&] {
    for (int i = 0; i < forest.count; ++i) {
      CSXDDrawing* d = f.dm->CreateDrawing(&CSXDConnector::classID);
      d->SetOrigin({pick(forest.span) - forest.span / 2.0, pick(forest.span) - forest.span / 2.0});
      d->SetSize({pick(forest.largest) + 1.0, pick(forest.largest) + 1.0});
      if (i > 0 && pick(forest.placedOneIn) != 0)
        d->PlaceAgainst(drawings[static_cast<size_t>(pick(i))]);
      drawings.push_back(d);
    }
  });
  return drawings;
}

}  // namespace

// The kept bounds of a page of thousands of drawings in trees of placement, made, thinned out
// and moved in large batches, and undone: the bookkeeping grows and lets go of many at once.
TEST(DrawManagerTest, KeptContentBoundsHoldForThousandsOfPlacedDrawings) {
  DrawKernelFixture f;
  std::mt19937 rng(7);
  const std::vector<CSXDDrawing*> drawings =
      MakePlacedForest(f, rng, {.count = 2500, .span = 5000, .largest = 40, .placedOneIn = 5});
  ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
  const SXRectD made = f.dm->GetKeptContentBounds();
  size_t painted = ExpectNearAsWalked(f, rng, 5000, "made");
  // Painted in a new order: some brought to the front, some sent to the back, some selected.
  f.Step([&] {
    for (size_t i = 0; i < drawings.size(); i += 11) drawings[i]->BringToFront();
    for (size_t i = 5; i < drawings.size(); i += 13) drawings[i]->SendToBack();
  });
  for (size_t i = 2; i < drawings.size(); i += 17) f.dm->Select(drawings[i]);
  painted += ExpectNearAsWalked(f, rng, 5000, "reordered");
  // Every third one goes, the outermost among them, and what stood against them stays put.
  std::vector<CSXDDrawing*> gone;
  for (size_t i = 0; i < drawings.size(); i += 3) gone.push_back(drawings[i]);
  f.Step([&] {
    for (CSXDDrawing* d : gone) f.dm->DeleteDrawing(d);
  });
  ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
  const SXRectD thinned = f.dm->GetKeptContentBounds();
  painted += ExpectNearAsWalked(f, rng, 5000, "thinned");
  // Roots moved far out carry their trees.
  f.Step([&] {
    for (size_t i = 1; i < drawings.size(); i += 97) {
      if (!drawings[i]->IsDeleted()) drawings[i]->SetOrigin({9000.0 + i, -9000.0 - i});
    }
  });
  EXPECT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
  painted += ExpectNearAsWalked(f, rng, 20000, "roots moved out");
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(f.dm->GetKeptContentBounds(), thinned);
  painted += ExpectNearAsWalked(f, rng, 5000, "undone");
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(f.dm->GetKeptContentBounds(), made);
  ASSERT_TRUE(f.undo().Redo());
  EXPECT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
  EXPECT_EQ(f.dm->GetKeptContentBounds(), thinned);
  EXPECT_GT(painted, 100u);
}

// A large page looked at through areas from a few units to the whole page: what the look-up by
// place paints is what a walk of the layers paints, in the walk's order, whether the order
// comes from the layers' tables of places (few drawings found) or from a pass over the lists
// (many) — after the list is reordered, after a root is moved with the trees standing against
// it (only the root is told), while a selected drawing is dragged on a copy of its origin that
// nothing standing against it follows, and after an undo.
TEST(DrawManagerTest, LookUpByPlacePaintsAsTheLayersWalkForEveryAreaSize) {
  DrawKernelFixture f;
  std::mt19937 rng(11);
  constexpr int kSpan = 6000;
  const std::vector<CSXDDrawing*> drawings =
      MakePlacedForest(f, rng, {.count = 3000, .span = kSpan, .largest = 60, .placedOneIn = 4});
  struct SAreaCase {
    const char* name;
    double side;
  };
  const SAreaCase areaCases[] = {{"a few units", 3.0},
                                 {"a window", 400.0},
                                 {"a quarter", kSpan / 2.0},
                                 {"the page", 2.0 * kSpan}};
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const auto expectAsWalked = [&](const char* stage) {
    f.dm->SetRenderingToBitmap(true);
    for (const SAreaCase& c : areaCases) {
      for (int k = 0; k < 6; ++k) {
        const double x = pick(kSpan) - kSpan / 2.0 - c.side / 2.0;
        const double y = pick(kSpan) - kSpan / 2.0 - c.side / 2.0;
        const SXRectD area(x, y, x + c.side, y + c.side);
        std::vector<CSXDDrawing*> walked;
        for (const auto& layer : f.dm->Layers()) {
          if (!layer.Get() || !layer->IsVisible()) continue;
          for (const auto& ref : layer->Children()) {
            if (ref.Get() && PaintsInto(ref.Get(), area)) walked.push_back(ref.Get());
          }
        }
        std::vector<CSXDDrawing*> near;
        ASSERT_TRUE(f.dm->CollectNear(area, near)) << stage << ", " << c.name;
        std::erase_if(near, [&](CSXDDrawing* d) { return !PaintsInto(d, area); });
        EXPECT_EQ(near, walked) << stage << ", " << c.name << " at " << x << ", " << y;
      }
    }
    f.dm->SetRenderingToBitmap(false);
  };
  expectAsWalked("made");
  f.Step([&] {
    for (size_t i = 0; i < drawings.size(); i += 7) drawings[i]->BringToFront();
    for (size_t i = 3; i < drawings.size(); i += 11) drawings[i]->SendToBack();
  });
  expectAsWalked("reordered");
  // The root with the most standing against it, moved across the page.
  std::map<CSXDDrawing*, int> below;
  for (CSXDDrawing* d : drawings) {
    for (CSXDActiveZone* a = d->GetPlacementAnchor(); a; a = a->GetPlacementAnchor())
      ++below[a->AsDrawing()];
  }
  CSXDDrawing* root = nullptr;
  for (const auto& [d, n] : below) {
    if (d && !d->GetPlacementAnchor() && (!root || n > below[root])) root = d;
  }
  ASSERT_NE(root, nullptr);
  ASSERT_GT(below[root], 20);
  f.Step([&] {
    root->SetOrigin({root->GetOrigin().x + kSpan / 3.0, root->GetOrigin().y - 500.0});
  });
  expectAsWalked("a root moved");
  // A selected drawing with others against it dragged on a copy of its origin: they stay.
  CSXDDrawing* dragged = nullptr;
  for (const auto& [d, n] : below) {
    if (d && d->GetPlacementAnchor() && n > 3) dragged = d;
  }
  ASSERT_NE(dragged, nullptr);
  f.dm->Select(dragged);
  dragged->SetTransientOrigin(true);
  dragged->SetOrigin({dragged->GetOrigin().x - 700.0, dragged->GetOrigin().y + 900.0});
  expectAsWalked("dragged");
  dragged->SetTransientOrigin(false);
  ASSERT_TRUE(f.undo().Undo());
  expectAsWalked("undone");
}

// A walk in storage order through the index of places, after every random edit of a page of
// drawings in trees of placement (made, moved, placed against another, hidden, deleted, put at
// the front, the back or elsewhere in the list, many at once, selected, undone, redone): it
// meets the drawings it takes as the list orders them, all of them when nothing is ruled out,
// those standing in an area when the rest is, and it ends where a visit ends it.
TEST(DrawManagerTest, WalksInStorageOrderAcrossEditsUndoAndRedo) {
  // A drawing's kind never changes: here, its id says it.
  bool (*const walked)(const CSXDDrawing*) = [](const CSXDDrawing* d) {
    return d->GetId() % 4 != 1;
  };
  for (uint32_t seed : {5u, 29u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    DrawKernelFixture f;
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    MakePlacedForest(f, rng, {.count = 400, .span = 3000, .largest = 40, .placedOneIn = 3});
    const auto anyDrawing = [&]() -> CSXDDrawing* {
      return f.dm->GetCount() > 0 ? f.dm->GetAt(pick(f.dm->GetCount())) : nullptr;
    };
    const auto coordinate = [&] { return static_cast<double>(pick(3000) - 1500); };
    const auto expectInOrder = [&](int edit) {
      std::vector<CSXDDrawing*> listed;
      for (const auto& ref : f.dm->Children()) {
        CSXDDrawing* d = ref.Get();
        if (d && walked(d) && (d->IsVisible() || d->IsSelected())) listed.push_back(d);
      }
      std::vector<CSXDDrawing*> met;
      const auto meet = [&](CSXDDrawing* d) {
        met.push_back(d);
        return true;
      };
      ASSERT_TRUE(f.dm->WalkInStorageOrder(
          walked, [](const SXRectD&) { return true; }, meet))
          << "edit " << edit;
      ASSERT_EQ(met, listed) << "edit " << edit;
      const double x = coordinate();
      const double y = coordinate();
      const SXRectD area(x, y, x + 300, y + 200);
      const auto inArea = [&](const CSXDDrawing* d) {
        const SXPointD o = d->GetOrigin();
        const SXPointD s = d->GetSize();
        return !(o.x + s.x < area.left || o.x > area.right || o.y + s.y < area.top ||
                 o.y > area.bottom);
      };
      met.clear();
      ASSERT_TRUE(f.dm->WalkInStorageOrder(
          walked,
          [&](const SXRectD& r) {
            return !(r.right < area.left || r.left > area.right || r.bottom < area.top ||
                     r.top > area.bottom);
          },
          meet));
      std::erase_if(met, [&](CSXDDrawing* d) { return !inArea(d); });
      std::erase_if(listed, [&](CSXDDrawing* d) { return !inArea(d); });
      ASSERT_EQ(met, listed) << "edit " << edit << ", area at " << x << ", " << y;
      size_t visits = 0;
      ASSERT_TRUE(f.dm->WalkInStorageOrder(
          walked, [](const SXRectD&) { return true; }, [&](CSXDDrawing*) { return ++visits < 3; }));
      ASSERT_EQ(visits, 3u);
    };
    for (int i = 0; i < 300; ++i) {
      CSXDDrawing* d = anyDrawing();
      switch (pick(12)) {
        case 0:
          f.NewDrawing(coordinate(), coordinate(), pick(40) + 1, pick(40) + 1);
          break;
        case 1:
          if (d) f.Step([&] { d->SetOrigin({coordinate(), coordinate()}); });
          break;
        case 2:
          if (d) f.Step([&] { d->IsVisible() ? d->Hide() : d->Show(); });
          break;
        case 3:
          if (d) f.Step([&] { f.dm->DeleteDrawing(d); });
          break;
        case 4:
          if (d) f.Step([&] { pick(2) ? f.dm->BringToFront(d) : f.dm->SendToBack(d); });
          break;
        case 5:
          if (d) f.Step([&] { f.dm->MoveTo(d, pick(f.dm->GetCount())); });
          break;
        case 6:
          // Many at once: more than the changes a walk brings over one by one.
          f.Step([&] {
            for (int k = 0; k < 40; ++k) {
              if (CSXDDrawing* m = anyDrawing()) f.dm->MoveTo(m, pick(f.dm->GetCount()));
            }
            f.dm->CreateDrawing(&CSXDConnector::classID);
          });
          break;
        case 7:
          f.undo().Undo();
          break;
        case 8:
          f.undo().Redo();
          break;
        case 9:
          if (d) {
            CSXDDrawing* anchor = pick(3) == 0 ? nullptr : anyDrawing();
            f.Step([&] { d->PlaceAgainst(anchor == d ? nullptr : anchor); });
          }
          break;
        case 10:
          if (d) d->IsSelected() ? f.dm->Deselect(d) : f.dm->Select(d);
          break;
        default:
          // Added in the middle of the list and taken out again in one step.
          f.Step([&] {
            CSXDDrawing* made = f.dm->CreateDrawing(&CSXDConnector::classID);
            made->SetOrigin({coordinate(), coordinate()});
            made->SetSize({10, 10});
            f.dm->MoveTo(made, pick(f.dm->GetCount()));
            if (d) f.dm->DeleteDrawing(d);
          });
          break;
      }
      expectInOrder(i);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The first drawing in storage order whose centre lies beyond a place across, on a page with
// centres that tie, negative ones and one at -0, and after moves that bring entries over into
// the list of centres: it is the first of the list that a walk takes, visible, with its centre
// on the side asked. On a small page and on one large enough that the centres are sorted by
// their bits rather than by comparisons.
TEST(DrawManagerTest, FirstBeyondAPlaceAcrossIsTheFirstOfTheListOnThatSide) {
  bool (*const walked)(const CSXDDrawing*) = [](const CSXDDrawing* d) {
    return d->GetId() % 5 != 2;
  };
  for (const int count : {1200, 4000}) {
    SCOPED_TRACE(std::to_string(count) + " drawings");
    DrawKernelFixture f;
    std::mt19937 rng(11);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Origins on a coarse grid and even sizes: many centres share an x.
    std::vector<CSXDDrawing*> drawings;
    f.Step([&] {
      for (int i = 0; i < count; ++i) {
        CSXDDrawing* d = f.dm->CreateDrawing(&CSXDConnector::classID);
        d->SetOrigin({50.0 * (pick(81) - 40), 7.0 * pick(300)});
        d->SetSize({2.0 * (pick(10) + 1), 10.0});
        if (i > 0 && pick(3) == 0) d->PlaceAgainst(drawings[static_cast<size_t>(pick(i))]);
        if (pick(17) == 0) d->Hide();
        drawings.push_back(d);
      }
      // A centre at -0, which ties with those at 0.
      drawings[3]->PlaceAgainst(nullptr);
      drawings[3]->SetOrigin({-0.0, 5.0});
      drawings[3]->SetSize({-0.0, 2.0});
      drawings[3]->Show();
    });
    const auto centreX = [](const CSXDDrawing* d) { return d->GetOrigin().x + d->GetSize().x / 2; };
    const auto expectAsListed = [&](const std::string& when) {
      std::vector<double> places = {-1e9, 1e9, 0.0, -0.0, -1.0, 1.0};
      for (int k = 0; k < 40; ++k)
        places.push_back(centreX(drawings[static_cast<size_t>(pick(count))]));
      for (int k = 0; k < 20; ++k) places.push_back(pick(5000) - 2500 + 0.5);
      for (const double x : places) {
        for (const bool right : {true, false}) {
          CSXDDrawing* expected = nullptr;
          for (const auto& ref : f.dm->Children()) {
            CSXDDrawing* d = ref.Get();
            if (!d || !walked(d) || !d->IsVisible()) continue;
            const double c = centreX(d);
            if (right ? c > x : c < x) {
              expected = d;
              break;
            }
          }
          CSXDDrawing* first = nullptr;
          ASSERT_TRUE(f.dm->FirstInStorageOrderBeyond(walked, x, right, first)) << when;
          ASSERT_EQ(first, expected) << when << ": " << (right ? "right of " : "left of ") << x;
        }
      }
    };
    expectAsListed("made");
    for (int round = 0; round < 6; ++round) {
      f.Step([&] {
        for (int k = 0; k < 30; ++k) {
          CSXDDrawing* d = drawings[static_cast<size_t>(pick(count))];
          if (pick(2) == 0) {
            d->SetOrigin({50.0 * (pick(81) - 40), d->GetOrigin().y});
          } else {
            f.dm->MoveTo(d, pick(f.dm->GetCount()));
          }
        }
      });
      expectAsListed("round " + std::to_string(round));
    }
  }
}

// The bookkeeping itself: each drawing has one node however many drawings come and go, and the
// bounds it keeps are those of a walk.
TEST(PlacedExtentTest, KeepsOneNodePerDrawingThroughManyComingsAndGoings) {
  DrawKernelFixture f;
  std::mt19937 rng(3);
  const std::vector<CSXDDrawing*> drawings =
      MakePlacedForest(f, rng, {.count = 3000, .span = 8000, .largest = 30, .placedOneIn = 3});
  CSXDPlacedExtent extent(f.dm);
  const auto noteAll = [&] {
    for (CSXDDrawing* d : drawings) extent.Note(d, true);
    return extent.Update();
  };
  extent.Clear(drawings.size());
  EXPECT_EQ(noteAll(), f.dm->GetContentBounds(false));
  EXPECT_EQ(extent.GetCount(), drawings.size());
  // Every other one leaves the page; each is noted once more while the rest stay.
  f.Step([&] {
    for (size_t i = 0; i < drawings.size(); i += 2) f.dm->DeleteDrawing(drawings[i]);
  });
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(noteAll(), f.dm->GetContentBounds(false)) << "round " << round;
    EXPECT_EQ(extent.GetCount(), drawings.size() / 2) << "round " << round;
  }
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(noteAll(), f.dm->GetContentBounds(false));
  EXPECT_EQ(extent.GetCount(), drawings.size());
  // Counted anew from nothing, with room made for none.
  extent.Clear();
  EXPECT_EQ(noteAll(), f.dm->GetContentBounds(false));
  EXPECT_EQ(extent.GetCount(), drawings.size());
}

// The list of centres across, made again after a move of a tree's root that carried the tree
// unnoted, reads where the drawings stand, not where the page's first update measured them; and
// once every drawing is measured again, where they stand after the move. Each look-up is that of
// a walk of the list.
TEST(PlacedExtentTest, CentresAcrossMadeAgainAreWhereTheDrawingsStand) {
  DrawKernelFixture f;
  std::mt19937 rng(5);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const std::vector<CSXDDrawing*> drawings =
      MakePlacedForest(f, rng, {.count = 2000, .span = 4000, .largest = 20, .placedOneIn = 6});
  const auto centreX = [](const CSXDDrawing* d) { return d->GetOrigin().x + d->GetSize().x / 2; };
  // Ordered by the other, the list is keyed whole again and its centres across made again.
  bool (*const some)(const CSXDDrawing*) = [](const CSXDDrawing* d) { return d->GetId() % 7 != 3; };
  bool (*const others)(const CSXDDrawing*) = [](const CSXDDrawing* d) {
    return d->GetId() % 7 != 4;
  };
  CSXDPlacedExtent extent(f.dm);
  const auto measureAll = [&] {
    extent.Clear(drawings.size());
    for (CSXDDrawing* d : drawings) extent.Note(d, true);
    extent.Update();
  };
  std::vector<double> places;
  const auto expectAsWalked = [&](bool (*walked)(const CSXDDrawing*), const std::string& when) {
    ASSERT_TRUE(extent.Order(f.dm->Children(), walked)) << when;
    std::vector<double> xs = places;
    for (int k = 0; k < 40; ++k) xs.push_back(centreX(drawings[static_cast<size_t>(pick(2000))]));
    for (const double x : xs) {
      for (const bool right : {true, false}) {
        CSXDDrawing* expected = nullptr;
        for (const auto& ref : f.dm->Children()) {
          CSXDDrawing* d = ref.Get();
          if (!d || !walked(d) || !d->IsVisible()) continue;
          if (right ? centreX(d) > x : centreX(d) < x) {
            expected = d;
            break;
          }
        }
        CSXDDrawing* first = nullptr;
        ASSERT_TRUE(extent.FirstBeyond(x, right, {}, first)) << when;
        ASSERT_EQ(first, expected) << when << ": " << (right ? "right of " : "left of ") << x;
      }
    }
  };
  measureAll();
  expectAsWalked(some, "measured whole");
  // The root with the largest tree is moved and noted alone, as the page notes a move.
  std::map<const CSXDDrawing*, int> below;
  for (CSXDDrawing* d : drawings) {
    for (CSXDActiveZone* z = d->GetPlacementAnchor(); z && z->AsDrawing();
         z = z->AsDrawing()->GetPlacementAnchor())
      ++below[z->AsDrawing()];
  }
  CSXDDrawing* root = nullptr;
  for (CSXDDrawing* d : drawings) {
    if (!d->GetPlacementAnchor() && (!root || below[d] > below[root])) root = d;
  }
  ASSERT_TRUE(root);
  ASSERT_GT(below[root], 50);
  // Look-ups both where the carried drawings stood and where they stand.
  for (CSXDDrawing* d : drawings) {
    if (d->GetPlacementAnchor()) places.push_back(centreX(d));
  }
  f.Step([&] { root->SetOrigin({root->GetOrigin().x + 1500.5, root->GetOrigin().y}); });
  extent.Note(root, true);
  extent.Update();
  for (CSXDDrawing* d : drawings) {
    if (d->GetPlacementAnchor()) places.push_back(centreX(d));
  }
  expectAsWalked(others, "a tree carried");
  measureAll();
  expectAsWalked(some, "measured whole after the move");
}

// A whole count (a load's, a cancelled batch's) is one union until a batch notes a drawing,
// which makes the trees then: each kind of first edit after it, then one more edit of the same
// kind against the trees it made, and undo and redo of both.
TEST(DrawManagerTest, KeptContentBoundsHoldFromAWholeCountThroughTheFirstEdits) {
  struct SCase {
    const char* name;
    std::function<void(DrawKernelFixture&, const std::vector<CSXDDrawing*>&, int)> edit;
  };
  const auto live = [](const std::vector<CSXDDrawing*>& drawings, size_t i) -> CSXDDrawing* {
    for (size_t k = 0; k < drawings.size(); ++k) {
      CSXDDrawing* d = drawings[(i + k) % drawings.size()];
      if (!d->IsDeleted()) return d;
    }
    return nullptr;
  };
  const std::vector<SCase> cases = {
      {"root moved with its tree",
       [&](DrawKernelFixture& f, const auto& ds, int n) {
         f.Step([&] { live(ds, 0)->SetOrigin({-9000.0 * n, 9000.0}); });
       }},
      {"placed drawing moved out",
       [&](DrawKernelFixture& f, const auto& ds, int n) {
         f.Step([&] { live(ds, 40u * n + 7)->SetOrigin({7000.0, -7000.0 * n}); });
       }},
      {"resized",
       [&](DrawKernelFixture& f, const auto& ds, int n) {
         f.Step([&] { live(ds, 31u * n)->SetSize({6000.0, 6000.0}); });
       }},
      {"outermost hidden",
       [&](DrawKernelFixture& f, const auto&, int) {
         f.Step([&] {
           CSXDDrawing* far = nullptr;
           for (int i = 0; i < f.dm->GetCount(); ++i) {
             CSXDDrawing* d = f.dm->GetAt(i);
             if (d->IsVisible() && (!far || d->GetOrigin().x > far->GetOrigin().x)) far = d;
           }
           far->Hide();
         });
       }},
      {"outermost deleted",
       [&](DrawKernelFixture& f, const auto&, int) {
         f.Step([&] {
           CSXDDrawing* far = nullptr;
           for (int i = 0; i < f.dm->GetCount(); ++i) {
             CSXDDrawing* d = f.dm->GetAt(i);
             if (!d->IsDeleted() && (!far || d->GetOrigin().y < far->GetOrigin().y)) far = d;
           }
           f.dm->DeleteDrawing(far);
         });
       }},
      {"drawing made far out",
       [&](DrawKernelFixture& f, const auto&, int n) { f.NewDrawing(5000.0 * n, 5000, 10, 10); }},
      {"placed against another tree",
       [&](DrawKernelFixture& f, const auto& ds, int n) {
         f.Step([&] {
           live(ds, 5u * n + 3)->PlaceAgainst(live(ds, 0));
           live(ds, 0)->SetOrigin({3000.0 * n, 3000.0});
         });
       }},
      {"anchor deleted, what stood against it moved by hand",
       [&](DrawKernelFixture& f, const auto& ds, int n) {
         f.Step([&] {
           int skip = n;
           for (CSXDDrawing* d : ds) {
             CSXDActiveZone* zone = d->IsDeleted() ? nullptr : d->GetPlacementAnchor();
             CSXDDrawing* anchor = zone ? zone->AsDrawing() : nullptr;
             if (!anchor || anchor->IsDeleted() || --skip > 0) continue;
             f.dm->DeleteDrawing(anchor);
             d->SetOrigin({-4000.0 * n, -4000.0});
             return;
           }
         });
       }},
  };
  for (const SCase& c : cases) {
    DrawKernelFixture f;
    std::mt19937 rng(11);
    const std::vector<CSXDDrawing*> drawings =
        MakePlacedForest(f, rng, {.count = 400, .span = 2000, .largest = 30, .placedOneIn = 4});
    ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << c.name;
    const SXRectD made = f.dm->GetKeptContentBounds();
    c.edit(f, drawings, 1);
    ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << c.name;
    const SXRectD first = f.dm->GetKeptContentBounds();
    c.edit(f, drawings, 2);
    ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << c.name;
    const SXRectD second = f.dm->GetKeptContentBounds();
    ASSERT_TRUE(f.undo().Undo()) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), first) << c.name;
    ASSERT_TRUE(f.undo().Undo()) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), made) << c.name;
    ASSERT_TRUE(f.undo().Redo()) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), first) << c.name;
    // A cancelled batch counts the whole page again; the next edit makes the trees anew.
    f.dm->BeginUpdate();
    f.dm->CancelUpdate();
    EXPECT_EQ(f.dm->GetKeptContentBounds(), first) << c.name;
    ASSERT_TRUE(f.undo().Redo()) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), second) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << c.name;
  }
}

// One batch that moves most of a page in trees of placement, off the grid (thirds and tenths,
// whose sums round): where each drawing stands is read down each tree from its anchor instead of
// up its chain, and must come out as the chain's walk sums it, to the bit, for drawings at rest
// and awake alike, past a dragged anchor and past one deleted in the same batch.
TEST(DrawManagerTest, KeptContentBoundsHoldWhenOneBatchMovesMostOfThePage) {
  struct SCase {
    const char* name;
    std::function<void(DrawKernelFixture&, const std::vector<CSXDDrawing*>&)> edit;
  };
  const auto moveBy = [](CSXDDrawing* d, double dx, double dy) {
    const SXPointD o = d->GetOrigin();
    d->SetOrigin({o.x + dx, o.y + dy});
  };
  const auto anchorsOf = [](const std::vector<CSXDDrawing*>& ds) {
    std::set<CSXDDrawing*> anchors;
    for (CSXDDrawing* d : ds) {
      CSXDActiveZone* zone = d->IsDeleted() ? nullptr : d->GetPlacementAnchor();
      if (CSXDDrawing* anchor = zone ? zone->AsDrawing() : nullptr) anchors.insert(anchor);
    }
    return anchors;
  };
  const std::vector<SCase> cases = {
      {"every drawing moved",
       [&](DrawKernelFixture& f, const auto& ds) {
         f.Step([&] {
           for (size_t i = 0; i < ds.size(); ++i)
             moveBy(ds[i], 0.1 * static_cast<double>(i % 7), -1.0 / 3.0);
         });
       }},
      {"anchors moved, what stands against them carried",
       [&](DrawKernelFixture& f, const auto& ds) {
         f.Step([&] {
           for (CSXDDrawing* d : anchorsOf(ds)) moveBy(d, 100.0 / 3.0, 0.7);
         });
       }},
      {"what stands against a dragged anchor moved",
       [&](DrawKernelFixture& f, const auto& ds) {
         CSXDDrawing* dragged = nullptr;
         for (CSXDDrawing* d : anchorsOf(ds)) {
           if (!dragged || d->GetPlacementAnchor()) dragged = d;
         }
         f.dm->Select(dragged);
         dragged->SetTransientOrigin(true);
         moveBy(dragged, -700.0 / 3.0, 900.1);
         f.Step([&] {
           for (CSXDDrawing* d : ds) {
             if (d != dragged) moveBy(d, 0.3, 2.0 / 3.0);
           }
         });
         ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
         // Dropped back where it stands, so that ending the drag moves nothing.
         dragged->SetOrigin(dragged->GetPlacedOrigin());
         dragged->SetTransientOrigin(false);
       }},
      {"anchors deleted as what stood against them moved",
       [&](DrawKernelFixture& f, const auto& ds) {
         const std::set<CSXDDrawing*> anchors = anchorsOf(ds);
         f.Step([&] {
           size_t i = 0;
           for (CSXDDrawing* d : anchors) {
             if (i++ % 3 == 0) f.dm->DeleteDrawing(d);
           }
           for (CSXDDrawing* d : ds) {
             if (!d->IsDeleted()) moveBy(d, -0.1, 0.2);
           }
         });
       }},
  };
  for (const SCase& c : cases) {
    DrawKernelFixture f;
    std::mt19937 rng(17);
    const std::vector<CSXDDrawing*> drawings =
        MakePlacedForest(f, rng, {.count = 600, .span = 3000, .largest = 30, .placedOneIn = 4});
    // A first edit makes the trees.
    f.Step([&] { drawings[1]->SetOrigin({0.5, -0.25}); });
    ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << c.name;
    const SXRectD before = f.dm->GetKeptContentBounds();
    c.edit(f, drawings);
    ASSERT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << c.name;
    const SXRectD after = f.dm->GetKeptContentBounds();
    ASSERT_TRUE(f.undo().Undo()) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), before) << c.name;
    ASSERT_TRUE(f.undo().Redo()) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), after) << c.name;
    EXPECT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false)) << c.name;
  }
}

// The flat count itself: no node while every anchor is a member; a drawing placed against one
// that is not could move unheard, and is refused with the count left as it was.
TEST(PlacedExtentTest, CountsFlatOnlyWhileNoDrawingCanMoveUnheard) {
  DrawKernelFixture f;
  std::mt19937 rng(5);
  const std::vector<CSXDDrawing*> drawings =
      MakePlacedForest(f, rng, {.count = 600, .span = 3000, .largest = 30, .placedOneIn = 3});
  CSXDPlacedExtent extent(f.dm);
  for (CSXDDrawing* d : drawings) ASSERT_TRUE(extent.CountFlat(d));
  EXPECT_TRUE(extent.IsFlat());
  EXPECT_EQ(extent.GetCount(), 0u);
  EXPECT_EQ(extent.Update(), f.dm->GetContentBounds(false));
  // An anchor leaves the page: what stands against it can no longer be counted flat.
  CSXDDrawing* placed = nullptr;
  for (CSXDDrawing* d : drawings) {
    if (d->GetPlacementAnchor()) placed = d;
  }
  ASSERT_NE(placed, nullptr);
  CSXDDrawing* anchor = placed->GetPlacementAnchor()->AsDrawing();
  f.Step([&] { f.dm->DeleteDrawing(anchor); });
  extent.Clear();
  bool refused = false;
  for (CSXDDrawing* d : drawings) {
    if (!extent.CountFlat(d)) {
      EXPECT_NE(d->GetPlacementAnchor(), nullptr);
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  // Noted one by one instead.
  extent.Clear();
  for (CSXDDrawing* d : drawings) extent.Note(d, true);
  EXPECT_FALSE(extent.IsFlat());
  EXPECT_EQ(extent.Update(), f.dm->GetContentBounds(false));
}

// A whole page noted at once makes the trees that noting its drawings one by one makes, node
// for node and in the same order: the same bounds, the same subtrees handed whole to a coarse
// picture in the same order, and the same drawings found near any area. Drawings come before
// their anchors in the list, stand against anchors that left the page, or hang on chains
// longer than a load's, which are noted one by one past the first.
TEST(PlacedExtentTest, NotingAPageAtOnceMakesTheTreesOfNotingItOneByOne) {
  struct SCase {
    const char* name;
    int count;
    int placedOneIn;
    // Every so many drawings are brought to the front of the list (after what stands against
    // them) or leave the page; 0 for none.
    int frontEvery;
    int goneEvery;
    // A chain of this many drawings after the others, its far end first in the list.
    int chain;
  };
  const SCase cases[] = {
      {"anchors first", 1500, 3, 0, 0, 0},
      {"anchors brought after", 1500, 2, 3, 0, 0},
      {"anchors gone", 1500, 2, 0, 5, 0},
      {"short chain from its far end", 300, 2, 4, 0, 200},
      {"long chain from its far end", 300, 2, 4, 7, 700},
  };
  for (const SCase& c : cases) {
    DrawKernelFixture f;
    std::mt19937 rng(11);
    std::vector<CSXDDrawing*> drawings = MakePlacedForest(
        f, rng, {.count = c.count, .span = 4000, .largest = 30, .placedOneIn = c.placedOneIn});
    std::vector<CSXDDrawing*> chain;
    f.Step([&] {
      for (int i = 0; i < c.chain; ++i) {
        CSXDDrawing* d = f.dm->CreateDrawing(&CSXDConnector::classID);
        d->SetOrigin({i * 3.0, (i % 9) * 2.0});
        d->SetSize({4.0 + i % 3, 5.0});
        if (i > 0) d->PlaceAgainst(chain.back());
        chain.push_back(d);
      }
    });
    f.Step([&] {
      for (size_t i = 0; c.frontEvery && i < drawings.size(); i += c.frontEvery)
        drawings[i]->BringToFront();
      for (size_t i = chain.size(); i-- > 0;) chain[i]->BringToFront();
      for (size_t i = 0; c.goneEvery && i < drawings.size(); i += c.goneEvery)
        f.dm->DeleteDrawing(drawings[i]);
    });
    const size_t n = f.dm->Children().size();
    CSXDPlacedExtent whole(f.dm);
    whole.Clear(n);
    whole.NoteAll(f.dm->Children());
    const SXRectD bounds = whole.Update();
    CSXDPlacedExtent each(f.dm);
    each.Clear(n);
    for (const auto& ref : f.dm->Children()) {
      if (CSXDDrawing* d = ref.Get()) each.Note(d, true);
    }
    ASSERT_EQ(bounds, each.Update()) << c.name;
    EXPECT_EQ(bounds, f.dm->GetContentBounds(false)) << c.name;
    EXPECT_EQ(whole.GetCount(), each.GetCount()) << c.name;
    for (const double cell : {0.5, 40.0, 600.0}) {
      std::vector<SXDPlacedDetail> a;
      std::vector<SXDPlacedDetail> b;
      whole.CollectAtDetail(cell, 4.0, a);
      each.CollectAtDetail(cell, 4.0, b);
      ASSERT_EQ(a.size(), b.size()) << c.name << ", cell " << cell;
      for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].drawing, b[i].drawing) << c.name << ", cell " << cell << ", " << i;
        ASSERT_EQ(a[i].rect, b[i].rect) << c.name << ", cell " << cell << ", " << i;
        ASSERT_EQ(a[i].whole, b[i].whole) << c.name << ", cell " << cell << ", " << i;
      }
    }
    const auto pick = [&](double from, double to) {
      return std::uniform_real_distribution<double>(from, to)(rng);
    };
    // Areas across the page, and points at drawings' centres (what a click asks).
    const auto expectAlike = [&](const char* stage) {
      const SXRectD now = f.dm->GetContentBounds(false);
      std::vector<SXRectD> areas;
      for (int k = 0; k < 30; ++k) {
        const double x = pick(now.left, now.right);
        const double y = pick(now.top, now.bottom);
        const double size = pick(1.0, now.Width() / 4 + 1.0);
        areas.emplace_back(x, y, x + size, y + size);
      }
      for (size_t i = 0; i < f.dm->Children().size(); i += 37) {
        if (CSXDDrawing* d = f.dm->Children()[i].Get()) {
          const SXPointD o = d->GetOrigin();
          const SXPointD size = d->GetSize();
          areas.emplace_back(o.x + size.x / 2, o.y + size.y / 2, o.x + size.x / 2,
                             o.y + size.y / 2);
        }
      }
      for (size_t k = 0; k < areas.size(); ++k) {
        std::vector<CSXDDrawing*> a;
        std::vector<CSXDDrawing*> b;
        whole.CollectNear(areas[k], a);
        each.CollectNear(areas[k], b);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << c.name << ", " << stage << ", area " << k;
      }
    };
    expectAlike("made");
    // A move of some drawings carries what stands against them unheard; the moved ones are
    // noted, then again as the move is undone and redone.
    std::vector<CSXDDrawing*> moved;
    for (size_t i = 0; i < f.dm->Children().size(); i += 7) {
      if (CSXDDrawing* d = f.dm->Children()[i].Get()) moved.push_back(d);
    }
    const auto noteMoved = [&](const char* stage) {
      for (CSXDDrawing* d : moved) {
        whole.Note(d, true);
        each.Note(d, true);
      }
      const SXRectD a = whole.Update();
      ASSERT_EQ(a, each.Update()) << c.name << ", " << stage;
      EXPECT_EQ(a, f.dm->GetContentBounds(false)) << c.name << ", " << stage;
      expectAlike(stage);
    };
    f.Step([&] {
      for (size_t i = 0; i < moved.size(); ++i)
        moved[i]->Offset({pick(-300.0, 300.0), static_cast<double>(i % 5) * 40.0 - 80.0});
    });
    noteMoved("moved");
    f.undo().Undo();
    noteMoved("undone");
    f.undo().Redo();
    noteMoved("redone");
  }
}

// A chain of anchors longer than any tree of topics (a file may hold one of any length): each
// drawing placed against the one before, the chain made from its root or from its far end, then
// its root moved, undone and redone. The kept bounds stay those of a walk.
namespace {
struct SChain {
  size_t count;
  bool fromFarEnd;
};
}  // namespace

// Each chain a test of its own, so that they run side by side.
class LongAnchorChain : public ::testing::TestWithParam<SChain> {};

TEST_P(LongAnchorChain, KeptContentBoundsHold) {
  const SChain c = GetParam();
  DrawKernelFixture f;
  std::vector<CSXDDrawing*> chain;
  f.Step([&] {
    for (size_t i = 0; i < c.count; ++i) {
      CSXDDrawing* d = f.dm->CreateDrawing(&CSXDConnector::classID);
      d->SetOrigin({static_cast<double>(i), static_cast<double>(i % 7) * 3.0});
      d->SetSize({5.0, 4.0 + static_cast<double>(i % 5)});
      chain.push_back(d);
    }
  });
  f.Step([&] {
    if (c.fromFarEnd) {
      for (size_t i = c.count; i-- > 1;) chain[i]->PlaceAgainst(chain[i - 1]);
    } else {
      for (size_t i = 1; i < c.count; ++i) chain[i]->PlaceAgainst(chain[i - 1]);
    }
  });
  const SXRectD placed = f.dm->GetKeptContentBounds();
  ASSERT_EQ(placed, f.dm->GetContentBounds(false));
  f.Step([&] { chain[0]->SetOrigin({-20000.0, 9000.0}); });
  const SXRectD moved = f.dm->GetKeptContentBounds();
  EXPECT_EQ(moved, f.dm->GetContentBounds(false));
  // The far end moves on its own: the edges its subtree held are measured again.
  f.Step([&] { chain.back()->SetOrigin({40000.0, -7000.0}); });
  EXPECT_EQ(f.dm->GetKeptContentBounds(), f.dm->GetContentBounds(false));
  ASSERT_TRUE(f.undo().Undo());
  EXPECT_EQ(f.dm->GetKeptContentBounds(), moved);
  // Asked once per step: each asking measures again every drawing that lies deeper than a
  // place is followed, which on these chains costs about as much as the walk.
  ASSERT_TRUE(f.undo().Undo());
  const SXRectD undone = f.dm->GetKeptContentBounds();
  EXPECT_EQ(undone, placed);
  EXPECT_EQ(undone, f.dm->GetContentBounds(false));
  ASSERT_TRUE(f.undo().Redo());
  const SXRectD redone = f.dm->GetKeptContentBounds();
  EXPECT_EQ(redone, moved);
  EXPECT_EQ(redone, f.dm->GetContentBounds(false));
}

INSTANTIATE_TEST_SUITE_P(Chains, LongAnchorChain,
                         ::testing::Values(SChain{4200, false}, SChain{4200, true},
                                           SChain{10000, false}, SChain{10000, true}),
                         [](const ::testing::TestParamInfo<SChain>& info) {
                           return std::to_string(info.param.count) +
                                  (info.param.fromFarEnd ? "FromTheFarEnd" : "FromTheRoot");
                         });
