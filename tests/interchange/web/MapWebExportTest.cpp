/*
 * Exports small map documents as framed web sites and compares the written pages, pictures and
 * returned file list with exact expectations. A test adds pages through the fixture, changes
 * topics or properties, and calls Export, which writes Plan.html and a Plan folder beside it; the
 * helpers then read those files back. Picture sizes and clickable areas are worked out from the
 * live controller of the same page, so they follow the real layout. The source folder of the
 * copied images and the band height are set outside the document, so the fixture resets both after
 * every test.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/pictures/LMPictureFiles.h"
#include "interchange/web/CLMWebExport.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "tests/interchange/web/WebExportFixture.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace ideora::test {
namespace {

namespace fs = std::filesystem;

// The order is the one in which the export lists the copied pictures, and the file list test walks
// this array directly. A one-page export lists just the first of them, and the failure test
// expects that same first name in its error text.
const char* const kImages[] = {"IXLogo.gif",    "Home.gif",     "Next.gif",
                               "Next_grey.gif", "Previous.gif", "Previous_grey.gif"};

class MapWebExport : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphicsStartup();
    // The pictures the export copies, as the program's folder holds them.
    fs::create_directories(images.path());
    // The tests look at the names and existence of the copies but do not compare their content, so
    // a flat 20 by 20 square will do for each.
    for (const char* name : kImages) {
      TKBMContext gif;
      ASSERT_TRUE(gif.Create(20, 20));
      gif.Image().fill(0xFF336699u);
      ASSERT_TRUE(SaveBitmapAsImageFile(SXFromUtf8(images.file(name).string()), &gif));
    }
    LMSetWebExportImagesFolder(images.path());
    // The title supplies the stem of the file names inside the site folder, such as
    // Ideas-hdr.html, while the target path names Plan.html and the folder itself. Changing it
    // here changes nearly every expectation below.
    m.SetProperty(kPropTitle, u"Ideas");
    m.SetProperty(kPropAuthor, u"Ann");
    m.SetProperty(kPropEmail, u"ann@example.com");
  }
  // Both settings outlive the fixture, so a test that changed them would otherwise affect the next
  // one. Zero rows gives the band height back to the writer. GoogleTest runs this even when SetUp
  // failed part way.
  void TearDown() override {
    LMSetWebExportImagesFolder({});
    LMSetWebExportBandRows(0);
  }

  // The names come from a table of four, so count must not be above 4. Pages are kept in the order
  // they were added, which makes pages[0] the one whose frameset is Plan.html.
  void AddPages(int count) {
    static const char16_t* const kNames[] = {u"First", u"Second", u"Third", u"Fourth"};
    for (int i = 0; i < count; ++i) {
      auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
      ASSERT_NE(page, nullptr);
      m.Command([&] { page->SetName(kNames[i]); });
      pages.push_back(page);
    }
  }
  SXString Target() const { return SXFromUtf8(dir.file("Plan.html").string()); }
  // Each call writes to the same target, so after a second export in one test the helpers read the
  // newer files. Files that the second run did not write again are still there from the first.
  SLMWebExportResult Export(const SLMWebMapOptions& options = {}) {
    return LMExportWebPagesAsMap(*m.doc, options, Target());
  }
  std::string Site(const std::string& name) const { return dir.file("Plan/" + name).string(); }
  // Plan.html is the one page beside the site folder; any other name is looked up inside it.
  std::string Page(const std::string& name) const {
    return Lines(ReadAll(name == "Plan.html" ? dir.file(name) : dir.file("Plan/" + name)));
  }
  CLMIdeoraViewController* Controller(size_t page) { return m.Controller(pages[page]); }
  // The extent of the drawn map in its own units, before zoom and margins. Expected picture sizes
  // and area coordinates are both derived from it.
  SXRectD Bounds(size_t page) {
    return Controller(page)->GetDrawManager()->GetContentBounds(false);
  }
  // QImageReader takes the size from the file without handing out a decoded picture. A missing or
  // unreadable file gives an invalid size, which fails the comparison instead of crashing.
  QSize PictureSize(const std::string& name) {
    return QImageReader(QString::fromStdString(Site(name))).size();
  }

  WebDoc m;
  TempDir dir;
  // The source pictures have a folder of their own, apart from dir, so a picture found in the site
  // folder can only have been put there by the export.
  TempDir images;
  // Raw pointers that the fixture never deletes; they are used only while m is alive.
  std::vector<CLPProject*> pages;
};

// Builds the text form of the result list: each path is followed by CR LF, the last one too, and
// no paths give an empty string.
SXString List(const std::vector<std::string>& paths) {
  SXString out;
  for (const std::string& p : paths) out += SXFromUtf8(p) + u"\r\n";
  return out;
}

// The first page's five files come first, then the six copied pictures, then five files for each
// further page, and the preview bar last.
TEST_F(MapWebExport, ThreePagesWriteExactlyTheFileListInItsOrder) {
  AddPages(3);
  const SLMWebExportResult result = Export();
  ASSERT_TRUE(result.ok) << SXToUtf8(result.error);
  std::vector<std::string> expected{dir.file("Plan.html").string(), Site("Ideas-hdr.html"),
                                    Site("Ideas.png"), Site("Ideas-thumb.png"),
                                    Site("Ideas-pic.html")};
  for (const char* image : kImages) expected.push_back(Site(image));
  // Pages after the first share the title and are told apart by a number starting at 2. They have
  // a frameset of their own in the folder, where the first page uses Plan.html.
  for (const char* n : {"Ideas(2)", "Ideas(3)"})
    for (const char* suffix : {".html", "-hdr.html", ".png", "-thumb.png", "-pic.html"})
      expected.push_back(Site(std::string(n) + suffix));
  expected.push_back(Site("Map_Preview_Bar.html"));
  EXPECT_EQ(SXToUtf8(result.files), SXToUtf8(List(expected)));
  for (const std::string& path : expected) EXPECT_TRUE(fs::exists(path)) << path;
  // Nothing else lands in the site folder.
  size_t inFolder = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.file("Plan"))) ++inFolder;
  // For three pages the list holds 5 + 6 + 10 + 1 = 22 files. Plan.html lies beside the folder,
  // which leaves 21 inside.
  EXPECT_EQ(inFolder, expected.size() - 1);
}

// Frame links are relative to the page that holds them. Plan.html therefore needs the Plan/
// prefix, while the frameset of the third page already lies in the folder and names its neighbours
// directly.
TEST_F(MapWebExport, FramesetsLinkTheirFramesFromBesideAndInsideTheSiteFolder) {
  AddPages(3);
  ASSERT_TRUE(Export().ok);
  const std::string head =
      "<HTML>\n<HEAD>\n"
      "\t\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n";
  EXPECT_EQ(Page("Plan.html"),
            head +
                "\t\t<TITLE>Ideas | First</TITLE>\n"
                "\t\t<META NAME=\"GENERATOR\" CONTENT=\"Quorvane IDEORA 5\">\n"
                "\t\t<META NAME=\"KEYWORDS\" CONTENT=\"Ideas\">\n"
                "</HEAD>\n"
                "<FRAMESET FRAMEBORDER=0 ROWS=\"75, *\">\n"
                "\t<FRAME SRC=\"Plan/Ideas-hdr.html\" SCROLLING=\"NO\" NORESIZE></FRAME>\n"
                "\t<FRAMESET FRAMEBORDER=0 COLS=\"155, *\">\n"
                "\t\t<FRAME SRC=\"Plan/Map_Preview_Bar.html\" SCROLLING=\"AUTO\"></FRAME>\n"
                "\t<FRAME SRC=\"Plan/Ideas-pic.html\" ALIGN=CENTER></FRAME>\n"
                "\t</FRAMESET>\n"
                "</FRAMESET>\n</HTML>");
  EXPECT_EQ(Page("Ideas(3).html"),
            head +
                "\t\t<TITLE>Ideas | Third</TITLE>\n"
                "\t\t<META NAME=\"GENERATOR\" CONTENT=\"Quorvane IDEORA 5\">\n"
                "\t\t<META NAME=\"KEYWORDS\" CONTENT=\"Ideas\">\n"
                "</HEAD>\n"
                "<FRAMESET FRAMEBORDER=0 ROWS=\"75, *\">\n"
                "\t<FRAME SRC=\"Ideas(3)-hdr.html\" SCROLLING=\"NO\" NORESIZE></FRAME>\n"
                "\t<FRAMESET FRAMEBORDER=0 COLS=\"155, *\">\n"
                "\t\t<FRAME SRC=\"Map_Preview_Bar.html\" SCROLLING=\"AUTO\"></FRAME>\n"
                "\t<FRAME SRC=\"Ideas(3)-pic.html\" ALIGN=CENTER></FRAME>\n"
                "\t</FRAMESET>\n"
                "</FRAMESET>\n</HTML>");
}

// Builds the whole expected header page, with the page name after the document title and the
// navigation cells placed at the end of the author row. Title, author and address are those from
// SetUp. The uneven tabs are deliberate, since the comparison is character by character.
std::string Header(const std::string& page, const std::string& navigation) {
  return "<HTML>\n<HEAD>\n\t"
         "\t\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n\t"
         "<TITLE>Ideas</TITLE>\n"
         "\t<STYLE TYPE=\"TEXT/CSS\">\n\tA:LINK{COLOR: #FFFFFF;}\n\tA:VISITED{COLOR: #FFFFFF;}\n"
         "\tA:HOVER{COLOR: #33FF00;}\n\t</STYLE>\n"
         "</HEAD>\n<BODY STYLE=\"MARGIN: 0; PADDING: 0; BACKGROUND-COLOR: #245529;\">\n"
         "\t<IMG SRC=\"IXLogo.gif\">\n"
         "\t<TABLE STYLE=\"POSITION: ABSOLUTE; LEFT: 0; TOP: 0; WIDTH: 100%;\">\n"
         "\t\t<TR HEIGHT=40>\n\t\t\t<TD ROWSPAN=2 WIDTH=100>\n\t\t\t</TD>\n"
         "\t\t\t<TD COLSPAN=4 VALIGN=BOTTOM>\n"
         "\t\t\t<SPAN STYLE=\"COLOR: WHITE; FONT-SIZE: 24pt;\">Ideas - " +
         page +
         "</SPAN>\n\t\t\t</TD>\n\t\t</TR>\n"
         "\t\t<TR HEIGHT=30>\n"
         "\t\t\t<TD ALIGN=RIGHT WIDTH=80%>\n"
         "\t\t\t<SPAN STYLE=\"COLOR: WHITE; FONT-FAMILY: ARIAL; FONT-SIZE: 14pt;\">"
         "Ann&nbsp;&nbsp;&nbsp;&nbsp;</SPAN>\n"
         "\t\t\t<A HREF=\"mailto: ann@example.com\">\n"
         "\t\t\t<SPAN STYLE=\"FONT-FAMILY: ARIAL; FONT-SIZE: 10pt;\">ann@example.com</SPAN></A>"
         "&nbsp;&nbsp;&nbsp;&nbsp;\n"
         "\t\t\t</TD>\n" +
         navigation +
         "\t\t</TR>\n"
         "\t</TABLE>\n</BODY>\n</HTML>";
}

// The first page has a grey back arrow and the last a grey forward arrow, both without a link.
// Links aim at the parent because the header is itself a frame: the whole frameset has to change,
// not just the header.
TEST_F(MapWebExport, HeadersLeadHomeBackAndForward) {
  AddPages(3);
  ASSERT_TRUE(Export().ok);
  // This piece ends with the cell for the back arrow still open. The arrow follows, then between
  // closes that cell and opens the one for the forward arrow, which each expectation closes
  // itself.
  const std::string home =
      "\t\t\t<TD VALIGN=BOTTOM WIDTH=20>\n<A TITLE=\"Home\" HREF=\"../Plan.html\" "
      "TARGET=\"_parent\"><IMG SRC=\"Home.gif\" ALT=\"Home\" BORDER=0></A>\n\t\t\t</TD>\n"
      "\t\t\t<TD VALIGN=BOTTOM WIDTH=20>\n";
  const std::string between = "\t\t\t</TD>\n\t\t\t<TD VALIGN=BOTTOM WIDTH=30>\n";
  auto previous = [](const std::string& href) {
    return "\t\t\t<A TITLE=\"Previous\" HREF=\"" + href +
           ".html\" TARGET=\"_parent\"><IMG SRC=\"Previous.gif\" ALT=\"Prev\" BORDER=0></A>\n";
  };
  auto next = [](const std::string& href) {
    return "\t\t\t<A TITLE=\"Next\" HREF=\"" + href +
           ".html\" TARGET=\"_parent\"><IMG SRC=\"Next.gif\" ALT=\"Next\" BORDER=0></A>\n";
  };
  EXPECT_EQ(Page("Ideas-hdr.html"),
            Header("First", home + "\t\t\t<IMG SRC=\"Previous_grey.gif\" ALT=\"Prev\" BORDER=0>\n" +
                                between + next("Ideas(2)") + "\t\t\t</TD>\n"));
  // The page before the second is the first, whose frameset lies outside the folder, so the link
  // climbs out to ../Plan.html rather than naming Ideas.html.
  EXPECT_EQ(Page("Ideas(2)-hdr.html"), Header("Second", home + previous("../Plan") + between +
                                                            next("Ideas(3)") + "\t\t\t</TD>\n"));
  EXPECT_EQ(Page("Ideas(3)-hdr.html"),
            Header("Third", home + previous("Ideas(2)") + between +
                                "\t\t\t<IMG SRC=\"Next_grey.gif\" ALT=\"Next\" BORDER=0>\n" +
                                "\t\t\t</TD>\n"));
}

TEST_F(MapWebExport, PreviewBarShowsEveryPagesThumbnail) {
  AddPages(3);
  ASSERT_TRUE(Export().ok);
  std::string rows;
  const char* const names[] = {"First", "Second", "Third"};
  const char* const files[] = {"Ideas", "Ideas(2)", "Ideas(3)"};
  for (int i = 0; i < 3; ++i) {
    const std::string f = files[i];
    // The link of the first row goes to ../Plan.html, yet its tooltip and picture still use the
    // stem Ideas. The visible text is the page name, not the file name.
    rows +=
        "<TR>\n<TD STYLE=\"WIDTH: 120px; HEIGHT: 76px; TEXT-ALIGN: CENTER; FONT-FAMILY: "
        "Arial; FONT-SIZE: 8pt; VERTICAL-ALIGN: TOP;\">\n<A HREF=\"" +
        (i == 0 ? std::string("../Plan") : f) + ".html\" TARGET=\"_parent\" TITLE=\"" + f +
        "\"><IMG SRC=\"" + f + "-thumb.png\" ALT=\"" + f +
        "\" STYLE=\"BORDER: 0px OUTSET RGB(238,238,238);\">\n" + names[i] + "</A></TD>\n</TR>\n";
  }
  EXPECT_EQ(Page("Map_Preview_Bar.html"),
            "<HTML>\n<HEAD>\n"
            "\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n"
            "\t<STYLE TYPE=\"TEXT/CSS\">\n\tA:LINK{COLOR: #000000;}\n\tA:VISITED{COLOR: #000000;}\n"
            "\tA:HOVER{COLOR: #008000;}\n\t</STYLE>\n"
            "\t<TITLE>Map Preview Bar</TITLE>\n</HEAD>\n"
            "<BODY STYLE=\"MARGIN-TOP: 5px; MARGIN-LEFT: 5px; MARGIN-RIGHT: 5px; MARGIN-BOTTOM: "
            "20px; PADDING: 0; BACKGROUND-COLOR: RGB(238,238,238);\">\n"
            "<TABLE CELLSPACING=0 CELLPADDING=3 BORDER=0 ALIGN=CENTER>\n" +
                rows + "</TABLE>\n</BODY>\n</HTML>");
  // Thumbnails have one fixed size, whatever the map's shape, and it equals the cell size written
  // in the row's style.
  for (const char* f : files) EXPECT_EQ(PictureSize(std::string(f) + "-thumb.png"), QSize(120, 76));
}

// Checks the size of the picture and the areas of the image map at two zooms. A topic with a link
// or a note gets an area; one with neither gets none.
TEST_F(MapWebExport, PicturesAreTheMapAtTheZoomPlusMarginsAndAreasSitOnTheirTopics) {
  AddPages(1);
  ILMBranchPos* central = m.Central(pages[0]);
  ILMBranchPos* linked = m.AddTopic(central, u"Linked");
  ILMBranchPos* noted = m.AddTopic(central, u"Noted");
  ILMBranchPos* plain = m.AddTopic(central, u"Plain");
  m.SetLink(linked, {u"https://example.com/a", kLinkUrl, 0});
  m.SetNote(noted, u"First <line>\n\tsecond");
  m.SetNote(central, u"About");
  for (const int zoom : {100, 150}) {
    SCOPED_TRACE(zoom);
    SLMWebMapOptions options;
    options.zoom = zoom;
    ASSERT_TRUE(Export(options).ok);
    const double z = zoom / 100.0;
    const SXRectD r = Bounds(0);
    // The scaled extent is cut to whole pixels first, then 20 pixels of margin are added on each
    // side. A map 301 units wide at zoom 150 gives 451 + 40 = 491 pixels.
    EXPECT_EQ(PictureSize("Ideas.png"),
              QSize(static_cast<int>(r.Width() * z) + 40, static_cast<int>(r.Height() * z) + 40));
    // Builds an area's opening up to its coordinates, so that the caller can append the link or
    // tooltip. Position is measured from the map's left and top edge, scaled, and moved by the
    // margin, which is not scaled: 100 units in at zoom 150 is 20 + 150 = 170.
    auto area = [&](ILMBranchPos* p) {
      CSXDDrawing* d = dynamic_cast<CLMTopicDrawing*>(Controller(0)->FindTopicDrawing(p));
      const double left = 20 + (d->GetOrigin().x - r.left) * z;
      const double top = 20 + (d->GetOrigin().y - r.top) * z;
      // The far edges are cut to whole pixels after adding the scaled size, not before. With left
      // 20.6 and width 30.7 the right edge is 51, where cutting each part first would give 50.
      return "<AREA SHAPE=\"RECT\" COORDS=\"" + std::to_string(static_cast<int>(left)) + "," +
             std::to_string(static_cast<int>(top)) + "," +
             std::to_string(static_cast<int>(left + d->GetSize().x * z)) + "," +
             std::to_string(static_cast<int>(top + d->GetSize().y * z)) + "\"";
    };
    const std::string page = Page("Ideas-pic.html");
    EXPECT_NE(page.find(area(linked) + " HREF=\"https://example.com/a\">\n"), std::string::npos)
        << page;
    // Markup characters and the line break of a note are written as character references, while
    // the tab stays as it is.
    EXPECT_NE(page.find(area(noted) + " TITLE=\"First &lt;line&gt;&#10;\tsecond\">\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(area(central) + " TITLE=\"About\">\n"), std::string::npos) << page;
    EXPECT_EQ(page.find(area(plain)), std::string::npos);
    EXPECT_EQ(page.substr(0, page.find("<MAP")),
              "<HTML>\n<HEAD>\n\t"
              "\t\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n"
              "<TITLE>Ideas</TITLE>\n</HEAD>\n"
              "<BODY STYLE=\"MARGIN: 0\">\n\t<TABLE HEIGHT=100% ALIGN=CENTER VALIGN=MIDDLE  "
              "CELLSPACING=0 CELLPADDING=0>\n\t<TR><TD>"
              "<IMG ALIGN=MIDDLE SRC=\"Ideas.png\" USEMAP=\"#QuorvaneMap\" BORDER=0></TD></TR>\n"
              "\t</TABLE>\n");
  }
}

// The picture as the map renders it whole into one bitmap: white, the page's ground, the map.
QImage WholeRender(CLMIdeoraViewController& controller, QSize size, const SXRectD& bounds) {
  TKBMContext bitmap;
  // EXPECT rather than ASSERT, because GoogleTest's fatal checks can only be used in functions
  // that return nothing.
  EXPECT_TRUE(bitmap.Create(1, 1));
  // The one-pixel bitmap only sets the context up; its image is then swapped for one of the
  // exported size.
  bitmap.Image() = QImage(size, QImage::Format_RGB32);
  bitmap.Image().fill(qRgb(255, 255, 255));
  // The order matters: the ground covers the white, and the map is drawn over it. The four margins
  // of 20 and the bounds must match what the export uses, or the two pictures would be offset.
  controller.DrawBackgroundToBitmap(bitmap);
  controller.GetDrawManager()->DrawToBitmap(bitmap, SXRectD(20, 20, 20, 20), false, &bounds,
                                            nullptr, nullptr, 0);
  return bitmap.Image();
}

// Exports the same map with different band heights and compares each picture, pixel by pixel, with
// a single rendering of the whole map.
TEST_F(MapWebExport, ThePictureDrawnInBandsIsTheMapRenderedWhole) {
  AddPages(1);
  // Topics far apart above and below each other: their lines are long and slanted and cross
  // many bands' edges; a relation crosses them; notes and links add their markers.
  ILMBranchPos* central = m.Central(pages[0]);
  std::vector<ILMBranchPos*> topics;
  // Even topics start at x -380 and odd ones at 420, each step going 51.3 down, so y runs from
  // -330 to 336.9. The six subtopics run the other way, from y 370 up to 14.5, which makes their
  // lines long and lets them cross. The fractions keep positions off whole pixels.
  m.Command([&] {
    for (int i = 0; i < 14; ++i)
      topics.push_back(m.Branches().AddBranchPos(central, (i % 2 ? 420.0 : -380.0) + 13.7 * i,
                                                 -330.0 + 51.3 * i, false, nullptr));
    for (int i = 0; i < 6; ++i)
      m.Branches().AddBranchPos(topics[static_cast<size_t>(i)], 900.0 - 131.0 * i, 370.0 - 71.1 * i,
                                false, nullptr);
  });
  for (size_t i = 0; i < topics.size(); ++i)
    m.Rename(topics[i], u"Topic " + SXFromUtf8(std::to_string(i)));
  m.SetNote(topics[3], u"A note");
  m.SetLink(topics[4], {u"https://example.com/a", kLinkUrl, 0});
  // Joins the first and the last topic, the highest and lowest of the fourteen and on opposite
  // sides, so that the relation passes through many bands.
  m.Command([&] { m.Relations().AddRelation(topics[0]->GetBranch(), topics[13]->GetBranch()); });
  // A background picture stretched over the page, as well as the plain ground.
  const fs::path ground = dir.file("ground.png");
  {
    // Red depends only on the column and green only on the row, so no two pixels are alike. A
    // background that was shifted or started afresh in a band would show as changed colours.
    QImage picture(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) picture.setPixel(x, y, qRgb(x * 7, y * 11, (x ^ y) * 5));
    ASSERT_TRUE(picture.save(QString::fromStdString(ground.string())));
  }
  // Bands thinner than a topic and the writer's own on the plain ground; bands a few topics
  // high on the picture.
  struct Row {
    bool picture;
    int rows;
  };
  // The row with the picture has to come last: the background properties set for it are not taken
  // back, so any later row would get the picture too.
  for (const Row row : {Row{false, 7}, Row{false, 0}, Row{true, 61}}) {
    SCOPED_TRACE(testing::Message() << (row.picture ? "background picture" : "background colour")
                                    << ", bands of " << row.rows << " rows");
    if (row.picture) {
      m.SetProperty(kPropBackgroundFile, SXFromUtf8(ground.string()));
      m.Command([&] { m.doc->GetProperties()->SetInt(kPropBackgroundPicture, 1); });
    }
    LMSetWebExportBandRows(row.rows);
    ASSERT_TRUE(Export().ok);
    QImage exported(QString::fromStdString(Site("Ideas.png")), "png");
    ASSERT_FALSE(exported.isNull());
    // Makes sure that the map is tall enough to be split: above 400 rows there are at least 58
    // bands of 7 rows, or 7 bands of 61.
    EXPECT_GT(exported.height(), 400);
    const QImage whole = WholeRender(*Controller(0), exported.size(), Bounds(0));
    // A painter kept to a band smooths a few slanted lines a shade differently from one on the
    // whole picture (the map of the benchmark, of thin lines, comes out the same to the bit);
    // nothing moves, is missing or is drawn twice.
    const QImage e = exported.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(e.size(), whole.size());
    int64_t differ = 0;
    int most = 0;
    for (int y = 0; y < e.height(); ++y) {
      for (int x = 0; x < e.width(); ++x) {
        const QRgb a = e.pixel(x, y);
        const QRgb b = whole.pixel(x, y);
        if (a == b) continue;
        ++differ;
        // Keeps the largest difference found in any one colour channel, not the sum over the
        // three.
        most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))});
      }
    }
    // Both limits are needed. The first lets no channel be off by more than 3 of 255, which a
    // missing or moved line would exceed; the second keeps such small differences below one pixel
    // in a hundred, so fewer than 8000 in a picture of 1000 by 800. The product is taken in 64
    // bits.
    EXPECT_LE(most, 3);
    EXPECT_LT(differ, int64_t{e.width()} * e.height() / 100);
  }
}

// A single page has nothing to navigate to, so the arrows, the thumbnail and the preview bar drop
// out, and the logo is the one picture copied.
TEST_F(MapWebExport, OnePageHasNoThumbnailBarOrNavigation) {
  AddPages(1);
  SLMWebMapOptions options;
  const SLMWebExportResult result = Export(options);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.files, List({dir.file("Plan.html").string(), Site("Ideas-hdr.html"),
                                Site("Ideas.png"), Site("Ideas-pic.html"), Site("IXLogo.gif")}));
  EXPECT_EQ(Page("Ideas-hdr.html"), Header("First", ""));
  EXPECT_EQ(Page("Plan.html").find("Map_Preview_Bar"), std::string::npos);
  // Without author and e-mail the second row goes; with them but empty it stays, empty.
  options.exportAuthor = options.exportEmail = false;
  ASSERT_TRUE(Export(options).ok);
  EXPECT_EQ(Page("Ideas-hdr.html").find("<TR HEIGHT=30>"), std::string::npos);
  // The e-mail option is still off here and the author is now empty. The row stays all the same,
  // because it depends on the options and not on whether there is text to show.
  options.exportAuthor = true;
  m.SetProperty(kPropAuthor, u"");
  ASSERT_TRUE(Export(options).ok);
  EXPECT_NE(Page("Ideas-hdr.html").find("<TD ALIGN=RIGHT WIDTH=80%>\n\t\t\t</TD>\n\t\t</TR>\n"),
            std::string::npos);
}

TEST_F(MapWebExport, WithoutThePreviewBarThereAreNoThumbnailsButStillNavigation) {
  AddPages(2);
  SLMWebMapOptions options;
  options.exportPreviewBar = false;
  const SLMWebExportResult result = Export(options);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.files.find(u"thumb"), SXString::npos);
  EXPECT_EQ(result.files.find(u"Map_Preview_Bar"), SXString::npos);
  // The grey arrow in the list shows that the navigation pictures are still copied, although the
  // bar is gone.
  EXPECT_NE(result.files.find(u"Previous_grey.gif"), SXString::npos);
  // Columns are only needed to set the bar beside the picture, so the frameset now has rows alone.
  EXPECT_EQ(Page("Plan.html").find("COLS="), std::string::npos);
}

// Puts markup and script text into the title, page name, author, address, link and note, and
// expects none of it to appear as markup.
TEST_F(MapWebExport, HostileTitlesAndLinksExportAsInertText) {
  AddPages(1);
  m.SetProperty(kPropTitle, u"\"><script>alert(1)</script>");
  m.Command([&] { pages[0]->SetName(u"<img src=x onerror=alert(2)>"); });
  m.SetProperty(kPropAuthor, u"<b>Ann</b>");
  m.SetProperty(kPropEmail, u"a@b.c\"><script>alert(3)</script>");
  ILMBranchPos* topic = m.AddTopic(m.Central(pages[0]), u"Evil");
  m.SetLink(topic, {u"javascript:alert(4)", kLinkUrl, 0});
  m.SetNote(topic, u"\" onmouseover=\"alert(5)");
  const SLMWebExportResult result = Export();
  ASSERT_TRUE(result.ok) << SXToUtf8(result.error);
  // The title loses the characters a file name cannot hold; the pages keep it, escaped.
  const std::string name = SXToUtf8(m.doc->GetDefaultFileName());
  for (const std::string& file :
       {std::string("Plan.html"), name + "-hdr.html", name + "-pic.html"}) {
    const std::string page = Page(file);
    SCOPED_TRACE(file);
    // The export writes its own tags in capitals and find is case-sensitive, so these lower-case
    // searches can match only text that came from the document.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // The link is left out entirely rather than escaped, so not even its scheme may appear.
    EXPECT_EQ(page.find("javascript"), std::string::npos);
    EXPECT_EQ(page.find("\" onmouseover"), std::string::npos);
  }
  EXPECT_NE(Page(name + "-hdr.html").find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
  EXPECT_NE(Page(name + "-pic.html").find("TITLE=\"&quot; onmouseover=&quot;alert(5)\">"),
            std::string::npos);
}

TEST_F(MapWebExport, FailuresAreReportedWithWhatWasWritten) {
  AddPages(2);
  {
    // The pictures to copy are missing: the pages are written, the export says it failed.
    LMSetWebExportImagesFolder(dir.file("nowhere"));
    const SLMWebExportResult result = Export();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(u"IXLogo.gif"), SXString::npos) << SXToUtf8(result.error);
    // The list stops after the first page's five files, because the shared pictures are due next,
    // before the second page.
    EXPECT_EQ(result.files,
              List({dir.file("Plan.html").string(), Site("Ideas-hdr.html"), Site("Ideas.png"),
                    Site("Ideas-thumb.png"), Site("Ideas-pic.html")}));
    // Puts the folder back, so that the failures below come from their own causes and not from
    // missing pictures.
    LMSetWebExportImagesFolder(images.path());
  }
  {
    // A site folder that cannot be made: the first page written inside it fails.
    std::ofstream(dir.file("Blocked")) << "a file where the folder should be";
    // The target Blocked.html calls for a folder named Blocked, and a plain file already has that
    // name. The frameset lies beside the folder, so it is written and listed before the failure.
    const SLMWebExportResult result =
        LMExportWebPagesAsMap(*m.doc, {}, SXFromUtf8(dir.file("Blocked.html").string()));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.files, List({dir.file("Blocked.html").string()}));
    EXPECT_NE(result.error.find(u"Blocked/Ideas-hdr.html"), SXString::npos);
  }
  {
    // Here the folder of the target itself does not exist and the export does not make it, so the
    // very first file fails and the list is empty.
    const SLMWebExportResult result =
        LMExportWebPagesAsMap(*m.doc, {}, SXFromUtf8(dir.file("no/such/Plan.html").string()));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.files.empty());
  }
}

// A zoom outside the range is moved to the nearest limit instead of being refused: -50 is exported
// as 10 percent, hence the factor 0.1.
TEST_F(MapWebExport, ZoomIsKeptWithinItsRangeAndHugePicturesAreRefused) {
  AddPages(1);
  SLMWebMapOptions options;
  options.zoom = -50;
  ASSERT_TRUE(Export(options).ok);
  const SXRectD r = Bounds(0);
  EXPECT_EQ(PictureSize("Ideas.png"),
            QSize(static_cast<int>(r.Width() * 0.1) + 40, static_cast<int>(r.Height() * 0.1) + 40));
  // A frame far out on the page makes the map enormous at the largest zoom.
  ILMBranchPos* far = m.AddTopic(m.Central(pages[0]), u"Far");
  m.Command([&] { far->MoveTo(60000, 40000); });
  options.zoom = 100000;
  // Confirms the premise of the test. The largest zoom is a factor of 10 on each side, so a map of
  // 60000 by 40000 would need 600000 by 400000 pixels. The product is in double and cannot
  // overflow an int.
  ASSERT_GT(Bounds(0).Width() * 10 * Bounds(0).Height() * 10, static_cast<double>(kLMWebMaxPixels));
  const SLMWebExportResult result = Export(options);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find(u"too large"), SXString::npos);
  // Looks at the list and not at the folder, where Ideas.png from the first export still lies.
  EXPECT_EQ(result.files.find(u".png"), SXString::npos);
}

}  // namespace
}  // namespace ideora::test
