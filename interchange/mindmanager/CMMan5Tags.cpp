/*
 * Reads the XML of a mind map into a tree of topic records, in two runs over the same document.
 * RegisterTags clears the state and binds element names to handlers, and SetPass prepares each
 * run. The first run fills the style defaults: one record per sub-topic level, one each for labels
 * and callouts, and templates for relations and boundaries. The second run builds the tree: a new
 * topic starts as a copy of its defaults, and current_ points at the record the handlers fill,
 * beginning with the map record, which is also the central topic. OnMapEnd then settles text runs
 * and line colours and moves label topics to a list of their own.
 */
#include "interchange/mindmanager/CMMan5Tags.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/core/SXPhaseTrace.h"
#include "interchange/platform/IXPrivateFolder.h"
#include "interchange/platform/IXZipReader.h"
#include "interchange/xml/IX5Base64.h"
#include "interchange/xml/IX5NewXmlArch.h"

namespace {

// In this and the following name tables the position of a name is the code stored in the record,
// so the order must not change. "Image" stands at 8, and StorePicture tests for that number.
constexpr const char* kTopicShapes[] = {
    "None",        "Line",          "Rectangle",        "RoundedRectangle",
    "Hexagon",     "Octagon",       "Circle",           "Oval",
    "Image",       "CalloutLine",   "RectangleBalloon", "RoundedRectangleBalloon",
    "OvalBalloon", "ThoughtBubble", "Highlight"};
constexpr const char* kSubTopicsShapes[] = {"Vertical", "ConvexEllipse", "ConvexCorner", "Inclined",
                                            "Declined"};
constexpr const char* kLineKinds[] = {"None",  "Straight",     "Arc",          "Curve",
                                      "Elbow", "RoundedElbow", "ShearedElbow", "Angle"};
constexpr const char* kDashStyles[] = {"Solid",   "RoundDot", "SquareDot",   "Dash",
                                       "DashDot", "LongDash", "LongDashDot", "LongDashDotDot"};
constexpr const char* kArrowKinds[] = {"NoArrow",      "Arrow",        "OpenArrow",
                                       "StealthArrow", "DiamondArrow", "OvalArrow"};
constexpr const char* kBoundaryShapes[] = {"CurvedLine", "Lines", "Zigzag", "Scallops", "Waves"};
// OnIcon stores the position in quickSymbols: "ArrowLeft" is 0 and "Clock" is 4.
constexpr const char* kStockIcons[] = {"ArrowLeft",
                                       "ArrowDown",
                                       "ArrowRight",
                                       "ArrowUp",
                                       "Clock",
                                       "Calendar",
                                       "Email",
                                       "Dollar",
                                       "Cellphone",
                                       "Camera",
                                       "Bomb",
                                       "CoffeeCup",
                                       "Check",
                                       "Book",
                                       "BrokenConnection",
                                       "Euro",
                                       "FlagBlack",
                                       "FlagBlue",
                                       "FlagGreen",
                                       "FlagOrange",
                                       "FlagPurple",
                                       "FlagRed",
                                       "FlagYellow",
                                       "Fax",
                                       "ExclamationMark",
                                       "Emergency",
                                       "Folder",
                                       "Letter",
                                       "House",
                                       "Hourglass",
                                       "Key",
                                       "Glasses",
                                       "JudgeHammer",
                                       "Lightbulb",
                                       "MagnifyingGlass",
                                       "Information",
                                       "Mailbox",
                                       "Marker1",
                                       "Marker2",
                                       "Marker3",
                                       "Marker4",
                                       "Marker5",
                                       "Marker6",
                                       "Marker7",
                                       "Meeting",
                                       "Note",
                                       "Megaphone",
                                       "Rolodex",
                                       "Resource1",
                                       "Resource2",
                                       "PadlockLocked",
                                       "PadlockUnlocked",
                                       "Phone",
                                       "QuestionMark",
                                       "OnHold",
                                       "NoEntry",
                                       "Rocket",
                                       "Scales",
                                       "Redo",
                                       "SmileyScreaming",
                                       "SmileyAngry",
                                       "SmileyHappy",
                                       "SmileyNeutral",
                                       "SmileySad",
                                       "TrafficLightsRed",
                                       "TwoEndArrow",
                                       "Stop",
                                       "ThumbsUp",
                                       "TwoFeet",
                                       "ThumbsDown"};
// A name lost from or added to the list would shift the codes behind it; the count catches that at
// compile time, though not two names that changed places.
static_assert(std::size(kStockIcons) == 70);

// Taking the array by reference lets the compiler supply its length, so the count handed to Enum
// cannot drift from the table.
template <size_t N>
int Index(const std::string* value, const char* const (&names)[N]) {
  return CMMan5Tags::Enum(value, names, static_cast<int>(N));
}

// The match is exact: a missing attribute, "True" and "1" all count as false.
bool IsTrue(const std::string* value) {
  return value && *value == "true";
}

// Changes ASCII letters only and does not depend on the locale, so the bytes of other characters
// pass through untouched.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of blanks alone gives an empty string; past this point there is at least one other
  // character, so the search from the end cannot fail.
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

// Either pointer may be null. Without a folder no picture is written at all; without a zip reader
// only the linked pictures are left out, and embedded ones still work.
CMMan5Tags::CMMan5Tags(MMan5MapRecord& map, const IXPrivateFolder* folder, IXZipReader* zip)
    : map_(map), folder_(folder), zip_(zip), current_(&map) {}

CMMan5Tags::~CMMan5Tags() = default;

// The table holds names without colons, so "ap:Topic" is looked up as "apTopic".
CIX5HashItem* CMMan5Tags::Find(std::string_view name) {
  if (name.find(':') == std::string_view::npos) return CIX5TagTable::Find(name);
  // Every element of a map is looked up: without its colons the name is built on the stack,
  // and a name longer than any registered one is none of them, however many colons it has.
  char plain[64];
  size_t length = 0;
  for (const char c : name) {
    if (c == ':') continue;
    // Tested before the character is stored, so 64 characters besides the colons still fit and the
    // 65th ends the search without writing past the buffer.
    if (length == sizeof plain) return nullptr;
    plain[length++] = c;
  }
  return CIX5TagTable::Find(std::string_view(plain, length));
}

// Called once for each pair of element and parent. The name is kept just once in registered_,
// which SetPass walks to clear the cells of both runs.
bool CMMan5Tags::Tag(const char* name, const char* parent, Handler start, Handler end) {
  if (std::find(registered_.begin(), registered_.end(), name) == registered_.end())
    registered_.emplace_back(name);
  if (!start && !end) return AddTag(name, parent, nullptr, 0);
  // The handlers take their input from the element's cell, so an element with a handler asks for
  // its attributes and text to be kept.
  return AddTag(name, parent, std::make_unique<CIX5TagDelegate<CMMan5Tags>>(this, start, end),
                CIX5NewParamCell::kKeepAttributes | CIX5NewParamCell::kKeepText);
}

// Prepares the object for a map: drops the defaults and templates of an earlier one, then fills
// the tag table. A false result means that at least one registration failed, though the others
// were still tried.
bool CMMan5Tags::RegisterTags() {
  // Defaults left from an earlier map would otherwise be copied into the topics of the next one.
  for (auto& level : levelDefaults_) level.reset();
  labelDefaults_.reset();
  calloutDefaults_.reset();
  relationSource_ = nullptr;
  relationTemplate_ = MMan5RelationEntry{};
  relationTemplate_.lineStyleOverride = -1;
  boundaryTemplate_ = MMan5BoundaryRecord{};
  inBoundary_ = false;
  outerFloating_.clear();
  mapSeen_ = false;
  using T = CMMan5Tags;
  // One element with the parents it may stand under. Either handler may be null.
  struct Row {
    const char* name;
    std::initializer_list<const char*> parents;
    Handler start;
    Handler end;
  };
  // Whether a handler sits at the start or the end matters. What nested elements write into must
  // exist at the start: OnLevelDefaults makes the level's record and OnBoundaryStart the boundary
  // before their children arrive. Element text, as OnNote and OnEmbeddedPicture need it, is
  // complete at the end.
  const Row rows[] = {
      {"apMap", {"NULL"}, &T::OnMapStart, &T::OnMapEnd},
      {"apOneTopic", {"apMap"}, &T::OnSkipInFirstPass, nullptr},
      {"apTopic",
       {"apOneTopic", "apSubTopics", "apFloatingTopics"},
       &T::OnTopicStart,
       &T::OnTopicEnd},
      {"apRelationships", {"apMap"}, &T::OnSkipInFirstPass, nullptr},
      {"apConnectionGroup", {"apRelationships"}, nullptr, nullptr},
      {"apConnection", {"apConnectionGroup"}, nullptr, nullptr},
      {"apObjectReference", {"apConnection"}, nullptr, &T::OnObjectReference},
      {"apColor", {"apRelationships", "apTopic", "apBoundary"}, nullptr, &T::OnColor},
      {"apLineStyle", {"apRelationships", "apBoundary"}, &T::OnLineStyle, nullptr},
      {"apConnectionStyle", {"apConnectionGroup"}, &T::OnConnectionStyle, nullptr},
      {"apStyleGroup", {"apMap"}, &T::OnSkipInSecondPass, nullptr},
      {"apRootTopicDefaultsGroup", {"apStyleGroup"}, nullptr, nullptr},
      {"apLabelTopicDefaultsGroup", {"apStyleGroup"}, nullptr, nullptr},
      {"apCalloutTopicDefaultsGroup", {"apStyleGroup"}, nullptr, nullptr},
      {"apRootSubTopicDefaultsGroup", {"apStyleGroup"}, &T::OnLevelDefaults, nullptr},
      {"apStructure", {"apStyleGroup"}, nullptr, &T::OnStructure},
      {"apRelationshipDefaultsGroup", {"apStyleGroup"}, &T::OnRelationDefaults, nullptr},
      {"apBoundaryDefaultsGroup", {"apStyleGroup"}, nullptr, nullptr},
      {"apDefaultBoundaryShape", {"apBoundaryDefaultsGroup"}, &T::OnDefaultBoundaryShape, nullptr},
      {"apDefaultLineStyle",
       {"apBoundaryDefaultsGroup", "apRelationshipDefaultsGroup"},
       &T::OnDefaultLineStyle,
       nullptr},
      {"apDefaultConnectionStyle",
       {"apRelationshipDefaultsGroup"},
       &T::OnDefaultConnectionStyle,
       nullptr},
      {"apDefaultText",
       {"apRootTopicDefaultsGroup", "apRootSubTopicDefaultsGroup", "apLabelTopicDefaultsGroup",
        "apCalloutTopicDefaultsGroup"},
       nullptr,
       &T::OnDefaultText},
      {"apDefaultColor",
       {"apRootTopicDefaultsGroup", "apRootSubTopicDefaultsGroup", "apRelationshipDefaultsGroup",
        "apLabelTopicDefaultsGroup", "apCalloutTopicDefaultsGroup"},
       nullptr,
       &T::OnDefaultColor},
      {"apDefaultSubTopicShape",
       {"apRootTopicDefaultsGroup", "apRootSubTopicDefaultsGroup"},
       nullptr,
       &T::OnDefaultShape},
      {"apDefaultSubTopicsShape",
       {"apRootTopicDefaultsGroup", "apRootSubTopicDefaultsGroup", "apLabelTopicDefaultsGroup"},
       nullptr,
       &T::OnDefaultShape},
      {"apDefaultLabelFloatingTopicShape",
       {"apLabelTopicDefaultsGroup"},
       &T::OnLabelShape,
       nullptr},
      {"apDefaultCalloutFloatingTopicShape",
       {"apCalloutTopicDefaultsGroup"},
       &T::OnCalloutShape,
       nullptr},
      {"apDefaultTopicLayout", {"apRootTopicDefaultsGroup"}, nullptr, &T::OnDefaultLayout},
      {"apSubTopics", {"apTopic", "apSubTopics"}, &T::OnSubTopicsStart, &T::OnSubTopicsEnd},
      {"apText", {"apTopic"}, nullptr, &T::OnText},
      {"apOffset", {"apTopic"}, nullptr, &T::OnOffset},
      {"apTopicLayout", {"apTopic"}, nullptr, &T::OnLayout},
      {"apSubTopicShape", {"apTopic"}, &T::OnShape, nullptr},
      {"apSubTopicsShape", {"apTopic"}, &T::OnShape, nullptr},
      {"apTask", {"apTopic"}, nullptr, &T::OnTask},
      {"apHyperlink", {"apTopic"}, &T::OnHyperlink, nullptr},
      {"apFloatingTopics", {"apTopic"}, &T::OnFloatingStart, &T::OnFloatingEnd},
      {"apCalloutFloatingTopicShape", {"apTopic"}, &T::OnFloatingShape, nullptr},
      {"apLabelFloatingTopicShape", {"apTopic"}, &T::OnFloatingShape, nullptr},
      {"apOneBoundary", {"apTopic"}, nullptr, nullptr},
      {"apBoundary", {"apOneBoundary"}, &T::OnBoundaryStart, &T::OnBoundaryEnd},
      {"apBoundaryShape", {"apBoundary"}, &T::OnBoundaryShape, nullptr},
      {"apNotesGroup", {"apTopic"}, nullptr, nullptr},
      {"apNotesXhtmlData", {"apNotesGroup"}, nullptr, &T::OnNote},
      {"apIconsGroup", {"apTopic"}, nullptr, nullptr},
      {"apIcons", {"apIconsGroup"}, nullptr, nullptr},
      {"apIcon", {"apIcons"}, nullptr, &T::OnIcon},
      {"apOneImage", {"apTopic"}, nullptr, nullptr},
      {"apImageData", {"apOneImage"}, nullptr, nullptr},
      {"apImageSize", {"apOneImage"}, nullptr, &T::OnImageSize},
      {"corBase64",
       {"apImageData", "apSubTopicShape", "apLabelFloatingTopicShape"},
       nullptr,
       &T::OnEmbeddedPicture},
      {"corUri",
       {"apImageData", "apSubTopicShape", "apLabelFloatingTopicShape"},
       nullptr,
       &T::OnLinkedPicture},
      {"apFont", {"apText", "apDefaultText"}, &T::OnFont, nullptr},
      {"apFontRange", {"apText"}, &T::OnFontRange, nullptr},
      {"apDocumentGroup", {"apMap"}, nullptr, nullptr},
      {"apAuthor", {"apDocumentGroup"}, nullptr, &T::OnAuthor},
      {"apDescription", {"apDocumentGroup"}, nullptr, &T::OnDescription},
      {"apCreatorCompany", {"apDocumentGroup"}, nullptr, &T::OnCompany},
  };
  // Some rows name parents that come later (a topic stands under sub-topics, which stand
  // under a topic), and a parent not yet registered is dropped: a second sweep, which only
  // adds parents, links those.
  bool ok = true;
  // Tag stands to the left of the && so that it still runs after an earlier row has failed.
  for (int sweep = 0; sweep < 2; ++sweep)
    for (const Row& row : rows)
      for (const char* parent : row.parents) ok = Tag(row.name, parent, row.start, row.end) && ok;
  return ok;
}

// Must be called before each run, with 1 for the one that reads the topics. The level, label and
// callout defaults and both templates survive the call, because the topic run copies its records
// from them.
void CMMan5Tags::SetPass(int pass) {
  pass_ = pass;
  // The style group has been read: what each kind of topic starts as goes with the map, before
  // the central topic's own elements change the map record.
  if (pass == 1) KeepStyleDefaults();
  // "Opened in this pass" is read from the cells: the other pass's cells must not count.
  for (const std::string& name : registered_)
    if (CIX5TagItem* item = Lookup(name)) item->ClearCurrentCell();
  // Back to the central topic, outside any list, boundary or relation, so that a run that broke
  // off halfway leaves no position behind.
  current_ = &map_;
  floating_ = false;
  outerFloating_.clear();
  inBoundary_ = false;
  relationSource_ = nullptr;
}

// Hands the map its own copies of the defaults, so they do not depend on this reader's lifetime.
// The levels list gets one entry per handed level, null where the style group gave none, so that a
// position in it is still the level.
void CMMan5Tags::KeepStyleDefaults() {
  auto copy = [](const MMan5TopicRecord* from) {
    return from ? std::make_unique<MMan5TopicRecord>(*from) : nullptr;
  };
  auto defaults = std::make_unique<MMan5StyleDefaults>();
  // The cast selects the topic part of the map record; the fields that belong to the map as a
  // whole are not copied.
  defaults->central =
      std::make_unique<MMan5TopicRecord>(static_cast<const MMan5TopicRecord&>(map_));
  // The central topic's sub-topics stand at level 0; the first levels are those a map's look
  // tells apart.
  for (int level = 0; level < kHandedLevels; ++level)
    defaults->levels.push_back(copy(GetLevelDefaults(level)));
  defaults->callout = copy(calloutDefaults_.get());
  defaults->label = copy(labelDefaults_.get());
  map_.styleDefaults = std::move(defaults);
}

// Null means either a level outside 0 to kLevels - 1 or one for which no defaults were read, so
// callers must check. Negative levels are allowed as input.
const MMan5TopicRecord* CMMan5Tags::GetLevelDefaults(int level) const {
  return level >= 0 && level < kLevels ? levelDefaults_[static_cast<size_t>(level)].get() : nullptr;
}

const std::string* CMMan5Tags::Attr(std::string_view element, std::string_view attribute) {
  const CIX5NewParamCell* cell = GetCell(element);
  return cell ? cell->GetAttribute(attribute) : nullptr;
}

// ---- value readers -------------------------------------------------------------------------

bool CMMan5Tags::ParseColor(const std::string& text, MMan5Colour& colour, double& transparency) {
  // The text is hexadecimal with alpha first, then red, green and blue, while the result holds red
  // in its lowest byte. "803366CC" gives the colour 0x00CC6633 and a transparency of (255 - 128) /
  // 255, about 0.5. Six digits leave alpha at 0 and so give a transparency of 1.
  const std::string t = Trim(text);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars does not accept a "0x" prefix: it would read the 0, stop at the x and report black.
  if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) first += 2;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v, 16);
  // No digits, or a number of more than 32 bits, fails here before the outputs are touched, so
  // callers keep the colour they had.
  if (ec != std::errc() || end == first) return false;
  const uint32_t alpha = v >> 24;
  colour = ((v >> 16) & 0xFF) | (((v >> 8) & 0xFF) << 8) | ((v & 0xFF) << 16);
  transparency = (255.0 - alpha) / 255.0;
  return true;
}

