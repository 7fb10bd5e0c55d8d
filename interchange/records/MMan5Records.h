#pragma once
// The map record tree: plain records of one imported map (topics with their style, task data,
// text runs, relations and children), filled by a reader and turned into a page by the map
// record converter. Text is UTF-8; colour words are 0x00BBGGRR with the top byte ignored.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IXPrivateFolder;
class ILMBranchPos;

using MMan5Colour = uint32_t;
inline constexpr MMan5Colour kMMan5NoColour = 0xFFFFFFFFu;  // becomes opaque white

struct MMan5FontRun {
  std::string faceName;
  double size = 0.0;  // points; 0 keeps the text's size
  MMan5Colour textColour = 0;
  MMan5Colour backColour = 0;
  bool windowBackColour = true;  // the window's colour behind the characters
  bool italic = false;
  bool bold = false;
  bool underline = false;
  bool strikeOut = false;
  int32_t from = 0;
  int32_t to = -1;  // the character after the run; -1 the end of the text
};

struct MMan5TopicRecord;

struct MMan5RelationEntry {
  MMan5TopicRecord* target = nullptr;  // anywhere in the same map; null when it was not found
  int32_t value1 = -1;                 // arrow kind of the first end, -1 none given
  int32_t value2 = -1;
  uint32_t colour = 0xFF000000u;  // 0xAABBGGRR
  int32_t lineStyle = 0;          // dash style
  int32_t lineStyleOverride = -1;
  double lineWidth = 0.0;  // millimetres
};

struct MMan5BoundaryRecord {
  int32_t shape = 0;
  MMan5Colour fillColour = 0;
  MMan5Colour lineColour = 0;
  double lineWidth = 0.0;
  int32_t lineStyle = 0;
  std::string objectId;
};

struct MMan5StyleRecord {
  int32_t directionCode = -1;  // 0 both sides, 1 right, 2 bottom, 3 top; -1 the raw direction
  int32_t subTopicsShape = 0;
  double shapeWidthFactor = 0.0;
  std::string customShapePictureFile;
  int32_t topicShape = 0;
  int32_t connectionPoint = 0;
  int32_t lineKind = 1;
  MMan5Colour lineColour = kMMan5NoColour;
  MMan5Colour fillColour = kMMan5NoColour;
  MMan5Colour colour3 = kMMan5NoColour;
  MMan5Colour colour4 = kMMan5NoColour;
  MMan5Colour colour5 = kMMan5NoColour;
  int32_t styleValue7 = 0;
  int32_t styleValue10 = 0;
  int32_t producerValue = 0;
  int32_t lineWidth = 0;
  double leftMargin = 0.0;
  double topMargin = 0.0;
  double rightMargin = 0.0;
  double bottomMargin = 0.0;
  double fillTransparency = 0.0;
  double distanceFromParent = -1.0;  // negative: the map kernel's own distance
  double siblingDistance = -1.0;

  bool operator==(const MMan5StyleRecord&) const = default;
};

// Which task fields carry a value.
enum : int32_t {
  kMMan5TaskPercentage = 1,
  kMMan5TaskPriority = 2,
  kMMan5TaskStart = 4,
  kMMan5TaskDue = 8,
  kMMan5TaskDuration = 16,
  kMMan5TaskCategories = 32,
  kMMan5TaskResources = 64,
};

struct MMan5TaskRecord {
  int32_t presentFlags = 0;
  int32_t priority = 0;
  int32_t percentage = 0;
  std::string startDate;  // "dd.mm.yyyy"
  std::string dueDate;
  std::string resources;  // separated by ";" or ","
  std::string categories;
  std::string durationUnit;
  int32_t duration = 0;  // whole hours from the MindManager reader
};

// A part of a record that most topics leave as it is made: held apart, and made on the first
// write through a non-const record, so that a map of many plain topics does not carry it for
// each of them. Reading through a const record never makes it.
template <class T>
class MMan5Rare {
 public:
  MMan5Rare() = default;
  MMan5Rare(const MMan5Rare& other)
      : part_(other.part_ ? std::make_unique<T>(*other.part_) : nullptr) {}
  MMan5Rare& operator=(const MMan5Rare& other) {
    if (this != &other) part_ = other.part_ ? std::make_unique<T>(*other.part_) : nullptr;
    return *this;
  }
  MMan5Rare(MMan5Rare&&) noexcept = default;
  MMan5Rare& operator=(MMan5Rare&&) noexcept = default;

