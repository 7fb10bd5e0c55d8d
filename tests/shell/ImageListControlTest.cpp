/*
 * Exercises the picture list's layout, caption fitting, keys, clicks and drags. Tests on the
 * fixture need no window: a fake view supplies a fixed client size and keeps the extent the list
 * reports, so positions can be worked out by hand. A recording listener notes the notifications in
 * order and writes its answers back into the same message, which is how a test steers whether a
 * drag may start and what it offers. The drag test uses a real view and swaps the function that
 * would run the drag for one that copies the offered data.
 */
#include <gtest/gtest.h>

#include <QDrag>
#include <QMimeData>

#include "shell/panes/CLLImageListControl.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/CWSXViewWin.h"
#include "view/platform/SXVirtualKeys.h"

namespace {

// A platform view of its own with a client of a chosen size.
class FakeHost : public CSXView {
 public:
  FakeHost() { SetPlatformController(this); }
  // A margin of 10 on both sides leaves 450 by 280 for cells: two columns of 225 when rows fill
  // first, two rows of 140 when columns do.
  SXRectD client{0, 0, 470, 300};
  SXRectD extent;
  SXRectD GetClientRect() override { return client; }
  void SetExtent(const SXRectD& e) override { extent = e; }
  SXPointD GetScrollPos() override { return {}; }
  void InvalidateViewRect(const SXRectD&) override {}
  void InvalidateView() override {}
  void ScrollTo(double, double) override {}
};

class Recorder : public CSXListener {
 public:
  struct Seen {
    int32_t kind;
    int32_t value;
  };
  std::vector<Seen> seen;
  int32_t answerMayDrag = 1;
  int32_t answerFormat = 0;
  int32_t answerValue = 0;
  // The id and parameter are recorded before an answer overwrites the parameter, so seen holds
  // what the list sent. A drag request gets two answers: the data in the parameter and the format
  // in the value.
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    auto* m = SXCastTo<CSXImageListNotificationMessage>(n);
    if (m == nullptr) return false;
    seen.push_back({m->GetId(), m->GetParam()});
    if (m->GetId() == CSXImageListNotificationMessage::kMayDrag) m->SetParam(answerMayDrag);
    if (m->GetId() == CSXImageListNotificationMessage::kDragRequest) {
      m->SetParam(answerValue);
      m->SetValue(answerFormat);
    }
    return false;
  }
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> kinds;
    for (const Seen& s : seen) kinds.push_back(s.kind);
    return kinds;
  }
};

TKBMContext* Picture(int w, int h, QColor colour = Qt::red) {
  auto* p = new TKBMContext();
  p->Create(w, h);
  p->Image().fill(colour);
  return p;
}

class ImageList : public testing::Test {
 protected:
  void SetUp() override {
    list_.SetPlatformController(&host_);
    list_.SetImageStore(&store_);
    list_.AddListener(&recorder_);
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) list_.AddItem(-1, Picture(20 + i, 10), u"item");
  }
  // The order matters on destruction: the list goes before the view and the store whose addresses
  // it was given.
  CSXImageStore store_{true, 0};
  FakeHost host_;
  CLLImageListControl list_;
  Recorder recorder_;
};

TEST_F(ImageList, LaysOutCellsByOrientation) {
  list_.orientation = 1;
  list_.UpdateExtent();
  // An empty list has no rows: its height is twice the margin, and nothing is hit.
  EXPECT_EQ(host_.extent.bottom, 20);
  EXPECT_EQ(list_.HitTest({15, 15}), -1);
  Fill(5);
  EXPECT_EQ(list_.GetColumns(), 2);
  EXPECT_EQ(list_.GetRows(), 3);
  // (470 - 20) / 2 columns = 225.
  EXPECT_EQ(list_.GetCellWidth(), 225);
  EXPECT_EQ(list_.GetCellHeight(), 130);
  EXPECT_EQ(host_.extent, SXRectD(0, 0, 470 - 1, 3 * 130 + 20));
  // Row-major: index 3 is the second cell of the second row; the margin falls into cell 0.
  EXPECT_EQ(list_.HitTest({10 + 225 + 1, 10 + 130 + 1}), 3);
  EXPECT_EQ(list_.HitTest({2, 2}), 0);
  // The second cell of the third row would be index 5, and five items end at index 4.
  EXPECT_EQ(list_.HitTest({10 + 225 + 1, 10 + 2 * 130 + 1}), -1);
  const SXRectD item = list_.GetItemRect(0);
  // Cell 0 spans 10 to 235 across and 10 to 140 down. Its item is inset by 7.5 on either side and
  // runs from 15 to 145, 5 past the cell's bottom.
  EXPECT_EQ(item, SXRectD(10 + 7.5, 10 + 5, 10 + 225 - 7.5, 10 + 130 - 5 + 10));
  EXPECT_EQ(list_.GetItemRect(9), SXRectD());

  // Column-major fills top to bottom: two rows fit in 300 - 20.
  list_.orientation = 0;
  list_.UpdateExtent();
  EXPECT_EQ(list_.GetRows(), 2);
  EXPECT_EQ(list_.GetColumns(), 3);
  // The two rows share the whole 280, so a cell grows from 130 to 140.
  EXPECT_EQ(list_.GetCellHeight(), 130 + 10);
  EXPECT_EQ(list_.HitTest({10 + 1, 10 + 140 + 1}), 1);
  EXPECT_EQ(list_.HitTest({10 + 220 + 1, 10 + 1}), 2);
}