// The decimal sign is a point whatever the locale. Callers pass the record's present value as the
// fallback, so absent or unreadable text changes nothing. Characters after the number are ignored:
// "12pt" gives 12.
double CMMan5Tags::ToDouble(const std::string* text, double fallback) {
  if (!text) return fallback;
  const std::string t = Trim(*text);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also accepts "inf" and "nan", which would spoil later arithmetic, so they count as
  // unreadable.
  if (ec != std::errc() || !std::isfinite(v)) return fallback;
  return v;
}

// Absent text and text without a leading number give 0; numbers too large are held at the nearest
// limit, so "99999999999" becomes INT32_MAX.
int32_t CMMan5Tags::ToInt(const std::string* text) {
  if (!text) return 0;
  // strtol sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would look like an overflow.
  errno = 0;
  const long v = std::strtol(text->c_str(), nullptr, 10);
  // ERANGE reports overflow of long itself, and the comparisons catch values that fit a 64-bit
  // long but not 32 bits. On ERANGE the result is the limit of long, so its sign still picks the
  // right end.
  if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return v < 0 ? INT32_MIN : INT32_MAX;
  return static_cast<int32_t>(v);
}

// Returns the position of the name, or -1 for a missing or unknown value, which most callers take
// as "leave the field alone". Only the part after the last colon is compared, with case:
// "urn:x:Oval" is looked up as "Oval" and gives 7 in kTopicShapes.
int CMMan5Tags::Enum(const std::string* value, const char* const* names, int count) {
  if (!value) return -1;
  const size_t colon = value->rfind(':');
  const std::string_view name = colon == std::string::npos
                                    ? std::string_view(*value)
                                    : std::string_view(*value).substr(colon + 1);
  // An empty name in a table is a gap that keeps the later codes in place. It is skipped, so an
  // empty value does not match it.
  for (int i = 0; i < count; ++i)
    if (*names[i] && name == names[i]) return i;
  return -1;
}

