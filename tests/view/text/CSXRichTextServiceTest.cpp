/*
 * Checks the rich text service from the caller's side: text or RTF is loaded, edited through a
 * selection, and read back as plain text, RTF, format runs or the underlying QTextDocument. The
 * formatting setters and getters work on the current selection, so each SetSelection decides what
 * the calls after it touch, and several tests rely on the selection left by an earlier step.
 * GetText(true) writes RTF and GetText(false) plain text, which lets a second service reload the
 * first one's output. The clipboard test goes through QGuiApplication's clipboard, and a small
 * listener class records key notifications.
 */
#include "view/text/CSXRichTextService.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>

#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRtfReader.h"
#include "view/text/IVTextHost.h"

namespace {

// The optional result receives GetFormatRuns' return value, which counts text positions and not
// runs.
std::vector<RichTextFormatRun> RunsOf(CSXRichTextService& service, int32_t* result = nullptr) {
  std::vector<RichTextFormatRun> runs;
  const int32_t n = service.GetFormatRuns(runs);
  if (result) *result = n;
  return runs;
}

// The kind is part of the string, so two colours with equal channels but different kinds do not
// compare as equal.
std::string Rgb(const TK_COLOR& c) {
  return std::to_string(c.kind) + ":" + std::to_string(c.Red()) + "," + std::to_string(c.Green()) +
         "," + std::to_string(c.Blue());
}

// Flattens the runs into one string, so a mismatch between two lists prints as readable text. The
// style flags are printed as numbers because they carry bit values and not just 0 or 1.
std::string Describe(const std::vector<RichTextFormatRun>& runs) {
  std::string out;
  for (const auto& r : runs) {
    out += "[" + SXToUtf8(r.faceName) + " " + std::to_string(r.size) + "pt b" +
           std::to_string(r.bold) + " i" + std::to_string(r.italic) + " u" +
           std::to_string(r.underline) + " s" + std::to_string(r.strikeOut) + " c" +
           Rgb(r.textColor) + " bg" + Rgb(r.backColor) + " cs" + std::to_string(r.charSet) + " pf" +
           std::to_string(r.pitchAndFamily) + " x" + std::to_string(r.count) + "]";
  }
  return out;
}

// The check runs twice per case, on the document first loaded and on the one reloaded from the
// written RTF. A null check leaves only the text and the round trip to be compared.
struct RoundTripCase {
  const char* rtf;
  std::u16string text;
  std::function<void(const std::vector<RichTextFormatRun>&, const QTextDocument&)> check;
};

TEST(CSXRichTextService, RtfRoundTripsToIdenticalFormatRuns) {
  using Runs = std::vector<RichTextFormatRun>;
  const RoundTripCase cases[] = {
      {R"({\rtf1 a{\b bold}c})", u"aboldc",
       [](const Runs& r, const QTextDocument&) {
         ASSERT_EQ(r.size(), 3u);
         // Each style has its own bit instead of a plain 1: bold is 1 here, and the next cases
         // expect 2 for italic, 4 for underline and 8 for strikeout.
         EXPECT_EQ(r[1].bold, 1);
         EXPECT_EQ(r[1].count, 4);
       }},
      {R"({\rtf1 {\i it}})", u"it",
       [](const Runs& r, const QTextDocument&) { EXPECT_EQ(r[0].italic, 2); }},
      {R"({\rtf1 {\ul un}x})", u"unx",
       [](const Runs& r, const QTextDocument&) { EXPECT_EQ(r[0].underline, 4); }},
      {R"({\rtf1 {\strike st}x})", u"stx",
       [](const Runs& r, const QTextDocument&) { EXPECT_EQ(r[0].strikeOut, 8); }},
      {R"({\rtf1 \fs18 small\fs56 big})", u"smallbig",
       [](const Runs& r, const QTextDocument&) {
         ASSERT_EQ(r.size(), 2u);
         // \fs counts half points, so 18 gives 9 points and 56 gives 28.
         EXPECT_EQ(r[0].size, 9);
         EXPECT_EQ(r[1].size, 28);
       }},
      {R"({\rtf1{\colortbl ;\red255\green0\blue0;\red0\green128\blue255;}\cf1 red\cf2\highlight1 blue\cf0 auto})",
       u"redblueauto",
       [](const Runs& r, const QTextDocument&) {
         ASSERT_EQ(r.size(), 3u);
         EXPECT_EQ(Rgb(r[0].textColor), "1:255,0,0");
         EXPECT_EQ(Rgb(r[1].textColor), "1:0,128,255");
         // \highlight1 picks from the same colour table as \cf, where entry 1 is red.
         EXPECT_EQ(Rgb(r[1].backColor), "1:255,0,0");
         // Entry 0 of this table is empty, so \cf0 returns to the automatic colour, reported as
         // the window text colour.
         EXPECT_EQ(r[2].textColor, TK_COLOR(CSXRichTextService::kWindowTextColor));
       }},
      {R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fprq2\fcharset204 Times New Roman;}}\f0 a\f1 b})",
       u"ab",
       [](const Runs& r, const QTextDocument&) {
         ASSERT_EQ(r.size(), 2u);
         EXPECT_EQ(r[0].faceName, u"Arial");
         // The family sits in the high four bits and the pitch in the low ones. \fswiss without
         // \fprq gives 0x20, while \froman with \fprq2 gives 0x10 + 0x02 = 0x12.
         EXPECT_EQ(r[0].pitchAndFamily, 0x20);
         EXPECT_EQ(r[1].faceName, u"Times New Roman");
         EXPECT_EQ(r[1].charSet, 204);
         EXPECT_EQ(r[1].pitchAndFamily, 0x12);
       }},
      {R"({\rtf1\pard\qc centre\par\pard\qr\li720\ri360\fi-240 right\par\pard\qj just})",
       u"centre\nright\njust",
       [](const Runs&, const QTextDocument& d) {
         ASSERT_EQ(d.blockCount(), 3);
         EXPECT_EQ(d.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                   Qt::AlignHCenter);
         const QTextBlockFormat second = d.begin().next().blockFormat();
         EXPECT_EQ(second.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
         // Twips become pixels at 96 dpi: 720 / 1440 * 96 = 48, and in the same way 360 gives 24
         // and -240 gives -16.
         EXPECT_DOUBLE_EQ(second.leftMargin(), 48.0);
         EXPECT_DOUBLE_EQ(second.rightMargin(), 24.0);
         EXPECT_DOUBLE_EQ(second.textIndent(), -16.0);
         EXPECT_EQ(d.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                   Qt::AlignJustify);
       }},
      {R"({\rtf1 \u1055?\u1088?\u8364?\u-10179?\u-8704?})", u"\u041F\u0440\u20AC\U0001F600",
       nullptr},
      {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'e9t\'e9 \'80})",
       u"\u00E9t\u00E9 \u20AC",
       [](const Runs& r, const QTextDocument&) { EXPECT_EQ(r[0].charSet, 0); }},
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'cf\'f0\'e8\'e2\'e5\'f2})",
       u"\u041F\u0440\u0438\u0432\u0435\u0442",
       [](const Runs& r, const QTextDocument&) { EXPECT_EQ(r[0].charSet, 204); }},
      {R"({\rtf1 a\tab b\line c\par\par {\b\fs40 x}\par})", u"a\tb\nc\n\nx", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    CSXRichTextService first;
    ASSERT_TRUE(first.SetText(SXFromUtf8(c.rtf)));
    EXPECT_EQ(SXToUtf8(first.GetText(false)), SXToUtf8(c.text));
    int32_t n = 0;
    const auto runs = RunsOf(first, &n);
    // One position per UTF-16 unit plus one for the final paragraph mark: "aboldc" gives 7, and a
    // surrogate pair counts as two.
    EXPECT_EQ(n, static_cast<int32_t>(c.text.size()) + 1);
    if (c.check) c.check(runs, first.GetDocument());

    const SXString written = first.GetText(true);
    ASSERT_TRUE(CSXRichTextService::IsRtfText(written));
    CSXRichTextService second;
    ASSERT_TRUE(second.SetText(written)) << SXToUtf8(written);
    EXPECT_EQ(second.GetText(false), first.GetText(false));
    const auto again = RunsOf(second);
    // Compares the runs of the reloaded text with those of the first load, so a format lost or
    // altered by the writer shows up even where the case has no check of its own.
    EXPECT_EQ(Describe(again), Describe(runs)) << SXToUtf8(written);
    if (c.check) c.check(again, second.GetDocument());
    // the same RTF once more gives the same bytes: nothing drifts
    EXPECT_EQ(second.GetText(true), written);
  }
}

