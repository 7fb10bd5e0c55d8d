#pragma once
// The Microsoft Project XML reader: the element table the framework's XML archive reads against,
// and the serializer whose handlers turn ended elements into records. Values are read from the
// current cell of a child element's name, which holds the most recent element of that name
// anywhere in the file; the reads that empty a cell keep one task's value from leaking into the
// next.

#include <array>
#include <cstdint>
#include <optional>

#include "framework/xml/CTagTable.h"
#include "interchange/msproject/MSProjectRecords.h"

class CNewXmlArch;
class CMSProjectXmlSerializer;

// Bounds of what an import takes in; a value beyond them counts as absent.
struct MSProjectLimits {
  static constexpr int32_t kFirstYear = 1900;  // dates outside these years count as absent
  static constexpr int32_t kLastYear = 2199;
  static constexpr double kMaxDurationDays = 3653;  // days of 24 hours
  static constexpr double kMaxUnits = 1000.0;       // 100,000 per cent
  static constexpr double kMaxRate = 1e12;
  static constexpr int32_t kMaxExceptionSpan = 3660;  // days of one excepted period
  static constexpr int32_t kMaxExceptedDays = 20000;  // per calendar
  static constexpr int32_t kMaxOutlineDepth = 100;    // task levels below the page
};

class CMSProjectTags : public CTagTable, public ISXTagHandler {
 public:
  enum Tag : int32_t {
    kProject = 1,
    kTask,
    kTimephasedData,
    kPredecessorLink,
    kResource,
    kAssignment,
    kBaseline,
    kCalendar,
    kWeekDay,
    kWorkingTime,
    kType,
    kProjectFieldFirst = 100,  // plus the field code
    kOther = 200,              // plus a running number: elements read as children only
  };

  // Registers every element under its parents; false when one cannot be registered.
  bool RegisterTags();
  void SetOwner(CMSProjectXmlSerializer* owner) { owner_ = owner; }

  void OnTagStart(const SXString& name) override;
  void OnTagEnd(const SXString& name) override;

 private:
  bool Register(const char16_t* name, const char16_t* parent, int32_t id);

  CMSProjectXmlSerializer* owner_ = nullptr;
  int32_t nextOther_ = kOther;
};

class CMSProjectXmlSerializer {
 public:
  // Reads the whole file into `records`; false with the reason when it is not a Microsoft
  // Project XML file that reads to its end (the records are then to be discarded).
  bool Read(const SXString& path, MSProjectRecords& records, SXString& error);
  // The same over bytes in memory.
  bool ReadMemory(const void* data, size_t size, MSProjectRecords& records, SXString& error);

  // Element handlers, called by the table with its archive.
  void OnProjectStart();
  void OnTaskStart();
  void OnTaskEnd();
  void OnTimephasedDataStart();
  void OnPredecessorLinkEnd();
  void OnResourceEnd();
  void OnAssignmentEnd();
  void OnBaselineEnd();
  void OnProjectField(int32_t code);
  void OnCalendarStart();
  void OnCalendarEnd();
  void OnWeekDayStart();
  void OnWeekDayEnd();
  void OnWorkingTimeEnd();

 private:
  // The elements whose values the handlers read, each looked up in the table once per read of a
  // file rather than once per value.
  enum Child : int32_t {
    kActualStart,
    kAuthor,
    kBaseCalendarUID,
    kCalendarUID,
    kCompany,
    kConstraintDate,
    kConstraintType,
    kCost,
    kCurrencyDigits,
    kCurrencySymbol,
    kCurrencySymbolPosition,
    kDayType,
    kDayWorking,
    kDeadline,
    kDuration,
    kDurationFormat,
    kEmailAddress,
    kFinishDate,
    kFromDate,
    kFromTime,
    kIsBaseCalendar,
    kIsNull,
    kLagFormat,
    kLinkLag,
    kMilestone,
    kName,
    kNotes,
    kNumber,
    kOutlineLevel,
    kOutlineNumber,
    kPercentComplete,
    kPredecessorUID,
    kResourceUID,
    kStandardRate,
    kStandardRateFormat,
    kStart,
    kStartDate,
    kTaskUID,
    kTitle,
    kToDate,
    kToTime,
    kType,
    kUID,
    kUnits,
    kWork,
    kChildCount
  };

  bool Run(CNewXmlArch& archive, MSProjectRecords& records, SXString& error);
  void Begin();

  // The child's current cell when it holds a value (an attribute or non-empty text).
  const CNewParamCell* Get(Child child) const;
  void Empty(Child child);
  std::optional<int32_t> ReadInt(Child child, bool clear = false);
  std::optional<double> ReadDouble(Child child, bool clear = false);
  std::optional<SXString> ReadText(Child child, bool clear = false);
  std::optional<double> ReadDate(Child child, bool clear = false);
  std::optional<double> ReadTime(Child child, bool clear = false);
  std::optional<double> ReadDuration(Child child, bool clear = false);

  CMSProjectTags* tags_ = nullptr;
  std::array<CTagItem*, kChildCount> children_{};
  CNewXmlArch* archive_ = nullptr;
  MSProjectRecords* records_ = nullptr;
  int32_t projectCalendarUid_ = -1;
  bool timephased_ = false;
  std::optional<double> baselineCost_;
  std::vector<MSPWeekDay> weekDays_;
  std::vector<std::pair<double, double>> times_;
};

// Text to values the way the reader takes them: integers stop at the first non-digit (no digit
// gives 0) and saturate; decimals that are not finite count as absent.
int32_t MSProjectParseInt(SXStringView text);
std::optional<double> MSProjectParseDouble(SXStringView text);
