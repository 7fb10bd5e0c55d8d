// Branch lines on the page's canvas and in exported pictures: every topic below the central topic
// is joined to its parent, the line follows its topics and goes and comes with undo.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "mapdrawing/branch/CLMTopicTail.h"
#include "drawing/styles/CSXDStyle.h"
#include "framework/undo/CSXMacroCommand.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/export/CLMPictureExport.h"
#include "tests/mapedit/MapEditFixture.h"
#include "tests/support/PictureReaders.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/QtImageService.h"

namespace ideora::test {
namespace {

struct ExportAll : ILMImageExportDialog {
  SLMImageExportChoice answer;
  bool Run(SLMImageExportChoice& choice, const SLMImageExportProposal&) override {
    choice = answer;
    return true;
  }
};

class BranchLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SXRegisterQtImageService();
    page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    ASSERT_NE(page, nullptr);
    c = m.Controller(page);
    central = m.Central(page);
    right = m.AddTopic(central, u"Right");
    left = m.AddTopic(central, u"Left");
    sub = m.AddTopic(right, u"Sub");
    // Well apart, so that the middle of each line crosses no topic.
    m.Command([&] {
      const SLMPoint at = central->GetPosition();
      right->MoveTo(at.x + 320, at.y - 160);
      left->MoveTo(at.x - 360, at.y + 140);
      sub->MoveTo(at.x + 560, at.y - 300);
    });
  }
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  CLMTopicTail* LineOf(ILMBranchPos* p) {
    CLMTopicDrawing* d = DrawingOf(p);
    return d ? dynamic_cast<CLMTopicTail*>(d->GetOwnTail()) : nullptr;
  }
  double AnchorY(ILMBranchPos* p) {
    CLMTopicDrawing* d = DrawingOf(p);
    const SXRectD box = d->GetBounds();
    return d->GetStyle(false)->ReadLong(kLMTopicShape) == 1 ? box.bottom
                                                            : (box.top + box.bottom) / 2;
  }
  // The whole page rendered at 100 % with a margin; `origin` is the page point of pixel (0, 0).
  QImage Render(SXPointD& origin) {
    CLMIdeoraDrawManager* dm = c->GetDrawManager();
    const SXRectD bounds = dm->GetContentBounds(false);
    TKBMContext bitmap;
    EXPECT_TRUE(bitmap.Create(bounds.Width() + 2 * kMargin, bounds.Height() + 2 * kMargin));
    EXPECT_TRUE(dm->RenderToBitmap(bitmap, {kMargin, kMargin, kMargin, kMargin}, false, nullptr,
                                   nullptr, nullptr));
    origin = {bounds.left - kMargin, bounds.top - kMargin};
    return bitmap.Image().copy();
  }
  // Samples the middle of the segment from p to q (page points); each sample needs ink within a
  // pixel of it. Answers how many samples found ink, of 21.
  static int InkAlong(const std::function<bool(int, int)>& inked, const SXPointD& origin,
                      const SXPointD& p, const SXPointD& q) {
    int found = 0;
    for (int i = 0; i <= 20; ++i) {
      const double t = 0.2 + 0.6 * i / 20.0;
      const int x = static_cast<int>(std::lround(p.x + (q.x - p.x) * t - origin.x));
      const int y = static_cast<int>(std::lround(p.y + (q.y - p.y) * t - origin.y));
      bool hit = false;
      for (int dy = -1; dy <= 1 && !hit; ++dy)
        for (int dx = -1; dx <= 1 && !hit; ++dx) hit = inked(x + dx, y + dy);
      found += hit;
    }
    return found;
  }
  static std::function<bool(int, int)> AlphaInk(const QImage& image) {
    return [&image](int x, int y) {
      return image.rect().contains(x, y) && qAlpha(image.pixel(x, y)) > 40;
    };
  }

  static constexpr double kMargin = 20.0;
  MapEditDoc m;
  CLPProject* page = nullptr;
  CLMIdeoraViewController* c = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* right = nullptr;
  ILMBranchPos* left = nullptr;
  ILMBranchPos* sub = nullptr;
};

TEST_F(BranchLinesTest, EveryTopicBelowTheCentralTopicIsJoinedToItsParentOnTheCanvas) {
  EXPECT_EQ(DrawingOf(central)->GetParentTopicDrawing(), nullptr);
  EXPECT_FALSE(LineOf(central)->IsVisible());
  SXPointD origin;
  const QImage image = Render(origin);
  const struct {
    const char* name;
    ILMBranchPos* child;
    ILMBranchPos* parent;
  } cases[] = {{"right main topic", right, central},
               {"left main topic", left, central},
               {"sub-topic", sub, right}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CLMTopicTail* line = LineOf(k.child);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetDestination(), DrawingOf(k.parent));
    EXPECT_TRUE(line->IsVisible());
    ASSERT_TRUE(line->AreAnchorsValid());
    // The line leaves the child at the side facing its parent, at half its height (at the
    // bottom for the underlined shape).
    const SXRectD child = DrawingOf(k.child)->GetBounds();
    const SXRectD parent = DrawingOf(k.parent)->GetBounds();
    const SXPointD at = line->GetChildAnchor();
    const bool childRight = child.CenterPoint().x > parent.CenterPoint().x;
    EXPECT_DOUBLE_EQ(at.x, childRight ? child.left : child.right);
    EXPECT_DOUBLE_EQ(at.y, AnchorY(k.child));
    EXPECT_EQ(InkAlong(AlphaInk(image), origin, line->GetParentAnchor(), at), 21);
  }
  // Nothing is drawn where no line runs: the middle between the two main topics.
  const SXPointD a = DrawingOf(left)->GetBounds().CenterPoint();
  const SXPointD b = DrawingOf(sub)->GetBounds().CenterPoint();
  EXPECT_LT(InkAlong(AlphaInk(image), origin, {a.x, b.y}, {a.x + 1, b.y + 1}), 3);
}