TEST(CSXRichTextService, OnlyTheExactPrefixMakesRtf) {
  CSXRichTextService service;
  ASSERT_TRUE(service.SetText(u"{\\rtf1 {\\b x}}"));
  EXPECT_EQ(service.GetText(false), u"x");
  // A leading blank, upper-case letters or a cut-off prefix makes the whole string plain text, so
  // its braces and control words read back as typed.
  for (const SXString& plain : {SXString(u" {\\rtf1 {\\b x}}"), SXString(u"{\\RTF1 {\\b x}}"),
                                SXString(u"{\\rt"), SXString(u"line one\r\nline two")}) {
    ASSERT_TRUE(service.SetText(plain));
    SXString expected = plain;
    // A CR LF pair becomes a single paragraph break and reads back as one newline.
    if (plain.find(u"\r\n") != SXString::npos) expected = u"line one\nline two";
    EXPECT_EQ(service.GetText(false), expected);
  }
}

TEST(CSXRichTextService, MalformedRtfLeavesTheTextAsItWas) {
  CSXRichTextService service;
  ASSERT_TRUE(service.SetText(u"{\\rtf1 {\\b kept}}"));
  EXPECT_FALSE(service.SetText(u"{\\rtf1 {\\b broken"));
  // 5000 groups are opened and none is closed. Like the unterminated text before it, this must be
  // refused without replacing the loaded document.
  EXPECT_FALSE(service.SetText(SXString(u"{\\rtf1 ") + SXString(5000, u'{')));
  EXPECT_EQ(service.GetText(false), u"kept");
  uint32_t effects = 0;
  // The text alone would not show whether the formats survived, so the whole of it is selected and
  // must still be bold throughout.
  service.SetSelection(0, -1);
  service.GetEffects(effects);
  EXPECT_EQ(effects, CSXRichTextService::kBold);
}

