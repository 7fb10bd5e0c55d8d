#include "view/text/IVTextHost.h"

#include "view/text/CSXRtfDocument.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

TEST(IVTextHost, DefaultsOfANewHost) {
  IVTextHost host;
  ASSERT_TRUE(host.Init());
  EXPECT_EQ(host.GetNaturalWidth(), 227);
  EXPECT_EQ(host.GetNaturalHeight(), 1);
  EXPECT_EQ(host.GetWrapWidth(), 227.0);
  EXPECT_FALSE(host.IsActive());
  EXPECT_EQ(host.GetDocument()->defaultFont().family(), QStringLiteral("Arial"));
  EXPECT_DOUBLE_EQ(host.GetDocument()->defaultTextOption().tabStopDistance(), 48.0);
  EXPECT_EQ(host.TxGetPropertyBits(0xFFFFFFFF), 0x403u);
  EXPECT_EQ(host.TxGetPropertyBits(0x4), 0u);
  EXPECT_EQ(IVTextHost::PixelsToHimetric(QSize(96, 48), 96, 96), QSize(2540, 1270));
  EXPECT_EQ(IVTextHost::PixelsToHimetric(QSize(227, 1), 96, 96), QSize(6006, 26));
}

TEST(IVTextHost, NaturalSizeFitsTheContent) {
  IVTextHost host;
  host.Init();
  host.SetText(SXString(120, u'x'));  // one long unbreakable line
  host.SetWrapWidth(0);
  host.GetNaturalSize(nullptr, nullptr);  // starts from 10000: no wrap
  const int oneLine = host.GetNaturalHeight();
  EXPECT_GT(host.GetNaturalWidth(), 227);
  EXPECT_GT(oneLine, 1);
  EXPECT_EQ(host.TxGetExtent(),
            IVTextHost::PixelsToHimetric(QSize(host.GetNaturalWidth(), oneLine), 96, 96));

  host.SetWrapWidth(100);
  host.GetNaturalSize(nullptr, nullptr);
  EXPECT_LE(host.GetNaturalWidth(), 100);
  EXPECT_GT(host.GetNaturalHeight(), 2 * oneLine);

  int width = 5000, height = 1;
  host.GetNaturalSize(&width, &height);  // given values leave the natural size alone
  EXPECT_EQ(height, oneLine);
  EXPECT_LE(host.GetNaturalWidth(), 100);
}

// Sizes never come back negative or overflowed: a negative width is clamped to nothing, a
// wrap width beyond int range to the widest layout, and a very wide width keeps one line.
TEST(IVTextHost, ExtremeWidthsGiveSaneSizes) {
  IVTextHost host;
  host.Init();
  host.SetText(u"Hello wide world");
  host.SetWrapWidth(0);
  host.GetNaturalSize(nullptr, nullptr);
  const int lineWidth = host.GetNaturalWidth();
  const int lineHeight = host.GetNaturalHeight();
  ASSERT_GT(lineWidth, 20);

  const struct {
    const char* name;
    double wrap;
    int given;  // 0: the natural size from the wrap width
    bool oneLine;
  } cases[] = {
      {"negative given width", 0, -50, false},
      {"negative wrap width", -50, 0, true},
      {"wrap width beyond int", 1e12, 0, true},
      {"huge given width", 0, INT32_MAX, true},
      {"wrap width past the layout's range", 5e7, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.SetWrapWidth(c.wrap);
    int width = c.given, height = 1;
    if (c.given) {
      host.GetNaturalSize(&width, &height);
    } else {
      host.GetNaturalSize(nullptr, nullptr);
      width = host.GetNaturalWidth();
      height = host.GetNaturalHeight();
    }
    EXPECT_GE(width, 0);
    EXPECT_GE(height, 0);
    if (c.oneLine) {
      EXPECT_EQ(width, lineWidth);
      EXPECT_EQ(height, lineHeight);
    }
    const QRect client(0, 0, 10, 10);
    host.InPlaceActivate(&client);
    QRect request(0, 0, 40, 40);
    EXPECT_TRUE(host.RequestResize(request));
    EXPECT_GE(request.width(), 0);
    EXPECT_GE(request.height(), 0);
    if (c.oneLine && c.wrap > 0) {
      EXPECT_EQ(request.width(), lineWidth);
    }
    host.InPlaceDeactivate();
  }
}

TEST(IVTextHost, ResizeRequestsOnlyWhileActive) {
  IVTextHost host;
  host.Init();
  host.SetText(u"short");
  QRect request(5, 6, 300, 300);
  EXPECT_FALSE(host.RequestResize(request));
  EXPECT_EQ(request, QRect(5, 6, 300, 300));

  const QRect client(10, 20, 50, 10);
  host.InPlaceActivate(&client);
  EXPECT_TRUE(host.IsActive());
  EXPECT_EQ(host.TxGetExtent(), IVTextHost::PixelsToHimetric(QSize(50, 10), 96, 96));
  EXPECT_TRUE(host.RequestResize(request));
  EXPECT_EQ(host.TxGetClientRect().topLeft(), QPoint(10, 20));
  EXPECT_EQ(host.TxGetClientRect().size(), request.size());
  EXPECT_LT(request.width(), 227);  // fitted to "short" at the wrap width
  host.InPlaceDeactivate();
  EXPECT_FALSE(host.IsActive());
}

}  // namespace