// Turns the date into day.month.year with leading zeros and drops the time: day 5 of month 3
// begins with "05.03.". Text in any other form is returned unchanged instead of being lost.
std::string CMMan5Tags::DateText(const std::string& text) {
  int year = 0;
  int month = 0;
  int day = 0;
  char tail = 0;
  // "yyyy-mm-dd", optionally followed by a time.
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail);
  // sscanf gives 3 when the text ends after the day and 4 when a character follows. That character
  // must begin a time, so a third digit after the day rejects the text. The day is held to 31
  // only, not to the length of its month.
  if (n < 3 || (n == 4 && tail != 'T' && tail != ' ') || month < 1 || month > 12 || day < 1 ||
      day > 31 || year < 100)
    return text;
  char out[32];
  std::snprintf(out, sizeof out, "%02d.%02d.%04d", day, month, year);
  return out;
}

// Goes by the leading bytes alone, and each test checks the length before it reads. The one-byte
// tests for .pcx and .tif match most loosely and therefore stand last. An empty string means an
// unknown format, for which WritePicture uses ".bin".
const char* CMMan5Tags::PictureExtension(const uint8_t* b, size_t n) {
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return ".bmp";
  if (n >= 2 && b[0] == 'G' && b[1] == 'I') return ".gif";
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) return ".jpg";
  if (n >= 3 && b[1] == 'P' && b[2] == 'N') return ".png";
  if (n >= 2 && b[0] == 0xD7 && b[1] == 0xCD) return ".wmf";
  if (n >= 43 && b[41] == 'E' && b[42] == 'M') return ".emf";
  if (n >= 1 && b[0] == 0x0A) return ".pcx";
  if (n >= 1 && b[0] == 'I') return ".tif";
  return "";
}

// Removes quotation marks from the url in place, also when it then returns false; the kind is set
// only on true. An empty link, one that begins with "#", and a bare word that fits no group are
// refused.
bool CMMan5Tags::ClassifyLink(std::string& url, MMan5HyperlinkKind& kind) {
  url.erase(std::remove(url.begin(), url.end(), '"'), url.end());
  if (url.empty() || url[0] == '#') return false;
  if (StartsWith(url, "ftp") || StartsWith(url, "http") || StartsWith(url, "www")) {
    kind = MMan5HyperlinkKind::kWeb;
    return true;
  }
  // Decided from the text alone: the local file system is never probed for a link.
  const bool hasAt = url.find('@') != std::string::npos;
  // The order settles mixed cases. A second character ':' is a drive letter, as in "C:\plan". A
  // slash further in means a file only if there is no '@', so "docs/plan" is a file, while
  // "name@host" falls through to mail.
  if ((url.size() > 1 && url[1] == ':') || StartsWith(url, "file:") || url[0] == '/' ||
      url[0] == '\\' || url[0] == '.' ||
      (!hasAt && url.find_first_of("/\\") != std::string::npos)) {
    kind = MMan5HyperlinkKind::kFile;
    return true;
  }
  if (hasAt) {
    kind = MMan5HyperlinkKind::kMail;
    return true;
  }
  return false;
}

