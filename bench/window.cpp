// The program's main window and its event loop, driven by key and wheel events as a person
// would: a map of 1,000, 10,000 and 100,000 topics made in the window until it rests, what
// still runs once it rests, and the time from a key (or the wheel) to the map painted again for
// the keys a map is edited with. Prints each figure at each size and its growth per x10.
// Offscreen by default; under a virtual X server with QT_QPA_PLATFORM=xcb (xvfb-run -a).
// Usage: bench_window [topics...] (default 1000 10000 100000)
// The map is arranged before the keys are timed (see RunSize); the time to the window at rest
// counts the arrangement, shown apart.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchMaps.h"
#include "document/startup/LMStartup.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/commands/LMCommandIds.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/platform/CChildFrame.h"
#include "shell/platform/CLMActionBinder.h"
#include "shell/platform/CMainFrame.h"
#include "shell/platform/CQtShellPrompts.h"
#include "shell/panes/CLMPageView.h"
#include "view/platform/CWSXViewWin.h"

namespace {

// No dialog waits for a click: changes are dropped, messages counted.
class QuietPrompts : public CQtShellPrompts {
 public:
  int shown = 0;
  void ShowError(const QString&) override { ++shown; }
  void ShowInfo(const QString&) override { ++shown; }
  Answer AskSaveChanges(const QString&) override { return Answer::kNo; }
};

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Every event the application delivers is work done; the paints of the map are told apart.
class EventWatch : public QObject {
 public:
  QElapsedTimer clock;
  qint64 lastEventMs = 0;
  int64_t events = 0;
  int64_t timers = 0;
  int64_t mapPaints = 0;
  QWidget* map = nullptr;
  bool traceTimers = false;