  bool IsMade() const { return part_ != nullptr; }
  const T& Get() const { return part_ ? *part_ : Unset(); }
  T& Edit() {
    if (!part_) part_ = std::make_unique<T>();
    return *part_;
  }
  const T* operator->() const { return &Get(); }
  T* operator->() { return &Edit(); }

 private:
  static const T& Unset() {
    static const T unset{};
    return unset;
  }
  std::unique_ptr<T> part_;
};

enum class MMan5HyperlinkKind : int32_t { kWeb = 0, kFile = 1, kMail = 2 };

struct MMan5TopicRecord {
  explicit MMan5TopicRecord(MMan5TopicRecord* parent = nullptr);
  // Copies every field, the boundary included, but not the children, which stay with their
  // owner: a new topic starts as a copy of a default record.
  MMan5TopicRecord(const MMan5TopicRecord& other);
  MMan5TopicRecord& operator=(const MMan5TopicRecord&) = delete;
  virtual ~MMan5TopicRecord();

  // Appends a child made under this record; answers it.
  MMan5TopicRecord* AddChild(std::unique_ptr<MMan5TopicRecord> child);

  std::string text;
  std::vector<MMan5FontRun> fontRuns;
  std::vector<int32_t> quickSymbols;
  std::vector<MMan5RelationEntry> relations;
  MMan5StyleRecord style;
  MMan5Rare<MMan5TaskRecord> task;
  std::string pictureFile;
  std::string note;
  std::string objectId;
  std::string hyperlink;
  std::unique_ptr<MMan5BoundaryRecord> boundary;
  MMan5TopicRecord* parent = nullptr;
  std::vector<std::unique_ptr<MMan5TopicRecord>> children;
  double offsetX = 0.0;  // millimetres
  double offsetY = 0.0;
  double pictureWidth = -1.0;
  double pictureHeight = -1.0;
  double topicWidth = 0.0;  // millimetres; 0 the kernel's own width
  double padding = 0.0;
  ILMBranchPos* createdPosition = nullptr;  // written by the converter
  int32_t level = -1;
  MMan5HyperlinkKind hyperlinkKind = MMan5HyperlinkKind::kWeb;
  int32_t textAlignment = 0;  // 0 left, 1 right, 4 centre
  int32_t picturePlacement = 0;
  int32_t verticalAlignment = 4;
  int32_t horizontalAlignment = 4;
  int32_t rawDirection = 0;  // the map kernel's side of a new topic
  int32_t layoutKind = 0;    // the map kernel's ordering of a new topic
  bool labelFlag = false;
  bool calloutFlag = false;
  bool producerFlag = false;
  bool noHyperlink = true;
};

// The look a map's style group gives each kind of topic before the topic's own elements: what
// a new topic record of that kind starts as. A null record stands for a record as made.
struct MMan5StyleDefaults {
  // The central topic's, from the style group alone.
  std::unique_ptr<MMan5TopicRecord> central;
  // Sub-topic levels 0, 1, ... as far as the reader hands them over; deeper levels are
  // taken as the last.
  std::vector<std::unique_ptr<MMan5TopicRecord>> levels;
  std::unique_ptr<MMan5TopicRecord> callout;
  std::unique_ptr<MMan5TopicRecord> label;
};

struct MMan5MapRecord : MMan5TopicRecord {
  MMan5MapRecord();
  ~MMan5MapRecord() override;

  std::string author;
  std::string company;
  std::string centralTopicText;
  std::string subject;
  std::string comments;
  std::vector<std::unique_ptr<MMan5TopicRecord>> mainTopics;
  std::vector<std::unique_ptr<MMan5TopicRecord>> floatingTopics;
  // Set by the MindManager reader once it has read the style group; null otherwise.
  std::unique_ptr<MMan5StyleDefaults> styleDefaults;
  // Where the reader unpacked the map's files; removed with the record, after conversion.
  std::unique_ptr<IXPrivateFolder> folder;
};

// One map: its first record is the map record, further ones plain topic records.
using MMan5TopicList = std::vector<MMan5TopicRecord*>;

// The older-format import library has no build on this system; its maps cannot be imported.
inline constexpr const char* kMMan5OlderFormatNotSupported =
    "Documents of the older format cannot be imported: their import library is not supported on "
    "this system.";