namespace ideora::test {
namespace {

// The box a text measures is the box it is drawn in: Draw lays the text out at the box's width
// and two pixels more, and the measured height is that layout's at every wrap width, also where
// long words are broken anywhere.
TEST(IVTextHost, MeasuredBoxIsTheLaidOutBox) {
  const SXString texts[] = {
      u"Supercalifragilisticexpialidocious antidisestablishmentarianism",
      u"A plan for the week with several short words to wrap",
      u"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm iiiiiiiiiiiiiiiiiiii",
  };
  IVTextHost host;
  host.Init();
  for (const SXString& text : texts) {
    host.SetText(text);
    for (int wrap = 12; wrap <= 240; wrap += 7) {
      SCOPED_TRACE(wrap);
      host.SetWrapWidth(wrap);
      host.GetNaturalSize(nullptr, nullptr);
      const int width = host.GetNaturalWidth();
      const int height = host.GetNaturalHeight();
      EXPECT_LE(width, wrap);
      QTextDocument* document = host.GetDocument();
      ASSERT_NE(document, nullptr);
      document->setTextWidth(IVTextHost::LayoutWidth(width + 2));
      const double laidOut = document->documentLayout()->documentSize().height();
      EXPECT_EQ(height, static_cast<int>(std::ceil(laidOut - 1e-6)));
    }
  }
}

// A paragraph of very many format runs is laid out by the host's own line layout; it measures
// what the text engine measures for the same text (the same lines, about the same widest line).
TEST(RunLineLayout, AParagraphOfManyRunsMeasuresAsTheTextEngineDoes) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 1500; ++i) rtf += "\\b x \\b0 y";
  rtf += "}";
  IVTextHost host;
  ASSERT_TRUE(host.Init());
  ASSERT_TRUE(host.StreamInRtf(std::string_view(rtf)));
  for (const int wrap : {80, 227, 600}) {
    int w = wrap;
    int h = 1;
    host.GetNaturalSize(&w, &h);
    QTextDocument engine;
    engine.setDefaultFont(host.GetDocument()->defaultFont());
    engine.setDocumentMargin(0);
    engine.setDefaultTextOption(host.GetDocument()->defaultTextOption());
    ASSERT_TRUE(CSXRtfDocument::Read(std::string_view(rtf), engine));
    engine.setTextWidth(wrap);
    const double height = engine.documentLayout()->documentSize().height();
    const double lineHeight = QFontMetricsF(engine.defaultFont()).height();
    EXPECT_LE(w, wrap) << wrap;
    EXPECT_NEAR(w, std::min<double>(wrap, engine.idealWidth()), 2) << wrap;
    EXPECT_NEAR(h, height, 1.0) << wrap;
    EXPECT_GT(lineHeight, 0);
  }
}

}  // namespace
}  // namespace ideora::test