// A text loaded only to be formatted and read back is laid out by nothing, and reads back the
// RTF a text loaded by SetText does after the same edits.
TEST(CSXRichTextService, ATextLoadedToFormatIsNotLaidOutAndWritesTheSameRtf) {
  // Covers plain, empty, two-paragraph and RTF input. The last entry is malformed, so SetText
  // refuses it and the edits then fall on the "before" text loaded first.
  const SXString texts[] = {u"Topic 6", u"", u"two\nlines", u"{\\rtf1 {\\b bold} plain}",
                            u"{\\rtf1 broken"};
  // The first three change one property each and the last combines several. Font sizes are in
  // twips, twenty to the point, so 360 is 18 points and 200 is 10.
  const std::function<void(CSXRichTextService&)> edits[] = {
      [](CSXRichTextService& s) { s.SetFaceName(u"Courier New"); },
      [](CSXRichTextService& s) { s.SetFontSize(360); },
      [](CSXRichTextService& s) { s.SetEffects(CSXRichTextService::kItalic); },
      [](CSXRichTextService& s) {
        s.SetFaceName(u"Times New Roman");
        s.SetFontSize(200);
        s.SetEffects(CSXRichTextService::kBold | CSXRichTextService::kUnderline);
        s.SetTextColor(0x0000FF);
        s.SetBackColor(0x00FF00);
      },
  };
  // Searches the document's children for a layout object instead of calling documentLayout(),
  // which would create one on demand and make the answer true for any document.
  const auto laidOut = [](const CSXRichTextService& s) {
    return s.GetDocument().findChild<QAbstractTextDocumentLayout*>(
               QString(), Qt::FindDirectChildrenOnly) != nullptr;
  };
  for (const SXString& text : texts) {
    for (size_t e = 0; e < std::size(edits); ++e) {
      SCOPED_TRACE(SXToUtf8(text) + " / edit " + std::to_string(e));
      CSXRichTextService measured;
      CSXRichTextService formatted;
      // Each loads over a text of its own, as a service styling a whole subtree does.
      measured.SetText(u"before");
      formatted.SetTextToFormat(u"before");
      EXPECT_EQ(measured.SetText(text), formatted.SetTextToFormat(text));
      for (CSXRichTextService* s : {&measured, &formatted}) {
        // With an empty text there is nothing to select, so the edits apply at the insertion point
        // that loading left.
        if (s->GetTextLength() > 0) s->SetSelection(0, -1);
        edits[e](*s);
      }
      EXPECT_EQ(formatted.GetText(true), measured.GetText(true));
      EXPECT_EQ(formatted.GetText(false), measured.GetText(false));
      // Asked only after the edits and both GetText calls, so it also shows that none of these
      // brings a layout into being.
      EXPECT_FALSE(laidOut(formatted));
      EXPECT_TRUE(laidOut(measured));  // the check above sees a layout where there is one
    }
  }
}

