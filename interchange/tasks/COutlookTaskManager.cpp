/*
 * Reads and writes iCalendar task entries through libical and decides which records pass a filter.
 * A read goes from ReadAll through Parse, which refuses damaged text, to FromTodo and the query;
 * an append reads an existing file by the same path, adds entries made by ToTodo and saves the
 * whole calendar over the old one. FromTodo and ToTodo mirror each other, so a change to one
 * mapping needs its counterpart changed too. LMBuildTaskQuery turns the dialog's choices into
 * bounds, where an unset date or a negative number means no limit. Callers must pass a non-null
 * error pointer.
 */
#include "interchange/tasks/COutlookTaskManager.h"

#include <libical/ical.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <QSaveFile>
#include <QUuid>
#include <memory>

namespace {
// Bounds are inclusive and either may be missing. With both missing a task without the date
// passes; with one set it fails.
bool Within(const std::optional<QDateTime>& value, const std::optional<QDateTime>& from,
            const std::optional<QDateTime>& to) {
  if (!from && !to) return true;
  if (!value) return false;
  return (!from || *value >= *from) && (!to || *value <= *to);
}

bool InRange(int value, int min, int max) {
  return (min < 0 || value >= min) && (max < 0 || value <= max);
}

// Counts back from today and answers midnight of that day: from 31 March 2024 a month back is 29
// February 2024 and a week back is 24 March. An unknown period counts as a week.
QDateTime StartOfPeriod(int period, const QDate& today) {
  QDate start;
  switch (period) {
    case 1: {
      const QDate month = today.addMonths(-1);  // Qt clamps to the month's last day
      start = month;
      break;
    }
    case 2:
      start = today.addYears(-1);  // 29 February becomes 28 February
      break;
    default:
      start = today.addDays(-7);
      break;
  }
  return QDateTime(start, QTime(0, 0));
}

void SetDates(bool on, bool range, int period, const QDate& from, const QDate& to,
              const QDateTime& now, std::optional<QDateTime>* lower,
              std::optional<QDateTime>* upper) {
  if (!on) return;
  if (range) {
    *lower = QDateTime(from, QTime(0, 0));
    *upper = QDateTime(to, QTime(0, 0));
  } else {
    *lower = StartOfPeriod(period, now.date());
    *upper = now;
  }
}

// iCalendar has no property for minutes of work and no status for waiting or deferred, so these
// extension names carry them. XInt matches them exactly: a changed name leaves the values in files
// already written unread.
constexpr const char* kTotalWork = "X-IDEORA-TOTAL-WORK";
constexpr const char* kActualWork = "X-IDEORA-ACTUAL-WORK";
constexpr const char* kStatus = "X-IDEORA-STATUS";

icaltimetype ToDate(const QDateTime& value) {
  icaltimetype t = icaltime_null_time();
  const QDate d = value.date();
  t.year = d.year();
  t.month = d.month();
  t.day = d.day();
  t.is_date = 1;
  return t;
}

// Null and invalid times answer nothing. A date becomes local midnight, a time without a zone is
// taken as local clock time, and a UTC or zoned time is converted as an instant: 12:00 UTC reads
// as 13:00 where the clock is an hour ahead.
std::optional<QDateTime> FromIcal(icaltimetype t) {
  if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
  if (t.is_date) return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0));
  const icaltimezone* zone = t.zone != nullptr ? t.zone : icaltimezone_get_utc_timezone();
  if (!icaltime_is_utc(t) && t.zone == nullptr) {
    // A floating time: the user's own clock.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  }
  return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone));
}

// Answers the first property of that name holding a whole number of 0 or more; one with other text
// or a negative number is passed over. libical keeps the iteration state in the component, so the
// loop body must not start another property search on it.
std::optional<int> XInt(icalcomponent* todo, const char* name) {
  for (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_X_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(todo, ICAL_X_PROPERTY)) {
    const char* x = icalproperty_get_x_name(p);
    const char* value = icalproperty_get_x(p);
    if (x != nullptr && value != nullptr && std::string_view(x) == name) {
      bool ok = false;
      const int v = QString::fromUtf8(value).trimmed().toInt(&ok);
      if (ok && v >= 0) return v;
    }
  }
  return std::nullopt;
}

void AddX(icalcomponent* todo, const char* name, int value) {
  icalproperty* p = icalproperty_new_x(std::to_string(value).c_str());
  icalproperty_set_x_name(p, name);
  icalcomponent_add_property(todo, p);
}