TEST_F(BranchLinesTest, TheLineFollowsAMovedTopicAndGoesWithItsFoldedParent) {
  CLMTopicTail* line = LineOf(right);
  m.Command([&] {
    const SLMPoint at = right->GetPosition();
    right->MoveTo(at.x + 40, at.y - 30);
  });
  const SXRectD moved = DrawingOf(right)->GetBounds();
  EXPECT_DOUBLE_EQ(line->GetChildAnchor().x, moved.left);
  EXPECT_DOUBLE_EQ(line->GetChildAnchor().y, AnchorY(right));
  // The sub-topic's line starts again at the moved parent.
  const SXPointD subParentEnd = LineOf(sub)->GetParentAnchor();
  EXPECT_GE(subParentEnd.x, moved.left);
  EXPECT_LE(subParentEnd.x, moved.right);
  SXPointD origin;
  QImage image = Render(origin);
  EXPECT_EQ(InkAlong(AlphaInk(image), origin, line->GetParentAnchor(), line->GetChildAnchor()), 21);
  // Folding the right topic hides its sub-topic and that line.
  const SXPointD p = LineOf(sub)->GetParentAnchor();
  const SXPointD q = LineOf(sub)->GetChildAnchor();
  m.Command([&] { right->SetSubBranchesVisible(false); });
  EXPECT_FALSE(LineOf(sub)->IsVisible());
  image = Render(origin);
  EXPECT_EQ(InkAlong(AlphaInk(image), origin, p, q), 0);
  m.Command([&] { right->SetSubBranchesVisible(true); });
  EXPECT_TRUE(LineOf(sub)->IsVisible());
}

TEST_F(BranchLinesTest, UndoAndRedoOfANewTopicTakeItsLineAlong) {
  ILMBranchPos* added = m.AddTopic(left, u"Added");
  m.Command([&] {
    const SLMPoint at = left->GetPosition();
    added->MoveTo(at.x - 240, at.y + 160);
  });
  CLMTopicTail* line = LineOf(added);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->IsVisible());
  const SXPointD p = line->GetParentAnchor();
  const SXPointD q = line->GetChildAnchor();
  m.Undo().Undo();
  m.Undo().Undo();
  EXPECT_EQ(c->FindTopicDrawing(added), nullptr);
  SXPointD origin;
  QImage image = Render(origin);
  EXPECT_EQ(InkAlong(AlphaInk(image), origin, p, q), 0);
  m.Undo().Redo();
  m.Undo().Redo();
  line = LineOf(added);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->IsVisible());
  image = Render(origin);
  EXPECT_EQ(InkAlong(AlphaInk(image), origin, line->GetParentAnchor(), line->GetChildAnchor()), 21);
}