  EventWatch() {
    clock.start();
    qApp->installEventFilter(this);
  }
  ~EventWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    ++events;
    lastEventMs = clock.elapsed();
    if (event->type() == QEvent::Timer) {
      ++timers;
      if (traceTimers) {
        std::fprintf(stderr, "timer event for %s '%s'\n", watched->metaObject()->className(),
                     qPrintable(watched->objectName()));
      }
    }
    if (event->type() == QEvent::Paint && map && watched->isWidgetType() &&
        (watched == map || map->isAncestorOf(static_cast<QWidget*>(watched)))) {
      ++mapPaints;
    }
    return false;
  }
  // Runs the event loop until no event came for `quietMs` (or `limitMs` passed); the time of
  // the last event.
  qint64 RunUntilQuiet(qint64 quietMs, qint64 limitMs) {
    const qint64 start = clock.elapsed();
    lastEventMs = start;
    while (clock.elapsed() - lastEventMs < quietMs && clock.elapsed() - start < limitMs) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      QTest::qSleep(1);
    }
    return lastEventMs;
  }
  // Runs the event loop until the map painted again; milliseconds from `since`, -1 on timeout.
  double UntilMapPainted(qint64 sinceNs, QElapsedTimer& precise, int64_t paintsBefore) {
    while (mapPaints == paintsBefore) {
      if (precise.nsecsElapsed() - sinceNs > 5'000'000'000LL) return -1;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return static_cast<double>(precise.nsecsElapsed() - sinceNs) / 1e6;
  }
};

std::map<std::string, std::map<int, double>>& Figures() {
  static std::map<std::string, std::map<int, double>> figures;
  return figures;
}

// A key that brought no paint within five seconds counts -1: the median of the others, or -1.
double Median(std::vector<double> v) {
  std::erase_if(v, [](double x) { return x < 0; });
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A topic in the middle of the map, three levels down, with a sibling on each side.
ILMBranchPos* MiddleTopic(CLMIdeoraViewController& c) {
  ILMBranchPos* t = c.GetCentralTopic();
  for (int level = 0; level < 3 && t && t->GetChildCount() > 0; ++level) {
    t = t->GetChildBranchPos(t->GetChildCount() / 2);
  }
  return t;
}

// A leaf at the end of the map, the last child taken at each level.
ILMBranchPos* LastLeaf(CLMIdeoraViewController& c) {
  ILMBranchPos* t = c.GetCentralTopic();
  while (t && t->GetChildCount() > 0) t = t->GetChildBranchPos(t->GetChildCount() - 1);
  return t;
}

void Select(CLMIdeoraViewController& c, ILMBranchPos* topic) {
  CLMIdeoraDrawManager* dm = c.GetDrawManager();
  dm->DeselectAll();
  if (ILMTopicDrawing* d = topic ? c.FindTopicDrawing(topic) : nullptr) dm->Select(d->AsDrawing());
}

void RunSize(int topics, CMainFrame& frame, CWLMDocumentManager& manager, EventWatch& watch) {
  watch.RunUntilQuiet(300, 10'000);
  const double cpuStart = CpuMs();
  const qint64 start = watch.clock.elapsed();
  const int64_t paintsBefore = watch.mapPaints;
  // A new map in the window, then its topics in one change, as a paste or an import makes them:
  // the central topic, 20 main topics and the rest five to a topic below them.
  CWLMDocument* doc = manager.NewDocument();
  if (doc == nullptr) {
    std::fprintf(stderr, "no new map\n");
    return;
  }
  {
    CSXKernel& kernel = *doc->GetLMDocument()->GetKernel();
    auto* branches = GetManagerAs<CLMBranchManager>(*kernel.GetObjectManager(), ll_LMBranchManager);
    auto* pages = GetManagerAs<CLPProjectManager>(*kernel.GetObjectManager(), ll_LPProjectManager);
    std::vector<ILPTask*> tasks{
        branches->GetRootBranchPos(pages->GetListItem(0))->GetBranch()->GetTask()};
    tasks.reserve(static_cast<size_t>(topics));
    kernel.BeginChange();
    for (int i = 1; i < topics; ++i) {
      ILPTask* task = tasks[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)]->AddSubtask(-1);
      task->SetName(u"Topic " + SXFromUtf8(std::to_string(i)));
      tasks.push_back(task);
    }
    kernel.EndChange();
    doc->GetLMDocument()->GetUndoManager()->ClearHistory();
  }
  while (frame.CurrentPageController() == nullptr && watch.clock.elapsed() - start < 20'000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  CChildFrame* child = frame.ActiveChild();
  CLMIdeoraViewController* c = frame.CurrentPageController();
  if (!child || !c || !child->GetMapView()) {
    std::fprintf(stderr, "no map window\n");
    return;
  }
  watch.map = child->GetMapView();
  while (watch.mapPaints == paintsBefore && watch.clock.elapsed() - start < 600'000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const qint64 shown = watch.clock.elapsed();
  // Topics made as tasks stand where the map kernel made them, on top of each other, until the
  // map is arranged: a user's map (and one read from a file) is laid out, so the keys are timed
  // on one arranged by Map > Arrange as a person would. IDEORA_BENCH_STACKED=1 leaves the pile.
  if (std::getenv("IDEORA_BENCH_STACKED") == nullptr) {
    QElapsedTimer arrange;
    arrange.start();
    c->ArrangeMap(lmcmd::kArrangeFirst);
    doc->GetLMDocument()->GetUndoManager()->ClearHistory();
    Figures()["made: Map > Arrange, ms"][topics] = static_cast<double>(arrange.elapsed());
  }
  // At rest: a second without a single event (given up after a minute: -1).
  qint64 rested = watch.RunUntilQuiet(1000, 60'000);
  const bool atRest = watch.clock.elapsed() - rested >= 1000;
  const double cpuToRest = CpuMs() - cpuStart;
  Figures()["made: to the map painted, ms"][topics] = static_cast<double>(shown - start);
  Figures()["made: to the window at rest, ms"][topics] =
      atRest ? static_cast<double>(rested - start) : -1;
  Figures()["made: painted to at rest, ms"][topics] =
      atRest ? static_cast<double>(rested - shown) : -1;
  Figures()["made: CPU to rest, ms"][topics] = cpuToRest;
  // IDEORA_BENCH_GRAB=<folder> keeps a picture of the window at rest for each size.
  if (const char* folder = std::getenv("IDEORA_BENCH_GRAB")) {
    const QString path = QString::fromUtf8(folder) + QStringLiteral("/window-%1.png").arg(topics);
    if (!frame.grab().save(path)) std::fprintf(stderr, "no picture at %s\n", qPrintable(path));
  }
  // What runs at rest: two seconds of the event loop with nothing done.
  {
    const double cpu = CpuMs();
    const int64_t events = watch.events;
    const int64_t timers = watch.timers;
    // IDEORA_BENCH_TRACE_TIMERS=1 names what the timers at rest run for. The loop waits as the
    // program's does; its own timer ends it (one timer event, taken off).
    watch.traceTimers = std::getenv("IDEORA_BENCH_TRACE_TIMERS") != nullptr;
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    watch.traceTimers = false;
    --watch.timers;
    Figures()["rest: CPU per second, ms"][topics] = (CpuMs() - cpu) / 2;
    Figures()["rest: events per second"][topics] = static_cast<double>(watch.events - events) / 2;
    Figures()["rest: timer events per second"][topics] =
        static_cast<double>(watch.timers - timers) / 2;
  }

  QWidget* map = child->GetMapView();
  QWidget* viewport = child->GetMapView()->viewport();
  map->setFocus();
  ILMBranchPos* anchor = MiddleTopic(*c);
  QElapsedTimer precise;
  precise.start();
  std::map<std::string, std::vector<double>> cpuTimes;
  std::map<std::string, std::vector<double>> restCpu;
  // Quiet for longer than any timer a change starts (the command states, the page thumbnails).
  constexpr qint64 kSettleMs =
      std::max(CLMActionBinder::kRefreshMs, CLMPageView::kPreviewDelayMs) + 150;
  // One timed key: from before the key is sent to the map painted again.
  auto timed = [&](const std::string& name, const std::function<void()>& send) {
    watch.RunUntilQuiet(CLMActionBinder::kRefreshMs + 100, 1500);
    const int64_t paints = watch.mapPaints;
    const double cpu = CpuMs();
    const qint64 at = precise.nsecsElapsed();
    send();
    const double ms = watch.UntilMapPainted(at, precise, paints);
    // The process's CPU time for the same span: on a busy machine the wall time also counts
    // the waits for a core.
    cpuTimes[name].push_back(ms < 0 ? -1 : CpuMs() - cpu);
    // And all the key set going, up to the window at rest again: what the panes, the command
    // states and the page thumbnails do after the map is painted is the program's work too.
    watch.RunUntilQuiet(kSettleMs, 5000);
    restCpu[name].push_back(ms < 0 ? -1 : CpuMs() - cpu);
    if (std::getenv("IDEORA_BENCH_TRACE_KEYS"))
      std::fprintf(stderr, "%s: %.1f ms, %.1f ms CPU, %.1f ms CPU to rest\n", name.c_str(), ms,
                   cpuTimes[name].back(), restCpu[name].back());
    return std::make_pair(name, ms);
  };
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return [=] { QTest::keyClick(map, k, m); };
  };
  auto wheel = [&](int delta, Qt::KeyboardModifiers m) {
    return [=] {
      const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
      QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                    Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &e);
    };
  };
  auto trigger = [&](int32_t id) {
    return [&frame, id] { frame.Binder()->Action(id)->trigger(); };
  };
  std::map<std::string, std::vector<double>> times;
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    auto add = [&](const std::pair<std::string, double>& r) { times[r.first].push_back(r.second); };
    Select(*c, anchor);
    add(timed("Insert (a sub-topic)", key(Qt::Key_Insert)));
    add(timed("Enter (a sibling)", key(Qt::Key_Return)));
    add(timed("Delete", key(Qt::Key_Delete)));
    Select(*c, anchor);
    add(timed("Down arrow", key(round % 2 ? Qt::Key_Up : Qt::Key_Down)));
    // From the central topic up or down: the first topic above it in storage order lies far
    // off, at the other end of a column of the map.
    Select(*c, c->GetCentralTopic());
    add(timed("Up arrow (central topic)", key(round % 2 ? Qt::Key_Down : Qt::Key_Up)));
    Select(*c, anchor);
    add(timed("F2 (edit)", key(Qt::Key_F2)));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : map,
                    Qt::Key_Escape);
    map->setFocus();
    Select(*c, anchor);
    add(timed("letter (typing)", key(Qt::Key_X)));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : map,
                    Qt::Key_Escape);
    map->setFocus();
    add(timed("wheel scroll", wheel(round % 2 ? 120 : -120, Qt::NoModifier)));
    add(timed("zoom step", trigger(round % 2 ? lmcmd::kZoomOut : lmcmd::kZoomIn)));
    // The wheel with Ctrl zooms and centres the whole map.
    add(timed("Ctrl+wheel (zoom)", wheel(round % 2 ? -120 : 120, Qt::ControlModifier)));
    // Up and down among the leaves at the end of the map, far from where its first topics lie.
    Select(*c, LastLeaf(*c));
    add(timed("Up arrow (from a leaf)", key(round % 2 ? Qt::Key_Down : Qt::Key_Up)));
    Select(*c, LastLeaf(*c));
    add(timed("Left arrow (from a leaf)", key(round % 2 ? Qt::Key_Right : Qt::Key_Left)));
    add(timed("Page Down", key(round % 2 ? Qt::Key_PageUp : Qt::Key_PageDown)));
    add(timed("Ctrl+End (to the middle)",
              key(round % 2 ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier)));
    // From the central topic across to the other side of the map, the view scrolling to it.
    for (Qt::Key across : {Qt::Key_Right, Qt::Key_Left}) {
      Select(*c, c->GetCentralTopic());
      add(timed(across == Qt::Key_Right ? "Right arrow (across)" : "Left arrow (across)",
                key(across)));
    }
  }
  for (const auto& [name, v] : times)
    Figures()["key to painted: " + name + ", ms"][topics] = Median(v);
  for (const auto& [name, v] : cpuTimes)
    Figures()["key to painted, CPU: " + name + ", ms"][topics] = Median(v);
  for (const auto& [name, v] : restCpu)
    Figures()["key to rest, CPU: " + name + ", ms"][topics] = Median(v);
  manager.CloseAll();
  watch.map = nullptr;
  QApplication::processEvents();
}

