/*
 * Checks a freshly made document from the outside: its default properties, undoing a new page, the
 * file name it proposes, its shape outlines and its messages to the platform. Each test makes its
 * own document through the fixture, so no state passes between them. The zone cursor test is the
 * exception, as it needs no document and asks a shared service.
 */
#include "document/CLMDocument.h"

#include <gtest/gtest.h>

#include "document/CLMDActiveZoneService.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "planning/task/CLPTask.h"
#include "tests/document/DocumentFixture.h"

namespace {

using namespace ideora::test;

TEST(CLMDocument, NewDocumentHasNothingToUndoAndItsProperties) {
  auto doc = NewDocument();
  EXPECT_FALSE(doc->GetUndoManager()->CanUndo());
  EXPECT_TRUE(Pages(*doc).empty());
  CSXKernelProperty& p = *doc->GetProperties();
  for (int32_t id = 288; id <= 294; ++id) {
    ASSERT_NE(p.GetProperty(id), nullptr) << id;
    // The fallback passed here and below mostly differs from the expected value, so a getter that
    // merely returned its fallback would be noticed: 296 must give 0, not 9.
    EXPECT_EQ(p.GetString(id, u"x"), u"") << id;
  }
  EXPECT_EQ(p.GetProperty(295), nullptr);
  EXPECT_EQ(p.GetProperty(299), nullptr);
  EXPECT_EQ(p.GetInt(296, 9), 0);
  EXPECT_EQ(p.GetInt(297), 1);
  EXPECT_EQ(p.GetInt(298), -1);
  EXPECT_EQ(p.GetInt(300), 2);
  EXPECT_EQ(p.GetInt(301, 9), 0);
  EXPECT_EQ(p.GetDouble(302, 9), 0.0);
  EXPECT_FALSE(p.GetBool(303, true));
  EXPECT_FALSE(p.GetBool(304, true));
  EXPECT_EQ(p.GetInt(305), 0x00FEF6F4);
  EXPECT_EQ(p.GetInt(306), -1);
  EXPECT_EQ(p.GetString(307, u"x"), u"");
  EXPECT_TRUE(p.GetBool(308, false));
  EXPECT_EQ(doc->GetDocumentPictures()->GetFirstId(), 10000);
  EXPECT_EQ(doc->GetCustomPictures()->GetFirstId(), 0);
  EXPECT_EQ(doc->GetKernel()->GetObjectManager()->GetWriteVersion(), 11);
}

TEST(CLMDocument, AddPageIsOneUndoStep) {
  auto doc = NewDocument();
  ILPProject* page = doc->AddPage();
  ASSERT_NE(page, nullptr);
  ILMBranchPos* central = Central(*doc, Pages(*doc).at(0));
  ASSERT_NE(central, nullptr);
  EXPECT_EQ(central->GetBranch()->GetTask()->GetName(), u"Main Idea");
  EXPECT_EQ(central->GetPosition().x, 777);
  EXPECT_EQ(central->GetPosition().y, 777);
  auto& undo = *doc->GetStateUndoManager();
  // The page, its central topic and that topic's name and position form a single step, so one
  // Undo() empties the document and leaves nothing more to undo.
  EXPECT_EQ(undo.GetUndoCount(), 1);
  ASSERT_TRUE(doc->Undo());
  EXPECT_TRUE(Pages(*doc).empty());
  EXPECT_FALSE(undo.CanUndo());
  ASSERT_TRUE(doc->Redo());
  EXPECT_EQ(Pages(*doc).size(), 1u);
}

// The title wins when there is one; otherwise the central topic's text is used. Characters such as
// / : * ? " are dropped from both. A topic also ends at a comma, so "ab,cdef..." gives "ab", and
// is cut to 40 characters, while the title of 60 digits stays whole.
TEST(CLMDocument, DefaultFileName) {
  const struct {
    const char16_t* title;
    const char16_t* topic;
    const char16_t* expected;
  } cases[] = {
      // Index 39 is a blank and 40 a letter: the cut drops the blank.
      {u"", u"abcdefghijklmnopqrstuvwxyzabcdefghijklm nopqrstuv",
       u"abcdefghijklmnopqrstuvwxyzabcdefghijklm"},
      {u"", u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx",
       u"abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
      {u"", u"ab,cdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx", u"ab"},
      {u"", u"Short: topic?", u"Short topic"},
      {u"a/b:c", u"ignored", u"abc"},
      {u"<T*i|t\\l\"e>", u"", u"Title"},
      {u"123456789012345678901234567890123456789012345678901234567890", u"x",
       u"123456789012345678901234567890123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SXToUtf8(c.topic));
    auto doc = NewDocument();
    doc->AddPage();
    Central(*doc, Pages(*doc)[0])->GetBranch()->GetTask()->SetName(c.topic);
    doc->GetProperties()->SetString(kPropTitle, c.title);
    EXPECT_EQ(doc->GetDefaultFileName(), c.expected);
  }
  // With neither a title nor a page there is no text to take, and the name is empty.
  auto empty = NewDocument();
  EXPECT_EQ(empty->GetDefaultFileName(), u"");
}

TEST(CLMDocument, TopicTextInRtfGivesPlainName) {
  auto doc = NewDocument();
  doc->AddPage();
  // The first blank after \b0 ends the control word and the second is text, so the name keeps one
  // blank. The font name in the table does not count as text.
  Central(*doc, Pages(*doc)[0])
      ->GetBranch()
      ->GetTask()
      ->SetName(u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Plan\\b0  A}");
  EXPECT_EQ(doc->GetDefaultFileName(), u"Plan A");
}

TEST(CLMDocument, ShapeOutlines) {
  auto doc = NewDocument();
  const CLMDocument::ShapeTable& shapes = doc->GetShapeTable();
  ASSERT_EQ(shapes.size(), 9u);
  EXPECT_TRUE(shapes.at(0)->items.empty());
  EXPECT_TRUE(shapes.at(8)->items.empty());
  // The hexagon's corner cuts stay 5 units whatever the box width.
  const TKOutline& hexagon = *shapes.at(4);
  // With the box at x = 100, a width of 40 puts the second corner at 135 and a width of 300 puts
  // it at 395: the corner moves with the right edge, always 5 short of it.
  for (double width : {40.0, 300.0}) {
    std::vector<double> xs;
    for (const auto& item : hexagon.items) {
      // Only move and line items carry a corner; skipping the closing item leaves the six points
      // of the hexagon.
      if (item->kind != TKOutlineMove && item->kind != TKOutlineLine) continue;
      SXPointD p{item->x, item->y};
      const int32_t anchor = item->anchor;
      // Turns p in place from the outline's own units into a point of the box, according to the
      // item's anchor.
      ResolveOutlinePoints(&p, &anchor, 1, SXPointD{100, 10}, SXPointD{width, 50});
      xs.push_back(p.x);
    }
    ASSERT_EQ(xs.size(), 6u);
    EXPECT_DOUBLE_EQ(xs[0], 105);
    EXPECT_DOUBLE_EQ(xs[1], 100 + width - 5);
    EXPECT_DOUBLE_EQ(xs[2], 100 + width);
    EXPECT_DOUBLE_EQ(xs[5], 100);
  }
  // Line: open figure; rectangle and the rest: closed.
  EXPECT_EQ(shapes.at(1)->items.back()->kind, TKOutlineFigure);
  for (int32_t i : {2, 3, 4, 5, 6, 7}) EXPECT_EQ(shapes.at(i)->items.back()->kind, TKOutlineClose);
  EXPECT_EQ(shapes.at(3)->items[2]->anchor, TKAnchorLeftTop);
  EXPECT_EQ(shapes.at(6)->items[2]->kind, TKOutlineEllipse);
}

// Zone types are single bits, and opposite pairs share a cursor, such as 1 with 2 or 16 with 64.
// No zone, a combination such as 3 (1 and 2) and the unknown 256 all give cursor 1.
TEST(CLMDActiveZoneService, Cursors) {
  const CLMDActiveZoneService& zones = CLMDActiveZoneService::Instance();
  const struct {
    int32_t type;
    int32_t cursor;
  } cases[] = {{1, 0x72686F72},  {2, 0x72686F72},  {4, 0x72766572},  {8, 0x72766572},
               {16, 0x64677267}, {64, 0x64677267}, {32, 0x64676C66}, {128, 0x64676C66},
               {0, 1},           {3, 1},           {256, 1}};
  for (const auto& c : cases) EXPECT_EQ(zones.GetZoneCursor(c.type), c.cursor) << c.type;
  EXPECT_EQ(zones.GetDefaultCursor(), 0x6D61696E);
}

// Keeps only the last notification; it starts at {0, 0}, so the pair 7, 3 can only have come from
// the document.
class Listener : public CLMPlatformDocumentListener {
 public:
  void OnDocumentNotification(int32_t a, int32_t b) override { got = {a, b}; }
  int32_t GetCurrentPageId() override { return -1; }
  std::pair<int32_t, int32_t> got{0, 0};
};

TEST(CLMDocument, NotifiesThePlatform) {
  auto doc = NewDocument();
  doc->NotifyPlatform(1, 2);  // no listener: nothing
  Listener listener;
  doc->SetPlatformListener(&listener);
  doc->NotifyPlatform(7, 3);
  EXPECT_EQ(listener.got, std::make_pair(7, 3));
  // Each call advances the counter, so asking for the number uses it up.
  EXPECT_EQ(doc->NextCopyCounter(), 1);
  EXPECT_EQ(doc->NextCopyCounter(), 2);
}

}  // namespace
