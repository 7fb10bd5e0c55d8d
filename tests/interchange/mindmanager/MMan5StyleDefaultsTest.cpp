/*
 * Feeds small MindManager 5 documents to the map reader and checks the records it fills, then
 * calls the tag-level value parsers directly with good and malformed text. The fixture helpers
 * join topics, an optional style group and optional relationships into one XML string, which goes
 * through a temporary file because the reader takes a path. The expected topic looks hinge on how
 * the reader copies one level's defaults on to deeper levels. Topic colours are compared in the
 * record's byte order, with red lowest, so the text ff112233 is expected as 0x332211.
 */
#include <string>

#include "gtest/gtest.h"
#include "interchange/mindmanager/CMMan5Tags.h"
#include "interchange/mindmanager/MMan5Reader.h"
#include "tests/interchange/mindmanager/MMan5Fixtures.h"

namespace {

using namespace mman5test;

// The result is never null, even when reading fails: EXPECT_TRUE reports the reader's reason and
// lets the test go on, so callers assert a child count before they index into the tree. The reason
// reaches the caller's string before that check.
std::unique_ptr<MMan5MapRecord> ReadXml(const std::string& xml, std::string* error = nullptr) {
  ideora::test::TempDir dir;
  const auto path = dir.file("Document.xml");
  ideora::test::WriteWholeFile(path, Bytes(xml));
  auto map = std::make_unique<MMan5MapRecord>();
  std::string why;
  const bool ok = ReadMindManager5Map(path.string(), *map, &why);
  if (error) *error = why;
  EXPECT_TRUE(ok) << why;
  return map;
}

// The topic groups use different colours, so a wrong value shows which group it leaked from;
// 010101 and 020202 belong to levels 5000 and -3 and must turn up nowhere. Level 1 gives a colour
// and nothing else, which makes the shape and alignment it takes over from level 0 visible.
const std::string kStyle =
    "<ap:StyleGroup>"
    "<ap:RootTopicDefaultsGroup><ap:DefaultColor FillColor=\"ff112233\"/>"
    "<ap:DefaultText><ap:Font Name=\"Root Face\" Size=\"14\"/></ap:DefaultText>"
    "</ap:RootTopicDefaultsGroup>"
    "<ap:RootSubTopicDefaultsGroup Level=\"0\"><ap:DefaultText TextAlignment=\"urn:x:Center\">"
    "<ap:Font Name=\"Level0 Face\" Bold=\"true\"/></ap:DefaultText>"
    "<ap:DefaultColor FillColor=\"ff00ff00\" LineColor=\"ff0000ff\"/>"
    "<ap:DefaultSubTopicShape SubTopicShape=\"urn:x:Oval\" "
    "SubTopicsConnectionStyle=\"urn:x:Elbow\"/></ap:RootSubTopicDefaultsGroup>"
    "<ap:RootSubTopicDefaultsGroup Level=\"1\"><ap:DefaultColor FillColor=\"ffff0000\"/>"
    "</ap:RootSubTopicDefaultsGroup>"
    "<ap:RootSubTopicDefaultsGroup Level=\"5000\"><ap:DefaultColor FillColor=\"ff010101\"/>"
    "</ap:RootSubTopicDefaultsGroup>"
    "<ap:RootSubTopicDefaultsGroup Level=\"-3\"><ap:DefaultColor FillColor=\"ff020202\"/>"
    "</ap:RootSubTopicDefaultsGroup>"
    "<ap:Structure StructureGrowthDirection=\"urn:x:LeftAndRight\"/>"
    "<ap:CalloutTopicDefaultsGroup><ap:DefaultColor FillColor=\"ff0000aa\"/>"
    "</ap:CalloutTopicDefaultsGroup>"
    "<ap:LabelTopicDefaultsGroup><ap:DefaultColor FillColor=\"ff0000bb\"/>"
    "</ap:LabelTopicDefaultsGroup>"
    "<ap:RelationshipDefaultsGroup>"
    "<ap:DefaultConnectionStyle ConnectionShape=\"urn:x:OpenArrow\"/>"
    "<ap:DefaultConnectionStyle ConnectionShape=\"urn:x:OvalArrow\"/>"
    "<ap:DefaultConnectionStyle ConnectionShape=\"urn:x:Arrow\"/>"
    "<ap:DefaultLineStyle LineDashStyle=\"urn:x:RoundDot\" LineWidth=\"2\"/>"
    "<ap:DefaultColor LineColor=\"ff123456\"/></ap:RelationshipDefaultsGroup>"
    "<ap:BoundaryDefaultsGroup><ap:DefaultLineStyle LineDashStyle=\"urn:x:Dash\" "
    "LineWidth=\"3\"/><ap:DefaultBoundaryShape BoundaryShape=\"urn:x:Zigzag\"/>"
    "</ap:BoundaryDefaultsGroup>"
    "</ap:StyleGroup>";

// No look is written into the topics here, so what the assertions find has to come from kStyle.
// The same FloatingTopics element has two outcomes: under a topic such as a it yields a child with
// calloutFlag set, under the central topic an entry in mainTopics.
TEST(MMan5StyleDefaultsTest, NewTopicsStartFromTheirLevelsDefaults) {
  const std::string topics =
      "<ap:Text PlainText=\"C\"/><ap:SubTopics>" +
      Topic("a", "A",
            "<ap:SubTopics>" +
                Topic("a1", "A1", "<ap:SubTopics>" + Topic("a2", "A2") + "</ap:SubTopics>") +
                "</ap:SubTopics><ap:FloatingTopics>" + Topic("co", "Co") +
                "</ap:FloatingTopics><ap:OneBoundary><ap:Boundary OId=\"bd\"/></ap:OneBoundary>") +
      "</ap:SubTopics><ap:FloatingTopics>" + Topic("l", "L") + "</ap:FloatingTopics>";
  // Index 0 names the topic that will hold the relation, Index 1 its other end. No arrow, dash or
  // colour is given, so the relationship defaults have to supply them.
  const std::string rel =
      "<ap:Relationships><ap:Relationship><ap:ConnectionGroup Index=\"0\"><ap:Connection>"
      "<ap:ObjectReference OIdRef=\"a\"/></ap:Connection></ap:ConnectionGroup>"
      "<ap:ConnectionGroup Index=\"1\"><ap:Connection><ap:ObjectReference OIdRef=\"a1\"/>"
      "</ap:Connection></ap:ConnectionGroup></ap:Relationship></ap:Relationships>";
  auto map = ReadXml(Map(topics, kStyle, rel));
  // The central topic keeps its own appearance and the direction of growth.
  EXPECT_EQ(map->style.fillColour, 0x332211u);
  EXPECT_EQ(map->style.directionCode, 0);
  ASSERT_EQ(map->fontRuns.size(), 1u);
  EXPECT_EQ(map->fontRuns[0].faceName, "Root Face");
  ASSERT_EQ(map->children.size(), 1u);
  const MMan5TopicRecord& a = *map->children[0];
  EXPECT_EQ(a.style.fillColour, 0x00FF00u);
  EXPECT_EQ(a.style.lineColour, 0xFF0000u);
  EXPECT_EQ(a.style.topicShape, 7);
  EXPECT_EQ(a.style.lineKind, 4);
  EXPECT_EQ(a.textAlignment, 4);
  EXPECT_EQ(a.style.directionCode, 0);
  ASSERT_FALSE(a.fontRuns.empty());
  // Unlike for the central topic, the number of runs is left open; what counts is that the level's
  // font stands last.
  EXPECT_EQ(a.fontRuns.back().faceName, "Level0 Face");
  EXPECT_TRUE(a.fontRuns.back().bold);
  // Level 1 replaced levels 1 to 999: its own colour, the rest copied from level 0; the groups
  // of levels outside 0 to 999 changed nothing.
  ASSERT_EQ(a.children.size(), 2u);
  const MMan5TopicRecord& a1 = *a.children[0];
  EXPECT_EQ(a1.level, 1);
  EXPECT_EQ(a1.style.fillColour, 0x0000FFu);
  EXPECT_EQ(a1.style.topicShape, 7);
  EXPECT_EQ(a1.textAlignment, 4);
  // Level 2 was copied from level 1 before level 1 got its colour: it keeps level 0's.
  ASSERT_EQ(a1.children.size(), 1u);
  EXPECT_EQ(a1.children[0]->style.fillColour, 0x00FF00u);
  EXPECT_EQ(a1.children[0]->level, 2);
  // The callout of a sub-topic and the label of the central topic start from their groups.
  const MMan5TopicRecord& co = *a.children[1];
  EXPECT_TRUE(co.calloutFlag);
  EXPECT_EQ(co.style.fillColour, 0xAA0000u);
  ASSERT_EQ(map->mainTopics.size(), 1u);
  EXPECT_EQ(map->mainTopics[0]->style.fillColour, 0xBB0000u);
  // Relations copy the relation defaults: two arrow kinds in order, a third ignored.
  ASSERT_EQ(a.relations.size(), 1u);
  // OpenArrow reads as 2 and OvalArrow as 5. Had the third shape, Arrow, overwritten an end, the
  // code 1 would show up here.
  EXPECT_EQ(a.relations[0].value1, 2);
  EXPECT_EQ(a.relations[0].value2, 5);
  EXPECT_EQ(a.relations[0].lineStyle, 1);
  EXPECT_DOUBLE_EQ(a.relations[0].lineWidth, 2.0);
  // A relation's colour keeps its alpha in the top byte, unlike a topic's fill: ff123456 becomes
  // FF followed by 56, 34, 12.
  EXPECT_EQ(a.relations[0].colour, 0xFF563412u);
  // Boundaries copy the boundary defaults, whose line style made them white and unfilled.
  ASSERT_NE(a.boundary, nullptr);
  EXPECT_EQ(a.boundary->objectId, "bd");
  EXPECT_EQ(a.boundary->shape, 2);
  EXPECT_EQ(a.boundary->lineStyle, 3);
  EXPECT_EQ(a.boundary->lineColour, 0xFFFFFFu);
  EXPECT_EQ(a.boundary->fillColour, 0u);
}

// Malformed attributes must not make the reading fail; each ends up absent or within its range. An
// empty priority sets no flag, -5 hours becomes 0 and 400 percent is cut to 100.
TEST(MMan5StyleDefaultsTest, ShortAndOddValuesNeverReadOutOfRange) {
  const std::string topics =
      "<ap:Text PlainText=\"C\"/><ap:SubTopics>" +
      Topic("a", "A",
            "<ap:Task TaskPriority=\"\" DurationHours=\"-5\" TaskPercentage=\"400\" "
            "StartDate=\"\"/><ap:OneImage><ap:ImageData><cor:Base64>SQ==</cor:Base64>"
            "</ap:ImageData></ap:OneImage><ap:Color FillColor=\"zz\" LineColor=\"\"/>"
            "<ap:Offset CX=\"1e999\" CY=\"nan\"/>") +
      "</ap:SubTopics>";
  auto map = ReadXml(Map(topics));
  ASSERT_EQ(map->children.size(), 1u);
  const MMan5TopicRecord& a = *map->children[0];
  EXPECT_EQ(a.task->presentFlags & kMMan5TaskPriority, 0);
  EXPECT_EQ(a.task->duration, 0);
  EXPECT_EQ(a.task->percentage, 100);
  EXPECT_EQ(a.task->startDate, "");
  // Neither "zz" nor an empty text may turn into 0, because 0 is a real colour, black.
  EXPECT_EQ(a.style.fillColour, kMMan5NoColour);
  EXPECT_EQ(a.style.lineColour, kMMan5NoColour);
  // 1e999 lies beyond the range of a double and nan would spoil every sum it enters, so both have
  // to arrive as a plain 0.
  EXPECT_EQ(a.offsetX, 0.0);
  EXPECT_EQ(a.offsetY, 0.0);
  // One byte "I": a picture type test that looks at bytes 41 and 42 must not read them.
  ASSERT_FALSE(a.pictureFile.empty());
  EXPECT_NE(a.pictureFile.find("rirezaz_0.tif"), std::string::npos);
}

TEST(MMan5StyleDefaultsTest, ValueReaders) {
  // Transparency runs opposite to alpha: 80 is 128, giving (255 - 128) / 255 = 127 / 255, while ff
  // gives 0 and 00 gives 1. For rejected text the outputs are not compared.
  struct ColourCase {
    const char* text;
    bool ok;
    MMan5Colour colour;
    double transparency;
  };
  for (const ColourCase& c :
       {ColourCase{"80ff0000", true, 0x0000FF, 127.0 / 255.0},
        ColourCase{"ff0000ff", true, 0xFF0000, 0.0}, ColourCase{"0x00ffffff", true, 0xFFFFFF, 1.0},
        ColourCase{"", false, 0, 0}, ColourCase{"xyz", false, 0, 0}}) {
    MMan5Colour colour = 0;
    double transparency = 0;
    EXPECT_EQ(CMMan5Tags::ParseColor(c.text, colour, transparency), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(colour, c.colour) << c.text;
    EXPECT_NEAR(transparency, c.transparency, 1e-9) << c.text;
  }
  // A valid ISO date turns into day.month.year and loses its time of day. Text with month 13 comes
  // back unchanged, and so does text already in the target form, so converting twice does no harm.
  struct DateCase {
    const char* in;
    const char* out;
  };
  for (const DateCase& c :
       {DateCase{"2007-03-05", "05.03.2007"}, DateCase{"2007-03-05T08:30:00", "05.03.2007"},
        DateCase{"2007-13-05", "2007-13-05"}, DateCase{"05.03.2007", "05.03.2007"},
        DateCase{"", ""}})
    EXPECT_EQ(CMMan5Tags::DateText(c.in), c.out) << c.in;
  // Upper case in a scheme does not hinder recognition, yet the stored text keeps its case. A bare
  // fragment or a single word is refused.
  struct LinkCase {
    const char* url;
    bool kept;
    MMan5HyperlinkKind kind;
    const char* stored;
  };
  for (const LinkCase& c :
       {LinkCase{"Http://A.org/B", true, MMan5HyperlinkKind::kWeb, "Http://A.org/B"},
        LinkCase{"www.a.org", true, MMan5HyperlinkKind::kWeb, "www.a.org"},
        LinkCase{"\"ftp://x\"", true, MMan5HyperlinkKind::kWeb, "ftp://x"},
        LinkCase{"C:\\docs\\a.txt", true, MMan5HyperlinkKind::kFile, "C:\\docs\\a.txt"},
        LinkCase{"../notes/a.txt", true, MMan5HyperlinkKind::kFile, "../notes/a.txt"},
        LinkCase{"ann@example.org", true, MMan5HyperlinkKind::kMail, "ann@example.org"},
        LinkCase{"#top", false, MMan5HyperlinkKind::kWeb, ""},
        LinkCase{"plainword", false, MMan5HyperlinkKind::kWeb, ""}}) {
    std::string url = c.url;
    MMan5HyperlinkKind kind = MMan5HyperlinkKind::kWeb;
    EXPECT_EQ(CMMan5Tags::ClassifyLink(url, kind), c.kept) << c.url;
    if (!c.kept) continue;
    EXPECT_EQ(kind, c.kind) << c.url;
    EXPECT_EQ(url, c.stored) << c.url;
  }
  uint8_t emf[44] = {};
  emf[41] = 'E';
  emf[42] = 'M';
  EXPECT_STREQ(CMMan5Tags::PictureExtension(emf, sizeof emf), ".emf");
  // With a length of 42 the last index allowed is 41. The M at 42 exists in the array, but the
  // length passed has to keep the test from using it.
  EXPECT_STREQ(CMMan5Tags::PictureExtension(emf, 42), "");
}

}  // namespace
