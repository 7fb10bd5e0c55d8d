#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMimeData>
#include <sstream>

#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "framework/io/CSXArch.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/transfer/CLMTransferRecord.h"
#include "mapedit/transfer/CSXDTemporaryDrawingStorage.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"

namespace ideora::test {
namespace {

std::unique_ptr<TKBMContext> Picture(int w, int h, QRgb colour) {
  auto p = std::make_unique<TKBMContext>();
  p->Create(w, h);
  p->Image().fill(colour);
  return p;
}

// One page of a document with its controller, and ways to edit it as commands do.
struct Page {
  Page(MapEditDoc& m, CLPProject* p) : m(m), page(p), c(m.Controller(p)), central(m.Central(p)) {}
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  CLMIdeoraDrawManager* Dm() { return c->GetDrawManager(); }
  void Select(std::vector<CSXDDrawing*> drawings) {
    Dm()->DeselectAll();
    for (CSXDDrawing* d : drawings) Dm()->Select(d);
  }
  void SelectTopic(ILMBranchPos* p) { Select({DrawingOf(p)}); }
  template <class F>
  void DrawStep(F f) {
    m.Undo().BeginCommand(0);
    c->GetDrawKernel()->GetContext()->BeginChange();
    f();
    c->GetDrawKernel()->GetContext()->EndChange();
    m.Undo().EndCommand();
  }
  CSXDShapeDrawing* AddShape(double x, double y, double w, double h) {
    CSXDShapeDrawing* shape = nullptr;
    DrawStep([&] {
      shape = SXDCast<CSXDShapeDrawing>(Dm()->CreateDrawing(&CSXDShapeDrawing::classID));
      shape->SetOriginXY(x, y);
      shape->SetSize({w, h});
      shape->AddRectangle(0, 0, 1, 1);
    });
    return shape;
  }
  std::vector<CSXDDrawing*> FreeDrawings() {
    std::vector<CSXDDrawing*> out;
    for (int32_t i = 0; i < Dm()->GetCount(); ++i) {
      CSXDDrawing* d = Dm()->GetAt(i);
      if (SXDCast<CSXDShapeDrawing>(d) || SXDCast<CSXDVectorDrawing>(d)) out.push_back(d);
    }
    return out;
  }

  MapEditDoc& m;
  CLPProject* page;
  CLMIdeoraViewController* c;
  ILMBranchPos* central;
};

// What a sub-tree is, independent of ids and places: texts and structure, own styles, the
// pixels of topic pictures, the attached drawings relative to their topic, and relations.
std::string Describe(Page& p, ILMBranchPos* top) {
  std::ostringstream out;
  std::vector<ILMBranchPos*> order;
  std::vector<std::pair<ILMBranchPos*, int>> stack{{top, 0}};
  while (!stack.empty()) {
    auto [t, depth] = stack.back();
    stack.pop_back();
    order.push_back(t);
    CLMTopicDrawing* d = p.DrawingOf(t);
    out << std::string(size_t(depth) * 2, ' ') << SXToUtf8(t->GetBranch()->GetTask()->GetName());
    if (!d) {
      out << " (no drawing)\n";
      continue;
    }
    if (CSXDStyle* own = d->GetStyle(true)) out << " shape=" << own->ReadLong(kLMTopicShape);
    if (const int32_t id = t->GetBranch()->GetPictureId(); id >= 0) {
      auto* picture = dynamic_cast<TKBMContext*>(p.m.doc->GetDocumentPictures()->GetPicture(id));
      out << " picture=" << (picture ? std::to_string(picture->Image().pixel(0, 0)) : "missing");
    }
    if (const SLMAttachment* a = p.c->FindAttachment(t)) {
      for (CSXDDrawing* x : a->drawings) {
        out << " attached " << x->GetClassID()->GetName() << " @"
            << x->GetOrigin().x - d->GetOrigin().x << "," << x->GetOrigin().y - d->GetOrigin().y
            << " " << x->GetSize().x << "x" << x->GetSize().y;
      }
    }
    out << "\n";
    for (int32_t i = t->GetChildCount() - 1; i >= 0; --i)
      stack.emplace_back(t->GetChildBranchPos(i), depth + 1);
  }
  auto indexOf = [&](ILMBranch* b) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i]->GetBranch() == b) return int(i);
    return -1;
  };
  for (const auto& [placement, drawing] : p.c->GetLinks()->relationDrawings) {
    ILMRelation* r = placement->GetRelation();
    const int a = indexOf(r->GetBranch1());
    const int b = indexOf(r->GetBranch2());
    if (a >= 0 || b >= 0) out << "relation " << a << "->" << b << (drawing ? "" : " undrawn") << "\n";
  }
  return out.str();
}

