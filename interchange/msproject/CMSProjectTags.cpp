/*
 * Reads a Microsoft Project XML file into flat records through callbacks from the framework's XML
 * archive. The serializer builds a table of the elements it knows, looks up those whose values it
 * reads, and starts the parse; the table then turns element starts and ends into calls of the
 * serializer's handlers. End handlers pick up values from the current cells of child elements, so
 * they rely on the children having been read first. Start handlers for tasks, calendars and week
 * days reset what their end handlers will use. Finished records join one list in the order their
 * elements end, with task links in a list of their own.
 */
#include "interchange/msproject/CMSProjectTags.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>

#include "framework/values/CSXDateTime.h"
#include "framework/xml/CNewXmlArch.h"
#include "framework/xml/CPropT.h"

namespace {

// One permitted place of an element. Rows are registered from top to bottom and the parent is
// looked up by name, so a parent's own row must stand before the rows that name it.
struct Row {
  const char16_t* name;
  const char16_t* parent;  // null: the root
};

// Every element the reader knows, under each parent it may stand under. A name listed twice is
// one element with several parents.
constexpr Row kRows[] = {
    {u"Project", nullptr},
    {u"Name", u"Project"},
    {u"Title", u"Project"},
    {u"Company", u"Project"},
    {u"Author", u"Project"},
    {u"StartDate", u"Project"},
    {u"FinishDate", u"Project"},
    {u"CurrencyDigits", u"Project"},
    {u"CurrencySymbol", u"Project"},
    {u"CurrencySymbolPosition", u"Project"},
    {u"DaysPerMonth", u"Project"},
    {u"MinutesPerDay", u"Project"},
    {u"MinutesPerWeek", u"Project"},
    {u"CalendarUID", u"Project"},
    {u"CurrentDate", u"Project"},
    {u"Calendars", u"Project"},
    {u"Calendar", u"Calendars"},
    {u"UID", u"Calendar"},
    {u"Name", u"Calendar"},
    {u"IsBaseCalendar", u"Calendar"},
    {u"BaseCalendarUID", u"Calendar"},
    {u"WeekDays", u"Calendar"},
    {u"WeekDay", u"WeekDays"},
    {u"DayType", u"WeekDay"},
    {u"DayWorking", u"WeekDay"},
    {u"TimePeriod", u"WeekDay"},
    {u"FromDate", u"TimePeriod"},
    {u"ToDate", u"TimePeriod"},
    {u"WorkingTimes", u"WeekDay"},
    {u"WorkingTime", u"WorkingTimes"},
    {u"FromTime", u"WorkingTime"},
    {u"ToTime", u"WorkingTime"},
    {u"Tasks", u"Project"},
    {u"Task", u"Tasks"},
    {u"UID", u"Task"},
    {u"ID", u"Task"},
    {u"Name", u"Task"},
    {u"Notes", u"Task"},
    {u"IsNull", u"Task"},
    {u"Type", u"Task"},
    {u"OutlineNumber", u"Task"},
    {u"OutlineLevel", u"Task"},
    {u"Start", u"Task"},
    {u"Finish", u"Task"},
    {u"ConstraintDate", u"Task"},
    {u"ConstraintType", u"Task"},
    {u"Duration", u"Task"},
    {u"DurationFormat", u"Task"},
    {u"ActualStart", u"Task"},
    {u"Milestone", u"Task"},
    {u"FixedCostAccrual", u"Task"},
    {u"PercentComplete", u"Task"},
    {u"CalendarUID", u"Task"},
    {u"Baseline", u"Task"},
    {u"ActualDuration", u"Task"},
    {u"Deadline", u"Task"},
    {u"TimephasedData", u"Task"},
    {u"Type", u"TimephasedData"},
    {u"UID", u"TimephasedData"},
    {u"Start", u"TimephasedData"},
    {u"Finish", u"TimephasedData"},
    {u"Unit", u"TimephasedData"},
    {u"Value", u"TimephasedData"},
    {u"Number", u"Baseline"},
    {u"Cost", u"Baseline"},
    {u"PredecessorLink", u"Task"},
    {u"PredecessorUID", u"PredecessorLink"},
    {u"Type", u"PredecessorLink"},
    {u"CrossProject", u"PredecessorLink"},
    {u"LinkLag", u"PredecessorLink"},
    {u"LagFormat", u"PredecessorLink"},
    {u"Resources", u"Project"},
    {u"Resource", u"Resources"},
    {u"UID", u"Resource"},
    {u"ID", u"Resource"},
    {u"Name", u"Resource"},
    {u"IsNull", u"Resource"},
    {u"Type", u"Resource"},
    {u"EmailAddress", u"Resource"},
    {u"MaxUnits", u"Resource"},
    {u"StandardRate", u"Resource"},
    {u"StandardRateFormat", u"Resource"},
    {u"CalendarUID", u"Resource"},
    {u"Assignments", u"Project"},
    {u"Assignment", u"Assignments"},
    {u"UID", u"Assignment"},
    {u"TaskUID", u"Assignment"},
    {u"ResourceUID", u"Assignment"},
    {u"Units", u"Assignment"},
    {u"Work", u"Assignment"},
};

// Gives an element a fixed id for the handlers to switch on. A known element that is not listed
// here gets a running number from 200 up and causes no handler call; its value is picked up when
// an enclosing element ends.
struct Handled {
  const char16_t* name;
  int32_t id;
};

// Keeps field codes apart from the small handler ids. OnTagEnd takes ids strictly between 100 and
// 200 as fields, so a code must lie in 1 to 99.
constexpr int32_t kField = CMSProjectTags::kProjectFieldFirst;

constexpr Handled kHandled[] = {
    {u"Project", CMSProjectTags::kProject},
    {u"Task", CMSProjectTags::kTask},
    {u"TimephasedData", CMSProjectTags::kTimephasedData},
    {u"PredecessorLink", CMSProjectTags::kPredecessorLink},
    {u"Resource", CMSProjectTags::kResource},
    {u"Assignment", CMSProjectTags::kAssignment},
    {u"Baseline", CMSProjectTags::kBaseline},
    {u"Calendar", CMSProjectTags::kCalendar},
    {u"WeekDay", CMSProjectTags::kWeekDay},
    {u"WorkingTime", CMSProjectTags::kWorkingTime},
    {u"Type", CMSProjectTags::kType},
    {u"Title", kField + kMSPFieldTitle},
    {u"Company", kField + kMSPFieldCompany},
    {u"Author", kField + kMSPFieldAuthor},
    {u"CurrencyDigits", kField + kMSPFieldCurrencyDigits},
    {u"CurrencySymbol", kField + kMSPFieldCurrencySymbol},
    {u"CurrencySymbolPosition", kField + kMSPFieldCurrencySymbolPosition},
    {u"DaysPerMonth", kField + kMSPFieldDaysPerMonth},
    {u"FinishDate", kField + kMSPFieldFinishDate},
    {u"MinutesPerDay", kField + kMSPFieldMinutesPerDay},
    {u"MinutesPerWeek", kField + kMSPFieldMinutesPerWeek},
    {u"StartDate", kField + kMSPFieldStartDate},
    {u"CalendarUID", kField + kMSPFieldCalendarUID},
};

double DayOf(int32_t year, int32_t month, int32_t day) {
  CSXDateTime d;
  d.year = year;
  d.month = month;
  d.day = day;
  return d.ToDayNumber();
}

// Dates the planning model is asked to hold.
bool InRange(double day) {
  // The limits are worked out once, at the first call. The upper one, 1 January 2200, is itself
  // excluded, so a time late on 31 December 2199 still counts.
  static const double first = DayOf(MSProjectLimits::kFirstYear, 1, 1);
  static const double last = DayOf(MSProjectLimits::kLastYear + 1, 1, 1);
  return std::isfinite(day) && day >= first && day < last;
}

// The range from tab to carriage return takes in line breaks as well.
bool IsBlank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

// Skips blanks, takes one optional sign and adds up digits until another character comes: "-12.9"
// gives -12 and "abc" gives 0.
int32_t MSProjectParseInt(SXStringView text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t v = 0;
  // One more than the largest int32, so that -2147483648 can be formed. Clamping after each digit
  // keeps the next multiplication far inside int64, however many digits follow.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    if (v > kLimit) v = kLimit;
  }
  if (negative) return static_cast<int32_t>(-v);
  // Positive values stop one lower: "9999999999" gives 2147483647, while "-9999999999" gives
  // -2147483648.
  return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

std::optional<double> MSProjectParseDouble(SXStringView text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are passed over by
  // hand; a minus sign is left for it.
  if (i < text.size() && text[i] == u'+') ++i;
  // Only the characters of a number can matter; anything wider ends it.
  std::string narrow;
  for (; i < text.size() && text[i] < 0x80 && narrow.size() < 400; ++i)
    narrow.push_back(static_cast<char>(text[i]));
  double value = 0.0;
  // Reads the longest number at the front, with a point as the decimal sign whatever the locale:
  // "12.5h" gives 12.5 and "12,5" gives 12.
  const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  (void)end;
  if (ec == std::errc::invalid_argument) return 0.0;  // no number reads as 0
  // Numbers out of range, such as "1e999", end here, and so do "inf" and "nan", which from_chars
  // accepts as numbers.
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The names of the serializer's children, in the order of its Child values.
constexpr const char16_t* kChildNames[] = {
    u"ActualStart",
    u"Author",
    u"BaseCalendarUID",
    u"CalendarUID",
    u"Company",
    u"ConstraintDate",
    u"ConstraintType",
    u"Cost",
    u"CurrencyDigits",
    u"CurrencySymbol",
    u"CurrencySymbolPosition",
    u"DayType",
    u"DayWorking",
    u"Deadline",
    u"Duration",
    u"DurationFormat",
    u"EmailAddress",
    u"FinishDate",
    u"FromDate",
    u"FromTime",
    u"IsBaseCalendar",
    u"IsNull",
    u"LagFormat",
    u"LinkLag",
    u"Milestone",
    u"Name",
    u"Notes",
    u"Number",
    u"OutlineLevel",
    u"OutlineNumber",
    u"PercentComplete",
    u"PredecessorUID",
    u"ResourceUID",
    u"StandardRate",
    u"StandardRateFormat",
    u"Start",
    u"StartDate",
    u"TaskUID",
    u"Title",
    u"ToDate",
    u"ToTime",
    u"Type",
    u"UID",
    u"Units",
    u"Work",
};

// --- the table ---

bool CMSProjectTags::Register(const char16_t* name, const char16_t* parent, int32_t id) {
  CTagItem* parentItem = nullptr;
  if (parent != nullptr) {
    parentItem = FindWide(parent);
    if (parentItem == nullptr) return false;
  }
  // A name already in the table keeps its item and id and only gains a parent, so the id passed in
  // is not used. A second root row for a known name is refused.
  if (CTagItem* known = FindWide(name)) {
    if (parentItem != nullptr) known->AddAllowedParent(parentItem);
    return parentItem != nullptr;
  }
  if (parentItem != nullptr) return AddTag(name, id, this, {parentItem}) != nullptr;
  return AddTag(name, id, this) != nullptr;
}

// Goes on through the remaining rows after one has failed, and reports whether all of them went
// in.
bool CMSProjectTags::RegisterTags() {
  bool ok = true;
  for (const Row& row : kRows) {
    int32_t id = 0;
    for (const Handled& h : kHandled) {
      if (SXStringView(h.name) == row.name) id = h.id;
    }
    // Only a name new to the table uses up a number: "Name" under the project takes 200, and its
    // later rows under calendars, tasks and resources pass 0, which Register ignores.
    if (id == 0 && FindWide(row.name) == nullptr) id = nextOther_++;
    // Register stands to the left of && so that it still runs once ok is false.
    ok = Register(row.name, row.parent, id) && ok;
  }
  return ok;
}

// Passes on the starts that must act before the children are read, to reset state or to skip a
// block; the project's start marks the file as the right kind.
void CMSProjectTags::OnTagStart(const SXString& name) {
  if (owner_ == nullptr) return;
  switch (GetTagId(name)) {
    case kProject:
      owner_->OnProjectStart();
      break;
    case kTask:
      owner_->OnTaskStart();
      break;
    case kTimephasedData:
      owner_->OnTimephasedDataStart();
      break;
    case kCalendar:
      owner_->OnCalendarStart();
      break;
    case kWeekDay:
      owner_->OnWeekDayStart();
      break;
    default:
      break;
  }
}

// Called when the element's children have ended, so their cells hold the values the handler will
// read.
void CMSProjectTags::OnTagEnd(const SXString& name) {
  if (owner_ == nullptr) return;
  const int32_t id = GetTagId(name);
  switch (id) {
    case kTask:
      owner_->OnTaskEnd();
      return;
    case kPredecessorLink:
      owner_->OnPredecessorLinkEnd();
      return;
    case kResource:
      owner_->OnResourceEnd();
      return;
    case kAssignment:
      owner_->OnAssignmentEnd();
      return;
    case kBaseline:
      owner_->OnBaselineEnd();
      return;
    case kCalendar:
      owner_->OnCalendarEnd();
      return;
    case kWeekDay:
      owner_->OnWeekDayEnd();
      return;
    case kWorkingTime:
      owner_->OnWorkingTimeEnd();
      return;
    default:
      break;
  }
  // Leaves out the small ids without a case above, such as the project itself and Type, and the
  // running numbers from 200 up.
  if (id > kProjectFieldFirst && id < kOther) {
    const int32_t code = id - kProjectFieldFirst;
    // The project's calendar is the one named directly under the root; tasks and resources
    // name their own calendars with the same element.
    if (code == kMSPFieldCalendarUID &&
        (GetArchive() == nullptr || GetArchive()->GetElementDepth() != 1))
      return;
    owner_->OnProjectField(code);
  }
}

// --- the serializer ---

bool CMSProjectXmlSerializer::Read(const SXString& path, MSProjectRecords& records,
                                   SXString& error) {
  if (path.empty()) {
    error = u"No file was named.";
    return false;
  }
  CNewXmlArch archive;
  // The parse log goes beside the file; one that stayed empty is removed again.
  if (!archive.Open(path, CNewXmlArch::kLoading, true)) {
    // Open was asked for a log, so it is closed on this failing path as well as after Run.
    archive.CloseLog();
    error = u"The project file cannot be opened.";
    return false;
  }
  const bool read = Run(archive, records, error);
  archive.CloseLog();
  return read;
}

bool CMSProjectXmlSerializer::ReadMemory(const void* data, size_t size, MSProjectRecords& records,
                                         SXString& error) {
  CNewXmlArch archive;
  archive.OpenMemory(data, size);
  return Run(archive, records, error);
}

// Shared by both entries. The table lives only inside this call while members point into it, so
// they are reset after the parse and again when memory runs out.
bool CMSProjectXmlSerializer::Run(CNewXmlArch& archive, MSProjectRecords& records,
                                  SXString& error) {
  try {
    CMSProjectTags tags;
    if (!tags.RegisterTags()) {
      error = u"The project reader cannot be set up.";
      return false;
    }
    tags.SetOwner(this);
    tags.SetSerializer(this);
    tags_ = &tags;
    // Names and Child values are matched by position alone. This check catches a differing count
    // but not a swapped order, so a new child must go to the same place in both lists.
    static_assert(std::size(kChildNames) == kChildCount);
    for (size_t i = 0; i < children_.size(); ++i) children_[i] = tags.FindWide(kChildNames[i]);
    archive_ = &archive;
    records_ = &records;
    // Begin writes through records_, so it must follow the assignment above, and it must run
    // before the parse calls the first handler.
    Begin();
    archive.SetTagTable(&tags);
    const int code = archive.Parse();
    tags_ = nullptr;
    children_.fill(nullptr);
    archive_ = nullptr;
    records_ = nullptr;
    if (code != CNewXmlArch::kErrNone) {
      // The general reason comes first; any detail the archive has goes on a second line.
      error = u"The project file cannot be read: " + SXFromUtf8(CNewXmlArch::ErrorText(code));
      if (!archive.GetErrorText().empty()) error += u"\n" + archive.GetErrorText();
      return false;
    }
    // Only OnProjectStart sets this flag, so a parse that ended well without starting a Project
    // element is refused here.
    if (!records.projectSeen) {
      error = u"The file is not a Microsoft Project XML file.";
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    // The table was destroyed on leaving the try block, so the pointers into it must go. Records
    // added so far stay in place, for the caller to discard.
    tags_ = nullptr;
    children_.fill(nullptr);
    archive_ = nullptr;
    records_ = nullptr;
    error = u"The project file is too large to import.";
    return false;
  }
}

// Lets one serializer read several files in turn: state of the last read is dropped, and so are
// items and links already in the caller's records. A calendar UID of -1 means that the project has
// named none.
void CMSProjectXmlSerializer::Begin() {
  projectCalendarUid_ = -1;
  timephased_ = false;
  baselineCost_.reset();
  weekDays_.clear();
  times_.clear();
  records_->projectSeen = false;
  records_->items.clear();
  records_->links.clear();
}

// Null covers an element the table does not know, one without a current cell, and a cell with
// nothing in it. An empty Name element therefore leads to the handler's default, not to an empty
// name.
const CNewParamCell* CMSProjectXmlSerializer::Get(Child child) const {
  const CTagItem* item = children_[static_cast<size_t>(child)];
  const CNewParamCell* cell = item ? item->GetCurrentCell() : nullptr;
  if (cell == nullptr) return nullptr;
  if (cell->attributes.GetCount() == 0 && cell->text.empty() && !cell->cdata.present)
    return nullptr;
  return cell;
}

void CMSProjectXmlSerializer::Empty(Child child) {
  if (CTagItem* item = children_[static_cast<size_t>(child)]) item->ClearCurrentCell();
}

// The value is taken before the cell is emptied, and the cell is emptied even when it gave
// nothing. A cell with a value but no digits in its text gives 0, not an absent value.
std::optional<int32_t> CMSProjectXmlSerializer::ReadInt(Child child, bool clear) {
  std::optional<int32_t> out;
  if (const CNewParamCell* cell = Get(child)) out = MSProjectParseInt(cell->text);
  if (clear) Empty(child);
  return out;
}

// Absent when the cell holds no value or the number is out of range; text without a number gives
// 0.
std::optional<double> CMSProjectXmlSerializer::ReadDouble(Child child, bool clear) {
  std::optional<double> out;
  if (const CNewParamCell* cell = Get(child)) out = MSProjectParseDouble(cell->text);
  if (clear) Empty(child);
  return out;
}

std::optional<SXString> CMSProjectXmlSerializer::ReadText(Child child, bool clear) {
  std::optional<SXString> out;
  if (const CNewParamCell* cell = Get(child)) out = cell->text;
  if (clear) Empty(child);
  return out;
}

// Text that is no date, or a date outside the accepted years, ends like a missing element: no
// value.
std::optional<double> CMSProjectXmlSerializer::ReadDate(Child child, bool clear) {
  std::optional<double> out;
  double value = 0.0;
  if (const CNewParamCell* cell = Get(child);
      cell && CPropDate().FromText(&cell->text, value) && InRange(value))
    out = value;
  if (clear) Empty(child);
  return out;
}

// Results from 0 to 1 are taken, both ends included; others count as absent and are not cut to the
// range.
std::optional<double> CMSProjectXmlSerializer::ReadTime(Child child, bool clear) {
  std::optional<double> out;
  double value = 0.0;
  if (const CNewParamCell* cell = Get(child);
      cell && CPropTime().FromText(&cell->text, value) && value >= 0.0 && value <= 1.0)
    out = value;
  if (clear) Empty(child);
  return out;
}

// The limit applies to the size, so negative durations pass too: -10 days is kept, while 4000 days
// is absent rather than cut to 3653.
std::optional<double> CMSProjectXmlSerializer::ReadDuration(Child child, bool clear) {
  std::optional<double> out;
  double value = 0.0;
  if (const CNewParamCell* cell = Get(child);
      cell && CPropDuration().FromText(&cell->text, value) && std::isfinite(value) &&
      std::fabs(value) <= MSProjectLimits::kMaxDurationDays)
    out = value;
  if (clear) Empty(child);
  return out;
}

void CMSProjectXmlSerializer::OnProjectStart() {
  records_->projectSeen = true;
}

// Clears what the Baseline and TimephasedData elements inside the task may set. OnTaskEnd copies
// both into its record, so an earlier task's values would otherwise carry over.
void CMSProjectXmlSerializer::OnTaskStart() {
  baselineCost_.reset();
  timephased_ = false;
}

// In a task with three blocks the first raises the flag and the next two are skipped. OnTaskEnd
// also stores the flag, as the mark that the task had such a block.
void CMSProjectXmlSerializer::OnTimephasedDataStart() {
  // Only the first block of a task is read; the others are passed over whole.
  if (timephased_ && archive_) archive_->SkipElement(u"TimephasedData");
  timephased_ = true;
}

// Only baseline number 0 sets the task's cost. The text is read as an integer, so 12345 becomes
// 123.45 and anything after a decimal point is dropped.
void CMSProjectXmlSerializer::OnBaselineEnd() {
  const std::optional<int32_t> number = ReadInt(kNumber);
  const std::optional<int32_t> cost = ReadInt(kCost);
  // Costs are kept in hundredths.
  if (number && *number == 0 && cost) baselineCost_ = *cost * 0.01;
}

// Builds the record from the cells the children left. Reads given true also empty the cell,
// because absence must stay visible there: a task without a deadline would otherwise get an
// earlier task's.
void CMSProjectXmlSerializer::OnTaskEnd() {
  MSPTask t;
  t.uid = ReadInt(kUID);
  t.isNull = ReadInt(kIsNull).value_or(0) != 0;
  t.name = ReadText(kName).value_or(u"Task");
  // A note comes as a CDATA section or, as most writers give it, as plain text.
  if (const CNewParamCell* cell = Get(kNotes)) {
    SXString note = cell->cdata.present ? cell->cdata.text : cell->text;
    if (!note.empty()) t.note = std::move(note);
  }
  Empty(kNotes);
  t.start = ReadDate(kStart);
  t.actualStart = ReadDate(kActualStart).value_or(0.0);
  t.constraintDate = ReadDate(kConstraintDate, true);
  t.constraintType = ReadInt(kConstraintType, true);
  t.duration = ReadDuration(kDuration).value_or(0.0);
  t.durationFormat = ReadInt(kDurationFormat).value_or(7);
  t.outlineNumber = ReadText(kOutlineNumber, true);
  t.outlineLevel = ReadInt(kOutlineLevel, true);
  t.milestone = ReadInt(kMilestone).value_or(0) != 0;
  const double percent = ReadDouble(kPercentComplete).value_or(0.0);
  // ReadDouble gives finite numbers only, so the clamp is well defined: 130 becomes 100 and -5
  // becomes 0.
  t.percentComplete = std::clamp(percent, 0.0, 100.0);
  t.deadline = ReadDate(kDeadline, true);
  t.timephased = timephased_;
  t.baselineCost = baselineCost_;
  records_->items.emplace_back(std::move(t));
}

// Runs before the enclosing task ends, so that task has no record yet. The link therefore holds
// just the two UIDs, with the lag left unconverted beside its format.
void CMSProjectXmlSerializer::OnPredecessorLinkEnd() {
  MSPLink link;
  link.predecessor = ReadInt(kPredecessorUID).value_or(0);
  // The most recent UID is the enclosing task's.
  link.successor = ReadInt(kUID).value_or(0);
  link.type = ReadInt(kType).value_or(1);
  link.lag = ReadDouble(kLinkLag).value_or(0.0);
  link.lagFormat = ReadInt(kLagFormat).value_or(7);
  records_->links.push_back(link);
}

void CMSProjectXmlSerializer::OnResourceEnd() {
  MSPResource r;
  r.uid = ReadInt(kUID);
  r.isNull = ReadInt(kIsNull).value_or(0) != 0;
  r.name = ReadText(kName).value_or(u"Resource");
  r.type = ReadInt(kType).value_or(1);
  // A resource without its own address or calendar must not take the previous resource's.
  r.email = ReadText(kEmailAddress, true);
  const double rate = ReadDouble(kStandardRate).value_or(0.0);
  // A rate below 0 or above the limit becomes 0, not the nearest bound.
  r.rate = rate >= 0.0 && rate <= MSProjectLimits::kMaxRate ? rate : 0.0;
  r.rateFormat = ReadInt(kStandardRateFormat).value_or(2);
  // A calendar UID of -1 marks a resource that names no calendar.
  r.calendarUid = ReadInt(kCalendarUID, true).value_or(-1);
  records_->items.emplace_back(std::move(r));
}

void CMSProjectXmlSerializer::OnAssignmentEnd() {
  MSPAssignment a;
  a.taskUid = ReadInt(kTaskUID).value_or(0);
  a.resourceUid = ReadInt(kResourceUID).value_or(0);
  const double units = ReadDouble(kUnits).value_or(1.0);
  // Units of 1.0 are 100 per cent. Values out of range fall back to that, as a missing one does,
  // so 1500 becomes 1.0 and not 1000.
  a.units = units >= 0.0 && units <= MSProjectLimits::kMaxUnits ? units : 1.0;
  // Has no default, unlike the units, so a missing or oversized amount of work stays distinct from
  // 0.
  a.work = ReadDuration(kWork);
  records_->items.emplace_back(a);
}

// Turns one ended project element into an item with its code and a date or a text; even the number
// of currency digits stays text. An empty element is still recorded, without a value.
void CMSProjectXmlSerializer::OnProjectField(int32_t code) {
  MSPProjectField field;
  field.code = code;
  switch (code) {
    case kMSPFieldStartDate:
      field.date = ReadDate(kStartDate);
      break;
    case kMSPFieldFinishDate:
      field.date = ReadDate(kFinishDate);
      break;
    case kMSPFieldCalendarUID:
      // Kept aside instead of recorded. OnCalendarEnd compares against it, so it affects only
      // calendars that end after this element.
      if (const std::optional<int32_t> uid = ReadInt(kCalendarUID)) projectCalendarUid_ = *uid;
      return;
    case kMSPFieldTitle:
      field.text = ReadText(kTitle);
      break;
    case kMSPFieldCompany:
      field.text = ReadText(kCompany);
      break;
    case kMSPFieldAuthor:
      field.text = ReadText(kAuthor);
      break;
    case kMSPFieldCurrencyDigits:
      field.text = ReadText(kCurrencyDigits);
      break;
    case kMSPFieldCurrencySymbol:
      field.text = ReadText(kCurrencySymbol);
      break;
    case kMSPFieldCurrencySymbolPosition:
      field.text = ReadText(kCurrencySymbolPosition);
      break;
    default:
      // The working-time settings of the file leave the document's own as they are.
      return;
  }
  records_->items.emplace_back(std::move(field));
}

// Week days and times are gathered in members until their parent ends, so both must start empty
// for a new calendar.
void CMSProjectXmlSerializer::OnCalendarStart() {
  weekDays_.clear();
  times_.clear();
}

// Without this, a day that lists no working times would take over those of the day before it.
void CMSProjectXmlSerializer::OnWeekDayStart() {
  times_.clear();
}

// Adds one span to the day being read, and only when both ends read as times. Spans of 08:00 to
// 12:00 and 13:00 to 17:00 make two pairs, in file order.
void CMSProjectXmlSerializer::OnWorkingTimeEnd() {
  const std::optional<double> from = ReadTime(kFromTime);
  const std::optional<double> to = ReadTime(kToTime);
  if (from && to) times_.emplace_back(*from, *to);
}

// Adds one day to the calendar being read. Type 0 is an excepted period with its own dates, a
// positive type is kept without dates, and a negative one is dropped, as is a day lacking its type
// or working mark.
void CMSProjectXmlSerializer::OnWeekDayEnd() {
  const std::optional<int32_t> type = ReadInt(kDayType);
  const std::optional<int32_t> working = ReadInt(kDayWorking);
  if (!type || !working) return;
  MSPWeekDay day;
  day.type = *type;
  day.working = *working != 0;
  if (*type == 0) {
    // Both dates are read and emptied before either is checked, so a period with one date missing
    // cannot leave the other behind for the next.
    const std::optional<double> from = ReadDate(kFromDate, true);
    const std::optional<double> to = ReadDate(kToDate, true);
    // An excepted period must run forwards; a long one is cut to its first years.
    if (!from || !to || *to < *from) return;
    // The start loses its time of day. A period from 40000.5 to 45000 gets from = 40000 and to =
    // 40000 + 3660 - 1 = 43659, which is 3660 days counting both ends.
    day.from = std::trunc(*from);
    day.to = std::min(*to, day.from + MSProjectLimits::kMaxExceptionSpan - 1);
  } else if (*type < 0) {
    return;
  }
  day.times = times_;
  weekDays_.push_back(std::move(day));
}

// Closes the calendar with the week days gathered since OnCalendarStart and decides whether it is
// the one to go into the document's default.
void CMSProjectXmlSerializer::OnCalendarEnd() {
  MSPCalendar c;
  c.uid = ReadInt(kUID);
  c.name = ReadText(kName).value_or(SXString());
  const int32_t isBase = ReadInt(kIsBaseCalendar).value_or(0);
  c.baseUid = ReadInt(kBaseCalendarUID).value_or(0);
  const int32_t uid = c.uid.value_or(0);
  // A UID of 1 or more counts as named, and then only an equal UID matches. With none named, base
  // calendars 3 and 5 in turn give 3 as the choice; it is remembered, so 5 no longer matches.
  if (projectCalendarUid_ >= 1) {
    c.intoDefault = uid == projectCalendarUid_;
  } else if (isBase != 0) {
    // Without a named project calendar the first base calendar is the project's.
    projectCalendarUid_ = uid;
    c.intoDefault = true;
  }
  c.days = std::move(weekDays_);
  // A moved-from vector has no guaranteed contents, so it is emptied before the next calendar uses
  // it.
  weekDays_.clear();
  records_->items.emplace_back(std::move(c));
}