COutlookTaskRecord FromTodo(icalcomponent* todo) {
  COutlookTaskRecord r;
  if (const char* s = icalcomponent_get_summary(todo)) r.subject = s;
  r.startDate = FromIcal(icalcomponent_get_dtstart(todo));
  r.dueDate = FromIcal(icalcomponent_get_due(todo));
  if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY)) {
    r.completionDate = FromIcal(icalproperty_get_completed(p));
  }
  if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY)) {
    r.percentComplete = std::clamp(icalproperty_get_percentcomplete(p), 0, 100);
  }
  if (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
    const int priority = icalproperty_get_priority(p);
    // 1 to 4 is high and 6 to 9 low; 5 is normal, and so is 0, which iCalendar uses for undefined.
    r.importance = priority >= 1 && priority <= 4 ? 2 : priority >= 6 && priority <= 9 ? 0 : 1;
  }
  switch (icalcomponent_get_status(todo)) {
    case ICAL_STATUS_INPROCESS:
      r.status = 1;
      break;
    case ICAL_STATUS_COMPLETED:
      r.status = 2;
      break;
    default:
      r.status = 0;
      break;
  }
  // Must follow the switch: ToTodo writes waiting and deferred as NEEDS-ACTION plus this number,
  // so a 3 here replaces the 0 just set. Other numbers leave the standard status standing.
  if (const auto s = XInt(todo, kStatus); s && (*s == 3 || *s == 4)) r.status = *s;
  r.totalWork = XInt(todo, kTotalWork).value_or(0);
  r.actualWork = XInt(todo, kActualWork).value_or(0);
  return r;
}

icalcomponent* ToTodo(const COutlookTaskRecord& r) {
  icalcomponent* todo = icalcomponent_new_vtodo();
  // Each entry gets a fresh identifier, so exporting the same topic twice adds two entries and
  // does not update the first.
  icalcomponent_add_property(
      todo, icalproperty_new_uid(QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8()));
  icalcomponent_add_property(
      todo, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                QDateTime::currentSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone())));
  icalcomponent_add_property(todo, icalproperty_new_summary(r.subject.c_str()));
  if (r.startDate) icalcomponent_add_property(todo, icalproperty_new_dtstart(ToDate(*r.startDate)));
  if (r.dueDate) icalcomponent_add_property(todo, icalproperty_new_due(ToDate(*r.dueDate)));
  static constexpr icalproperty_status kStatuses[] = {ICAL_STATUS_NEEDSACTION,
                                                      ICAL_STATUS_INPROCESS, ICAL_STATUS_COMPLETED};
  icalcomponent_add_property(
      todo, icalproperty_new_status(r.status >= 0 && r.status <= 2 ? kStatuses[r.status]
                                                                   : ICAL_STATUS_NEEDSACTION));
  if (r.status == 3 || r.status == 4) AddX(todo, kStatus, r.status);
  icalcomponent_add_property(todo, icalproperty_new_priority(r.importance == 2   ? 1
                                                             : r.importance == 0 ? 9
                                                                                 : 5));
  // The clamp keeps the file readable: Parse refuses a whole calendar over one percentage outside
  // 0 to 100.
  icalcomponent_add_property(
      todo, icalproperty_new_percentcomplete(std::clamp(r.percentComplete, 0, 100)));
  if (r.completionDate) {
    // COMPLETED is defined as a UTC date and time, so unlike start and due it goes out as an
    // instant; FromIcal turns it back into local time.
    icalcomponent_add_property(
        todo, icalproperty_new_completed(icaltime_from_timet_with_zone(
                  r.completionDate->toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone())));
  }
  AddX(todo, kTotalWork, std::max(0, r.totalWork));
  AddX(todo, kActualWork, std::max(0, r.actualWork));
  return todo;
}