TEST(CSXRichTextService, FormatRunsCountEveryPositionWithTheFinalMark) {
  CSXRichTextService service;
  // Starts with one element so that a cleared vector could be told from an untouched one.
  std::vector<RichTextFormatRun> runs{RichTextFormatRun{}};
  EXPECT_EQ(service.GetFormatRuns(runs), 0);  // empty: the vector is not touched
  EXPECT_EQ(runs.size(), 1u);

  service.SetText(u"ab");
  int32_t n = 0;
  runs = RunsOf(service, &n);
  // Two letters and the final mark make three positions. All share one format, so a single run
  // covers them.
  EXPECT_EQ(n, 3);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].count, 3);
  // These are the defaults of text loaded without formatting: Arial, 12 points, on the automatic
  // window background.
  EXPECT_EQ(runs[0].faceName, u"Arial");
  EXPECT_EQ(runs[0].size, 12);
  EXPECT_EQ(runs[0].backColor, TK_COLOR(CSXRichTextService::kWindowColor));
}

TEST(CSXRichTextService, SelectionFormats) {
  CSXRichTextService service;
  service.SetText(u"abcd");

  service.SetSelection(0, 2);
  // Sizes are cut to whole points: 250 twips are 12.5 points, which becomes 12 points or 240
  // twips. 19 twips are less than one point and give 0.
  EXPECT_TRUE(service.SetFontSize(250));
  int32_t twips = 0;
  service.GetFontSize(twips);
  EXPECT_EQ(twips, 240);
  EXPECT_EQ(CSXRichTextService::WholePointTwips(19), 0);
  service.SetFontSize(19);  // below one point: the size stays
  service.GetFontSize(twips);
  EXPECT_EQ(twips, 240);

  // The selection is still 0 to 2, so only half of the text gets the colour and the whole
  // selection reads as mixed.
  service.SetBackColor(0x00FF00);
  service.SetSelection(0, -1);
  int32_t back = 0;
  service.GetBackColor(back);
  EXPECT_EQ(back, -1);  // mixed backgrounds
  service.SetSelection(0, 1);
  service.GetBackColor(back);
  EXPECT_EQ(back, 0x00FF00);

  service.SetSelection(1, 3);
  service.SetEffects(CSXRichTextService::kBold | CSXRichTextService::kUnderline);
  uint32_t effects = 0;
  service.GetEffects(effects);
  EXPECT_EQ(effects, CSXRichTextService::kBold | CSXRichTextService::kUnderline);
  service.SetSelection(0, -1);
  service.GetEffects(effects);
  EXPECT_EQ(effects, 0u);                           // only part of the text is bold
  service.SetEffects(CSXRichTextService::kItalic);  // mixed bold stays as it is
  // The character at 1 was already bold and underlined, so seeing all three bits shows that italic
  // was added without clearing the styles that were mixed over the selection.
  service.SetSelection(1, 2);
  service.GetEffects(effects);
  EXPECT_EQ(effects, CSXRichTextService::kBold | CSXRichTextService::kItalic |
                         CSXRichTextService::kUnderline);

  service.SetTextColor(0x123456);
  uint32_t color = 0;
  service.GetTextColor(color);
  EXPECT_EQ(color, 0x123456u);
  EXPECT_TRUE(service.SetFaceName(u"DejaVu Sans"));
  SXString face;
  service.GetFaceName(face);
  EXPECT_EQ(face, u"DejaVu Sans");
  TKLogFont font;
  service.GetFont(font);
  EXPECT_EQ(font.faceName, u"DejaVu Sans");
  EXPECT_EQ(font.weight, 700);
  EXPECT_TRUE(font.italic);

  TKLogFont set;
  set.faceName = u"DejaVu Serif";
  set.height = -16;  // 16 pixels at 96 dpi: 12 points
  set.weight = 400;
  set.strikeOut = true;
  // Selects everything first, so that the one font replaces the differing faces, sizes and weights
  // left by the steps above.
  service.SetSelection(0, -1);
  service.SetFont(set);
  service.GetFont(font);
  EXPECT_EQ(font.faceName, u"DejaVu Serif");
  // The two calls use different units: SetFont was given a negative height in pixels, while
  // GetFont answers in points.
  EXPECT_EQ(font.height, 12);
  EXPECT_EQ(font.weight, 400);
  EXPECT_TRUE(font.strikeOut);
  EXPECT_EQ(service.GetSelectionType(),
            CSXRichTextService::kSelText | CSXRichTextService::kSelMultiChar);
  // Equal start and end make a caret, which counts as an empty selection even inside text.
  service.SetSelection(2, 2);
  EXPECT_EQ(service.GetSelectionType(), CSXRichTextService::kSelEmpty);
}

