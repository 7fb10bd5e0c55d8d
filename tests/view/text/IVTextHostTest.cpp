#include "view/text/IVTextHost.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextOption>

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
