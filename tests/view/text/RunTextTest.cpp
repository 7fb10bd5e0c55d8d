// A read text of very many format runs waits as runs and reaches the text engine only when
// something asks for the engine. Whatever is asked of it, before and after, must be what the same
// text read straight into the engine gives, also across edits, undo and redo.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <vector>

#include "view/platform/QtStrings.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfDocument.h"
#include "view/text/CSXRunLineLayout.h"
#include "view/text/IVTextHost.h"

namespace {

struct ManyRunsCase {
  const char* name;
  std::string rtf;
  bool readable;  // false: the text breaks off and only its start can be read
};

std::vector<ManyRunsCase> Cases() {
  std::string alternating = "{\\rtf1 ";
  for (int i = 0; i < 1200; ++i) alternating += "\\b x \\b0 y";
  alternating += "}";

  // Fonts, colours, tabs and line breaks inside the long paragraph, an empty paragraph with a
  // mark of its own, a centred paragraph, and a short last one.
  std::string mixed =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue200;}\\pard\\li300\\ri150\\fi-90 ";
  for (int i = 0; i < 1100; ++i) {
    mixed += i % 7 == 0 ? "\\cf1\\f1 word\\tab " : "\\cf2\\f0 longer words ";
    if (i % 50 == 49) mixed += "\\line\\line ";
    if (i % 333 == 0) mixed += "{\\highlight1 averyveryverylongwordthatneverfitsononelineatall}";
  }
  mixed += "\\par\\pard\\fs40\\par\\pard\\qc ";
  for (int i = 0; i < 1000; ++i) mixed += i % 2 ? "\\i a\\i0 b " : "\\ul c\\ulnone d";
  mixed += "\\par\\pard\\qr short}";

  std::string cutOff = "{\\rtf1 ";
  for (int i = 0; i < 1300; ++i) cutOff += "\\i one \\i0 two ";
  cutOff += "{\\b unclosed";
  return {{"alternating", alternating, true}, {"mixed", mixed, true}, {"cut off", cutOff, false}};
}

SXString Wide(const std::string& s) {
  return SXString(s.begin(), s.end());
}

// The document as blocks with their formats and fragments with theirs.
std::string Describe(const QTextDocument& doc) {
  std::string out;
  const QList<QTextFormat> formats = doc.allFormats();
  auto props = [](const QTextFormat& f) {
    std::string s;
    const auto map = f.properties();
    for (auto it = map.begin(); it != map.end(); ++it) {
      s += std::to_string(it.key()) + "=" + it.value().toString().toStdString() + ",";
    }
    return s;
  };
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    out += "\n<block " + props(block.blockFormat()) + " mark " + props(block.charFormat()) + ">";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      out += "[" + props(it.fragment().charFormat()) + "]" + it.fragment().text().toStdString();
    }
  }
  return out;
}

QString PlainText(const QTextDocument& doc) {
  QString out = doc.toPlainText();
  out.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return out;
}

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

std::vector<Size> Sizes(IVTextHost& host) {
  std::vector<Size> out;
  for (const int wrap : {60, 227, 900}) {
    Size s{wrap, 1};
    host.GetNaturalSize(&s.width, &s.height);
    out.push_back(s);
  }
  return out;
}

