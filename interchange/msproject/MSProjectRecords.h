#pragma once
// What the Microsoft Project reader takes out of a file, in document order, before anything
// reaches a kernel: a file that does not read to its end leaves no trace in the document.

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "framework/core/SXString.h"

// Codes of the project-level fields (the file's element names in the comments).
enum EMSProjectField : int32_t {
  kMSPFieldAuthor = 5,
  kMSPFieldCalendarUID = 10,
  kMSPFieldCompany = 11,
  kMSPFieldCurrencyDigits = 16,
  kMSPFieldCurrencySymbol = 17,
  kMSPFieldCurrencySymbolPosition = 18,
  kMSPFieldDaysPerMonth = 20,
  kMSPFieldFinishDate = 28,
  kMSPFieldMinutesPerDay = 38,
  kMSPFieldMinutesPerWeek = 39,
  kMSPFieldStartDate = 55,
  kMSPFieldTitle = 60,
};

struct MSPProjectField {
  int32_t code = 0;
  std::optional<SXString> text;  // the element's text when it had a value
  std::optional<double> date;    // start and finish dates that parsed
};

// One week day or one excepted period of a calendar.
struct MSPWeekDay {
  int32_t type = 0;  // 0 an excepted period, 1..7 Sunday..Saturday
  bool working = false;
  double from = 0.0;  // excepted period: first and last day (day numbers)
  double to = 0.0;
  std::vector<std::pair<double, double>> times;  // working times as day fractions
};

struct MSPCalendar {
  std::optional<int32_t> uid;
  SXString name;
  int32_t baseUid = 0;
  bool intoDefault = false;  // fills the document's standard calendar rather than a new one
  std::vector<MSPWeekDay> days;
};

struct MSPTask {
  std::optional<int32_t> uid;
  bool isNull = false;
  SXString name;
  std::optional<SXString> note;
  std::optional<double> start;
  double actualStart = 0.0;
  std::optional<double> constraintDate;
  std::optional<int32_t> constraintType;
  double duration = 0.0;
  int32_t durationFormat = 7;
  std::optional<SXString> outlineNumber;
  std::optional<int32_t> outlineLevel;
  bool milestone = false;
  double percentComplete = 0.0;
  std::optional<double> deadline;
  bool timephased = false;
  std::optional<double> baselineCost;
};

struct MSPLink {
  int32_t predecessor = 0;
  int32_t successor = 0;
  double lag = 0.0;  // tenths of a minute, or percent for lag format 19
  int32_t lagFormat = 7;
  int32_t type = 1;  // the file's link type
};

struct MSPResource {
  std::optional<int32_t> uid;
  bool isNull = false;
  SXString name;
  int32_t type = 1;
  std::optional<SXString> email;
  double rate = 0.0;  // per hour
  int32_t rateFormat = 2;
  int32_t calendarUid = -1;
};

struct MSPAssignment {
  int32_t taskUid = 0;
  int32_t resourceUid = 0;
  double units = 1.0;
  std::optional<double> work;  // days of 24 hours
};

using MSPItem = std::variant<MSPProjectField, MSPCalendar, MSPTask, MSPResource, MSPAssignment>;

struct MSProjectRecords {
  bool projectSeen = false;    // the root element was a Project
  std::deque<MSPItem> items;   // grows without moving what it holds
  std::vector<MSPLink> links;  // made after every task exists
};