TEST(CSXRichTextService, AlignmentKinds) {
  CSXRichTextService service;
  service.SetText(u"one\ntwo");
  // Returns the whole block format of the paragraph with the given index, read anew at each call,
  // so it reflects the latest SetAlignment.
  auto alignment = [&](int block) {
    QTextBlock b = service.GetDocument().begin();
    for (int i = 0; i < block; ++i) b = b.next();
    return b.blockFormat();
  };
  service.SetSelection(0, -1);
  service.SetAlignment(CSXRichTextService::kAlignCentre);
  EXPECT_EQ(alignment(0).alignment(), Qt::AlignHCenter);
  EXPECT_EQ(alignment(1).alignment(), Qt::AlignHCenter);
  // Position 5 lies in "two", as "one" and its paragraph break take 0 to 3. A caret is enough to
  // align the paragraph around it, and the first one keeps its centring.
  service.SetSelection(5, 5);
  service.SetAlignment(CSXRichTextService::kAlignRight);
  EXPECT_EQ(alignment(0).alignment(), Qt::AlignHCenter);
  EXPECT_EQ(alignment(1).alignment(), Qt::AlignRight);
  service.SetAlignment(2);  // no such kind: no alignment value
  // Asks for the property itself because alignment() answers AlignLeft when none is set, which
  // would hide the difference from an explicit left alignment.
  EXPECT_FALSE(alignment(1).hasProperty(QTextFormat::BlockAlignment));
  service.SetAlignment(CSXRichTextService::kAlignLeft);
  EXPECT_EQ(alignment(1).alignment(), Qt::AlignLeft);
}

TEST(CSXRichTextService, ReplaceSelectionAndPlainTextOfRtfAgree) {
  CSXRichTextService service;
  const SXString rtf = u"{\\rtf1 {\\b Alpha} beta\\par gamma\\line delta}";
  service.SetText(rtf);
  // The service and the standalone converter must give the same plain text, with \par and \line
  // both as newlines.
  EXPECT_EQ(service.GetText(false), RtfToPlainText(rtf));
  // The length leaves out the final paragraph mark, unlike the count that GetFormatRuns returns.
  EXPECT_EQ(service.GetTextLength(), static_cast<int32_t>(service.GetText(false).size()));
  // Positions index the plain text: "Alpha " takes 0 to 5, so 6 to 10 is "beta".
  service.SetSelection(6, 10);
  service.ReplaceSelection(u"BETA");
  EXPECT_EQ(service.GetText(false), u"Alpha BETA\ngamma\ndelta");
}

}  // namespace

