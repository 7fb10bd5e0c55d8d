#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "dialogs/platform/CLMDlgStartup.h"
#include "document/startup/LMHeapPages.h"
#include "document/startup/LMStartup.h"
#include "framework/app/CSXApplication.h"
#include "framework/core/SXPhaseTrace.h"
#include "framework/platform/CSXRegistry.h"
#include "interchange/mindmanager/MMan5Reader.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/LMDialogWiring.h"
#include "shell/app/LMQtPoster.h"
#include "shell/app/LMSpelling.h"
#include "view/platform/QtStrings.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/app/LMTopicDump.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/document/LMFileTypes.h"
#include "shell/platform/CLMSingleInstance.h"
#include "shell/platform/CMainFrame.h"
#include "shell/platform/CQtShellPrompts.h"
#include "shell/platform/LMAfterFirstPaint.h"
#include "shell/platform/LMHeapGrowth.h"

#if IDEORA_WITH_MIMALLOC
#include <mimalloc.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// IDEORA_LAUNCH_TRACE=1: each mark of the launch on standard error, with the seconds since the
// process started, the CPU seconds of the whole process and of the thread that marks, and the
// resident memory; then the first paint of each kind of widget and the event loop's first
// waits, to tell when the shown window comes to rest.
class CLaunchTrace : public QObject {
 public:
  static bool Wanted() { return qEnvironmentVariableIntValue("IDEORA_LAUNCH_TRACE") == 1; }

  CLaunchTrace() {
    // The process's start, in clock ticks since boot, is field 22 of its stat line.
    if (FILE* f = std::fopen("/proc/self/stat", "r")) {
      char line[1024];
      const size_t n = std::fread(line, 1, sizeof line - 1, f);
      std::fclose(f);
      line[n] = 0;
      const char* p = std::strrchr(line, ')');
      for (int field = 2; p && *p && field < 22; ++p) {
        if (*p == ' ') ++field;
      }
      if (p)
        start_ = static_cast<double>(std::atoll(p)) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    SXPhaseTrace::SetRecorder([this](std::string_view phase) { Print(phase); });
    Print("main entered");
  }
  ~CLaunchTrace() override { SXPhaseTrace::SetRecorder({}); }

  // Once the application exists: paints and the event loop's waits are watched from here on.
  void Watch(QApplication* qapp) {
    qapp->installEventFilter(this);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     this, [this] {
                       if (waits_ < 12) Print("event loop waits " + std::to_string(++waits_));
                     });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      std::string kind = watched->metaObject()->className();
      if (!watched->objectName().isEmpty()) kind += " " + watched->objectName().toStdString();
      if (painted_.insert(kind).second) Print("first paint of " + kind);
    }
    return false;
  }

 private:
  static double Clock(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  void Print(std::string_view phase) const {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    std::fprintf(stderr, "launch %8.3f s  cpu %7.3f s  thread %7.3f s  rss %5ld MB  %.*s\n",
                 Clock(CLOCK_BOOTTIME) - start_, Clock(CLOCK_PROCESS_CPUTIME_ID),
                 Clock(CLOCK_THREAD_CPUTIME_ID), resident * sysconf(_SC_PAGESIZE) >> 20,
                 static_cast<int>(phase.size()), phase.data());
  }
  double start_ = 0;
  int waits_ = 0;
  std::set<std::string> painted_;
};

// The settings a launch changes (the theme the window applies, the map added to the recent
// files) are written once its window has painted, in one write: each write waits for the disk
// twice, which on a busy machine held the window back by a tenth of a second and more.
class CLaunchSettingsHold {
 public:
  // At the latest, for a window that is not painted (started minimised).
  static constexpr int kWriteAfterShownMs = 5000;

  CLaunchSettingsHold() { SXGetRegistry().Hold(); }
  ~CLaunchSettingsHold() { Release(); }
  CLaunchSettingsHold(const CLaunchSettingsHold&) = delete;
  CLaunchSettingsHold& operator=(const CLaunchSettingsHold&) = delete;

  void Release() {
    if (std::exchange(held_, false)) SXGetRegistry().Release();
  }

 private:
  bool held_ = true;
};