// Callers store the result as it is, so -1 ends up in the relation when the arrow shape is missing
// or unknown.
int CMMan5Tags::ArrowKind(const std::string* value) {
  if (!value) return -1;
  const int kind = Index(value, kArrowKinds);
  return kind;
}

// Lays the attributes over a style that already holds its defaults: absent, unknown or unreadable
// values leave the field as it was. The same reader serves the defaults and the topics.
void CMMan5Tags::ReadShapeAttributes(MMan5StyleRecord& style, const CIX5NewParamCell& cell) {
  bool shapeGiven = false;
  for (const auto& [name, value] : cell.GetAttributes().Items()) {
    if (name == "SubTopicShape" || name == "VerticalSubTopicShape" ||
        name == "LabelFloatingTopicShape" || name == "CalloutFloatingTopicShape") {
      // The first shape attribute in the cell's order decides. The flag is set before the name is
      // looked up, so even an unknown shape there keeps a later one from being used.
      if (shapeGiven) continue;
      shapeGiven = true;
      if (const int i = Index(&value, kTopicShapes); i >= 0) style.topicShape = i;
    } else if (name == "SubTopicsShape") {
      if (const int i = Index(&value, kSubTopicsShapes); i >= 0) style.subTopicsShape = i;
    } else if (name == "SubTopicsShapeWidthFactor") {
      style.shapeWidthFactor = ToDouble(&value, style.shapeWidthFactor);
    } else if (name == "SubTopicsAlignment") {
      // Position 1 is a gap: OnStructure writes 1 for "Right" into the same field, and "Bottom"
      // and "Top" keep 2 and 3.
      constexpr const char* kNames[] = {"Center", "", "Bottom", "Top"};
      if (const int i = Index(&value, kNames); i >= 0) style.directionCode = i;
    } else if (name == "SubTopicsConnectionPoint") {
      constexpr const char* kNames[] = {"Outside", "Center", "Spread"};
      if (const int i = Index(&value, kNames); i >= 0) style.connectionPoint = i;
    } else if (name == "SubTopicsConnectionStyle") {
      if (const int i = Index(&value, kLineKinds); i >= 0) style.lineKind = i;
    } else if (name == "LeftMargin") {
      style.leftMargin = ToDouble(&value, style.leftMargin);
    } else if (name == "TopMargin") {
      style.topMargin = ToDouble(&value, style.topMargin);
    } else if (name == "RightMargin") {
      style.rightMargin = ToDouble(&value, style.rightMargin);
    } else if (name == "BottomMargin") {
      style.bottomMargin = ToDouble(&value, style.bottomMargin);
    } else if (name == "DistanceFromParent") {
      style.distanceFromParent = ToDouble(&value, style.distanceFromParent);
    } else if (name == "DistanceBetweenSiblings") {
      style.siblingDistance = ToDouble(&value, style.siblingDistance);
    }
  }
}

// Lays the attributes over a run that the caller has filled with inherited values. Each flag is
// read only when its attribute is there, so an absent "Bold" inherits while "false" switches it
// off.
void CMMan5Tags::ReadFontAttributes(MMan5FontRun& run, const CIX5NewParamCell& cell) {
  if (const std::string* v = cell.GetAttribute("Color")) {
    double ignored = 0;
    ParseColor(*v, run.textColour, ignored);
  }
  run.size = ToDouble(cell.GetAttribute("Size"), run.size);
  if (const std::string* v = cell.GetAttribute("Name")) run.faceName = *v;
  if (const std::string* v = cell.GetAttribute("Bold")) run.bold = IsTrue(v);
  if (const std::string* v = cell.GetAttribute("Italic")) run.italic = IsTrue(v);
  if (const std::string* v = cell.GetAttribute("Underline")) run.underline = IsTrue(v);
  if (const std::string* v = cell.GetAttribute("Strikethrough")) run.strikeOut = IsTrue(v);
  if (const std::string* v = cell.GetAttribute("From")) run.from = ToInt(v);
  if (const std::string* v = cell.GetAttribute("To")) run.to = ToInt(v);
}

// As with shapes, absent or unknown values keep what the record had. The gaps make both alignments
// use 4 for "Center", while "Top" and "Bottom" are 2 and 3 and "Left" and "Right" are 0 and 1.
void CMMan5Tags::ReadLayoutAttributes(MMan5TopicRecord& record, const CIX5NewParamCell& cell) {
  constexpr const char* kPlacement[] = {"TextRightImageLeft", "TextLeftImageRight",
                                        "TextBottomImageTop", "TextTopImageBottom"};
  constexpr const char* kVertical[] = {"", "", "Top", "Bottom", "Center"};
  constexpr const char* kHorizontal[] = {"Left", "Right", "", "", "Center"};
  if (const int i = Index(cell.GetAttribute("TopicTextAndImagePosition"), kPlacement); i >= 0)
    record.picturePlacement = i;
  if (const int i = Index(cell.GetAttribute("TopicLayoutVerticalAlignment"), kVertical); i >= 0)
    record.verticalAlignment = i;
  if (const int i = Index(cell.GetAttribute("TopicLayoutHorizontalAlignment"), kHorizontal); i >= 0)
    record.horizontalAlignment = i;
  record.topicWidth = ToDouble(cell.GetAttribute("Width"), record.topicWidth);
  record.padding = ToDouble(cell.GetAttribute("Padding"), record.padding);
}

// ---- records -------------------------------------------------------------------------------

MMan5TopicRecord* CMMan5Tags::NewRecord(MMan5TopicRecord* parent) {
  // Chooses the defaults by the place of the new topic. In a sub-topic list they are those one
  // level below the parent. In a floating list, a topic directly under the central topic is a
  // label, and one under any other topic is a callout. Without defaults a plain record is made.
  // The parent owns the result; the returned pointer is for filling it.
  const MMan5TopicRecord* defaults = nullptr;
  bool label = false;
  bool callout = false;
  if (!floating_) {
    defaults = GetLevelDefaults(parent->level + 1);
  } else if (parent->parent || parent->labelFlag) {
    defaults = calloutDefaults_.get();
    callout = true;
  } else {
    defaults = labelDefaults_.get();
    label = true;
  }
  auto record = defaults ? std::make_unique<MMan5TopicRecord>(*defaults)
                         : std::make_unique<MMan5TopicRecord>(parent);
  if (label) record->labelFlag = true;
  if (callout) record->calloutFlag = true;
  // Tells FindByObjectId that its index is out of date.
  ++recordsMade_;
  return parent->AddChild(std::move(record));
}

// Closes a topic list: drops the spare record at its end and makes the list's owner current again.
// The parent must be read first, because current_ points at the record that pop_back destroys.
void CMMan5Tags::EndSubtopics() {
  MMan5TopicRecord* parent = current_->parent;
  if (!parent) return;
  if (!parent->children.empty() && parent->children.back().get() == current_)
    parent->children.pop_back();  // made in advance for a sibling that never came
  current_ = parent;
}

// Makes the record of the list's first topic before that topic is met, so its start handler finds
// current_ ready.
void CMMan5Tags::EnterTopicList(bool floating) {
  // Lists nest, so the outer flag goes on a stack. Inside a floating topic's sub-topics the flag
  // is false; when they end it is true again, and the next floating sibling gets the right
  // defaults.
  outerFloating_.push_back(floating_);
  // Must be set before NewRecord, which picks the defaults by this flag.
  floating_ = floating;
  current_ = NewRecord(current_);
}

