/*
 * Drives the clipboard controller, the host view's drag and drop and the tool tip controller, and
 * compares what comes back. The clipboard tests share QApplication's one clipboard, so it is
 * cleared before each of them, and their writes go between OpenClip and CloseClip. The drag tests
 * need no mouse: Qt drag events are sent to a host's viewport, and a recording view bound to that
 * host notes the callbacks with their arguments. A drag that starts in a view runs through a
 * scripted runner, which makes its events come in a fixed order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "tests/view/platform/HostTestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"
#include "view/platform/CWSXToolTipController.h"

namespace {

TEST(ClipboardFormats, ProgramNamesGetIdsInOrderAndMimeTypesOfOurOwn) {
  CSXClpBrdFormatManager* m = GetClipboardFormatManager();
  EXPECT_EQ(m->GetTextId(), kSXUnicodeString);
  EXPECT_EQ(m->GetImageId(), kSXImage);
  EXPECT_EQ(m->GetRichTextId(), kSXRtfText);
  EXPECT_EQ(m->GetNativeFormats(kCbfLmBranch), QStringList{"application/x-ideora-cbf-lm-branch"});
  EXPECT_EQ(m->GetNativeFormats(kSXRtfText), QStringList{"text/rtf"});
  // The way back from a MIME type to an id also covers common types such as image/png; a type that
  // belongs to no format answers 0.
  EXPECT_EQ(m->GetFormatId("text/plain"), kSXUnicodeString);
  EXPECT_EQ(m->GetFormatId("image/png"), kSXImage);
  EXPECT_EQ(m->GetFormatId("application/x-ideora-cbf-lm-qsymbol"), kCbfLmQSymbol);
  EXPECT_EQ(m->GetFormatId("application/x-unknown"), 0);

  // A name that makes no format uses up its id; the next name still gets a new one.
  CSXClpBrdFormatManager own;
  EXPECT_EQ(own.RegisterFormat(u"A_FORMAT"), 1);
  EXPECT_EQ(own.RegisterFormat(u"bad name/with slash"), 0);
  EXPECT_EQ(own.RegisterFormat(u""), 0);
  // A_FORMAT took 1 and the two refused names used up 2 and 3, although both were answered with 0.
  EXPECT_EQ(own.RegisterFormat(u"NEXT"), 4);
  // A second registration of a name answers the id it has.
  EXPECT_EQ(own.RegisterFormat(u"A_FORMAT"), 1);
  // The shared manager already holds the program's names, so registering them again must leave ids
  // and constants in step.
  EXPECT_EQ(m->RegisterFormat(u"CBF_LM_BRANCH"), kCbfLmBranch);
  EXPECT_EQ(m->RegisterFormat(u"SX_IMAGE"), kSXImage);
  EXPECT_EQ(m->GetImageId(), kSXImage);
}

// Clears the clipboard before each test, since it outlives the fixture and would still offer what
// the previous test put there. The controller is borrowed from GetClipboardController and is not
// deleted here.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { QApplication::clipboard()->clear(); }
  ISXClipboardController& clip = *GetClipboardController();
};

TEST_F(ClipboardTest, TextRoundTripsAndSettersNeedAnOpenClipboard) {
  // Read after SetUp has cleared the clipboard, so the higher number checked below comes from this
  // test's own write.
  const int32_t before = clip.GetSequenceNumber();
  EXPECT_FALSE(clip.SetClipText(u"closed"));
  EXPECT_FALSE(clip.SetFormatData(kCbfLmBranch, "x", 1));
  // In these tests false opens the clipboard for writing and true for reading private data and
  // pictures.
  ASSERT_TRUE(clip.OpenClip(false));
  EXPECT_TRUE(clip.SetClipText(u"abc"));
  EXPECT_TRUE(clip.CloseClip());
  EXPECT_GT(clip.GetSequenceNumber(), before);
  EXPECT_TRUE(clip.IsFormatAvailable(kSXUnicodeString));
  EXPECT_FALSE(clip.IsFormatAvailable(kCbfLmBranch));
  EXPECT_EQ(clip.GetFormatDataSize(kSXUnicodeString), 8);  // three characters and a zero
  SXString text;
  // Text can be read after CloseClip, unlike GetFormatData, which answers false on a closed
  // clipboard.
  ASSERT_TRUE(clip.GetClipText(text));
  EXPECT_EQ(text, u"abc");
  EXPECT_EQ(QApplication::clipboard()->text(), "abc");
}

// The command states ask after every key whether a paste could take the clipboard: the system
// is asked what it offers once per change of its data, and a change by another program is seen.
TEST_F(ClipboardTest, WhatIsOfferedIsAskedOncePerChangeAndFollowsOtherProgramsChanges) {
  // The cast reaches OfferAsks and holds only as long as GetClipboardController returns a
  // CSXClipboardController.
  auto& own = static_cast<CSXClipboardController&>(clip);
  const int32_t wanted[] = {kCbfLmBranch, kSXImage, kSXUnicodeString};
  QApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
  // Taken after setText but before the first query, so the one ask that this text costs falls
  // inside the count.
  const int64_t asks = own.OfferAsks();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(clip.GetPriorityFormat(wanted, 3), kSXUnicodeString);
    EXPECT_FALSE(clip.IsFormatAvailable(kSXImage));
  }
  // The loop makes 100 queries, two in each of 50 rounds, and together they add a single ask.
  EXPECT_EQ(own.OfferAsks(), asks + 1);

  auto* branch = new QMimeData;
  branch->setData(QStringLiteral("application/x-ideora-cbf-lm-branch"), "b");
  // The clipboard takes ownership of the mime data, which is why it is allocated with new and not
  // deleted.
  QApplication::clipboard()->setMimeData(branch);
  EXPECT_EQ(clip.GetPriorityFormat(wanted, 3), kCbfLmBranch);
  EXPECT_FALSE(clip.IsFormatAvailable(kSXUnicodeString));
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  QApplication::clipboard()->setImage(picture);
  EXPECT_EQ(clip.GetPriorityFormat(wanted, 3), kSXImage);
  QApplication::clipboard()->clear();
  EXPECT_EQ(clip.GetPriorityFormat(wanted, 3), 0);
  // One ask for the text, then one each for the branch, the picture and the clear: 1 + 3 = 4. The
  // second query on the branch adds none.
  EXPECT_EQ(own.OfferAsks(), asks + 4);
}

TEST_F(ClipboardTest, TextFromABlockStopsAtItsEndWithoutATerminator) {
  // Three characters without a zero, and an odd byte count: nothing is read past the block.
  const char16_t chars[] = {u'x', u'y', u'z', u'!'};
  ASSERT_TRUE(clip.OpenClip(false));
  // Seven bytes hold three whole characters of two bytes and half of the fourth, so the '!' is
  // dropped and "xyz" remains.
  ASSERT_TRUE(clip.SetFormatData(kSXUnicodeString, chars, 7));
  clip.CloseClip();
  SXString text;
  ASSERT_TRUE(clip.GetClipText(text));
  EXPECT_EQ(text, u"xyz");
  // One byte is less than a single UTF-16 character, so the result is empty.
  EXPECT_EQ(SXTextFromUtf16Block(reinterpret_cast<const char*>(chars), 1), u"");
}

TEST_F(ClipboardTest, PrivateFormatsImagesAndRichTextRoundTripAndPriorityPicksInOrder) {
  TKBMContext picture;
  ASSERT_TRUE(picture.Create(3, 2));
  // One coloured pixel gives the comparison below something to find; a blank picture of the right
  // size would fail it.
  picture.Image().setPixelColor(1, 1, QColor(10, 20, 30, 255));
  // The zero among the bytes matters: the size asserted later is 4, so the block must not end at a
  // zero as a string would.
  const char branch[] = {1, 2, 0, 3};
  ASSERT_TRUE(clip.OpenClip(false));
  EXPECT_TRUE(clip.SetFormatData(kCbfLmBranch, branch, 4));
  EXPECT_TRUE(clip.SetClipImage(picture));
  EXPECT_TRUE(clip.SetClipText(u"topic"));
  // Nine is the length of the text without its terminator, so the data read back must have no zero
  // at its end.
  EXPECT_TRUE(clip.SetFormatData(kSXRtfText, "{\\rtf1 x}", 9));
  EXPECT_FALSE(clip.SetFormatData(kSXImage, "xx", 2));  // pictures go through SetClipImage
  clip.CloseClip();

  const int32_t wanted[] = {kSXImage, kSXUnicodeString};
  EXPECT_EQ(clip.GetPriorityFormat(wanted, 2), kSXImage);
  // The order of the caller's list decides, not that of the writes: the clipart format is not
  // offered and is passed over, then text wins although the picture was set before it.
  const int32_t textFirst[] = {kCbfLmClipart, kSXUnicodeString, kSXImage};
  EXPECT_EQ(clip.GetPriorityFormat(textFirst, 3), kSXUnicodeString);
  EXPECT_TRUE(clip.IsFormatAvailable(kSXRtfText));
  // One for each of the four successful setters; the check leaves room for further formats that
  // the platform adds.
  EXPECT_GE(clip.CountFormats(), 4);

  ASSERT_TRUE(clip.OpenClip(true));
  ASSERT_EQ(clip.GetFormatDataSize(kCbfLmBranch), 4);
  char read[8] = {};
  EXPECT_TRUE(clip.GetFormatData(kCbfLmBranch, read, 2));  // capacity bounds the copy
  EXPECT_EQ(read[0], 1);
  EXPECT_EQ(read[1], 2);
  EXPECT_EQ(read[2], 0);
  std::unique_ptr<TKBMContext> back;
  ASSERT_TRUE(clip.GetClipImage(back));
  EXPECT_TRUE(BitmapContextsEqual(back.get(), &picture));
  // The caller owns the buffer, so its size is asked first and then passed as the capacity.
  std::string rtf(static_cast<size_t>(clip.GetFormatDataSize(kSXRtfText)), '\0');
  EXPECT_TRUE(clip.GetFormatData(kSXRtfText, rtf.data(), static_cast<int32_t>(rtf.size())));
  EXPECT_EQ(rtf, "{\\rtf1 x}");
  clip.CloseClip();
  EXPECT_FALSE(clip.GetFormatData(kCbfLmBranch, read, 8));  // closed again
}

TEST_F(ClipboardTest, ForeignPicturesAreDecodedByQtAndBrokenOnesRefused) {
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // QImage writes the PNG through the buffer into the byte array, which works only while the
  // buffer is open for writing.
  red.save(&buffer, "PNG");
  auto* data = new QMimeData;
  // Set as encoded PNG bytes and not with setImage, so the picture has to be decoded on the way
  // back.
  data->setData("image/png", png);
  QApplication::clipboard()->setMimeData(data);
  EXPECT_TRUE(clip.IsFormatAvailable(kSXImage));
  ASSERT_TRUE(clip.OpenClip(true));
  std::unique_ptr<TKBMContext> image;
  ASSERT_TRUE(clip.GetClipImage(image));
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->Image().pixelColor(2, 2), QColor(Qt::red));
  clip.CloseClip();

  // A header that claims a huge picture, and bytes that are no picture at all.
  for (QByteArray bad : {png.left(40) + QByteArray(20, '\0'), QByteArray("not a picture")}) {
    // Only the cut PNG is patched: it has 40 + 20 = 60 bytes, the plain text 13. A PNG keeps its
    // width in bytes 16 to 19, high byte first, so on a little-endian machine the stored FF FF FF
    // 00 reads as 0xFFFFFF00. The loop variable is a copy, so png itself stays whole.
    if (bad.size() > 24) {
      const uint32_t huge = 0x00FFFFFF;
      std::memcpy(bad.data() + 16, &huge, 4);
    }
    auto* broken = new QMimeData;
    broken->setData("image/png", bad);
    QApplication::clipboard()->setMimeData(broken);
    ASSERT_TRUE(clip.OpenClip(true));
    std::unique_ptr<TKBMContext> none;
    EXPECT_FALSE(clip.GetClipImage(none));
    EXPECT_EQ(none, nullptr);
    clip.CloseClip();
  }
}

// ---- drag and drop

struct DropView : ProbeView {
  // Answers both the enter and each move over the view.
  bool acceptEnter = true;
  bool cancelOnReenter = false;
  // Zero means no choice of its own: GetDropFormat then takes the first id it is offered, or 0 if
  // there is none.
  int32_t choose = 0;
  SXString dragText = u"dragged";
  std::vector<SXString> texts;
  std::vector<QImage> images;
  std::vector<std::string> blobs;
  std::string drag = "payload";

  int32_t GetDropFormat(const int32_t* ids, int32_t count, ISXView*) override {
    Note("Choose", {double(count)});
    return choose ? choose : (count > 0 ? ids[0] : 0);
  }
  bool OnDragEnter(const int32_t*, int32_t count, double x, double y, ISXView*) override {
    Note("DragEnter", {double(count), x, y});
    return acceptEnter;
  }
  bool OnDragOver(double x, double y, ISXView*) override {
    Note("DragOver", {x, y});
    return acceptEnter;
  }
  void OnDragLeave() override { Note("DragLeave"); }
  void OnDropText(const SXString& t, double x, double y, ISXView*) override {
    texts.push_back(t);
    Note("DropText", {x, y});
  }
  void OnDropImage(TKBMContext* image, double x, double y, ISXView*) override {
    // A deep copy, so the recorded pixels do not depend on the context after the callback has
    // returned.
    images.push_back(image->Image().copy());
    Note("DropImage", {x, y});
  }
  void OnDropData(const void* data, int32_t size, int32_t format, double x, double y,
                  ISXView*) override {
    // Built from pointer and size, so zero bytes inside private data are kept.
    blobs.emplace_back(static_cast<const char*>(data), static_cast<size_t>(size));
    Note("DropData", {double(format), x, y});
  }
  bool GetDragText(SXString& text) override {
    text = dragText;
    return true;
  }
  // Hands out a pointer into the member string, valid until drag is changed or destroyed. No
  // format is passed in, so the same bytes serve for any private format.
  const void* GetDragData(int32_t* size) override {
    *size = static_cast<int32_t>(drag.size());
    return drag.data();
  }
  bool OnDragReenter() override {
    Note("Reenter");
    return cancelOnReenter;
  }
};

// The first bound view that handles a drag notification ends it, so the drop view is alone.
struct DropFixture : HostFixture {
  DropView drop;
  DropFixture() {
    host()->RemoveListener(&probe);
    host()->AddListener(&drop);
  }
  // This runs before the destructor of HostFixture, which removes the probe, so the probe is bound
  // again here. The drop view must be unbound now because it is destroyed before the base and its
  // window.
  ~DropFixture() {
    host()->RemoveListener(&drop);
    host()->AddListener(&probe);
  }
};

// Sends a drag enter directly to the widget and returns the action settled on, or IgnoreAction if
// the event was refused. An accepted enter can carry IgnoreAction as well, when the view declines,
// so accepted tells the two cases apart. The caller keeps ownership of data.
Qt::DropAction Enter(QWidget* target, QMimeData* data, QPointF at, Qt::DropActions allowed,
                     Qt::KeyboardModifiers keys = Qt::NoModifier, bool* accepted = nullptr) {
  QDragEnterEvent e(at.toPoint(), allowed, data, Qt::LeftButton, keys);
  QApplication::sendEvent(target, &e);
  if (accepted) *accepted = e.isAccepted();
  return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
}

// Qt hands a drop to the window that took the drag's enter, so a drop comes after an enter.
Qt::DropAction Drop(QWidget* target, QMimeData* data, QPointF at, Qt::DropActions allowed,
                    Qt::KeyboardModifiers keys = Qt::NoModifier) {
  bool taken = false;
  Enter(target, data, at, allowed, keys, &taken);
  if (!taken) return Qt::IgnoreAction;
  QDropEvent e(at, allowed, data, Qt::LeftButton, keys);
  QApplication::sendEvent(target, &e);
  return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
}

TEST(ViewHostDragAndDrop, TextFromAnotherProgramMovesWithoutKeysAndCopiesWithCtrl) {
  DropFixture f;
  QMimeData data;
  data.setText("hello");
  const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
  EXPECT_EQ(Enter(f.viewport(), &data, QPointF(30, 40), both), Qt::MoveAction);
  EXPECT_EQ(Enter(f.viewport(), &data, QPointF(30, 40), both, Qt::ControlModifier), Qt::CopyAction);
  // The source allows only a copy, so the move that is otherwise the choice without keys is not
  // available.
  EXPECT_EQ(Enter(f.viewport(), &data, QPointF(30, 40), Qt::CopyAction), Qt::CopyAction);
  // The first argument is the number of formats offered: plain text gives one.
  EXPECT_EQ(f.drop.Named("DragEnter").back(), (ProbeCall{"DragEnter", {1, 30, 40}}));

  EXPECT_EQ(Drop(f.viewport(), &data, QPointF(31, 41), both), Qt::MoveAction);
  EXPECT_EQ(f.drop.texts, std::vector<SXString>{u"hello"});
  EXPECT_EQ(f.drop.Named("DropText").back(), (ProbeCall{"DropText", {31, 41}}));

  // A view that refuses leaves the drag without an effect, but still hears it move.
  f.drop.acceptEnter = false;
  bool taken = false;
  EXPECT_EQ(Enter(f.viewport(), &data, QPointF(30, 40), both, Qt::NoModifier, &taken),
            Qt::IgnoreAction);
  EXPECT_TRUE(taken);
}

TEST(ViewHostDragAndDrop, DataWithoutAKnownFormatNeverReachesTheDropOperations) {
  DropFixture f;
  QMimeData data;
  data.setData("application/x-something-else", "zzz");
  // Starts as true, so the false expected below must have been written by Enter.
  bool taken = true;
  EXPECT_EQ(Enter(f.viewport(), &data, QPointF(5, 5), Qt::CopyAction, Qt::NoModifier, &taken),
            Qt::IgnoreAction);
  EXPECT_FALSE(taken);
  // Qt delivers no drop after a refused enter; the host refuses one all the same.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Called directly, because Drop would return after the refused enter and never get this far.
  f.host()->OnWindowDrop(&drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_TRUE(f.drop.Named("DragEnter").empty());
  EXPECT_TRUE(f.drop.Named("Choose").empty());
  EXPECT_TRUE(f.drop.texts.empty());
}

TEST(ViewHostDragAndDrop, PicturesAndPrivateDataAreDeliveredAndBrokenPicturesDropped) {
  DropFixture f;
  QImage blue(5, 3, QImage::Format_ARGB32);
  blue.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  blue.save(&buffer, "PNG");
  QMimeData picture;
  picture.setData("image/png", png);
  EXPECT_NE(Drop(f.viewport(), &picture, QPointF(7, 8), Qt::CopyAction), Qt::IgnoreAction);
  ASSERT_EQ(f.drop.images.size(), 1u);
  EXPECT_EQ(f.drop.images[0].size(), QSize(5, 3));
  EXPECT_EQ(f.drop.images[0].pixelColor(1, 1), QColor(Qt::blue));

  QMimeData broken;
  // Thirty bytes end inside the PNG's header chunk, which runs to byte 33, so there are no pixels
  // to decode and the number of pictures stays at one.
  broken.setData("image/png", png.left(30));
  Drop(f.viewport(), &broken, QPointF(7, 8), Qt::CopyAction);
  EXPECT_EQ(f.drop.images.size(), 1u);

  QMimeData branch;
  // The length is given because the data holds a zero; without it the array would end after the
  // first byte.
  branch.setData("application/x-ideora-cbf-lm-branch", QByteArray("\x01\x00\x02", 3));
  Drop(f.viewport(), &branch, QPointF(9, 10), Qt::CopyAction);
  ASSERT_EQ(f.drop.blobs.size(), 1u);
  EXPECT_EQ(f.drop.blobs[0], std::string("\x01\x00\x02", 3));
  EXPECT_EQ(f.drop.Named("DropData").back(), (ProbeCall{"DropData", {kCbfLmBranch, 9, 10}}));
}

// Installs a script that StartDragDrop runs in place of a real drag, and removes it when
// destroyed. The runner is shared by all views: the script installed last is the one that runs,
// and the destructor sets none rather than bringing back an earlier one.
class ScriptedDrag {
 public:
  explicit ScriptedDrag(std::function<void(QDrag&)> script) {
    CWSXView::SetDragRunner(std::move(script));
  }
  ~ScriptedDrag() { CWSXView::SetDragRunner(nullptr); }
};

TEST(ViewHostDragAndDrop, ADragOutAndBackAnswersWithTheComeBackPoint) {
  DropFixture source;
  DropFixture other;
  // The extent must exceed the 400 by 300 viewport, or there would be nothing to scroll and the
  // point checked below would not differ from the viewport's.
  source.host()->SetExtent(SXRectD(0, 0, 2000, 2000));
  source.host()->ScrollTo(100, 50);
  // QDrag owns its mime data, so the script copies what the test wants to look at after the drag.
  QMimeData seen;
  ScriptedDrag script([&](QDrag& drag) {
    seen.setText(drag.mimeData()->text());
    seen.setData("application/x-ideora-cbf-lm-branch",
                 drag.mimeData()->data("application/x-ideora-cbf-lm-branch"));
    Enter(other.viewport(), drag.mimeData(), QPointF(10, 10), drag.supportedActions());
    // No real drag loop is running, so the leave has to be sent by hand before the drag enters the
    // source again.
    QDragLeaveEvent leave;
    QApplication::sendEvent(other.viewport(), &leave);
    Enter(source.viewport(), drag.mimeData(), QPointF(20, 30), drag.supportedActions());
  });
  const int32_t formats[] = {kSXUnicodeString, kCbfLmBranch, kSXRtfText};
  SXPointD back;
  EXPECT_EQ(source.drop.StartDragDrop(formats, 3, &back), ISXViewController::kDragCameBack);
  // The point is in the view's coordinates: viewport point (20, 30) plus scroll position (100, 50)
  // gives (120, 80).
  EXPECT_EQ(back.x, 120);
  EXPECT_EQ(back.y, 80);
  EXPECT_EQ(seen.text(), "dragged");
  EXPECT_EQ(seen.data("application/x-ideora-cbf-lm-branch"), QByteArray("payload"));
  EXPECT_EQ(other.drop.Named("DragEnter").size(), 1u);
  EXPECT_EQ(source.drop.Named("Reenter").size(), 1u);
  EXPECT_TRUE(source.drop.Named("DragEnter").empty());  // its own drag is no drop for it

  // Without coming back the drag just ends; with nothing to drag nothing runs.
  ScriptedDrag away([&](QDrag& drag) {
    Enter(other.viewport(), drag.mimeData(), QPointF(10, 10), drag.supportedActions());
  });
  // The script built last now runs and never returns to the source, so the answer is a plain end.
  // Only the first format, the text, is dragged.
  EXPECT_EQ(source.drop.StartDragDrop(formats, 1, &back), ISXViewController::kDragEnded);
  EXPECT_EQ(source.drop.StartDragDrop(nullptr, 0, &back), ISXViewController::kNothingDragged);
  // A private format nobody registered ends the drag before it starts.
  const int32_t unknown[] = {999};
  EXPECT_EQ(source.drop.StartDragDrop(unknown, 1, &back), ISXViewController::kNothingDragged);
}

// ---- tool tips

TEST(ViewToolTips, TwoCallsRegisterOneToolAndRemovingUnregisters) {
  HostFixture f;
  CWSXToolTipController tips;
  ProbeView unbound;
  tips.SetToolTip(u"first", &unbound);  // no window: ignored
  EXPECT_EQ(tips.GetToolCount(), 0u);
  tips.RemoveToolTip(&f.probe);  // never had a tip
  EXPECT_EQ(tips.GetToolCount(), 0u);
  // No tool is registered yet, so there is nothing to relay to; the same call answers true once
  // the probe has a tip.
  EXPECT_FALSE(tips.RelayEvent(f.viewport(), nullptr));

  tips.SetToolTip(u"first", &f.probe);
  tips.SetToolTip(u"second", &f.probe);
  EXPECT_EQ(tips.GetToolCount(), 1u);
  // The later text replaces the earlier one and ends up as the host window's own Qt tool tip,
  // unchanged because it is short.
  EXPECT_EQ(f.win.toolTip(), "second");
  EXPECT_TRUE(tips.RelayEvent(f.viewport(), nullptr));
  const SXString longText(200, u'w');
  tips.SetToolTip(longText, &f.probe);
  // A text of 200 characters is wrapped in markup with a fixed width, so Qt breaks it into lines
  // instead of showing one very long one.
  EXPECT_TRUE(f.win.toolTip().contains("width=\"300\""));
  tips.RemoveToolTip(&f.probe);
  EXPECT_EQ(tips.GetToolCount(), 0u);
  EXPECT_TRUE(f.win.toolTip().isEmpty());
  EXPECT_NE(GetToolTipController(), nullptr);
}

}  // namespace