namespace {

TEST(CSXRichTextService, ClassRecordsAndCasts) {
  CSXRichTextService service;
  RTTIObject* object = &service;
  // Class records are identified by address, so the pointers are compared and not the contents.
  EXPECT_EQ(object->GetClassID(), &CSXRichTextService::classID);
  EXPECT_TRUE(SXIsKindOf<ISXRichTextService>(object));
  EXPECT_TRUE(SXIsKindOf<CSXBroadcaster>(object));
  // Compared with static_cast because each base can lie at its own offset within the object, and
  // the cast has to return the address of that base.
  EXPECT_EQ(SXCastTo<ISXRichTextService>(object), static_cast<ISXRichTextService*>(&service));
  EXPECT_EQ(SXCastTo<CSXBroadcaster>(object), static_cast<CSXBroadcaster*>(&service));
}

}  // namespace

namespace {

TEST(CSXRichTextService, CopyAndPasteCarryTheFormatsAsRtf) {
  CSXRichTextService source;
  source.SetText(u"{\\rtf1 plain {\\b bold} tail}");
  EXPECT_FALSE(source.CanUndo());  // loading is no edit
  source.SetSelection(6, 10);
  EXPECT_TRUE(source.HasSelection());
  source.Copy();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // Copy offers the selection in two forms, plain text and RTF, so a program that reads only one
  // of them can still paste.
  EXPECT_EQ(data->text(), QStringLiteral("bold"));
  EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));

  CSXRichTextService target;
  target.SetText(u"ab");
  target.SetSelection(1, 1);
  EXPECT_TRUE(target.CanPaste());
  target.Paste();
  EXPECT_EQ(target.GetText(false), u"aboldb");
  // Position 2 is the "o" of the pasted word in "aboldb", so its bold format must have come
  // through the clipboard.
  target.SetSelection(2, 3);
  uint32_t effects = 0;
  target.GetEffects(effects);
  EXPECT_EQ(effects, CSXRichTextService::kBold);
  EXPECT_TRUE(target.CanUndo());
  // One Undo takes back the whole paste, and one Redo brings it back.
  EXPECT_TRUE(target.Undo());
  EXPECT_EQ(target.GetText(false), u"ab");
  EXPECT_TRUE(target.Redo());
  EXPECT_EQ(target.GetText(false), u"aboldb");

  // RTF from another program that cannot be read: its plain text is pasted instead
  auto* foreign = new QMimeData;
  foreign->setText(QStringLiteral("text"));
  foreign->setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 {{{ broken"));
  // The clipboard takes ownership of the QMimeData, which is why the test does not delete it.
  QGuiApplication::clipboard()->setMimeData(foreign);
  target.SetSelection(0, -1);
  target.Paste();
  EXPECT_EQ(target.GetText(false), u"text");

  target.SetSelection(0, 2);
  target.Cut();
  EXPECT_EQ(target.GetText(false), u"xt");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("te"));
  target.SetSelection(0, -1);
  target.Clear();
  EXPECT_EQ(target.GetTextLength(), 0);
}

}  // namespace

namespace {

// Keeps the id and sender of each key notification in order of arrival, and answers with a value
// the test can switch.
class KeyListener : public CSXListener {
 public:
  bool HandleNotification(CSXBroadcaster*, CSXNotification* notification) override {
    auto* message = SXCastTo<CSXRichTextNotificationMessage>(notification);
    // A notification of another class is neither recorded nor reported as handled.
    if (!message) return false;
    codes.push_back(message->GetId());
    senders.push_back(message->GetSender());
    return handles;
  }
  bool handles = true;
  std::vector<int32_t> codes;
  std::vector<CSXBroadcaster*> senders;
};

TEST(CSXRichTextService, ReportsEnterAndEscapeToItsListeners) {
  CSXRichTextService service;
  EXPECT_FALSE(service.NotifyKey(CSXRichTextNotificationMessage::kEnter));  // nobody listens
  KeyListener listener;
  service.AddListener(&listener);
  EXPECT_TRUE(service.NotifyKey(CSXRichTextNotificationMessage::kEnter));
  listener.handles = false;
  // NotifyKey passes on the listener's answer, so a key that reached a listener can still come
  // back as unhandled.
  EXPECT_FALSE(service.NotifyKey(CSXRichTextNotificationMessage::kEscape));
  // Both keys are recorded, the refused one too: kEnter is 0 and kEscape is 1.
  EXPECT_EQ(listener.codes, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(listener.senders.front(), static_cast<CSXBroadcaster*>(&service));
}

}  // namespace