using Calendar = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// The calendar in `text`, or null with the reason.
Calendar Parse(const QByteArray& text, std::string* error) {
  Calendar none(nullptr, &icalcomponent_free);
  if (!text.trimmed().startsWith("BEGIN:VCALENDAR")) {
    *error = "The file is not an iCalendar file (it does not begin with BEGIN:VCALENDAR).";
    return none;
  }
  // libical reads a number it cannot make sense of as 0; such a line is refused here.
  for (const QByteArray& line : text.split('\n')) {
    // Parameters may stand between name and value, so the line is cut at the first colon and then
    // at the first semicolon: PRIORITY;X-A=1:5 gives PRIORITY.
    const QByteArray name = line.left(line.indexOf(':')).split(';').front().trimmed().toUpper();
    if (name != "PERCENT-COMPLETE" && name != "PRIORITY") continue;
    bool number = false;
    line.mid(line.indexOf(':') + 1).trimmed().toInt(&number);
    if (!number) {
      *error = "The task file is damaged (" + line.trimmed().toStdString() + " is not a number).";
      return none;
    }
  }
  Calendar cal(icalparser_parse_string(text.constData()), &icalcomponent_free);
  if (!cal || icalcomponent_isa(cal.get()) != ICAL_VCALENDAR_COMPONENT) {
    *error = "The file holds no iCalendar calendar.";
    return none;
  }
  if (icalcomponent_count_errors(cal.get()) > 0) {
    // libical marks each line it could not read with an error property, here or deeper.
    std::string reason = "the calendar holds lines that cannot be read";
    std::vector<icalcomponent*> stack = {cal.get()};
    // The search ends at the first error text found: the starting reason has no colon, and the
    // text put in its place does.
    while (!stack.empty() && reason.find(':') == std::string::npos) {
      icalcomponent* c = stack.back();
      stack.pop_back();
      if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY)) {
        if (const char* v = icalproperty_get_xlicerror(p)) reason = std::string("error: ") + v;
      }
      for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT);
           k != nullptr; k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
        stack.push_back(k);
      }
    }
    *error = "The task file is damaged (" + reason + ").";
    return none;
  }
  // libical takes some broken values quietly; a task list with them is refused all the same.
  for (icalcomponent* todo = icalcomponent_get_first_component(cal.get(), ICAL_VTODO_COMPONENT);
       todo != nullptr; todo = icalcomponent_get_next_component(cal.get(), ICAL_VTODO_COMPONENT)) {
    for (const icalproperty_kind kind :
         {ICAL_DTSTART_PROPERTY, ICAL_DUE_PROPERTY, ICAL_COMPLETED_PROPERTY,
          ICAL_PERCENTCOMPLETE_PROPERTY, ICAL_PRIORITY_PROPERTY}) {
      // Only the first property of each kind is checked, which is also the one FromTodo reads. A
      // missing one is allowed.
      icalproperty* p = icalcomponent_get_first_property(todo, kind);
      if (p == nullptr) continue;
      const char* raw = icalproperty_get_value_as_string(p);
      const QString value = QString::fromUtf8(raw != nullptr ? raw : "");
      bool sound = !value.isEmpty();
      if (kind == ICAL_PERCENTCOMPLETE_PROPERTY || kind == ICAL_PRIORITY_PROPERTY) {
        const int v = value.toInt(&sound);
        sound = sound && v >= 0 && v <= (kind == ICAL_PRIORITY_PROPERTY ? 9 : 100);
      } else {
        // The first eight characters are the day in both date and date-time values, so 20240230
        // and 20240230T120000Z are both refused.
        const QDate date = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
        sound = sound && date.isValid();
      }
      if (!sound) {
        *error = "The task file is damaged (the value \"" + value.toStdString() + "\" of " +
                 icalproperty_kind_to_string(kind) + " cannot be read).";
        return none;
      }
    }
  }
  return cal;
}

bool ReadAll(const std::string& path, QByteArray* text, std::string* error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = "The task file cannot be read: " + file.errorString().toStdString();
    return false;
  }
  // A task list is small; anything this large is not one.
  if (file.size() > (64 << 20)) {
    *error = "The task file is too large to be a task list.";
    return false;
  }
  *text = file.readAll();
  // Parse hands the bytes on as a C string, which would end at a zero byte and silently lose the
  // tasks after it.
  if (text->contains('\0')) {
    *error = "The task file is damaged (it holds binary data).";
    return false;
  }
  return true;
}
}  // namespace

// A query as made sets no condition and passes any task. Importance 0, 1 and 2 select mask bits 1,
// 2 and 4, and the clamp keeps the shift within them. A mask of 0, from a dialog with no
// importance ticked, passes no task.
bool COutlookTaskQuery::Matches(const COutlookTaskRecord& task) const {
  return Within(task.startDate, startFrom, startTo) &&
         (importanceMask < 0 || (importanceMask & (1 << std::clamp(task.importance, 0, 2))) != 0) &&
         InRange(task.percentComplete, percentMin, percentMax) &&
         Within(task.completionDate, completionFrom, completionTo) &&
         InRange(task.totalWork, totalWorkMin, totalWorkMax);
}