TEST_F(ImageList, CaptionsThatHardlyFitAreCutWithoutACrash) {
  struct Case {
    double available;
    const char16_t* fitted;
  };
  const std::vector<double> widths(8, 10.0);
  const Case cases[] = {
      {5, u"..."},        {10, u"..."},      {25, u"..."},
      {30, u"..."},       {55, u"abcdefgh"},  // not all fit: 6 taken, 2 kept
      {100, u"abcdefgh"},
  };
  for (const Case& c : cases) {
    // No real width is negative, so the check below proves that the output was written.
    double width = -1;
    SXString fitted = CLLImageListControl::FitCaption(u"abcdefgh", widths, c.available, &width);
    // The expected text for 55 stands here; that row's text in the table is not compared.
    if (c.available == 55) {
      EXPECT_EQ(fitted, u"ab...");
    } else {
      EXPECT_EQ(fitted, c.fitted) << c.available;
    }
    EXPECT_GE(width, 0);
  }
  EXPECT_EQ(CLLImageListControl::FitCaption(u"", {}, 0, nullptr), u"");

  // Painted through real graphics into cells where one to three characters fit.
  for (double side : {1.0, 4.0, 8.0, 14.0}) {
    // The items are added anew after each change of size, so no fitted caption is left from the
    // size before.
    list_.SetPictureSize(side, side);
    list_.horizontalInset = 0;
    list_.RemoveAllItems();
    list_.AddItem(-1, Picture(30, 30), u"A rather long caption");
    list_.AddItem(-1, Picture(30, 30), u"W");
    TKBMContext canvas;
    ASSERT_TRUE(canvas.Create(200, 200));
    CTKGdiPlusDraw graphics(canvas);
    list_.Draw(&graphics, SXRectD(0, 0, 200, 200));
    const SXString& fitted = list_.GetItem(0)->GetFittedCaption();
    EXPECT_EQ(fitted.substr(fitted.size() - 3), u"...") << side;
  }
}

TEST_F(ImageList, ArrowKeysMoveTheCurrentItemWithinTheGrid) {
  list_.orientation = 1;
  Fill(5);  // two columns, rows of 2, 2, 1
  struct Step {
    int32_t key;
    int32_t expected;
  };
  // Without a current item the move starts at (0, 0): Right selects column 1 of row 0.
  const Step steps[] = {{kVkRight, 1}, {kVkRight, 1}, {kVkDown, 3}, {kVkDown, 3},
                        {kVkLeft, 2},  {kVkDown, 4},  {kVkLeft, 4}, {kVkUp, 2},
                        {kVkUp, 0},    {kVkUp, 0},    {kVkLeft, 0}};
  // Each step starts where the last one ended, in the grid 0 1 / 2 3 / 4. Down from 3 would reach
  // index 5, which does not exist, so the current item stays; at the edges nothing wraps around.
  for (const Step& s : steps) {
    list_.OnKeyDown(s.key, 0);
    EXPECT_EQ(list_.GetCurrent(), s.expected) << s.key;
  }
  // The last Left moved nothing, yet the key is still reported.
  EXPECT_EQ(recorder_.seen.back().kind, CSXImageListNotificationMessage::kKeyDown);
  EXPECT_EQ(recorder_.seen.back().value, kVkLeft);
  // With multiple selection the keys leave the selection alone.
  list_.multipleSelection = true;
  list_.ClearSelection();
  list_.OnKeyDown(kVkRight, 0);
  EXPECT_TRUE(list_.GetSelection().empty());
}