void CMMan5Tags::LeaveTopicList() {
  EndSubtopics();
  // The topics after the list's owner are floating or not as they were before the list.
  if (!outerFloating_.empty()) {
    floating_ = outerFloating_.back();
    outerFloating_.pop_back();
  }
}

// Tells the handlers which record the opened defaults group fills. The level is set only for a
// sub-topic group and is -1 otherwise; OnFont and OnDefaultText use it to reach the deeper levels
// too. The result is null for a level out of range, or for label and callout records that no level
// 0 group has made yet.
MMan5TopicRecord* CMMan5Tags::DefaultsTarget(int* level) {
  if (level) *level = -1;
  // The first group found opened wins, so the order of these tests is part of the result.
  if (Opened("apLabelTopicDefaultsGroup")) return labelDefaults_.get();
  if (Opened("apCalloutTopicDefaultsGroup")) return calloutDefaults_.get();
  if (Opened("apRootSubTopicDefaultsGroup")) {
    const int32_t l = ToInt(Attr("apRootSubTopicDefaultsGroup", "Level"));
    if (l < 0 || l >= kLevels) return nullptr;
    if (level) *level = l;
    return levelDefaults_[static_cast<size_t>(l)].get();
  }
  // With none of the other groups opened, the defaults are those of the central topic, which is
  // the map record itself.
  return &map_;
}

// The relation most recently added to the source topic, or null when there is none. Use the
// pointer at once: adding another relation to that topic may move the list.
MMan5RelationEntry* CMMan5Tags::SourceRelation() {
  if (!relationSource_ || relationSource_->relations.empty()) return nullptr;
  return &relationSource_->relations.back();
}

// Looks the id up in an index that is rebuilt only when topics or boundaries were made since the
// last call, so a long list of relations does not walk the tree each time. A boundary's id leads
// to the topic that carries it. Ids must be set before the lookup, because the count follows new
// records and not later changes of an id.
MMan5TopicRecord* CMMan5Tags::FindByObjectId(const std::string& id) {
  if (recordsIndexed_ != recordsMade_) {
    byObjectId_.clear();
    // Preorder, so that the first holder of an id wins.
    std::vector<MMan5TopicRecord*> pending{&map_};
    while (!pending.empty()) {
      MMan5TopicRecord* r = pending.back();
      pending.pop_back();
      if (!r->objectId.empty()) byObjectId_.emplace(r->objectId, r);
      if (r->boundary && !r->boundary->objectId.empty())
        byObjectId_.emplace(r->boundary->objectId, r);
      // Pushed in reverse because the stack hands back the last entry first: the first child is
      // visited first, and emplace keeps the first holder of a repeated id.
      for (auto it = r->children.rbegin(); it != r->children.rend(); ++it)
        pending.push_back(it->get());
    }
    recordsIndexed_ = recordsMade_;
  }
  const auto it = byObjectId_.find(id);
  return it == byObjectId_.end() ? nullptr : it->second;
}

// Returns the full path of the written file, or an empty one for no folder, no bytes or any
// failure; StorePicture ignores an empty path. The counter keeps the names within a map apart.
std::string CMMan5Tags::WritePicture(const std::vector<uint8_t>& bytes) {
  if (!folder_ || bytes.empty()) return {};
  std::string name = "rirezaz_" + std::to_string(pictureCounter_++);
  const char* extension = PictureExtension(bytes.data(), bytes.size());
  name += *extension ? extension : ".bin";
  std::string path;
  FILE* f = folder_->CreateFile(name, &path);
  if (!f) return {};
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed before the write result is looked at, so it does not stay open after a
  // short write. fclose is checked as well, because buffered bytes may fail only then.
  if (std::fclose(f) != 0 || !ok) return {};
  return path;
}

void CMMan5Tags::StorePicture(const std::string& path) {
  if (path.empty()) return;
  // A picture inside a shape element becomes the outline of the topic only if the shape is
  // "Image", code 8. This works because the shape handlers run at the start of their element and
  // have set topicShape before the nested picture ends.
  if ((Opened("apSubTopicShape") || Opened("apLabelFloatingTopicShape")) &&
      current_->style.topicShape == 8)
    current_->style.customShapePictureFile = path;
  else
    current_->pictureFile = path;
}

// ---- topic pass ----------------------------------------------------------------------------

void CMMan5Tags::OnMapStart(std::string_view) {
  pictureCounter_ = 0;
  floating_ = false;
  mapSeen_ = true;
}

// Runs at the end of both runs; everything after the check for the second one needs the finished
// tree. Line colours are handed down before labels leave, because the walk starts at the central
// topic and would no longer reach them.
void CMMan5Tags::OnMapEnd(std::string_view) {
  if (IsSecondPass() && marked_) SXPhaseTrace::Mark("map's topics parsed");
  // A run over the whole text counts as the whole text, whatever its length turns out to be.
  std::vector<MMan5TopicRecord*> pending{&map_};
  while (!pending.empty()) {
    MMan5TopicRecord* r = pending.back();
    pending.pop_back();
    // The end of a run is inclusive, hence the + 1: from 0 to 4 over a text of size 5 becomes 0 to
    // -1, the mark for the whole text. The sum is done in 64 bits since ToInt may return either
    // limit of 32 bits.
    for (MMan5FontRun& run : r->fontRuns)
      if (static_cast<int64_t>(run.to) - run.from + 1 == static_cast<int64_t>(r->text.size())) {
        run.from = 0;
        run.to = -1;
      }
    for (auto& child : r->children) pending.push_back(child.get());
  }
  map_.centralTopicText = map_.text;
  if (!IsSecondPass()) return;
  // If at least one topic has its own line colour, topics without one take their parent's instead
  // of the default for their level. If none has, the defaults stand.
  if (!ownLineColour_.empty()) {
    std::vector<MMan5TopicRecord*> order{&map_};
    // The list grows while it is walked, so parents come before their children and a colour passes
    // down through any number of levels in one walk.
    for (size_t i = 0; i < order.size(); ++i) {
      MMan5TopicRecord* r = order[i];
      if (r->parent &&
          std::find(ownLineColour_.begin(), ownLineColour_.end(), r) == ownLineColour_.end())
        r->style.lineColour = r->parent->style.lineColour;
      for (auto& child : r->children) order.push_back(child.get());
    }
  }
  // Floating label topics leave the tree for the page's own list.
  std::vector<MMan5TopicRecord*> order{&map_};
  for (size_t i = 0; i < order.size(); ++i) {
    MMan5TopicRecord* r = order[i];
    // No step in the loop head: after an erase the next sibling has moved to the same position,
    // and a step would skip it.
    for (size_t c = 0; c < r->children.size();) {
      if (r->children[c]->labelFlag) {
        // Only ownership moves. The record stays at its address, so relations that point to it
        // remain valid.
        map_.mainTopics.push_back(std::move(r->children[c]));
        r->children.erase(r->children.begin() + static_cast<std::ptrdiff_t>(c));
      } else {
        order.push_back(r->children[c].get());
        ++c;
      }
    }
  }
  if (marked_) SXPhaseTrace::Mark("map's record tree finished");
}

// Topics copy their defaults when they are made, so the whole style group must be known first,
// wherever it stands in the document. Hence the first run passes over topics and relations.
void CMMan5Tags::OnSkipInFirstPass(std::string_view name) {
  if (IsFirstPass() && GetArchive()) GetArchive()->SkipElement(name);
}

// Read again, the style group would write its defaults into the map record, over values the
// central topic has set by then.
void CMMan5Tags::OnSkipInSecondPass(std::string_view name) {
  if (IsSecondPass() && GetArchive()) GetArchive()->SkipElement(name);
}

// The record is already there: EnterTopicList or the end of the previous sibling made it, and for
// the central topic it is the map record.
void CMMan5Tags::OnTopicStart(std::string_view) {
  if (const std::string* id = Attr("apTopic", "OId")) current_->objectId = *id;
}