QImage Drawn(IVTextHost& host) {
  // Measured first at the width it is drawn at: the layout that measured is laid out again to
  // draw.
  int width = 229;
  int height = 1;
  host.GetNaturalSize(&width, &height);
  QImage image(300, 400, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  host.Draw(painter, QRectF(10, 10, 227, 380));
  return image;
}

bool Load(IVTextHost& host, const ManyRunsCase& c) {
  return c.readable ? host.StreamInRtf(std::string_view(c.rtf))
                    : host.StreamInReadableRtf(Wide(c.rtf));
}

// An edit and its undo leave the document's text as it was but make the host take its runs
// from the document's own fragments.
void TouchAndRestore(QTextDocument& doc) {
  QTextCursor cursor(&doc);
  cursor.insertText(QStringLiteral("z"));
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

TEST(RunText, AReadTextWaitsAsRunsAndMeetsTheTextReadIntoTheEngine) {
  for (const ManyRunsCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    IVTextHost host;
    ASSERT_TRUE(host.Init());
    host.SetText(u"the text before");
    // From scratch: the text read straight into a text engine with the host's defaults.
    QTextDocument reference;
    reference.setDefaultFont(host.GetDocument()->defaultFont());
    reference.setDefaultTextOption(host.GetDocument()->defaultTextOption());
    const bool ok = c.readable ? CSXRtfDocument::Read(std::string_view(c.rtf), reference)
                               : CSXRtfDocument::ReadReadable(Wide(c.rtf), reference);
    EXPECT_EQ(ok, c.readable);

    EXPECT_EQ(Load(host, c), c.readable);
    ASSERT_TRUE(host.HasWaitingText());
    EXPECT_EQ(ToQString(host.GetPlainText()), PlainText(reference));
    const std::vector<Size> waiting = Sizes(host);
    const QImage drawnWaiting = Drawn(host);
    EXPECT_TRUE(host.HasWaitingText()) << "measuring and drawing need no text engine";

    const std::string written = CSXRtfDocument::Write(reference);
    EXPECT_TRUE(host.StreamOutRtf() == written);
    EXPECT_FALSE(host.HasWaitingText());
    EXPECT_TRUE(Describe(*host.GetDocument()) == Describe(reference));
    EXPECT_FALSE(host.GetDocument()->isUndoAvailable());
    EXPECT_EQ(Sizes(host), waiting);

    // Laid out again from the engine's own fragments.
    TouchAndRestore(*host.GetDocument());
    EXPECT_TRUE(Describe(*host.GetDocument()) == Describe(reference));
    EXPECT_EQ(Sizes(host), waiting);
    EXPECT_TRUE(Drawn(host) == drawnWaiting);
  }
}

TEST(RunText, ARejectedTextLeavesTheWaitingOneInPlace) {
  const ManyRunsCase c = Cases()[0];
  IVTextHost host;
  ASSERT_TRUE(host.Init());
  ASSERT_TRUE(Load(host, c));
  const std::vector<Size> before = Sizes(host);
  const SXString plain = host.GetPlainText();
  EXPECT_FALSE(host.StreamInRtf(std::string_view("{\\rtf1 \\b broken")));
  EXPECT_TRUE(host.HasWaitingText());
  EXPECT_EQ(host.GetPlainText(), plain);
  EXPECT_EQ(Sizes(host), before);
  // A short text after it goes straight into the engine and takes the engine's layout.
  ASSERT_TRUE(host.StreamInRtf(std::string_view("{\\rtf1 \\b short}")));
  EXPECT_FALSE(host.HasWaitingText());
  EXPECT_EQ(host.GetDocument()->toPlainText(), QStringLiteral("short"));
}

std::string Runs(CSXRichTextService& service) {
  std::vector<RichTextFormatRun> runs;
  service.GetFormatRuns(runs);
  std::string out;
  for (const RichTextFormatRun& r : runs) {
    out += std::to_string(r.bold) + std::to_string(r.italic) + std::to_string(r.underline) + ":" +
           std::to_string(r.count) + " ";
  }
  return out;
}

// A service that measured a text of many runs before editing it edits it as one whose engine
// read the text straight away; after every step the run layout measures what the same
// text read afresh measures.
TEST(RunText, EditsUndoAndRedoOfAWaitingTextMatchTheTextInTheEngine) {
  for (const ManyRunsCase& c : Cases()) {
    if (!c.readable) continue;
    SCOPED_TRACE(c.name);
    const SXString rtf = Wide(c.rtf);
    CSXRichTextService waiting;
    CSXRichTextService filled;
    double w = 0, h = 0;
    ASSERT_TRUE(waiting.Measure(w, h, rtf, 227));
    ASSERT_TRUE(waiting.GetHost().HasWaitingText());
    EXPECT_EQ(waiting.GetSelectionType(), CSXRichTextService::kSelEmpty);
    EXPECT_FALSE(waiting.HasSelection());
    // The text read straight into the engine, the selection put at its start as loading does.
    ASSERT_TRUE(CSXRtfDocument::Read(SXStringView(rtf), filled.GetDocument()));
    filled.SetSelection(0, 0);
    ASSERT_FALSE(filled.GetHost().HasWaitingText());
    EXPECT_EQ(waiting.GetSelectionCursor().position(), 0);
    EXPECT_EQ(waiting.GetSelectionCursor().anchor(), 0);
    EXPECT_FALSE(waiting.CanUndo());

    auto same = [&](const char* step) {
      SCOPED_TRACE(step);
      EXPECT_TRUE(waiting.GetText(true) == filled.GetText(true));
      EXPECT_EQ(Runs(waiting), Runs(filled));
      EXPECT_EQ(waiting.GetSelectionCursor().position(), filled.GetSelectionCursor().position());
      EXPECT_EQ(waiting.GetSelectionCursor().anchor(), filled.GetSelectionCursor().anchor());
      EXPECT_EQ(waiting.CanUndo(), filled.CanUndo());
      EXPECT_EQ(waiting.CanRedo(), filled.CanRedo());
      IVTextHost fresh;
      ASSERT_TRUE(fresh.Init());
      ASSERT_TRUE(fresh.StreamInRtf(waiting.GetText(true)));
      EXPECT_EQ(Sizes(waiting.GetHost()), Sizes(fresh));
    };
    same("loaded");
    for (CSXRichTextService* s : {&waiting, &filled}) {
      s->SetSelection(3, 60);
      s->SetEffects(CSXRichTextService::kItalic | CSXRichTextService::kUnderline);
    }
    same("formatted");
    for (CSXRichTextService* s : {&waiting, &filled}) {
      s->SetSelection(100, 140);
      s->ReplaceSelection(u"typed over");
    }
    same("typed");
    for (CSXRichTextService* s : {&waiting, &filled}) s->Undo();
    same("undone");
    for (CSXRichTextService* s : {&waiting, &filled}) s->Undo();
    same("undone twice");
    for (CSXRichTextService* s : {&waiting, &filled}) s->Redo();
    same("redone");
  }
}

}  // namespace