// The first argument that names a regular file (a map to open); none when there is none.
// Options are passed over by their leading dash.
struct SFileToOpen {
  const char* path = nullptr;
};
SFileToOpen FileToOpen(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    struct stat info {};
    if (stat(argv[i], &info) == 0 && S_ISREG(info.st_mode)) return {argv[i]};
  }
  return {};
}

// The map is read ahead by the system while the program starts, so that a map not in memory yet
// (a first launch after boot) comes from the disk beside the window's building instead of after
// it.
void ReadAheadFileToOpen(const SFileToOpen& file) {
  if (file.path == nullptr) return;
  const int fd = open(file.path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  close(fd);
}

#if IDEORA_WITH_MIMALLOC
// Room for the heap a large map takes, set aside from the heap's start, and threads that have
// the system fill its pages (the zeroing of each fresh page, at the first write to it, is a
// large part of reading a map on the machines we run on) ahead of the thread that reads the map.
// Blocks already handed out there keep what they hold; no more than the growth expected is
// filled, so the most memory the process holds stays about as it would be (some megabytes of
// the room may be left to later blocks). The growth is told from the file (an outline's lines or
// a map's topics are counted in a millisecond) on the thread that sets the room aside.
class CHeapRoom : public ILMHeapRoom {
 public:
  // The growth below which no room is set aside.
  static constexpr size_t kSmallest = size_t{32} << 20;

  // Rooms set aside at most in one run: each stays reserved to its end (mimalloc keeps a few
  // dozen).
  static constexpr int kMostRooms = 8;

  explicit CHeapRoom(const char* path, bool xmlAsMindManager = false) {
    static int made = 0;
    const size_t expected = path ? LMExpectedHeapGrowth(path, xmlAsMindManager) : 0;
    if (expected < kSmallest || made == kMostRooms) return;
    mi_arena_id_t arena = 0;
    if (mi_reserve_os_memory_ex(expected, true, true, false, &arena) != 0) return;
    ++made;
    size_t size = 0;
    auto* start = static_cast<char*>(mi_arena_area(arena, &size));
    if (start != nullptr) {
      start_ = start;
      slices_ = std::min(size, expected) / kSlice;
    }
  }
  ~CHeapRoom() override {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  CHeapRoom(const CHeapRoom&) = delete;
  CHeapRoom& operator=(const CHeapRoom&) = delete;

  // Once the program knows it opens the map itself. Two threads where the machine has cores to
  // spare: the reading thread takes new room about as fast as one of them fills it.
  void Fill() {
    if (start_ == nullptr || !threads_.empty()) return;
    const int wanted = std::thread::hardware_concurrency() > 2 ? 2 : 1;
    for (int i = 0; i < wanted; ++i) threads_.emplace_back([this] { FillSlices(); });
  }

 private:
  static constexpr size_t kSlice = size_t{2} << 20;

  // Each page is faulted in by an atomic or of nothing into one of its bytes, which keeps what a
  // block handed out there holds. A fault takes only its own mapping's lock, where asking the
  // system to fill a range holds the lock of the whole address space while it finds and zeroes
  // the range's pages: the main thread's mappings (the libraries and plugins it loads meanwhile)
  // waited seconds for it on a busy machine.
  void FillSlices() {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t i = next_++; i < slices_ && !stop_; i = next_++) {
      char* slice = start_ + i * kSlice;
      for (size_t at = 0; at < kSlice; at += page)
        std::atomic_ref<char>(slice[at]).fetch_or(0, std::memory_order_relaxed);
    }
  }

  char* start_ = nullptr;
  size_t slices_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};
#endif

// The heap. Linked with mimalloc, the program takes its blocks from it, on large pages, which a
// large map fills with a fraction of the faults, configured here without a restart; with room
// set aside for the map to open. Where it does not serve the blocks (an allocator preloaded
// before it, a memory checker), or the program was built without it, the C library's heap is
// used, restarted with large pages on (its own reader warms that heap).
// IDEORA_SMALL_HEAP_PAGES=1 keeps the small pages either way.
[[nodiscard]] bool UseProgramHeap(char** argv) {
#if IDEORA_WITH_MIMALLOC
  // Made inside the C library, so that its own blocks are seen to come from mimalloc too.
  char* probe = strdup("heap");
  const bool served = probe && mi_is_in_heap_region(probe);
  std::free(probe);
  if (served) {
    const char* small = std::getenv("IDEORA_SMALL_HEAP_PAGES");
    if (!small || !*small || std::strcmp(small, "0") == 0) {
      mi_option_set(mi_option_large_os_pages, 1);
    }
    return true;
  }
#endif
  LMUseLargeHeapPages(argv);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool programHeap = UseProgramHeap(argv);
  const SFileToOpen fileToOpen = FileToOpen(argc, argv);
  ReadAheadFileToOpen(fileToOpen);
  std::unique_ptr<CLaunchTrace> trace;
  if (CLaunchTrace::Wanted()) trace = std::make_unique<CLaunchTrace>();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("Ideora 5");
      return 0;
    }
  }
  // A MindManager map to open is read on a thread of its own while the program starts and builds
  // its window; its import takes the records. (Handed to a running copy, it was read for nothing.)
  std::unique_ptr<MMan5ReadAhead> mapReadAhead;
  if (fileToOpen.path != nullptr) {
    const QString path = QFileInfo(QString::fromLocal8Bit(fileToOpen.path)).absoluteFilePath();
    if (LMFileTypeForExtension(LMExtensionOf(path), false).code == ELMFileTypeCode::kMindManager)
      mapReadAhead = std::make_unique<MMan5ReadAhead>(path.toStdString());
  }
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane IDEORA 5"));
  QApplication::setOrganizationName(QStringLiteral("Tolvarik"));
  if (trace) trace->Watch(&qapp);
  SXPhaseTrace::Mark("application made");

  // Released with the framework's other long-lived objects at exit.
  auto* framework = new CSXApplication();
  framework->Start();
  CLaunchSettingsHold settingsHold;
  CLMShellSettings::SetApplicationName(QStringLiteral("Quorvane Ideora 5"));
  LMDocumentStartup();
  // --dump-topics FILE: the topics of a saved map as an outline, without a window; --dump-tasks
  // FILE the same with each topic's task information, --dump-boxes FILE with each topic's box,
  // --dump-links FILE with each topic's hyperlink.
  for (int i = 1; i + 1 < argc; ++i) {
    const bool tasks = std::strcmp(argv[i], "--dump-tasks") == 0;
    const bool boxes = std::strcmp(argv[i], "--dump-boxes") == 0;
    const bool links = std::strcmp(argv[i], "--dump-links") == 0;
    if (tasks || boxes || links || std::strcmp(argv[i], "--dump-topics") == 0) {
      const QString path = QString::fromLocal8Bit(argv[i + 1]);
      const int dumped = tasks   ? LMDumpTasks(path, stdout)
                         : boxes ? LMDumpBoxes(path, stdout)
                         : links ? LMDumpLinks(path, stdout)
                                 : LMDumpTopics(path, stdout);
      framework->Stop();
      return dumped;
    }
  }

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Mind-map editor"));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A map to open."));
  const QCommandLineOption noSplash(QStringLiteral("no-splash"),
                                    QStringLiteral("Start without the splash picture."));
  parser.addOption(noSplash);
  parser.process(qapp);
  // Spelling while typing, in the user's language when its dictionary is installed.
  LMStartSpelling(QLocale::system().name().toStdString(), LMUseSpellCheckPreference());

  const QStringList files = parser.positionalArguments();
  // A program already running opens the file instead of a second one.
  if (!files.isEmpty() &&
      CLMSingleInstance::SendToRunning(QFileInfo(files.first()).absoluteFilePath())) {
    return 0;
  }