// A topic's move carries its whole subtree, and the lines below it, without writing them: the
// step records the moved topic and its own line only. Undo and redo then bring back every line's
// ends, bounds and what the file stores exactly, since nothing of the carried lines was written.
TEST_F(BranchLinesTest, LinesCarriedByAMovedTopicAreNotRecordedAndUndoRestoresThemExactly) {
  ILMBranchPos* deep = m.AddTopic(sub, u"Deep");
  ILMBranchPos* second = m.AddTopic(right, u"Second");
  m.Command([&] {
    const SLMPoint at = sub->GetPosition();
    deep->MoveTo(at.x + 200, at.y - 90);
    second->MoveTo(at.x - 20, at.y + 120);
  });
  struct SLine {
    SXPointD parentEnd, childEnd, origin, size, parentLocal, childLocal;
  };
  const std::vector<ILMBranchPos*> topics = {right, left, sub, deep, second};
  auto lines = [&] {
    std::vector<SLine> out;
    for (ILMBranchPos* t : topics) {
      CLMTopicTail* line = LineOf(t);
      EXPECT_NE(line, nullptr);
      if (!line) return out;
      out.push_back({line->GetParentAnchor(), line->GetChildAnchor(), line->GetPosition(),
                     line->GetSize(), line->GetFields()->parentLocal,
                     line->GetFields()->childLocal});
    }
    return out;
  };
  auto expectSame = [&](const std::vector<SLine>& a, const std::vector<SLine>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(TopicName(topics[i]));
      for (auto field : {&SLine::parentEnd, &SLine::childEnd, &SLine::origin, &SLine::size,
                         &SLine::parentLocal, &SLine::childLocal}) {
        EXPECT_EQ((a[i].*field).x, (b[i].*field).x);
        EXPECT_EQ((a[i].*field).y, (b[i].*field).y);
      }
    }
  };
  TempDir dir;
  // Always to one path: the file names where it was saved.
  auto saved = [&] {
    EXPECT_TRUE(m.doc->SaveToFile(SXFromUtf8(dir.file("map.qvid").string())));
    return ReadWholeFile(dir.file("map.qvid"));
  };
  const std::vector<SLine> before = lines();
  const std::vector<uint8_t> fileBefore = saved();

  m.Command([&] {
    const SLMPoint at = right->GetPosition();
    right->MoveTo(at.x + 45.5, at.y - 31.25);
  });
  const std::vector<SLine> after = lines();
  // Carried: the lines below the moved topic keep their shape and move by the topic's offset.
  for (size_t i : {size_t{2}, size_t{3}, size_t{4}}) {
    SCOPED_TRACE(TopicName(topics[i]));
    EXPECT_DOUBLE_EQ(after[i].childEnd.x - before[i].childEnd.x, 45.5);
    EXPECT_DOUBLE_EQ(after[i].childEnd.y - before[i].childEnd.y, -31.25);
    EXPECT_DOUBLE_EQ(after[i].parentEnd.x - before[i].parentEnd.x, 45.5);
    EXPECT_DOUBLE_EQ(after[i].origin.y - before[i].origin.y, -31.25);
  }
  // The step holds the moved topic's line, not the carried ones.
  std::set<const CSXStateUndoObject*> recorded;
  std::function<void(const ISXCommand*)> collect = [&](const ISXCommand* command) {
    if (const auto* macro = dynamic_cast<const CSXMacroCommand*>(command)) {
      for (size_t i = 0; i < macro->GetCount(); ++i) collect(macro->GetAt(i));
    } else if (const auto* states = dynamic_cast<const CSXStateUndoCommand*>(command)) {
      states->ForEachEntry(
          [&](const CSXStateUndoCommand::SEntry& e) { recorded.insert(states->GetObject(e)); });
    }
  };
  collect(m.Undo().GetLastUndo());
  ASSERT_FALSE(recorded.empty());
  EXPECT_TRUE(recorded.count(LineOf(right)));
  for (ILMBranchPos* carried : {sub, deep, second}) {
    SCOPED_TRACE(TopicName(carried));
    EXPECT_FALSE(recorded.count(LineOf(carried)));
  }
  const std::vector<uint8_t> fileAfter = saved();
  EXPECT_NE(fileAfter, fileBefore);

  m.Undo().Undo();
  expectSame(lines(), before);
  EXPECT_EQ(saved(), fileBefore);
  m.Undo().Redo();
  expectSame(lines(), after);
  EXPECT_EQ(saved(), fileAfter);

  // A carried line laid again later (its own topic moved) starts from where it was carried to,
  // and its undo puts it back there.
  m.Command([&] {
    const SLMPoint at = deep->GetPosition();
    deep->MoveTo(at.x + 10, at.y + 10);
  });
  EXPECT_NE(LineOf(deep)->GetChildAnchor().x, after[3].childEnd.x);
  m.Undo().Undo();
  expectSame(lines(), after);
  EXPECT_EQ(saved(), fileAfter);
  m.Undo().Undo();
  expectSame(lines(), before);
}

TEST_F(BranchLinesTest, AnExportedPictureShowsTheLines) {
  TempDir dir;
  ExportAll dialog;
  dialog.answer.objects = 1;
  dialog.answer.sizeMode = 1;
  dialog.answer.zoomPercent = 100;
  dialog.answer.formatIndex = 4;
  dialog.answer.path = SXFromUtf8(dir.file("map").string());
  ILMImageExportDialog* previous = LMSetImageExportDialog(&dialog);
  ASSERT_EQ(c->ExportGraphicFile(), 1);
  LMSetImageExportDialog(previous);
  const ReadPicture read = ReadPictureFile(dir.file("map.png"));
  ASSERT_GT(read.width, 0);
  // Original size: the page's bounds inside margins of 10.
  const SXRectD bounds = c->GetDrawManager()->GetContentBounds(false);
  const SXPointD origin{bounds.left - 10, bounds.top - 10};
  const uint32_t ground = read.At(1, 1);
  auto inked = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= read.width || y >= read.height) return false;
    const uint32_t p = read.At(x, y);
    int diff = 0;
    for (int shift : {0, 8, 16})
      diff += std::abs(static_cast<int>((p >> shift) & 255) -
                       static_cast<int>((ground >> shift) & 255));
    return diff > 60;
  };
  for (ILMBranchPos* child : {right, left, sub}) {
    CLMTopicTail* line = LineOf(child);
    EXPECT_EQ(InkAlong(inked, origin, line->GetParentAnchor(), line->GetChildAnchor()), 21);
  }
}

}  // namespace
}  // namespace ideora::test