// The goals: a key to the map painted again (and its work done) within a frame at 10,000 topics and
// within 50 ms at 100,000; the window made and at rest within 2 s at 100,000.
double Goal(const std::string& name, int topics) {
  if (name.rfind("key to painted", 0) == 0 || name.rfind("key to rest", 0) == 0) {
    if (topics == 10000) return 16;
    if (topics == 100000) return 50;
  }
  if (name == "made: to the window at rest, ms" && topics == 100000) return 2000;
  return 0;
}

void Print(const std::vector<int>& sizes) {
  std::printf("\n%-48s", "figure");
  for (int n : sizes) std::printf("%12d", n);
  std::printf("   growth per x10\n");
  for (const auto& [name, bySize] : Figures()) {
    std::printf("%-48s", name.c_str());
    std::string missed;
    for (int n : sizes) {
      auto it = bySize.find(n);
      const double value = it == bySize.end() ? -1.0 : it->second;
      std::printf("%12.1f", value);
      if (const double goal = Goal(name, n); goal > 0 && (value < 0 || value > goal))
        missed += " " + std::to_string(n) + ": over " + std::to_string(static_cast<int>(goal));
    }
    for (size_t i = 1; i < sizes.size(); ++i) {
      if (sizes[i] != sizes[i - 1] * 10) continue;
      auto a = bySize.find(sizes[i - 1]);
      auto b = bySize.find(sizes[i]);
      if (a != bySize.end() && b != bySize.end() && a->second > 0.05) {
        std::printf("  x%.1f", b->second / a->second);
      } else {
        std::printf("     -");
      }
    }
    if (!missed.empty()) std::printf("   goal missed at%s", missed.c_str());
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  const std::string home = BenchTempPath("ideora-bench-window-home");
  std::filesystem::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qargc = 1;
  QApplication qapp(qargc, argv);
  LMDocumentStartup();
  CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5 bench"));
  {
    QuietPrompts prompts;
    CWLMDocumentManager manager(&prompts);
    CQVIdeoraApp app(&manager, &prompts, LMShellPreferences{});
    CMainFrame frame(&manager, &app);
    frame.resize(1280, 800);
    frame.show();
    EventWatch watch;
    for (int n : sizes) {
      std::fprintf(stderr, "%d topics...\n", n);
      RunSize(n, frame, manager, watch);
    }
    Print(sizes);
  }
  std::filesystem::remove_all(home);
  return 0;
}
