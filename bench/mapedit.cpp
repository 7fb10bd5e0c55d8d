// The map controller: one topic added, renamed and moved on a 10,000-topic page, each as one
// undo step with its drawing updates (goal: within a 60 Hz frame, 16 ms), and every drawing and
// outline row of a 10,000 and a 100,000-topic page built from the kernel (with the heap they
// take), and the heap an undo step keeps and the time of its end on such pages (a step that
// changes the controller's links alone should cost what it changed, not the page's size).

#include <benchmark/benchmark.h>

#include <cxxabi.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "bench/BenchMaps.h"
#include "document/CLMDocument.h"
#include "framework/core/CSXSmallPool.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/undo/CSXMacroCommand.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "planning/task/CLPTask.h"

namespace {

double HeapMB() {
  return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

struct BigMap {
  // The central topic, 20 main topics and the rest five to a topic below them, made as tasks
  // and laid out in one change before the page views exist; installing the views draws the
  // page once.
  explicit BigMap(int topics) {
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    page = dynamic_cast<CLPProject*>(doc->AddPage());
    branches =
        GetManagerAs<CLMBranchManager>(*doc->GetKernel()->GetObjectManager(), ll_LMBranchManager);
    central = branches->GetRootBranchPos(page);
    std::vector<ILPTask*>& parents = tasks;
    parents.push_back(central->GetBranch()->GetTask());
    parents.reserve(static_cast<size_t>(topics));
    doc->GetKernel()->BeginChange();
    for (int i = 1; i < topics; ++i) {
      ILPTask* task = parents[static_cast<size_t>(i < 21 ? 0 : (i - 1) / 5)]->AddSubtask(-1);
      task->SetName(u"A topic of the map");
      parents.push_back(task);
    }
    // Laid out as a user's map is, so that no topic starts on top of another.
    branches->ArrangeMap(central, 0, 0);
    doc->GetKernel()->EndChange();
    last = branches->FindBranchPosByTreeItem(parents.back()->GetTreeItem());
    doc->GetUndoManager()->ClearHistory();
  }
  void Install() { views = CLMViewManager::Install(*doc); }
  ILMBranchPos* TopicOf(size_t k) const {
    return branches->FindBranchPosByTreeItem(tasks.at(k)->GetTreeItem());
  }
  template <class F>
  void Command(F f) {
    doc->GetStateUndoManager()->BeginCommand(0);
    doc->GetKernel()->BeginChange();
    f();
    doc->GetKernel()->EndChange();
    doc->GetStateUndoManager()->EndCommand();
  }

  std::unique_ptr<CLMDocument> doc;
  CLPProject* page = nullptr;
  CLMBranchManager* branches = nullptr;
  ILMBranchPos* central = nullptr;
  ILMBranchPos* last = nullptr;
  CLMViewManager* views = nullptr;
  // Every task in the order made: the central topic's, then the rest, each after its parent.
  std::vector<ILPTask*> tasks;
  // The last leaf an edit of BM_TreeEditOnPage took (each takes the fifth after it).
  size_t nextLeaf = 0;
};

// Each size's map is built once and kept for every benchmark that asks for it.
BigMap& MapOf(int64_t topics) {
  auto installed = [](int count) {
    auto* m = new BigMap(count);
    m->Install();
    return m;
  };
  if (topics == 100000) {
    static BigMap* hundredThousand = installed(100000);
    return *hundredThousand;
  }
  static BigMap* tenThousand = installed(10000);
  return *tenThousand;
}
BigMap& MapOf(const benchmark::State& state) {
  return MapOf(state.range(0));
}

// Where every topic drawing of the page stands.
std::unordered_map<const void*, SXPointD> DrawingOrigins(BigMap& m) {
  std::unordered_map<const void*, SXPointD> out;
  for (const auto& [placement, drawing] : m.views->GetController(-1)->GetLinks()->topicDrawings) {
    (void)placement;
    if (drawing) out.emplace(drawing, drawing->AsDrawing()->GetOrigin());
  }
  return out;
}

// A sub-topic placed beside its siblings, as the keyboard adds one: the overlap resolution
// pushes siblings apart at every level above it. moved_topics: the topic drawings that stand
// elsewhere after the add; a drawing stands against its parent's, so most of them follow a moved
// ancestor without being written.
void BM_AddTopic(benchmark::State& state) {
  BigMap& m = MapOf(state);
  ILMBranchPos* parent = m.last->GetParentBranchPos();
  // The first edit of a page built without a window makes the indexes later edits keep up to
  // date (among them the page's trees of extents, which a window makes as it first paints) and
  // measures the whole page into them: shown apart (first_add_ms, the first time this size is
  // asked for), so that the figure is that of an add.
  static std::map<int64_t, double> firstAddMs;
  if (!firstAddMs.count(state.range(0))) {
    const auto start = std::chrono::steady_clock::now();
    m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
    firstAddMs[state.range(0)] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["first_add_ms"] = firstAddMs[state.range(0)];
  double moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Made and dropped outside the timed part: the tables of a large page take long to free.
    auto before = std::make_unique<std::unordered_map<const void*, SXPointD>>(DrawingOrigins(m));
    state.ResumeTiming();
    m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
    state.PauseTiming();
    for (const auto& [drawing, at] : DrawingOrigins(m)) {
      auto was = before->find(drawing);
      if (was != before->end() && !(was->second == at)) ++moved;
    }
    before.reset();
    state.ResumeTiming();
  }
  state.counters["moved_topics"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AddTopic)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_AddTopic)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A main topic dropped on a point of the map: the main topics it overlaps move aside with every
// topic below them, each with its drawing.
void BM_AddMainTopicAtPoint(benchmark::State& state) {
  BigMap& m = MapOf(state);
  for (auto _ : state) {
    m.Command([&] { m.branches->AddBranchPos(m.central, 500, 500, false, nullptr); });
  }
}
BENCHMARK(BM_AddMainTopicAtPoint)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Insert with the central topic selected, on a map arranged by Map > Arrange and opened from its
// file as the program opens one: the new main topic makes room on its side of the map, and the
// map keeps its sides even by turning a main topic over to the other side with its whole subtree,
// each of whose topics then stands mirrored against its parent. One add and its undo go first,
// untimed: the first edit after an open costs more. Each add is taken back after (not timed).
// moved: the topic drawings that stand elsewhere after the add; turned: those of them that went
// across (the others only went up or down).
void BM_InsertOnCentralTopic(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  static std::map<int, std::unique_ptr<CLMDocument>> opened;
  std::unique_ptr<CLMDocument>& doc = opened[topics];
  if (!doc) {
    const std::string path =
        BenchTempPath("ideora-bench-arranged") + "-" + std::to_string(topics) + ".qvid";
    {
      auto built = BuildBenchMap(topics, true);
      constexpr int32_t kArrangeRadial = 32875;
      CLMViewManager::Of(*built)->GetController(-1)->ArrangeMap(kArrangeRadial);
      built->GetUndoManager()->ClearHistory();
      if (!built->SaveToFile(SXFromUtf8(path))) {
        state.SkipWithError("the arranged map was not saved");
        return;
      }
    }
    doc = std::make_unique<CLMDocument>();
    doc->InitDocument();
    CLMViewManager::Install(*doc);
    const bool read = doc->OpenFromFile(SXFromUtf8(path));
    std::filesystem::remove(path);
    if (!read) {
      state.SkipWithError("the arranged map was not opened");
      return;
    }
  }
  CLMIdeoraViewController* c = CLMViewManager::Of(*doc)->GetController(-1);
  ISXUndoManager* undo = doc->GetUndoManager();
  auto selectCentral = [c] {
    c->GetDrawManager()->DeselectAll();
    if (ILMTopicDrawing* central = c->FindTopicDrawing(c->GetCentralTopic()))
      c->GetDrawManager()->Select(central->AsDrawing());
  };
  selectCentral();
  c->AddTopic(false);
  undo->Undo();
  double moved = 0;
  double turned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    selectCentral();
    std::unordered_map<const void*, SXPointD> before;
    for (const auto& [placement, drawing] : c->GetLinks()->topicDrawings)
      if (drawing) before.emplace(drawing, drawing->AsDrawing()->GetPosition());
    state.ResumeTiming();
    c->AddTopic(false);
    state.PauseTiming();
    for (const auto& [placement, drawing] : c->GetLinks()->topicDrawings) {
      auto found = drawing ? before.find(drawing) : before.end();
      if (found == before.end()) continue;
      const SXPointD now = drawing->AsDrawing()->GetPosition();
      if (now.x != found->second.x) ++turned;
      if (now.x != found->second.x || now.y != found->second.y) ++moved;
    }
    undo->Undo();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["moved"] = moved / n;
  state.counters["turned"] = turned / n;
  undo->ClearHistory();
}
BENCHMARK(BM_InsertOnCentralTopic)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RenameTopic(benchmark::State& state) {
  BigMap& m = MapOf(state);
  int n = 0;
  for (auto _ : state) {
    m.Command([&] { m.last->GetBranch()->GetTask()->SetName(n++ % 2 ? u"Renamed" : u"Again"); });
  }
}
BENCHMARK(BM_RenameTopic)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MoveTopic(benchmark::State& state) {
  BigMap& m = MapOf(state);
  int n = 0;
  for (auto _ : state) {
    const SLMPoint at = m.last->GetPosition();
    m.Command([&] { m.last->MoveTo(at.x + (n++ % 2 ? 5 : -5), at.y); });
  }
}
BENCHMARK(BM_MoveTopic)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

double PeakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Installing the page views of a page that has no drawings yet builds every drawing and outline
// row of it from the kernel, in one step.
void BM_BuildDrawings(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  double heap = 0;
  size_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BigMap m(topics);
    const double before = HeapMB();
    state.ResumeTiming();
    m.Install();
    state.PauseTiming();
    heap = HeapMB() - before;
    made = m.views->GetController(-1)->GetLinks()->topicDrawings.size();
    state.ResumeTiming();
  }
  state.counters["topics"] = static_cast<double>(made);
  state.counters["heap_MB"] = heap;
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_BuildDrawings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Undo steps on a page of 10,000 and 100,000 topics, each iteration two of them: one that
// changes only the controller's links (a hand-set attribute recorded on a topic), whose end
// costs what the links' snapshot costs, and one that adds a sub-topic. For each: the heap the
// step keeps in the history and the time of its end (the kernel batch the controller applies,
// then the undo manager comparing and recording the snapshots touched), and for the add the
// time of the topic model's own change before the batch (placing the topic and moving the
// topics it pushes aside).
void BM_UndoStepOnPage(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  BigMap m(topics);
  m.Install();
  CLMIdeoraViewController* c = m.views->GetController(-1);
  ILMBranchPos* parent = m.last->GetParentBranchPos();
  CSXStateUndoManager* undo = m.doc->GetStateUndoManager();
  using Clock = std::chrono::steady_clock;
  Clock::duration linkCommit{};
  Clock::duration addModel{};
  Clock::duration addBatch{};
  Clock::duration addCommit{};
  double linkHeap = 0;
  double addHeap = 0;
  // The first steps touch every snapshot once; the history is measured from the next on.
  m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
  undo->BeginCommand(0);
  c->RecordStyleAttribute(m.last, 0);
  undo->EndCommand();
  int32_t attribute = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    double heap = HeapMB();
    undo->BeginCommand(0);
    c->RecordStyleAttribute(m.last, ++attribute);
    Clock::time_point t0 = Clock::now();
    undo->EndCommand();
    linkCommit += Clock::now() - t0;
    linkHeap += HeapMB() - heap;

    heap = HeapMB();
    undo->BeginCommand(0);
    m.doc->GetKernel()->BeginChange();
    const Clock::time_point tm = Clock::now();
    m.branches->AddBranchPos(parent, 0, 0, true, nullptr);
    t0 = Clock::now();
    addModel += t0 - tm;
    m.doc->GetKernel()->EndChange();
    const Clock::time_point t1 = Clock::now();
    undo->EndCommand();
    addCommit += Clock::now() - t1;
    addBatch += t1 - t0;
    addHeap += HeapMB() - heap;
    ++steps;
  }
  const double n = static_cast<double>(steps);
  const auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / n;
  };
  state.counters["link_commit_ms"] = ms(linkCommit);
  state.counters["link_heap_KB"] = linkHeap * 1024.0 / n;
  state.counters["add_model_ms"] = ms(addModel);
  state.counters["add_batch_ms"] = ms(addBatch);
  state.counters["add_commit_ms"] = ms(addCommit);
  state.counters["add_heap_KB"] = addHeap * 1024.0 / n;
}
BENCHMARK(BM_UndoStepOnPage)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
// An added topic moves many others on the big page, and each such step keeps hundreds of MB.
BENCHMARK(BM_UndoStepOnPage)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The heap in use: malloc's blocks, less the small-block pools' free blocks (a pool keeps its
// slabs when blocks go back to it).
double LiveHeapKB() {
  const struct mallinfo2 info = mallinfo2();
  double bytes = static_cast<double>(info.uordblks + info.hblkhd);
  if (CSXSmallPool::IsPooling()) {
    for (size_t size = 8; size <= CSXSmallPool::kMaxBlock; size += 8) {
      const CSXSmallPool& pool = CSXSmallPool::ForSize(size);
      if (pool.GetBlockSize() != size) continue;
      bytes -= static_cast<double>(pool.GetSlabCount() * CSXSmallPool::kSlabBytes);
      bytes += static_cast<double>(pool.GetBlockCount() * size);
    }
  }
  return bytes / 1024.0;
}

// Leaves half way through the map, each under a topic of its own: a map of n topics has its
// leaves from n / 5 on, five to a parent.
ILMBranchPos* NextLeaf(BigMap& m) {
  if (m.nextLeaf == 0) m.nextLeaf = m.tasks.size() / 2;
  m.nextLeaf += 5;
  return m.TopicOf(m.nextLeaf);
}

void SelectTopic(BigMap& m, ILMBranchPos* topic) {
  CLMIdeoraViewController* c = m.views->GetController(-1);
  c->GetDrawManager()->DeselectAll();
  if (ILMTopicDrawing* d = c->FindTopicDrawing(topic)) c->GetDrawManager()->Select(d->AsDrawing());
}

// The edit of a kind 0 to 4 of BM_TreeEditOnPage, each at the next leaf; an outdent's indent
// comes first, as a step of its own.
void EditTree(BigMap& m, int64_t which) {
  CLMIdeoraViewController* c = m.views->GetController(-1);
  ILMBranchPos* topic = NextLeaf(m);
  ILMBranchPos* parent = topic->GetParentBranchPos();
  if (which == 1 || which >= 3) SelectTopic(m, topic);
  switch (which) {
    case 0:
      m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
      break;
    case 1:
      c->DeleteSelection();
      break;
    case 2: {
      ILMBranchPos* other = NextLeaf(m)->GetParentBranchPos();
      m.Command([&] {
        topic->SetParent(other, 0);
        m.branches->PlaceTopic(topic, parent, other);
      });
      break;
    }
    case 3:
      c->IndentTopics();
      break;
    default:
      c->IndentTopics();
      c->OutdentTopics();
      break;
  }
}

// One edit of the tree's structure inside the map, each a command as the keyboard and the
// outline make it, on a page of 10,000 or 100,000 topics with every drawing and outline row:
// kind 0 adds a sub-topic (under a topic half way through the map in tree order, so that every
// topic after it follows it), 1 deletes a leaf, 2 moves a leaf under another topic, 3 indents a
// leaf under its previous sibling, 4 outdents it again, 5 adds as 0 does right after an undo, 6
// takes back one of the edits 0 to 4 made before it (each in turn) and 7 makes it again after its
// undo (ms: the undo or the redo; undo_KB: what the history gained, the redo side's for an undo),
// 8 adds as 0 does after a run of two undos and a redo with nothing between them (as the keys
// are pressed one after the other).
// Every iteration edits a different place of the map's middle, each of which looks alike. ms: the
// command, start to end; undo_KB: what the undo history keeps for one step, measured by clearing
// the history after the steps (the topics the steps made or took stay where they are; an outdent's
// indent is taken off as the heap it took). An edit's step is one of those the history holds at
// the end, so for the edits (0 to 5, 8) the heap is shared by the steps held: kind 8 holds the
// redone add of its setup beside the timed one.
void BM_TreeEditOnPage(benchmark::State& state) {
  static const char* const kKinds[] = {"add",    "delete",  "move",
                                       "indent", "outdent", "add after an undo",
                                       "undo",   "redo",    "add after undo, undo, redo"};
  const int64_t kind = state.range(0);
  BigMap& m = MapOf(state.range(1));
  CLMIdeoraViewController* c = m.views->GetController(-1);
  ISXUndoManager* undo = m.doc->GetUndoManager();
  using Clock = std::chrono::steady_clock;
  auto leaf = [&] { return NextLeaf(m); };
  auto select = [&](ILMBranchPos* topic) { SelectTopic(m, topic); };
  auto edit = [&](int64_t which) { EditTree(m, which); };
  undo->ClearHistory();
  const CSXStateUndoManager* history = m.doc->GetStateUndoManager();
  Clock::duration spent{};
  double indents = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ILMBranchPos* topic = kind <= 5 || kind == 8 ? leaf() : nullptr;
    ILMBranchPos* parent = topic ? topic->GetParentBranchPos() : nullptr;
    if (kind == 1 || kind == 3 || kind == 4) select(topic);
    ILMBranchPos* other = kind == 2 ? leaf()->GetParentBranchPos() : nullptr;
    if (kind == 6 || kind == 7) edit(steps % 5);
    if (kind == 7) undo->Undo();
    if (kind == 5) {
      // A step of its own, taken back: the add after it is the first edit after an undo.
      m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
      undo->Undo();
    }
    if (kind == 8) {
      m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
      m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
      undo->Undo();
      undo->Undo();
      undo->Redo();
    }
    if (kind == 4) {
      // The indent each outdent takes back, a step of its own whose history is not counted.
      const double heap = LiveHeapKB();
      c->IndentTopics();
      indents += LiveHeapKB() - heap;
    }
    state.ResumeTiming();
    const Clock::time_point t0 = Clock::now();
    switch (kind) {
      case 0:
      case 5:
      case 8:
        m.Command([&] { m.branches->AddBranchPos(parent, 0, 0, true, nullptr); });
        break;
      case 1:
        c->DeleteSelection();
        break;
      case 2:
        m.Command([&] {
          topic->SetParent(other, 0);
          m.branches->PlaceTopic(topic, parent, other);
        });
        break;
      case 3:
        c->IndentTopics();
        break;
      case 6:
        undo->Undo();
        break;
      case 7:
        undo->Redo();
        break;
      default:
        c->OutdentTopics();
        break;
    }
    spent += Clock::now() - t0;
    ++steps;
  }
  const double n = static_cast<double>(steps);
  // The outdents' indents are steps of their own, taken off above.
  const double held = static_cast<double>(history->GetUndoCount()) - (kind == 4 ? n : 0.0);
  const double perStep = kind == 6 || kind == 7 || held < 1 ? n : held;
  const double kept = LiveHeapKB();
  undo->ClearHistory();
  state.counters["ms"] = std::chrono::duration<double, std::milli>(spent).count() / n;
  state.counters["undo_KB"] = (kept - LiveHeapKB() - indents) / perStep;
  if (kind != 6 && kind != 7) state.counters["steps_held"] = held;
  state.SetLabel(kKinds[kind]);
}
BENCHMARK(BM_TreeEditOnPage)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A main topic deleted with its subtree, as the Delete key deletes it, each iteration another from
// the last on (the first three hold none), taken back after (the undo timed apart): what it costs
// beside what it takes away (topics: the topics it deleted).
void BM_DeleteMainTopic(benchmark::State& state) {
  BigMap& m = MapOf(state);
  CLMIdeoraViewController* c = m.views->GetController(-1);
  ISXUndoManager* undo = m.doc->GetUndoManager();
  using Clock = std::chrono::steady_clock;
  Clock::duration undone{};
  double topics = 0;
  int32_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t count = m.central->GetChildCount();
    ILMBranchPos* main = m.central->GetChildBranchPos(count - 1 - k++ % count);
    const size_t before = c->GetLinks()->topicDrawings.size();
    SelectTopic(m, main);
    state.ResumeTiming();
    c->DeleteSelection();
    state.PauseTiming();
    topics += static_cast<double>(before - c->GetLinks()->topicDrawings.size());
    const Clock::time_point t0 = Clock::now();
    undo->Undo();
    undone += Clock::now() - t0;
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["topics"] = topics / n;
  state.counters["undo_ms"] = std::chrono::duration<double, std::milli>(undone).count() / n;
  undo->ClearHistory();
}
BENCHMARK(BM_DeleteMainTopic)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// What the undo history keeps of each edit of BM_TreeEditOnPage (kinds 0 to 4), by the class of
// the objects the step recorded: per class the objects it changed, made and took away, and the
// heap that the snapshots of the changed ones before the step keep (freed class by class and
// measured). Each counted edit follows one of its kind, so that what a step shares with the one
// before it is shared as in a run of edits. Printed to stderr; undo_KB: the sum of the classes.
std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

