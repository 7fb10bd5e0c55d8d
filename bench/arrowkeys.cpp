// The arrow keys' look-up of the neighbour on an opened map, without the window: the selection
// starts on the central topic and walks as bench/keys.sh walks it (up and down, right to the
// map's edge and along it, back left), each step's look-up timed. The goal at 100,000 topics
// is a few milliseconds a key: the look-up costs what stands near the selection. The order the
// keys walk the page in is made first and timed on its own line; with --lazy it is left to the
// keys, and the first round's times (each key's first) are printed beside the medians.
//   bench_arrowkeys [--lazy] <map file> [rounds]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMaps.h"
#include "document/CLMDocument.h"
#include "document/startup/LMStartup.h"
#include "drawing/drawings/CSXDDrawing.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/ILMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"

int main(int argc, char** argv) {
  const bool lazy = argc > 1 && std::string(argv[1]) == "--lazy";
  if (lazy) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_arrowkeys [--lazy] <map file> [rounds]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qapp(argc, argv);
  LMDocumentStartup();
  auto doc = std::make_unique<CLMDocument>();
  doc->InitDocument();
  CLMViewManager::Install(*doc);
  if (!doc->OpenFromFile(SXFromUtf8(argv[1]))) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  auto* pages =
      GetManagerAs<CLPProjectManager>(*doc->GetKernel()->GetObjectManager(), ll_LPProjectManager);
  CLMViewManager* views = CLMViewManager::Of(*doc);
  CLMIdeoraViewController* c =
      views ? views->GetController(CLMViewManager::PageIdOf(pages->GetListItem(0))) : nullptr;
  if (!c) return 1;
  CLMIdeoraDrawManager* dm = c->GetDrawManager();
  // The index is made as the first paint makes it.
  std::vector<CSXDDrawing*> near;
  dm->CollectNear(dm->GetContentBounds(false), near);
  if (!lazy) {
    const auto start = std::chrono::steady_clock::now();
    dm->MakeKeyWalkOrder();
    std::printf("%-28s %8.2f ms\n", "walk order made",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
  }
  using D = CLMIdeoraDrawManager::Direction;
  const std::pair<const char*, D> keys[] = {{"Up (central topic)", D::kUp},
                                            {"Down", D::kDown},
                                            {"Right", D::kRight},
                                            {"Right", D::kRight},
                                            {"Right", D::kRight},
                                            {"Right (to the edge)", D::kRight},
                                            {"Right (at the edge)", D::kRight},
                                            {"Up (a leaf at the edge)", D::kUp},
                                            {"Down (a leaf at the edge)", D::kDown},
                                            {"Left (from a leaf)", D::kLeft}};
  constexpr size_t kKeys = sizeof(keys) / sizeof(keys[0]);
  std::vector<std::vector<double>> ms(kKeys);
  std::vector<std::string> stops;
  for (int round = 0; round < rounds; ++round) {
    dm->DeselectAll();
    if (ILMTopicDrawing* central = c->FindTopicDrawing(c->GetCentralTopic()))
      dm->Select(central->AsDrawing());
    for (size_t k = 0; k < kKeys; ++k) {
      const auto start = std::chrono::steady_clock::now();
      dm->MoveSelection(keys[k].second);
      ms[k].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      if (round == 0) {
        // Where the selection went, so that two builds can be seen to walk the same way.
        const std::vector<CSXDDrawing*> selected = dm->GetSelection()->GetSelected();
        const SXPointD o = selected.empty() ? SXPointD() : selected.front()->GetOrigin();
        stops.push_back(std::to_string(static_cast<long>(o.x)) + "," +
                        std::to_string(static_cast<long>(o.y)));
      }
    }
  }
  for (size_t k = 0; k < kKeys; ++k) {
    const double first = ms[k].front();
    std::sort(ms[k].begin(), ms[k].end());
    std::printf("%-28s %8.2f ms (first %8.2f ms)   to %s\n", keys[k].first, ms[k][ms[k].size() / 2],
                first, stops[k].c_str());
  }
  return 0;
}
