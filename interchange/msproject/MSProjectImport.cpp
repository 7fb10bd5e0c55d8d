#include "interchange/msproject/MSProjectImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "document/CLMDocument.h"
#include "document/import/LMImportEntryPoints.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "interchange/msproject/CMSProjectTags.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/calendar/CLPCalendarMS.h"
#include "planning/calendar/CLPCalendarManagerMS.h"
#include "planning/calendar/LPDurationUnits.h"
#include "planning/links/CLPLinkManager.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "planning/task/CLPTaskManager.h"
#include "planning/tree/CLPTreeItem.h"

namespace {

// The file's duration and lag formats as the model's units.
int32_t DurationUnit(int32_t format) {
  switch (format) {
    case 3:
    case 35:
      return LPUnitMinutes;
    case 5:
    case 37:
      return LPUnitHours;
    case 9:
    case 41:
      return LPUnitWeeks;
    case 11:
    case 43:
      return LPUnitMonths;
    default:
      return LPUnitDays;
  }
}

// The file counts finish-to-finish, finish-to-start, start-to-finish, start-to-start from 0; the
// model counts them the other way round.
int32_t LinkType(int32_t type) {
  switch (type) {
    case 0:
      return 3;
    case 2:
      return 1;
    case 3:
      return 0;
    default:
      return 2;
  }
}

int32_t RateUnit(int32_t format) {
  switch (format) {
    case 1:
      return 0;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    default:
      return 1;
  }
}

template <class T>
T* Manager(CSXKernel& kernel, ll_ClassID id) {
  return GetManagerAs<T>(*kernel.GetObjectManager(), id);
}

SXString WithCrLf(const SXString& text) {
  SXString out;
  out.reserve(text.size() + text.size() / 16);
  for (char16_t c : text) {
    if (c == u'\n') out += u'\r';
    out += c;
  }
  return out;
}

// A decimal number at `pos` as the C library reads one: blanks, a sign, at least one digit.
bool ReadNumber(SXStringView text, size_t& pos, int64_t& value) {
  while (pos < text.size() && (text[pos] == u' ' || (text[pos] >= u'\t' && text[pos] <= u'\r')))
    ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) negative = text[pos++] == u'-';
  const size_t first = pos;
  int64_t v = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
    v = std::min<int64_t>(v * 10 + (text[pos++] - u'0'), int64_t{1} << 40);
  }
  if (pos == first) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

struct CMSProjectImporter::Impl {
  Impl(CMSProjectImporter& owner, CSXKernel& k) : self(owner), kernel(k) {}
  CMSProjectImporter& self;
  CSXKernel& kernel;
  ILPCalendarManagerMS* calendars = nullptr;
  ILPResourceManager* resources = nullptr;
  ILPAssignmentManager* assignments = nullptr;
  SLPWorkSettings work;
  std::unordered_map<ILPTask*, int32_t> levels;  // the top task is level -1
  std::vector<ILPTask*> levelStack;
  std::unordered_map<int32_t, ILPTask*> tasks;
  std::unordered_map<int32_t, ILPResource*> people;
  std::unordered_map<int32_t, ILPCalendarMS*> calendarOf;

  int32_t LevelOf(ILPTask* task) const {
    auto it = levels.find(task);
    return it != levels.end() ? it->second : 0;
  }

  void Field(const MSPProjectField& f);
  void Calendar(const MSPCalendar& c);
  void Task(const MSPTask& t);
  void Resource(const MSPResource& r);
  void Assignment(const MSPAssignment& a);
  void Links(const std::vector<MSPLink>& links);
  bool ParentByOutlineNumber(SXStringView text, ILPTask*& parent, int32_t& position) const;
  ILPTask* ParentByOutlineLevel(int32_t level) const;
};

