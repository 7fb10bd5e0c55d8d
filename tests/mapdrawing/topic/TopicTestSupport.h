#pragma once
// A map drawing kernel with topics in it: topics made through the draw manager, branch lines
// between them, and style values set on a topic's own style.

#include <memory>
#include <vector>

#include "drawing/drawings/CSXDConnector.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "framework/io/SXArchBytes.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/TKGraphicsStartup.h"

namespace ideora::test {

// The page's bytes as a document stores them, with ids compacted.
inline std::vector<uint8_t> StoreCompactKernel(CLMIdeoraDrawKernel& k) {
  k.GetObjectManager()->SetCompactIdsOnStore(true);
  return SXStoreToBytes([&](CSXArch& ar) { k.GetObjectManager()->Serialize(ar); });
}

struct TopicKernel {
  TopicKernel() {
    GraphicsStartup();
    kernel = std::make_unique<CLMIdeoraDrawKernel>(&undo);
    kernel->InitializeKernel();
    dm = kernel->GetMapDrawManager();
    undo.ClearHistory();
  }
  template <class F>
  void Step(F f) {
    kernel->GetContext()->BeginChange();
    f();
    kernel->GetContext()->EndChange();
  }
  CLMTopicDrawing* NewTopic(double x, double y, double w, double h) {
    CLMTopicDrawing* t = nullptr;
    Step([&] {
      t = SXDCast<CLMTopicDrawing>(dm->CreateDrawing(&CLMTopicDrawing::classID));
      t->SetOriginXY(x, y);
      t->CSXDDrawing::SetSize({w, h});
    });
    return t;
  }
  // The branch line from the child to the parent, as the map view sets it up.
  CSXDConnector* Link(CLMTopicDrawing* parent, CLMTopicDrawing* child) {
    CSXDConnector* line = child->GetOwnTail();
    Step([&] {
      if (!line) {
        line = SXDCast<CSXDConnector>(dm->CreateDrawing(&CSXDConnector::classID));
        line->SetSource(child);
        child->MutableTopicFields()->branchLine.Set(line);
      }
      child->SetParentDrawing(parent);
      parent->AddChildTail(line);
    });
    return line;
  }
  void SetLong(CSXDDrawing* d, int32_t id, int32_t value) {
    Step([&] {
      CSXDStyle* own = d->MakeOwnStyle();
      auto* a = dynamic_cast<ISXStyleAttribVariant*>(own->GetAttrib(id, true, true));
      if (!a)
        a = dynamic_cast<ISXStyleAttribVariant*>(
            own->AddAttrib(id, &CSXDStyleAttribVariant::classID));
      a->SetLong(value);
    });
  }

  CSXStateUndoManager undo;
  std::unique_ptr<CLMIdeoraDrawKernel> kernel;
  CLMIdeoraDrawManager* dm = nullptr;
};

}  // namespace ideora::test