// Makes the next sibling's record in advance, as it is not known yet whether one follows. A list
// of two topics makes three records, and EndSubtopics drops the third. The central topic has no
// parent and so gets no sibling.
void CMMan5Tags::OnTopicEnd(std::string_view) {
  if (current_->parent) current_ = NewRecord(current_->parent);
}

void CMMan5Tags::OnSubTopicsStart(std::string_view) {
  // Sub-topics are never floating, under a floating topic neither.
  EnterTopicList(false);
}

void CMMan5Tags::OnSubTopicsEnd(std::string_view) {
  LeaveTopicList();
}

void CMMan5Tags::OnFloatingStart(std::string_view) {
  EnterTopicList(true);
}

void CMMan5Tags::OnFloatingEnd(std::string_view) {
  LeaveTopicList();
}

// Centre is 4 here too, so that text and layout alignments share their codes.
void CMMan5Tags::OnText(std::string_view) {
  if (const std::string* v = Attr("apText", "PlainText")) current_->text = *v;
  constexpr const char* kAlign[] = {"Left", "Right", "", "", "Center"};
  if (const int i = Index(Attr("apText", "TextAlignment"), kAlign); i >= 0)
    current_->textAlignment = i;
}

// One element serves two purposes: in the topic run it refines the last font run of the current
// topic, and in the style run it adds a run to the defaults of the opened group.
void CMMan5Tags::OnFont(std::string_view) {
  const CIX5NewParamCell* cell = GetCell("apFont");
  if (!cell) return;
  if (IsSecondPass()) {
    if (!current_->fontRuns.empty()) ReadFontAttributes(current_->fontRuns.back(), *cell);
    return;
  }
  int level = -1;
  MMan5TopicRecord* target = DefaultsTarget(&level);
  if (!target) return;
  MMan5FontRun run;
  // Label and callout fonts build on the last font of level 0, so only the attributes that differ
  // need to be in the file. The range is then set to the whole text.
  if (target == labelDefaults_.get() || target == calloutDefaults_.get()) {
    if (levelDefaults_[0] && !levelDefaults_[0]->fontRuns.empty())
      run = levelDefaults_[0]->fontRuns.back();
    run.from = 0;
    run.to = -1;
    ReadFontAttributes(run, *cell);
    target->fontRuns.push_back(run);
  } else if (target == &map_) {
    // The central topic's default is also kept in defaultFontRun_, from which OnFontRange starts
    // for the central topic.
    ReadFontAttributes(run, *cell);
    map_.fontRuns.push_back(run);
    defaultFontRun_ = run;
  } else {
    ReadFontAttributes(run, *cell);
    // The deeper levels were copied when the group began, before its font was read, so the font
    // has to be added to them here.
    for (int l = level; l < kLevels; ++l)
      if (levelDefaults_[static_cast<size_t>(l)])
        levelDefaults_[static_cast<size_t>(l)]->fontRuns.push_back(run);
  }
}

// Formats part of a text. The run starts from the last default font for the topic's level, or from
// the central topic's, so attributes missing in the range keep the default look.
void CMMan5Tags::OnFontRange(std::string_view) {
  const CIX5NewParamCell* cell = GetCell("apFontRange");
  if (!cell) return;
  MMan5FontRun run = defaultFontRun_;
  if (current_ != &map_)
    if (const MMan5TopicRecord* d = GetLevelDefaults(current_->level); d && !d->fontRuns.empty())
      run = d->fontRuns.back();
  ReadFontAttributes(run, *cell);
  current_->fontRuns.push_back(run);
}

void CMMan5Tags::OnOffset(std::string_view) {
  current_->offsetX = ToDouble(Attr("apOffset", "CX"), current_->offsetX);
  current_->offsetY = ToDouble(Attr("apOffset", "CY"), current_->offsetY);
}

void CMMan5Tags::OnLayout(std::string_view) {
  if (const CIX5NewParamCell* cell = GetCell("apTopicLayout"))
    ReadLayoutAttributes(*current_, *cell);
}

void CMMan5Tags::OnShape(std::string_view name) {
  if (const CIX5NewParamCell* cell = GetCell(name)) ReadShapeAttributes(current_->style, *cell);
}

// The margins, distances and other shape values apply to any topic, but the shape itself only to
// labels and callouts; others get their earlier shape back.
void CMMan5Tags::OnFloatingShape(std::string_view name) {
  const CIX5NewParamCell* cell = GetCell(name);
  if (!cell) return;
  const int32_t before = current_->style.topicShape;
  ReadShapeAttributes(current_->style, *cell);
  if (!current_->labelFlag && !current_->calloutFlag) current_->style.topicShape = before;
}

// The same element stands under relations, boundaries and topics, so the owner is worked out from
// the state. Boundaries are nested in topics, so the boundary test must come before the topic's
// style is touched.
void CMMan5Tags::OnColor(std::string_view) {
  const std::string* line = Attr("apColor", "LineColor");
  const std::string* fill = Attr("apColor", "FillColor");
  MMan5Colour colour = 0;
  double transparency = 0;
  if (Opened("apRelationships")) {
    // Relations are drawn opaque, as every other imported colour.
    if (MMan5RelationEntry* relation = SourceRelation();
        relation && line && ParseColor(*line, colour, transparency))
      relation->colour = 0xFF000000u | colour;
    return;
  }
  if (inBoundary_) {
    if (!current_->boundary) return;
    // A boundary keeps no transparency: the value is parsed and dropped. Missing or unreadable
    // colours leave those of the template.
    if (line && ParseColor(*line, colour, transparency)) current_->boundary->lineColour = colour;
    if (fill && ParseColor(*fill, colour, transparency)) current_->boundary->fillColour = colour;
    return;
  }
  if (fill && ParseColor(*fill, colour, transparency)) {
    current_->style.fillColour = colour;
    current_->style.fillTransparency = transparency;
  }
  if (line && ParseColor(*line, colour, transparency)) {
    current_->style.lineColour = colour;
    // Tells OnMapEnd that this topic must not inherit its parent's line colour. A topic entered
    // twice does no harm, as the list is only searched.
    ownLineColour_.push_back(current_);
  }
}

// Belongs to the boundary while one is open, otherwise to the latest relation; without a relation
// the style is dropped.
void CMMan5Tags::OnLineStyle(std::string_view) {
  const std::string* dash = Attr("apLineStyle", "LineDashStyle");
  const std::string* width = Attr("apLineStyle", "LineWidth");
  if (inBoundary_) {
    if (!current_->boundary) return;
    if (const int i = Index(dash, kDashStyles); i >= 0) current_->boundary->lineStyle = i;
    current_->boundary->lineWidth = ToDouble(width, current_->boundary->lineWidth);
    return;
  }
  if (MMan5RelationEntry* relation = SourceRelation()) {
    if (const int i = Index(dash, kDashStyles); i >= 0) relation->lineStyle = i;
    relation->lineWidth = ToDouble(width, relation->lineWidth);
  }
}