TEST_F(ImageList, ClicksReportTheirKindsInOrder) {
  list_.orientation = 1;
  Fill(3);
  list_.OnLButtonDown(20, 20, 0, 0);
  list_.OnLButtonUp(20, 20, 0, 0);
  using M = CSXImageListNotificationMessage;
  EXPECT_EQ(recorder_.Kinds(),
            (std::vector<int32_t>{M::kMayDrag, M::kButtonDown, M::kCurrentChanged, M::kButtonUp}));
  EXPECT_EQ(list_.GetCurrent(), 0);
  // Ignoring empty clicks: a release over nothing sends neither 1 nor 3.
  recorder_.seen.clear();
  list_.ignoreEmptyClicks = true;
  // This point lies in column 1 of row 2, index 5, and there are three items.
  list_.OnLButtonDown(300, 280, 0, 0);
  list_.OnLButtonUp(300, 280, 0, 0);
  EXPECT_EQ(recorder_.Kinds(), (std::vector<int32_t>{M::kMayDrag, M::kButtonDown}));
  // Without hover highlight every move over an item reports it; over nothing, once.
  recorder_.seen.clear();
  list_.OnMouseMove(20, 20, 0, 0);
  list_.OnMouseMove(21, 21, 0, 0);
  EXPECT_EQ(recorder_.Kinds(), (std::vector<int32_t>{M::kHoverItem, M::kHoverItem}));
  // Multiple selection toggles.
  list_.multipleSelection = true;
  // Items 1 and 2 go on, then 1 goes off. The current item falls back to 2, although 1 was passed
  // last, and item 0 from the earlier click is not part of the selection.
  list_.SetCurrent(1);
  list_.SetCurrent(2);
  list_.SetCurrent(1);
  EXPECT_EQ(list_.GetSelection(), (std::vector<int32_t>{2}));
  EXPECT_EQ(list_.GetCurrent(), 2);
}

TEST(ImageListDrag, OffersTheOwnersFormatFirstThenThePicture) {
  CWSXViewWin win;
  win.resize(300, 200);
  CSXImageStore store(true, 0);
  CLLImageListControl list;
  list.SetImageStore(&store);
  win.GetHostView()->AddListener(&list);
  Recorder recorder;
  list.AddListener(&recorder);
  list.orientation = 1;
  list.SetPictureSize(48, 48);
  list.AddItem(-1, Picture(48, 48, Qt::blue), u"");
  const int32_t clipart = GetClipboardFormatManager()->RegisterFormat(u"CBF_LM_CLIPART");
  const int32_t image = GetClipboardFormatManager()->GetImageId();

  QStringList formats;
  QByteArray value;
  // The runner holds references to this test's locals and copies the data out while the drag still
  // exists.
  CWSXView::SetDragRunner([&](QDrag& drag) {
    formats = drag.mimeData()->formats();
    value = drag.mimeData()->data(GetClipboardFormatManager()->GetNativeFormats(clipart).front());
  });
  recorder.answerFormat = clipart;
  recorder.answerValue = 42;
  // The press only prepares the drag; leaving the view with the button down starts it.
  list.OnLButtonDown(20, 20, 0, 0);
  list.OnMouseLeave(-5, 20, 0, 0);
  EXPECT_EQ(list.GetLastDragFormats(), (std::vector<int32_t>{clipart, image}));
  ASSERT_GE(formats.size(), 2);
  EXPECT_EQ(formats.front(), GetClipboardFormatManager()->GetNativeFormats(clipart).front());
  const int32_t expected = 42;
  // The owner's value travels as the four bytes of an int32_t in the machine's own order, so the
  // expected bytes are taken from memory too.
  EXPECT_EQ(value, QByteArray(reinterpret_cast<const char*>(&expected), 4));

  // An owner that answers no format: the picture alone.
  recorder.answerFormat = 0;
  // Emptied so that formats left from the first drag cannot satisfy the check below.
  formats.clear();
  list.OnLButtonDown(20, 20, 0, 0);
  list.OnMouseLeave(-5, 20, 0, 0);
  EXPECT_EQ(list.GetLastDragFormats(), (std::vector<int32_t>{image}));
  EXPECT_FALSE(formats.isEmpty());
  // An owner that refuses the drag: nothing starts.
  recorder.answerMayDrag = 0;
  formats.clear();
  list.OnLButtonDown(20, 20, 0, 0);
  list.OnMouseLeave(-5, 20, 0, 0);
  EXPECT_TRUE(formats.isEmpty());
  // The runner is static and would outlive the locals it refers to, so it is taken out before the
  // test ends.
  CWSXView::SetDragRunner({});
  // The view was declared first and outlives the list, so the list stops listening while both
  // exist.
  win.GetHostView()->RemoveListener(&list);
}

}  // namespace