#if IDEORA_WITH_MIMALLOC
  // Room short of the launch's growth leaves its last pages to be faulted in by the main thread
  // just before the window shows. Set aside once the application's threads have taken their
  // first blocks of the heap: a thread that took one from the room, holding a few megabytes of
  // it, had the rest filled too (25 to 32 MB more at the peak, in one launch of two or three).
  CHeapRoom heapRoom(programHeap && !files.isEmpty() ? fileToOpen.path : nullptr);
  heapRoom.Fill();
#else
  (void)programHeap;
#endif

  // The application's services and preferences; clipart load notifications come back to this
  // thread, and the files that could not be read are told on the way.
  auto application = std::make_unique<CLMApplication>([](std::function<void()> call) {
    LMQtPoster()([call = std::move(call)] {
      call();
      if (CLMApplication* app = GetLMApplication()) {
        for (const SXString& error : app->GetClipartManager().TakeLoadErrors()) {
          qWarning("clipart: %s", qUtf8Printable(ToQString(error)));
        }
      }
    });
  });
  SetLMApplication(application.get());
  LMSetApplicationPictures(&application->GetPictures());
  application->LoadThemes();
  for (const SXString& error : application->GetClipartManager().TakeLoadErrors()) {
    qWarning("clipart: %s", qUtf8Printable(ToQString(error)));
  }

  SXPhaseTrace::Mark("services and themes loaded");
  LMInstallDialogs();
  CQtShellPrompts prompts;
  CWLMDocumentManager manager(&prompts);
  manager.Recent().Load();
  CQVIdeoraApp app(&manager, &prompts, LMShellPreferences::Load());
  int result = 0;
  {
    // The splash while the program starts; the window tests, which set the variable, go without.
    CLMDlgSplash::Enable(!parser.isSet(noSplash) &&
                         qEnvironmentVariableIntValue("IDEORA_NO_STARTUP_SCREEN") != 1);
    if (!files.isEmpty()) {
      // A map named here is read before the window is built (its first page's look-ups are
      // made once it is); the splash shows meanwhile, over the screen.
      CLMDlgSplash::Show(nullptr, true);
      manager.ReadAhead(files.first());
    }
    CMainFrame frame(&manager, &app);
    SXPhaseTrace::Mark("main window made");
    prompts.SetParent(&frame);
    CLMDlgSplash::Show(&frame, true);
    bool started = true;
    if (!files.isEmpty()) {
      // A file that cannot be opened ends start-up; its message has been shown.
      started = app.OpenFile(files.first()) != nullptr;
    } else {
      app.RunStartupAction();
    }
    SXPhaseTrace::Mark("file opened in its window");
#if IDEORA_WITH_MIMALLOC
    // A large file opened from here on gets room of its own, filled while it is read.
    if (programHeap) {
      LMSetHeapRoomMaker([](const QString& path, bool xmlAsMindManager) {
        auto room = std::make_unique<CHeapRoom>(path.toLocal8Bit().constData(), xmlAsMindManager);
        room->Fill();
        return room;
      });
    }
#endif
    CLMSingleInstance instance(
        [&frame] {
          return QApplication::activeModalWidget() == nullptr && frame.isVisible() &&
                 frame.isEnabled();
        },
        [&frame, &app](const QString& path) {
          if (frame.isMinimized()) frame.showNormal();
          frame.raise();
          frame.activateWindow();
          SXPhaseTrace::Mark("file handed over by another copy");
          app.OpenFile(path);
        });
    if (started) {
      instance.Listen();
      frame.RestoreWindowPlacement();
      SXPhaseTrace::Mark("main window shown");
      // Stopped by the first paint: a timer left to run out wakes the resting program.
      QTimer latest;
      latest.setSingleShot(true);
      QObject::connect(&latest, &QTimer::timeout, [&settingsHold] { settingsHold.Release(); });
      latest.start(CLaunchSettingsHold::kWriteAfterShownMs);
      LMAfterFirstPaint(&frame, [&settingsHold, &latest] {
        latest.stop();
        settingsHold.Release();
      });
      result = QApplication::exec();
    } else {
      result = 1;
    }
    LMSetHeapRoomMaker({});
    manager.CloseAll();
    manager.SetWindows(nullptr);
  }
  settingsHold.Release();
  LMRemoveDialogs();
  app.Preferences().Save();
  // The shell's own copies of these preferences are the ones the run changed.
  application->startupAction = app.Preferences().startupAction;
  application->defaultView = app.Preferences().defaultView;
  if (!app.Preferences().templateFolder.isEmpty()) {
    application->templateFolderPath = FromQString(app.Preferences().templateFolder);
  }
  LMSetApplicationPictures(nullptr);
  application.reset();
  framework->Stop();
  return result;
}