// Copies the attributes that are there and raises a flag for each, so a percentage of 0 in the
// file differs from no percentage. The duration unit alone has no flag.
void CMMan5Tags::OnTask(std::string_view) {
  MMan5TaskRecord& task = current_->task.Edit();
  if (const std::string* v = Attr("apTask", "TaskPercentage")) {
    task.percentage = std::clamp(ToInt(v), 0, 100);
    task.presentFlags |= kMMan5TaskPercentage;
  }
  // The priority is the last digit of the value: one that ends in "3" gives 3. A value that does
  // not end in a digit gives 0 but still raises the flag. An empty one is skipped, since back()
  // needs a character.
  if (const std::string* v = Attr("apTask", "TaskPriority"); v && !v->empty()) {
    const char last = v->back();
    task.priority = last >= '0' && last <= '9' ? last - '0' : 0;
    task.presentFlags |= kMMan5TaskPriority;
  }
  if (const std::string* v = Attr("apTask", "StartDate")) {
    task.startDate = DateText(*v);
    task.presentFlags |= kMMan5TaskStart;
  }
  if (const std::string* v = Attr("apTask", "DeadlineDate")) {
    task.dueDate = DateText(*v);
    task.presentFlags |= kMMan5TaskDue;
  }
  if (const std::string* v = Attr("apTask", "DurationHours")) {
    // A negative duration becomes 0.
    task.duration = std::max(ToInt(v), 0);
    task.presentFlags |= kMMan5TaskDuration;
  }
  if (const std::string* v = Attr("apTask", "Categories")) {
    task.categories = *v;
    task.presentFlags |= kMMan5TaskCategories;
  }
  if (const std::string* v = Attr("apTask", "Resources")) {
    task.resources = *v;
    task.presentFlags |= kMMan5TaskResources;
  }
  if (const std::string* v = Attr("apTask", "DurationUnit")) {
    const size_t colon = v->rfind(':');
    task.durationUnit = colon == std::string::npos ? *v : v->substr(colon + 1);
  }
}

// Works on a copy, because ClassifyLink edits the text. A refused link leaves the topic's
// hyperlink fields untouched.
void CMMan5Tags::OnHyperlink(std::string_view) {
  const std::string* v = Attr("apHyperlink", "Url");
  if (!v) return;
  std::string url = *v;
  MMan5HyperlinkKind kind = MMan5HyperlinkKind::kWeb;
  if (!ClassifyLink(url, kind)) return;
  current_->hyperlink = url;
  current_->hyperlinkKind = kind;
  current_->noHyperlink = false;
}

// Takes stock icons only, and the type is compared with its prefix, unlike the icon name, which
// Enum cuts at the last colon. Icons keep the order of the file, and unknown names are left out.
void CMMan5Tags::OnIcon(std::string_view) {
  const std::string* type = Attr("apIcon", "xsi:type");
  const std::string* icon = Attr("apIcon", "IconType");
  if (!type || *type != "ap:StockIcon" || !icon || icon->empty()) return;
  if (const int i = Index(icon, kStockIcons); i >= 0) current_->quickSymbols.push_back(i);
}

void CMMan5Tags::OnNote(std::string_view) {
  if (const CIX5NewParamCell* cell = GetCell("apNotesXhtmlData")) current_->note = cell->GetText();
}

void CMMan5Tags::OnImageSize(std::string_view) {
  current_->pictureWidth = ToDouble(Attr("apImageSize", "Width"), current_->pictureWidth);
  current_->pictureHeight = ToDouble(Attr("apImageSize", "Height"), current_->pictureHeight);
}

// Starts from the template that the style run filled and replaces any boundary the topic already
// had. Until OnBoundaryEnd, colours and line styles go to this record.
void CMMan5Tags::OnBoundaryStart(std::string_view) {
  current_->boundary = std::make_unique<MMan5BoundaryRecord>(boundaryTemplate_);
  if (const std::string* id = Attr("apBoundary", "OId")) current_->boundary->objectId = *id;
  ++recordsMade_;  // a new id that relations may name
  inBoundary_ = true;
}

void CMMan5Tags::OnBoundaryEnd(std::string_view) {
  inBoundary_ = false;
}

void CMMan5Tags::OnBoundaryShape(std::string_view) {
  if (!current_->boundary) return;
  if (const int i = Index(Attr("apBoundaryShape", "BoundaryShape"), kBoundaryShapes); i >= 0)
    current_->boundary->shape = i;
}

void CMMan5Tags::OnEmbeddedPicture(std::string_view) {
  const CIX5NewParamCell* cell = GetCell("corBase64");
  if (!cell) return;
  StorePicture(WritePicture(CIX5Base64::Decode(Trim(cell->GetText()))));
}

void CMMan5Tags::OnLinkedPicture(std::string_view) {
  const CIX5NewParamCell* cell = GetCell("corUri");
  // A link names a member of the map's own archive ("mmarch://bin/" and its name); only the
  // name's last part is used, and only a member of the archive is ever read.
  if (!cell || cell->GetText().size() <= 13 || !zip_ || !folder_) return;
  // 13 is the length of the prefix named above; the size test before it guarantees that something
  // follows.
  std::string name = Trim(cell->GetText().substr(13));
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (!IXPrivateFolder::IsPlainName(name) || name == "Document.xml") return;
  // Several topics may use the same picture: it is extracted once and they share the file.
  if (const auto it = extracted_.find(name); it != extracted_.end()) {
    StorePicture(it->second);
    return;
  }
  std::vector<uint8_t> bytes;
  if (zip_->ReadMember(name, bytes) != IXZipReader::kOk || bytes.empty()) return;
  std::string path;
  FILE* f = folder_->CreateFile(name, &path);
  if (!f) return;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) return;
  // Remembered only after a complete write, so a failed picture is tried again when the next topic
  // names it.
  extracted_[name] = path;
  StorePicture(path);
}

// A relation comes as two connections: the one with index 0 names the source topic, and the next
// adds a relation from there to its own topic. The relation starts as a copy of the template from
// the style run.
void CMMan5Tags::OnObjectReference(std::string_view) {
  const std::string* ref = Attr("apObjectReference", "OIdRef");
  MMan5TopicRecord* target = ref ? FindByObjectId(*ref) : nullptr;
  const std::string* index = Attr("apConnectionGroup", "Index");
  // A missing index must not read as 0, which ToInt would give, because 0 marks the source.
  const int32_t connection = index ? ToInt(index) : -1;
  if (connection == 0) {
    relationSource_ = target;
    return;
  }
  // An unknown source id has set the source to null. The target is then dropped and is not tied to
  // the source of an earlier relation.
  if (!relationSource_) return;
  MMan5RelationEntry relation = relationTemplate_;
  relation.target = target;  // null when the file names no topic: the converter leaves it out
  relationSource_->relations.push_back(relation);
}

// The first end's arrow is kept aside, because the relation is made only with the second
// connection. With index 1 both arrows are written into it, over those of the template, so that
// connection's reference must have been read by then.
void CMMan5Tags::OnConnectionStyle(std::string_view) {
  const std::string* index = Attr("apConnectionGroup", "Index");
  const int32_t connection = index ? ToInt(index) : -1;
  const int arrow = ArrowKind(Attr("apConnectionStyle", "ConnectionShape"));
  if (connection == 0) {
    firstConnectionShape_ = arrow;
  } else if (connection == 1) {
    if (MMan5RelationEntry* relation = SourceRelation()) {
      relation->value1 = firstConnectionShape_;
      relation->value2 = arrow;
    }
  }
}

// The document group is skipped in neither run, so this and the next two handlers set the same
// values twice, which does no harm.
void CMMan5Tags::OnAuthor(std::string_view) {
  if (const std::string* v = Attr("apAuthor", "UserName")) map_.author = *v;
}

void CMMan5Tags::OnDescription(std::string_view) {
  if (const std::string* v = Attr("apDescription", "Comments")) map_.comments = *v;
  if (const std::string* v = Attr("apDescription", "Subject")) map_.subject = *v;
}

void CMMan5Tags::OnCompany(std::string_view) {
  if (const std::string* v = Attr("apCreatorCompany", "Name")) map_.company = *v;
}

// ---- style pass ----------------------------------------------------------------------------