void CMSProjectImporter::Impl::Field(const MSPProjectField& f) {
  ILPProject* page = self.target_.page;
  auto* pages = Manager<ILPProjectManager>(kernel, ll_LPProjectManager);
  // The currency is the document's: only a document of this one page takes the file's.
  const bool ownCurrency = self.formats_ && pages && pages->GetProjectCount() <= 1;
  switch (f.code) {
    case kMSPFieldTitle:
      if (f.text) page->SetName(*f.text);
      break;
    case kMSPFieldCompany:
      page->SetCompany(f.text.value_or(SXString()));
      break;
    case kMSPFieldAuthor:
      page->SetAuthor(f.text.value_or(SXString()));
      break;
    case kMSPFieldStartDate:
      if (f.date) page->SetStartDate(*f.date);
      break;
    case kMSPFieldFinishDate:
      if (f.date) page->SetFinishDate(*f.date);
      break;
    case kMSPFieldCurrencyDigits:
      if (ownCurrency) self.formats_->SetDecimals(MSProjectParseInt(f.text.value_or(SXString())));
      break;
    case kMSPFieldCurrencySymbol:
      if (ownCurrency) self.formats_->SetCurrencySymbol(f.text.value_or(SXString()));
      break;
    case kMSPFieldCurrencySymbolPosition:
      if (ownCurrency) {
        const int32_t p = MSProjectParseInt(f.text.value_or(SXString()));
        self.formats_->SetCurrencyPlacement(p >= 0 && p <= 3 ? p : 0);
      }
      break;
    default:
      break;
  }
}

void CMSProjectImporter::Impl::Calendar(const MSPCalendar& c) {
  if (!calendars) return;
  ILPCalendarMS* cal =
      c.intoDefault ? calendars->GetStandardCalendar() : calendars->CreateResourceCalendar();
  if (!cal) return;
  if (c.intoDefault) self.loadedStandard_ = true;
  if (c.uid) calendarOf[*c.uid] = cal;
  cal->SetName(c.name);
  if (c.baseUid > 0) {
    auto it = calendarOf.find(c.baseUid);
    ILPCalendarMS* base = it != calendarOf.end() ? it->second : nullptr;
    // A base that leads back to this calendar would make a loop of bases.
    bool loops = false;
    for (ILPCalendarMS* b = base; b && !loops; b = b->GetBaseCalendar()) loops = b == cal;
    if (base && !loops) cal->SetBaseCalendar(base);
  }
  cal->ClearExceptedDays();
  for (int32_t day = 0; day < 7; ++day) {
    cal->SetWeekDayDefault(day, true);
    cal->SetWeekDayWorking(day, false);
    cal->ClearWeekDayIntervals(day);
  }
  int32_t excepted = 0;
  for (const MSPWeekDay& d : c.days) {
    if (d.type < 1) {
      for (double day = d.from; day <= d.to && excepted < MSProjectLimits::kMaxExceptedDays;
           day += 1.0, ++excepted) {
        cal->SetExceptedDay(day, true);
        cal->SetExceptedDayWorking(day, d.working);
        for (const auto& [from, to] : d.times) cal->AddExceptedDayInterval(day, from, to);
      }
    } else if (d.type <= 7) {
      const int32_t day = d.type - 1;
      cal->SetWeekDayDefault(day, false);
      cal->SetWeekDayWorking(day, d.working);
      if (d.times.empty() || !d.working) cal->ClearWeekDayIntervals(day);
      for (const auto& [from, to] : d.times) cal->AddWeekDayInterval(day, from, to);
    }
  }
}