COutlookTaskQuery LMBuildTaskQuery(const SLMTaskFilterChoices& c, const QDateTime& now) {
  COutlookTaskQuery q;
  q.importanceMask = (c.high ? 4 : 0) + (c.normal ? 2 : 0) + (c.low ? 1 : 0);
  if (c.percentOn && !c.dueOn) {
    const int v = c.percentValue;
    // A value outside 0 to 100 becomes -1, which is no bound: "not less than 150" leaves only the
    // upper limit of 100.
    const bool valid = v >= 0 && v <= 100;
    switch (c.percentOperator) {
      case 0:
        q.percentMin = q.percentMax = 100;
        break;
      case 1:
        q.percentMin = valid ? v : -1;
        q.percentMax = 100;
        break;
      case 2:
        q.percentMin = 0;
        q.percentMax = valid ? v : -1;
        break;
      default:
        q.percentMin = q.percentMax = valid ? v : -1;
        break;
    }
  }
  if (c.durationOn && c.durationValue >= 0) {
    const int minutes = c.durationValue * (c.durationInDays ? 1440 : 60);
    // "Exactly" sets both bounds: two days give 2880 minutes as minimum and maximum. The other two
    // operators set one and leave the other at -1.
    if (c.durationOperator != 1) q.totalWorkMin = minutes;
    if (c.durationOperator != 0) q.totalWorkMax = minutes;
  }
  SetDates(c.startOn, c.startRange, c.startPeriod, c.startFrom, c.startTo, now, &q.startFrom,
           &q.startTo);
  // The due choices bound the completion date, not dueDate, which Matches does not look at.
  // CollectTasks puts a topic's shown finish there.
  SetDates(c.dueOn, c.dueRange, c.duePeriod, c.dueFrom, c.dueTo, now, &q.completionFrom,
           &q.completionTo);
  return q;
}

bool LMReadTaskFile(const std::string& path, const COutlookTaskQuery* query,
                    std::vector<COutlookTaskRecord>* tasks, std::string* error) {
  QByteArray text;
  if (!ReadAll(path, &text, error)) return false;
  Calendar cal = Parse(text, error);
  if (!cal) return false;
  std::vector<COutlookTaskRecord> read;
  for (icalcomponent* todo = icalcomponent_get_first_component(cal.get(), ICAL_VTODO_COMPONENT);
       todo != nullptr; todo = icalcomponent_get_next_component(cal.get(), ICAL_VTODO_COMPONENT)) {
    COutlookTaskRecord r = FromTodo(todo);
    if (query == nullptr || query->Matches(r)) read.push_back(std::move(r));
  }
  *tasks = std::move(read);
  return true;
}

bool LMAppendTaskFile(const std::string& path, const std::vector<COutlookTaskRecord>& tasks,
                      const COutlookTaskQuery* query, std::string* error) {
  Calendar cal(nullptr, &icalcomponent_free);
  if (QFile::exists(QString::fromStdString(path))) {
    QByteArray text;
    if (!ReadAll(path, &text, error)) return false;
    cal = Parse(text, error);
    if (!cal) return false;
  } else {
    cal.reset(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Ideora//Task list//EN"));
  }
  for (const COutlookTaskRecord& r : tasks) {
    // The calendar takes ownership of the new entry and frees it with itself.
    if (query == nullptr || query->Matches(r)) icalcomponent_add_component(cal.get(), ToTodo(r));
  }
  // This form hands over memory the caller must free, which happens below on success and failure
  // alike.
  char* text = icalcomponent_as_ical_string_r(cal.get());
  QSaveFile out(QString::fromStdString(path));
  // Each step runs only if the one before it worked. Without commit the target file is not
  // replaced, so a failed write leaves the old list in place.
  const bool ok = text != nullptr && out.open(QIODevice::WriteOnly) &&
                  out.write(text, static_cast<qint64>(std::strlen(text))) >= 0 && out.commit();
  std::free(text);
  if (!ok) *error = "The task file cannot be written: " + out.errorString().toStdString();
  return ok;
}