void ForEachStep(const ISXCommand* command,
                 const std::function<void(const CSXStateUndoCommand&)>& f) {
  if (const auto* macro = dynamic_cast<const CSXMacroCommand*>(command)) {
    for (size_t i = 0; i < macro->GetCount(); ++i) ForEachStep(macro->GetAt(i), f);
  } else if (const auto* step = dynamic_cast<const CSXStateUndoCommand*>(command)) {
    f(*step);
  }
}

void BM_TreeEditUndoRecords(benchmark::State& state) {
  static const char* const kKinds[] = {"add", "delete", "move", "indent", "outdent"};
  const int64_t kind = state.range(0);
  BigMap& m = MapOf(state.range(1));
  CSXStateUndoManager* undo = m.doc->GetStateUndoManager();
  struct Share {
    double changed = 0, made = 0, taken = 0, kb = 0;
    std::vector<std::pair<CSXStateUndoObject*, CSXStateUndoCommand::SEntry>> entries;
  };
  std::map<std::string, Share> byClass;
  int64_t steps = 0;
  for (auto _ : state) {
    undo->ClearHistory();
    EditTree(m, kind);
    EditTree(m, kind);
    const ISXCommand* last = undo->GetLastUndo();
    if (!last) continue;
    ForEachStep(last, [&](const CSXStateUndoCommand& step) {
      step.ForEachEntry([&](const CSXStateUndoCommand::SEntry& entry) {
        CSXStateUndoObject* o = step.GetObject(entry);
        if (!o) return;
        Share& share = byClass[TypeName(typeid(*o))];
        if (entry.currentBefore < 0) {
          ++share.made;
        } else if (entry.currentAfter < 0) {
          ++share.taken;
        } else {
          ++share.changed;
          share.entries.emplace_back(o, entry);
        }
      });
    });
    for (auto& [name, share] : byClass) {
      if (share.entries.empty()) continue;
      const double heap = LiveHeapKB();
      for (const auto& [o, entry] : share.entries) {
        o->FreeState(entry.baseBefore);
        o->FreeState(entry.currentBefore);
      }
      share.kb += heap - LiveHeapKB();
      share.entries.clear();
    }
    undo->ClearHistory();
    ++steps;
  }
  double kb = 0;
  const double n = static_cast<double>(steps);
  std::fprintf(stderr, "%s at %lld topics, per step: %-40s %8s %6s %6s %9s\n", kKinds[kind],
               static_cast<long long>(state.range(1)), "class", "changed", "made", "taken", "KB");
  for (const auto& [name, share] : byClass) {
    std::fprintf(stderr, "  %-70s %8.1f %6.1f %6.1f %9.2f\n", name.c_str(), share.changed / n,
                 share.made / n, share.taken / n, share.kb / n);
    kb += share.kb;
  }
  state.counters["undo_KB"] = kb / n;
  state.SetLabel(kKinds[kind]);
}
BENCHMARK(BM_TreeEditUndoRecords)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// --write-edited-map <file> <topics>: the map of the benchmarks after a fixed run of the edits
// of BM_TreeEditOnPage with undos and redos between them, saved in the native format, so that
// two builds can be checked to store the same bytes.
int WriteEditedMap(const char* path, int topics) {
  BigMap m(topics);
  m.Install();
  ISXUndoManager* undo = m.doc->GetUndoManager();
  for (int k = 0; k < 15; ++k) {
    EditTree(m, k % 5);
    if (k % 4 == 3) {
      undo->Undo();
      undo->Undo();
      undo->Redo();
    }
  }
  return m.doc->SaveToFile(SXFromUtf8(path)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--write-edited-map") {
    return WriteEditedMap(argv[2], std::atoi(argv[3]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