bool CMSProjectImporter::Impl::ParentByOutlineNumber(SXStringView text, ILPTask*& parent,
                                                     int32_t& position) const {
  const size_t dots = static_cast<size_t>(std::count(text.begin(), text.end(), u'.'));
  ILPTask* current = self.target_.top;
  size_t pos = 0;
  int64_t v = 0;
  for (size_t j = 0; j <= dots; ++j) {
    if (!ReadNumber(text, pos, v)) return false;
    if (j == dots) break;
    while (pos < text.size() && text[pos] == u'.') ++pos;
    if (v < 1 || current->GetSubtaskCount() < v) break;
    // Past the deepest level a task stays beside its would-be parent.
    if (LevelOf(current) + 2 >= MSProjectLimits::kMaxOutlineDepth) break;
    ILPTask* child = current->GetSubtask(static_cast<int32_t>(v - 1));
    if (!child) break;
    current = child;
  }
  parent = current;
  position = v == 0 ? -1 : static_cast<int32_t>(std::clamp<int64_t>(v - 1, 0, INT32_MAX));
  return true;
}

ILPTask* CMSProjectImporter::Impl::ParentByOutlineLevel(int32_t level) const {
  int64_t a = int64_t{level} - 1;
  a = std::min<int64_t>(a, static_cast<int64_t>(levelStack.size()));
  a = std::min<int64_t>(a, MSProjectLimits::kMaxOutlineDepth - 1);
  if (a < 1) return self.target_.top;
  return levelStack[static_cast<size_t>(a - 1)];
}

void CMSProjectImporter::Impl::Task(const MSPTask& t) {
  if (t.isNull) return;
  ILPTask* parent = self.target_.top;
  int32_t position = -1;
  if (t.outlineNumber) {
    if (!ParentByOutlineNumber(*t.outlineNumber, parent, position)) return;
  } else if (t.outlineLevel && *t.outlineLevel > 0) {
    parent = ParentByOutlineLevel(*t.outlineLevel);
  }
  // The project's own summary row is the page itself.
  if (t.uid && *t.uid == 0) return;
  if (!parent) return;
  if (position > parent->GetSubtaskCount()) position = -1;
  ILPTask* task = parent->AddSubtask(position);
  if (!task) return;
  self.made_.push_back(task);
  const int32_t level = LevelOf(parent) + 1;
  levels[task] = level;
  if (level >= 0) {
    const auto index = static_cast<size_t>(level);
    if (index == levelStack.size()) {
      levelStack.push_back(task);
    } else if (index < levelStack.size()) {
      // Deeper entries belonged to the previous branch: a later jump in levels must not reach
      // back into it.
      levelStack[index] = task;
      levelStack.resize(index + 1);
    }
  }

  // Dates the file leaves out fall back to the task's scheduled start, then the page's.
  const double pageStart = self.target_.page->GetStartDate();
  const double start = t.start.value_or(pageStart);
  if (t.timephased || !t.constraintType || !t.constraintDate) {
    task->SetStartDate(start);
  } else {
    const double date = *t.constraintDate;
    switch (*t.constraintType) {
      case 3:
      case 6:
      case 7:
        task->SetFinishDate(date);
        break;
      case 4:
        task->SetStartDate(t.actualStart > date ? t.actualStart : date);
        break;
      default:
        task->SetStartDate(date);
        break;
    }
  }
  task->SetDuration(t.duration, DurationUnit(t.durationFormat));
  if (t.uid) tasks[*t.uid] = task;
  task->SetName(t.name);
  if (t.note) task->SetNote(WithCrLf(*t.note));
  task->SetComplete(t.percentComplete * 0.01);
  task->SetMilestone(t.milestone);
  if (t.baselineCost) task->SetBaseCost(*t.baselineCost);
  if (t.deadline) {
    task->SetHasDeadline(true);
    task->SetDeadline(*t.deadline);
  }
}