// A sub-tree with a relation, an own style, a topic picture and an attached shape.
struct Source {
  explicit Source(Page& p) {
    top = p.m.AddTopic(p.central, u"Top");
    a = p.m.AddTopic(top, u"A");
    b = p.m.AddTopic(top, u"B");
    p.m.Command([&] { p.m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
    p.DrawStep([&] {
      CSXDStyle* own = p.DrawingOf(a)->MakeOwnStyle();
      own->AddAttrib(kLMTopicShape, &CSXDStyleAttribVariant::classID);
      CSXVariant shape;
      shape.SetLong(3);
      dynamic_cast<CSXDStyleAttribVariant*>(own->GetOwnAttrib(kLMTopicShape))->SetValue(shape);
    });
    const int32_t id = p.m.doc->GetDocumentPictures()->GetOrAddId(Picture(4, 4, 0xFFFF0000).release());
    p.m.Command([&] { p.m.Branches().SetPictureId(b->GetBranch(), id); });
    shape = p.AddShape(0, 0, 30, 20);
    p.DrawStep([&] {
      CLMTopicDrawing* d = p.DrawingOf(top);
      shape->SetOriginXY(d->GetOrigin().x + 40, d->GetOrigin().y - 25);
      p.c->AttachDrawing(top, shape);
    });
  }
  ILMBranchPos *top, *a, *b;
  CSXDShapeDrawing* shape;
};

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::clipboard();
    GetClipboardController()->OpenClip(false);
    GetClipboardController()->CloseClip();
    first = std::make_unique<Page>(m, dynamic_cast<CLPProject*>(m.doc->AddPage()));
  }
  MapEditDoc m;
  std::unique_ptr<Page> first;
};

ILMBranchPos* LastChild(ILMBranchPos* p) {
  return p->GetChildCount() ? p->GetChildBranchPos(p->GetChildCount() - 1) : nullptr;
}

TEST_F(TransferTest, CopyThenPasteReproducesTheSubtreeOnThisPageAnotherPageAndAnotherDocument) {
  Page& p = *first;
  Source s(p);
  const std::string expected = Describe(p, s.top);
  ASSERT_NE(expected.find("shape=3"), std::string::npos) << expected;
  ASSERT_NE(expected.find("attached CSXDShapeDrawing"), std::string::npos) << expected;
  ASSERT_NE(expected.find("relation 1->2\n"), std::string::npos) << expected;
  p.SelectTopic(s.top);
  const int32_t stepsBeforeCopy = m.Undo().GetUndoCount();
  p.c->CopySelection();
  EXPECT_EQ(m.Undo().GetUndoCount(), stepsBeforeCopy) << "copy records no step";
  ASSERT_TRUE(GetClipboardController()->IsFormatAvailable(kCbfLmBranch));

  MapEditDoc other;
  Page elsewhere(other, dynamic_cast<CLPProject*>(other.doc->AddPage()));
  Page secondPage(m, dynamic_cast<CLPProject*>(m.doc->AddPage()));
  for (Page* target : {first.get(), &secondPage, &elsewhere}) {
    SCOPED_TRACE(target == first.get() ? "same page" : target == &secondPage ? "other page" : "other document");
    ILMBranchPos* parent = target->central;
    const int32_t children = parent->GetChildCount();
    const int32_t steps = target->m.Undo().GetUndoCount();
    target->SelectTopic(parent);
    target->c->PasteClipboard();
    ASSERT_EQ(parent->GetChildCount(), children + 1);
    EXPECT_EQ(Describe(*target, LastChild(parent)), expected);
    EXPECT_EQ(target->m.Undo().GetUndoCount(), steps + 1) << "one undo step per paste";
    const size_t pictures = target->m.doc->GetDocumentPictures()->GetPictures().size();
    target->SelectTopic(parent);
    target->c->PasteClipboard();
    EXPECT_EQ(target->m.doc->GetDocumentPictures()->GetPictures().size(), pictures)
        << "pictures are added once per clipboard content";
    EXPECT_EQ(Describe(*target, LastChild(parent)), expected);
    target->m.Undo().Undo();
    target->m.Undo().Undo();
    EXPECT_EQ(parent->GetChildCount(), children);
  }
  EXPECT_EQ(other.doc->GetDocumentPictures()->GetPictures().size(), 1u);
}

}  // namespace
}  // namespace ideora::test