void CMMan5Tags::OnLevelDefaults(std::string_view) {
  // Starts the defaults of one level from the level above, or from the map for level 0, and fills
  // the deeper levels with copies, so a level without a group of its own still has a record.
  // Groups must come in rising order: a later group for a lower level would replace all those
  // below it. With no earlier level to copy, the group is ignored.
  const int32_t level = ToInt(Attr("apRootSubTopicDefaultsGroup", "Level"));
  if (level < 0 || level >= kLevels) return;
  const MMan5TopicRecord* source =
      level == 0 ? &map_ : levelDefaults_[static_cast<size_t>(level - 1)].get();
  if (!source) return;
  auto made = std::make_unique<MMan5TopicRecord>(*source);
  made->level = level;
  made->parent = nullptr;
  // OnFont appends its run, so the group begins with an empty list and its own font comes first.
  made->fontRuns.clear();
  made->boundary.reset();
  levelDefaults_[static_cast<size_t>(level)] = std::move(made);
  // Each copy comes from the level just filled, so the source is not null. The copies are taken
  // before the group's own elements are read; OnFont and OnDefaultText therefore carry their
  // values down themselves, while colours and shapes go to the group's own level.
  for (int j = level + 1; j < kLevels; ++j) {
    auto deeper = std::make_unique<MMan5TopicRecord>(*levelDefaults_[static_cast<size_t>(j - 1)]);
    deeper->level = j;
    levelDefaults_[static_cast<size_t>(j)] = std::move(deeper);
  }
  // Labels and callouts begin as level 0 and are changed by their own groups, which must therefore
  // follow this one; before it, these records are null.
  if (level == 0) {
    labelDefaults_ = std::make_unique<MMan5TopicRecord>(*levelDefaults_[0]);
    calloutDefaults_ = std::make_unique<MMan5TopicRecord>(*levelDefaults_[0]);
  }
}

// Writes the default text and alignment into the opened group's record. For a sub-topic group it
// also writes the deeper levels, whose copies were made when the group began.
void CMMan5Tags::OnDefaultText(std::string_view) {
  int level = -1;
  MMan5TopicRecord* target = DefaultsTarget(&level);
  if (!target) return;
  const std::string* text = Attr("apDefaultText", "PlainText");
  constexpr const char* kAlign[] = {"Left", "Right", "", "", "Center"};
  const int align = Index(Attr("apDefaultText", "TextAlignment"), kAlign);
  auto apply = [&](MMan5TopicRecord& r) {
    if (text) r.text = *text;
    if (align >= 0) r.textAlignment = align;
  };
  if (level < 0) {
    apply(*target);
    return;
  }
  for (int l = level; l < kLevels; ++l)
    if (levelDefaults_[static_cast<size_t>(l)]) apply(*levelDefaults_[static_cast<size_t>(l)]);
}

// Relation defaults are kept apart from topic records and made opaque. Here a line colour is not
// entered in ownLineColour_, so a topic's default may still give way to its parent's colour in
// OnMapEnd.
void CMMan5Tags::OnDefaultColor(std::string_view) {
  const std::string* line = Attr("apDefaultColor", "LineColor");
  const std::string* fill = Attr("apDefaultColor", "FillColor");
  MMan5Colour colour = 0;
  double transparency = 0;
  if (Opened("apRelationshipDefaultsGroup")) {
    if (line && ParseColor(*line, colour, transparency))
      relationTemplate_.colour = 0xFF000000u | colour;
    return;
  }
  MMan5TopicRecord* target = DefaultsTarget(nullptr);
  if (!target) return;
  if (fill && ParseColor(*fill, colour, transparency)) {
    target->style.fillColour = colour;
    target->style.fillTransparency = transparency;
  }
  if (line && ParseColor(*line, colour, transparency)) target->style.lineColour = colour;
}

// The name tells which of the two shape elements ended, and thus whose cell to read.
void CMMan5Tags::OnDefaultShape(std::string_view name) {
  MMan5TopicRecord* target = DefaultsTarget(nullptr);
  const CIX5NewParamCell* cell = GetCell(name);
  if (target && cell) ReadShapeAttributes(target->style, *cell);
}

// The label record exists only once level 0 has been read; without it the shape is dropped.
// OnCalloutShape follows the same rule.
void CMMan5Tags::OnLabelShape(std::string_view name) {
  const CIX5NewParamCell* cell = GetCell(name);
  if (labelDefaults_ && cell) ReadShapeAttributes(labelDefaults_->style, *cell);
}

void CMMan5Tags::OnCalloutShape(std::string_view name) {
  const CIX5NewParamCell* cell = GetCell(name);
  if (calloutDefaults_ && cell) ReadShapeAttributes(calloutDefaults_->style, *cell);
}

// A layout written into the map record reaches the sub-topic levels only through OnLevelDefaults,
// which copies the map when the level 0 group starts.
void CMMan5Tags::OnDefaultLayout(std::string_view) {
  const CIX5NewParamCell* cell = GetCell("apDefaultTopicLayout");
  if (!cell) return;
  MMan5TopicRecord* target = &map_;
  if (Opened("apRootSubTopicDefaultsGroup")) {
    const int32_t l = ToInt(Attr("apRootSubTopicDefaultsGroup", "Level"));
    target = l >= 0 && l < kLevels ? levelDefaults_[static_cast<size_t>(l)].get() : nullptr;
  }
  if (target) ReadLayoutAttributes(*target, *cell);
}

// Gives the map and the existing levels one direction: 0 for "LeftAndRight", 1 for "Right". With a
// missing or unknown name the map's present code is spread instead, so the levels agree in either
// case. Label and callout defaults are left alone.
void CMMan5Tags::OnStructure(std::string_view) {
  constexpr const char* kNames[] = {"LeftAndRight", "Right"};
  const int i = Index(Attr("apStructure", "StructureGrowthDirection"), kNames);
  const int32_t code = i >= 0 ? i : map_.style.directionCode;
  map_.style.directionCode = code;
  for (auto& level : levelDefaults_)
    if (level) level->style.directionCode = code;
}

void CMMan5Tags::OnRelationDefaults(std::string_view name) {
  if (IsSecondPass() && GetArchive()) {
    GetArchive()->SkipElement(name);
    return;
  }
  // OnDefaultConnectionStyle tells the two ends apart by counting, so the count starts anew with
  // each group.
  connectionStyleCounter_ = 0;
}

// The first style is the arrow at the relation's start and the second the one at its end; further
// ones are counted but change nothing.
void CMMan5Tags::OnDefaultConnectionStyle(std::string_view) {
  const int arrow = ArrowKind(Attr("apDefaultConnectionStyle", "ConnectionShape"));
  if (connectionStyleCounter_ == 0) relationTemplate_.value1 = arrow;
  if (connectionStyleCounter_ == 1) relationTemplate_.value2 = arrow;
  ++connectionStyleCounter_;
}

void CMMan5Tags::OnDefaultLineStyle(std::string_view) {
  const int dash = Index(Attr("apDefaultLineStyle", "LineDashStyle"), kDashStyles);
  const std::string* width = Attr("apDefaultLineStyle", "LineWidth");
  if (Opened("apBoundaryDefaultsGroup")) {
    if (dash >= 0) boundaryTemplate_.lineStyle = dash;
    boundaryTemplate_.lineWidth = ToDouble(width, boundaryTemplate_.lineWidth);
    // No default colour element is registered for boundaries, so a boundary without colours of its
    // own keeps these two values.
    boundaryTemplate_.lineColour = 0x00FFFFFF;
    boundaryTemplate_.fillColour = 0;
    return;
  }
  if (dash >= 0) relationTemplate_.lineStyle = dash;
  relationTemplate_.lineWidth = ToDouble(width, relationTemplate_.lineWidth);
}

// OnBoundaryStart copies this template, so the shape holds for boundaries that name none or an
// unknown one.
void CMMan5Tags::OnDefaultBoundaryShape(std::string_view) {
  if (const int i = Index(Attr("apDefaultBoundaryShape", "BoundaryShape"), kBoundaryShapes); i >= 0)
    boundaryTemplate_.shape = i;
}