void CMSProjectImporter::Impl::Resource(const MSPResource& r) {
  if (!resources || !r.uid || *r.uid == 0 || r.isNull) return;
  ILPResource* res =
      resources->AddResource(r.type == 0 ? LPMaterialResource : LPWorkResource, false);
  if (!res) return;
  res->SetName(r.name);
  if (r.email) res->SetEMail(*r.email);
  // The file keeps the rate per hour.
  const int32_t unit = RateUnit(r.rateFormat);
  const SLPWorkSettings s = work.Sanitized();
  double rate = r.rate;
  switch (unit) {
    case 0:
      rate /= 60.0;
      break;
    case 2:
      rate *= s.hoursPerDay;
      break;
    case 3:
      rate *= s.hoursPerWeek;
      break;
    case 4:
      rate *= static_cast<double>(s.daysPerMonth) * s.hoursPerDay;
      break;
    default:
      break;
  }
  res->SetStdCost(rate);
  res->SetStdCostUnit(unit);
  people[*r.uid] = res;
  if (r.calendarUid > 0) {
    auto it = calendarOf.find(r.calendarUid);
    if (it != calendarOf.end()) res->SetCalendar(it->second);
  }
}

void CMSProjectImporter::Impl::Assignment(const MSPAssignment& a) {
  if (!assignments || a.resourceUid <= 0 || a.taskUid <= 0) return;
  auto person = people.find(a.resourceUid);
  auto task = tasks.find(a.taskUid);
  if (person == people.end() || task == tasks.end()) return;
  const bool worker = person->second->GetType() == LPWorkResource;
  ILPAssignment* made =
      assignments->AddAssignment(person->second, task->second, worker ? a.units * 100 : a.units);
  if (made && worker && a.work && calendars)
    made->SetManHours(calendars->DaysToUnit(*a.work, LPUnitDays), LPUnitDays);
}

void CMSProjectImporter::Impl::Links(const std::vector<MSPLink>& links) {
  // Only a kernel that schedules by dependencies takes links; a map keeps none.
  if (kernel.GetObjectManager()->GetManager(ll_LPDependencyManager) == nullptr) return;
  auto* linkManager = Manager<ILPLinkManager>(kernel, ll_LPLinkManager);
  if (!linkManager || !calendars) return;
  // Nothing but links changes from here on: each is checked against the graph as it grows, and
  // the schedule is recalculated once, when the import's change ends, not once per link.
  CLPLinkManager::LinkBatch batch(dynamic_cast<CLPLinkManager*>(linkManager));
  for (const MSPLink& link : links) {
    auto from = tasks.find(link.predecessor);
    auto to = tasks.find(link.successor);
    if (from == tasks.end() || to == tasks.end() || from->second == to->second) continue;
    const int32_t unit = DurationUnit(link.lagFormat);
    double value = 0.0;
    if (link.lagFormat == 19) {
      value = from->second->GetDesignDurationInUnits() * link.lag * 0.01;
    } else {
      // The lag counts tenths of a minute.
      value = calendars->DaysToUnit(link.lag / 14400.0, unit);
    }
    const double days = calendars->UnitToDays(value, unit);
    if (!std::isfinite(days) || std::fabs(days) > MSProjectLimits::kMaxDurationDays) value = 0.0;
    // A refused link (one that would close a loop) is left out.
    linkManager->AddLink(from->second, to->second, LinkType(link.type), value, unit, true);
  }
}

