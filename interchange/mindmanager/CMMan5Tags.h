#pragma once
// The element table of MindManager 5 maps and its handlers. The first pass turns the map's
// style group into default records; the second fills the map record tree from the topics,
// relations, boundaries and pictures, every new record starting as a copy of its defaults.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interchange/records/MMan5Records.h"
#include "interchange/xml/IX5TagTable.h"

class IXPrivateFolder;
class IXZipReader;

class CMMan5Tags : public CIX5TagTable {
 public:
  static constexpr int kLevels = 1000;

  // `folder` receives the pictures; `zip` is the map's archive, null for a bare Document.xml.
  CMMan5Tags(MMan5MapRecord& map, const IXPrivateFolder* folder, IXZipReader* zip);
  ~CMMan5Tags() override;

  bool RegisterTags() override;
  bool IsValid() const override { return true; }
  // Element names are found with every ':' removed ("ap:Topic" is "apTopic").
  CIX5HashItem* Find(std::string_view name) override;

  // 0 the style pass, 1 the topic pass; forgets what the previous pass opened.
  void SetPass(int pass);
  bool IsFirstPass() const { return pass_ == 0; }
  bool IsSecondPass() const { return pass_ == 1; }
  bool MapSeen() const { return mapSeen_; }
  // Whether the reading marks its phases for the launch trace (on by default).
  void SetMarked(bool marked) { marked_ = marked; }
  int GetPictureCount() const { return pictureCounter_; }

  // Value readers, public for their tables of cases.
  static bool ParseColor(const std::string& text, MMan5Colour& colour, double& transparency);
  static double ToDouble(const std::string* text, double fallback);
  static int32_t ToInt(const std::string* text);
  // The index of the value (after its last ':') among `names`, -1 when it is none of them.
  static int Enum(const std::string* value, const char* const* names, int count);
  // An ISO date ("2007-03-05" with or without a time) as "05.03.2007"; other text unchanged.
  static std::string DateText(const std::string& text);
  // The picture type of the first bytes (".png", ...), empty when unknown.
  static const char* PictureExtension(const uint8_t* bytes, size_t size);
  // A link's kind from its text alone; false when it is to be dropped.
  static bool ClassifyLink(std::string& url, MMan5HyperlinkKind& kind);

  const MMan5TopicRecord* GetLevelDefaults(int level) const;
  // How many sub-topic levels' defaults go with the map (MMan5StyleDefaults).
  static constexpr int kHandedLevels = 5;
  const MMan5TopicRecord* GetLabelDefaults() const { return labelDefaults_.get(); }
  const MMan5TopicRecord* GetCalloutDefaults() const { return calloutDefaults_.get(); }
  const MMan5RelationEntry& GetRelationTemplate() const { return relationTemplate_; }
  const MMan5BoundaryRecord& GetBoundaryTemplate() const { return boundaryTemplate_; }

 private:
  using Handler = void (CMMan5Tags::*)(std::string_view);
  bool Tag(const char* name, const char* parent, Handler start, Handler end);
  const std::string* Attr(std::string_view element, std::string_view attribute);
  bool Opened(std::string_view element) { return GetCell(element) != nullptr; }

  // Records.
  MMan5TopicRecord* NewRecord(MMan5TopicRecord* parent);
  void EndSubtopics();
  // A list of sub-topics (not floating) or of floating topics opens or closes.
  void EnterTopicList(bool floating);
  void LeaveTopicList();
  MMan5TopicRecord* DefaultsTarget(int* level);
  MMan5RelationEntry* SourceRelation();
  MMan5TopicRecord* FindByObjectId(const std::string& id);
  void StorePicture(const std::string& path);
  std::string WritePicture(const std::vector<uint8_t>& bytes);

  // Attribute readers.
  void ReadShapeAttributes(MMan5StyleRecord& style, const CIX5NewParamCell& cell);
  void ReadFontAttributes(MMan5FontRun& run, const CIX5NewParamCell& cell);
  void ReadLayoutAttributes(MMan5TopicRecord& record, const CIX5NewParamCell& cell);
  static int ArrowKind(const std::string* value);

  // Handlers of the topic pass.
  void OnMapStart(std::string_view);
  void OnMapEnd(std::string_view);
  void OnSkipInFirstPass(std::string_view name);
  void OnSkipInSecondPass(std::string_view name);
  void OnTopicStart(std::string_view);
  void OnTopicEnd(std::string_view);
  void OnSubTopicsStart(std::string_view);
  void OnSubTopicsEnd(std::string_view);
  void OnFloatingStart(std::string_view);
  void OnFloatingEnd(std::string_view);
  void OnText(std::string_view);
  void OnFont(std::string_view);
  void OnFontRange(std::string_view);
  void OnOffset(std::string_view);
  void OnLayout(std::string_view);
  void OnShape(std::string_view name);
  void OnFloatingShape(std::string_view name);
  void OnColor(std::string_view);
  void OnLineStyle(std::string_view);
  void OnTask(std::string_view);
  void OnHyperlink(std::string_view);
  void OnIcon(std::string_view);
  void OnNote(std::string_view);
  void OnImageSize(std::string_view);
  void OnBoundaryStart(std::string_view);
  void OnBoundaryEnd(std::string_view);
  void OnBoundaryShape(std::string_view);
  void OnEmbeddedPicture(std::string_view);
  void OnLinkedPicture(std::string_view);
  void OnObjectReference(std::string_view);
  void OnConnectionStyle(std::string_view);
  void OnAuthor(std::string_view);
  void OnDescription(std::string_view);
  void OnCompany(std::string_view);
  // Handlers of the style pass.
  void OnLevelDefaults(std::string_view);
  void OnDefaultText(std::string_view);
  void OnDefaultColor(std::string_view);
  void OnDefaultShape(std::string_view);
  void OnLabelShape(std::string_view);
  void OnCalloutShape(std::string_view);
  void OnDefaultLayout(std::string_view);
  void OnStructure(std::string_view);
  void OnRelationDefaults(std::string_view);
  void OnDefaultConnectionStyle(std::string_view);
  void OnDefaultLineStyle(std::string_view);
  void OnDefaultBoundaryShape(std::string_view);
  void KeepStyleDefaults();

  MMan5MapRecord& map_;
  const IXPrivateFolder* folder_;
  IXZipReader* zip_;
  MMan5TopicRecord* current_;
  int pass_ = 0;
  int pictureCounter_ = 0;
  std::array<std::unique_ptr<MMan5TopicRecord>, kLevels> levelDefaults_;
  std::unique_ptr<MMan5TopicRecord> labelDefaults_;
  std::unique_ptr<MMan5TopicRecord> calloutDefaults_;
  MMan5TopicRecord* relationSource_ = nullptr;
  std::vector<MMan5TopicRecord*> ownLineColour_;
  MMan5RelationEntry relationTemplate_;
  MMan5BoundaryRecord boundaryTemplate_;
  int firstConnectionShape_ = -1;
  bool floating_ = false;
  // Whether the topics were floating outside each list of sub-topics or floating topics open.
  std::vector<bool> outerFloating_;
  bool inBoundary_ = false;
  bool mapSeen_ = false;
  bool marked_ = true;
  int connectionStyleCounter_ = 0;
  MMan5FontRun defaultFontRun_;
  std::vector<std::string> registered_;
  // Object ids to records, rebuilt when records were made since.
  std::unordered_map<std::string, MMan5TopicRecord*> byObjectId_;
  size_t recordsMade_ = 0;
  size_t recordsIndexed_ = static_cast<size_t>(-1);
  std::unordered_map<std::string, std::string> extracted_;
};
