// Who hears whom on a map opened as a document: the load binds every link between drawings,
// styles and the page that the map had when it was built, none twice and none more.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "drawing/states/CSXDStateManager.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "framework/io/CSXArch.h"
#include "framework/io/SXArchBytes.h"
#include "mapdrawing/branch/CLMTopicTail.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "tests/mapdrawing/topic/TopicTestSupport.h"

namespace {

using ideora::test::StoreCompactKernel;
using ideora::test::TopicKernel;

struct SBuilt {
  std::vector<uint8_t> bytes;
  std::string links;
};

// Every link whose both ends are drawings, styles or the page, each end named by its class and
// its place among the objects of its class (a load renumbers objects, it keeps their order).
// Zones that are no drawings are left out: an opened map keeps them as records until touched. So
// is the style list, which hears the styles made on the page and not those a load reads.
std::string Links(TopicKernel& k) {
  std::map<const void*, std::string> names;
  std::map<std::string, int> counts;
  std::vector<CSXBroadcaster*> heard;
  const auto name = [&](CSXObjectT<SXDClassID>* o) {
    const std::string cls = o->GetClassID()->GetName();
    return cls + "#" + std::to_string(counts[cls]++);
  };
  k.kernel->GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (!o->IsAlive()) return;
    auto* zone = SXDCast<CSXDActiveZone>(o);
    if (zone && !SXDCast<CSXDDrawing>(o)) return;
    auto* d = dynamic_cast<CSXDObject*>(o);
    if (!d || SXDCast<CSXDStyleManager>(o)) return;
    const std::string n = name(o);
    names[d->AsListener()] = n;
    if (auto* b = dynamic_cast<CSXBroadcaster*>(o)) {
      names[b] = n;
      heard.push_back(b);
    }
  });
  names[k.dm->AsListener()] = "page";
  names[static_cast<CSXListener*>(&k.dm->GetStateMachine())] = "mouse";
  std::set<std::string> links;
  for (CSXBroadcaster* b : heard) {
    for (CSXListener* l : b->GetListeners()) {
      const auto it = names.find(l);
      if (dynamic_cast<CSXDStyleManager*>(l)) continue;
      links.insert(names[b] + " > " + (it == names.end() ? "unknown" : it->second));
    }
  }
  std::string out;
  for (const std::string& link : links) out += link + "\n";
  return out;
}

// A root with sub-topics two levels deep, texts, one topic with a style of its own and one
// placed against the root.
SBuilt Build() {
  TopicKernel k;
  // Plain pointers: the steps' lambdas take them, and not every compiler here captures bindings.
  const TopicKernel::SSmallTree tree = k.SmallTree();
  CLMTopicDrawing *root = tree.root, *a = tree.a, *b = tree.b, *c = tree.c, *d = tree.d;
  k.Step([&] {
    root->SetText(SXString(u"Central topic"));
    a->SetText(SXString(u"Topic 1"));
    d->SetText(SXString(u"Sub 1"));
  });
  k.SetLong(c, kLMTopicShape, 3);
  k.Step([&] { b->PlaceAgainst(root); });
  k.Step([&] {
    for (CLMTopicDrawing* t : {a, b, c, d})
      SXDCast<CLMTopicTail>(t->GetOwnTail())->UpdateGeometry(false);
  });
  SBuilt built;
  built.bytes = StoreCompactKernel(*k.kernel);
  built.links = Links(k);
  return built;
}

TEST(OpenedMapListeners, TheLoadBindsEveryLinkTheBuiltMapHad) {
  const SBuilt built = Build();
  ASSERT_FALSE(built.bytes.empty());
  ASSERT_NE(built.links.find("page"), std::string::npos);
  for (const bool opened : {true, false}) {
    SCOPED_TRACE(opened ? "opened" : "loaded plainly");
    TopicKernel page;
    bool loaded = false;
    page.Step([&] {
      if (opened) page.undo.MakeStepBaseline();
      loaded = SXLoadFromBytes(
          built.bytes, [&](CSXArch& ar) { return page.kernel->GetObjectManager()->Serialize(ar); });
    });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Links(page), built.links);
  }
}

}  // namespace