bool CMSProjectImporter::Apply(const MSProjectRecords& records,
                               const MSProjectPageMaker& makePage) {
  made_.clear();
  loadedStandard_ = false;
  Impl impl(*this, kernel_);
  impl.calendars = Manager<ILPCalendarManagerMS>(kernel_, ll_LPCalendarManagerMS);
  impl.resources = Manager<ILPResourceManager>(kernel_, ll_LPResourceManager);
  impl.assignments = Manager<ILPAssignmentManager>(kernel_, ll_LPAssignmentManager);
  if (CSXKernelProperty* p = GetKernelProperties(*kernel_.GetObjectManager())) {
    impl.work.hoursPerDay = p->GetInt(kPropHoursPerDay, 8);
    impl.work.hoursPerWeek = p->GetInt(kPropHoursPerWeek, 40);
    impl.work.daysPerMonth = p->GetInt(kPropDaysPerMonth, 20);
  }
  if (formats_) formats_->BeginUpdate();
  kernel_.BeginChange();
  if (makePage) {
    target_ = makePage(kernel_);
  } else if (auto* pages = Manager<ILPProjectManager>(kernel_, ll_LPProjectManager)) {
    target_.page = pages->AddProject();
    target_.top = target_.page ? target_.page->GetRootTask() : nullptr;
  }
  const bool ok = target_.page && target_.top;
  if (ok) {
    impl.levels[target_.top] = -1;
    for (const MSPItem& item : records.items) {
      std::visit(
          [&impl](const auto& record) {
            using T = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<T, MSPProjectField>) {
              impl.Field(record);
            } else if constexpr (std::is_same_v<T, MSPCalendar>) {
              impl.Calendar(record);
            } else if constexpr (std::is_same_v<T, MSPTask>) {
              impl.Task(record);
            } else if constexpr (std::is_same_v<T, MSPResource>) {
              impl.Resource(record);
            } else {
              impl.Assignment(record);
            }
          },
          item);
    }
    impl.Links(records.links);
  }
  kernel_.EndChange();
  if (formats_) formats_->EndUpdate();
  return ok;
}

bool ImportMSProjectXmlFile(const SXString& path, CSXKernel& kernel, CLLFormatManager* formats,
                            SXString& error) {
  MSProjectRecords records;
  CMSProjectXmlSerializer reader;
  if (!reader.Read(path, records, error)) return false;
  CMSProjectImporter importer(kernel, formats);
  if (!importer.Apply(records)) {
    error = u"The project cannot be added to the document.";
    return false;
  }
  return true;
}

bool ImportMSProjectXml(CLMDocument& document, const SXString& path, SXString& error) {
  return ImportMSProjectXml(document, path, error, MSProjectPageBuild::kAtOnce);
}

bool ImportMSProjectXml(CLMDocument& document, const SXString& path, SXString& error,
                        MSProjectPageBuild build) {
  CSXKernel* kernel = document.GetKernel();
  CSXStateUndoManager* undo = document.GetStateUndoManager();
  auto* branches = kernel ? Manager<CLMBranchManager>(*kernel, ll_LMBranchManager) : nullptr;
  if (!kernel || !undo || !branches) {
    error = u"The document is not ready for an import.";
    return false;
  }
  MSProjectRecords records;
  CMSProjectXmlSerializer reader;
  if (!reader.Read(path, records, error)) return false;

  // The main topic is named after the project: its title, else the file's name.
  SXString title;
  for (const MSPItem& item : records.items) {
    const auto* field = std::get_if<MSPProjectField>(&item);
    if (field && field->code == kMSPFieldTitle && field->text && !field->text->empty())
      title = *field->text;
  }
  if (title.empty()) {
    const size_t slash = path.find_last_of(u'/');
    title = path.substr(slash == SXString::npos ? 0 : slash + 1);
    if (const size_t dot = title.find_last_of(u'.'); dot != SXString::npos && dot > 0)
      title.resize(dot);
  }

  // Opened on its own, the import starts the history: its objects keep one snapshot each and
  // its drawings' zones may stay at rest from their making.
  const bool opening = !undo->IsInStep();
  undo->BeginCommand(0);
  if (opening) undo->MakeStepBaseline();
  // The page is laid out once at the end, not topic by topic.
  const bool suspended = branches->IsSuspendOverlaps();
  branches->SetSuspendOverlaps(true);
  ILPProject* page = document.AddPage();
  ILMBranchPos* central = page ? branches->GetRootBranchPos(page) : nullptr;
  ILPTask* top = central && central->GetBranch() ? central->GetBranch()->GetTask() : nullptr;
  CMSProjectImporter importer(*kernel, document.GetFormatManager());
  kernel->BeginChange();
  // The page is built at once: no event per task, and everything that follows the page (the
  // topics, their sizes, the sums of the phases, the views) brought up to date once from the
  // finished page, which is then laid out once.
  const bool atOnce =
      build == MSProjectPageBuild::kAtOnce && top && branches->BeginPageBuild(central);
  const bool ok = top && importer.Apply(records, [&](CSXKernel&) {
    top->SetName(title);
    return MSProjectTarget{page, top};
  });
  // The topics show their task information: every flag in one mask.
  constexpr int32_t kTaskFields = 0x17;
  std::vector<ILMBranchPos*> made;
  if (ok && atOnce) {
    // Nobody heard of the tasks: their topics are made here, in the order the kernel's events
    // would have made them.
    made.reserve(importer.GetTasks().size());
    for (ILPTask* task : importer.GetTasks()) {
      made.push_back(
          branches->FindOrCreateBranchPos(dynamic_cast<CLPTreeItem*>(task->GetTreeItem())));
      if (CLMBranch* branch = branches->FindOrCreateBranch(dynamic_cast<CLPTask*>(task)))
        branch->SetFlags(kTaskFields, true);
    }
  }
  if (atOnce) {
    branches->EndPageBuild(true, made);
    // A new standard calendar has every task recalculated, the page's own task among them: the
    // page build did the others.
    auto* tasks = Manager<CLPTaskManager>(*kernel, ll_LPTaskManager);
    if (tasks && ok && importer.LoadedStandardCalendar()) tasks->RecalcTask(page->GetRootTask(), 0);
  }
  kernel->EndChange();
  branches->SetSuspendOverlaps(suspended);
  if (ok && !atOnce) {
    // Each topic is measured once, with its name and flags in place, before the page is laid
    // out.
    kernel->BeginChange();
    for (ILPTask* task : importer.GetTasks()) {
      ILMBranch* branch = branches->FindBranchByTask(task);
      if (!branch) continue;
      branch->SetFlags(kTaskFields, true);
      SLMBranchSizeQuery query;
      query.object = branch->GetBranchPos(page);
      if (query.object && kernel->GetMessageBroadcaster()->DispatchToFirstHandler(query)) {
        const SLMSize size{query.width, query.height};
        branches->SetBranchSize(branch, &size);
      }
    }
    kernel->EndChange();
  }
  // A page built at once was laid out by its build; the rest are laid out here.
  if (ok && !atOnce) LMFinishImport(document);
  if (!ok) {
    if (auto* pages = Manager<ILPProjectManager>(*kernel, ll_LPProjectManager); pages && page)
      pages->DeleteProject(page);
    error = u"The project cannot be added to the map.";
  }
  undo->EndCommand();
  undo->ClearHistory();
  return ok;
}

std::string IXXmlRootName(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(65536, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  size_t i = 0;
  while ((i = head.find('<', i)) != std::string::npos) {
    if (head.compare(i, 4, "<!--") == 0) {
      i = head.find("-->", i + 4);
      if (i == std::string::npos) break;
      continue;
    }
    if (head.compare(i, 2, "<?") == 0) {
      i = head.find("?>", i + 2);
      if (i == std::string::npos) break;
      continue;
    }
    if (head.compare(i, 2, "<!") == 0) {
      // A document type, possibly with an internal subset in brackets.
      const size_t close = head.find('>', i);
      const size_t open = head.find('[', i);
      i = open != std::string::npos && open < close ? head.find("]>", open) : close;
      if (i == std::string::npos) break;
      continue;
    }
    size_t end = i + 1;
    while (end < head.size() && !std::isspace(static_cast<unsigned char>(head[end])) &&
           head[end] != '>' && head[end] != '/')
      ++end;
    std::string name = head.substr(i + 1, end - i - 1);
    if (const size_t colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
    return name;
  }
  return {};
}

void IXRegisterProjectImporter() {
  LMSetImporter(kLMImportMSProjectXml,
                [](CLMDocument& document, const SXString& path, SXString& error) {
                  return ImportMSProjectXml(document, path, error);
                });
}
