/*
 * Checks what happens to topics, free drawings, pictures, text and symbols when they are copied,
 * cut, pasted, dragged, dropped or moved to new pages. A test builds a page through the Page
 * wrapper, takes a snapshot or an undo count, drives the controller, and compares. Describe gives
 * a text form of a sub-tree that can be compared across documents, while Stored and DumpPage must
 * come out identical when nothing was meant to change. Record bytes go either over the shared
 * clipboard or straight into PasteTransferRecord, which is how damaged and hand-built records are
 * fed in. The undo count matters throughout: an edit is expected to be one step, a refusal none.
 * The picture library and the message presenter are global settings that tests replace and then
 * put back.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMimeData>
#include <functional>
#include <sstream>

#include "drawing/kernel/CSXDrawKernel.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "drawing/styles/CSXDStyle.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/vector/CSXDVectorDrawing.h"
#include "drawing/vector/VFRecords.h"
#include "framework/io/CSXArch.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/raster/CLMVFRasterImageManager.h"
#include "mapdrawing/relation/CLMRelationDrawing.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/transfer/CLMTransferRecord.h"
#include "mapedit/transfer/CLMControllerDragDrop.h"
#include "tests/support/TestSupport.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "mapedit/transfer/CSXDTemporaryDrawingStorage.h"
#include "framework/platform/SXMessageBox.h"
#include "planning/resources/CLPAssignment.h"
#include "planning/resources/CLPAssignmentManager.h"
#include "planning/resources/CLPResource.h"
#include "planning/resources/CLPResourceManager.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/text/CSXRtfReader.h"
#include "view/graphics/TKBMContext.h"
#include "view/platform/CSXClipboard.h"

namespace ideora::test {
namespace {

// The whole image has one colour, so reading the pixel at 0,0 is enough later to tell which
// picture arrived. Create comes first because the fill paints the image that the context then
// holds. The caller owns the result, so a raw pointer taken from it is good just as long as that
// owner lives.
std::unique_ptr<TKBMContext> Picture(int w, int h, QRgb colour) {
  auto p = std::make_unique<TKBMContext>();
  p->Create(w, h);
  p->Image().fill(colour);
  return p;
}

// One page of a document with its controller, and ways to edit it as commands do.
struct Page {
  // Inside the initialisers m means the parameter, not the member of the same name. The page
  // pointer is used as given, so a failed cast at the call site arrives here as null.
  Page(MapEditDoc& m, CLPProject* p) : m(m), page(p), c(m.Controller(p)), central(m.Central(p)) {}
  // Null when the controller finds no drawing for the topic, or finds one of another class.
  // Describe tests for this; SelectTopic passes the result on as it is, so it needs a topic that
  // is drawn on this page.
  CLMTopicDrawing* DrawingOf(ILMBranchPos* p) {
    return dynamic_cast<CLMTopicDrawing*>(c->FindTopicDrawing(p));
  }
  CLMIdeoraDrawManager* Dm() { return c->GetDrawManager(); }
  // Replaces the selection instead of adding to it. An empty list therefore means "select
  // nothing", which the tests use to steer a paste onto free space.
  void Select(std::vector<CSXDDrawing*> drawings) {
    Dm()->DeselectAll();
    for (CSXDDrawing* d : drawings) Dm()->Select(d);
  }
  void SelectTopic(ILMBranchPos* p) { Select({DrawingOf(p)}); }
  // Wraps a direct change to drawings so that it is recorded like a user's edit. The undo command
  // opens first and closes last, with the drawing context's change nested inside it, so what the
  // context reports at EndChange still falls within the command. The function runs before DrawStep
  // returns, so lambdas may capture locals by reference.
  template <class F>
  void DrawStep(F f) {
    m.Undo().BeginCommand(0);
    c->GetDrawKernel()->GetContext()->BeginChange();
    f();
    c->GetDrawKernel()->GetContext()->EndChange();
    m.Undo().EndCommand();
  }
  // The size is set on the drawing, while the rectangle is given as 0 to 1 both ways and stays the
  // same whatever width and height are asked for. Adding the shape is an undo step of its own, so
  // tests read their step count after calling this.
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
  // Keeps the draw manager's order, which is why tests take back() as the drawing that was added
  // last. The choice goes by class alone: topic drawings drop out, but a shape that is attached to
  // a topic is still counted.
  std::vector<CSXDDrawing*> FreeDrawings() {
    std::vector<CSXDDrawing*> out;
    for (int32_t i = 0; i < Dm()->GetCount(); ++i) {
      CSXDDrawing* d = Dm()->GetAt(i);
      if (SXDCast<CSXDShapeDrawing>(d) || SXDCast<CSXDVectorDrawing>(d)) out.push_back(d);
    }
    return out;
  }

  // Held by reference, so the document has to outlive the Page. The fixture ensures this by
  // declaring its document before its page, since members are destroyed in reverse order.
  MapEditDoc& m;
  CLPProject* page;
  CLMIdeoraViewController* c;
  ILMBranchPos* central;
};

// What a sub-tree is, independent of ids and places: texts and structure, own styles, the
// pixels of topic pictures, the attached drawings relative to their topic, and relations.
std::string Describe(Page& p, ILMBranchPos* top) {
  std::ostringstream out;
  // Topics in the order they are visited, parent before children. A topic's index here stands in
  // for its id in the relation lines: for the Source tree, Top is 0, A is 1 and B is 2, so its
  // relation reads "relation 1->2".
  std::vector<ILMBranchPos*> order;
  std::vector<std::pair<ILMBranchPos*, int>> stack{{top, 0}};
  while (!stack.empty()) {
    auto [t, depth] = stack.back();
    stack.pop_back();
    order.push_back(t);
    CLMTopicDrawing* d = p.DrawingOf(t);
    out << std::string(size_t(depth) * 2, ' ') << SXToUtf8(t->GetBranch()->GetTask()->GetName());
    // A topic without a drawing ends its line here. Its children are not visited either, because
    // they are pushed at the bottom of the loop.
    if (!d) {
      out << " (no drawing)\n";
      continue;
    }
    // Prints a shape just for a topic that has a style of its own, so a copy that lost its style
    // and fell back to an inherited one gives a different text.
    if (CSXDStyle* own = d->GetStyle(true)) out << " shape=" << own->ReadLong(kLMTopicShape);
    // The pixel is printed instead of the id, because the same picture may have another id in
    // another document. A negative id means no picture. An id that the document's pictures cannot
    // resolve prints "missing", which keeps a dangling id from passing as no picture at all.
    if (const int32_t id = t->GetBranch()->GetPictureId(); id >= 0) {
      auto* picture = dynamic_cast<TKBMContext*>(p.m.doc->GetDocumentPictures()->GetPicture(id));
      out << " picture=" << (picture ? std::to_string(picture->Image().pixel(0, 0)) : "missing");
    }
    if (const SLMAttachment* a = p.c->FindAttachment(t)) {
      for (CSXDDrawing* x : a->drawings) {
        // Positions are differences from the topic's origin, so the text does not change when the
        // whole sub-tree lands elsewhere. For Source the shape should read "@40,-25 30x20".
        out << " attached " << x->GetClassID()->GetName() << " @"
            << x->GetOrigin().x - d->GetOrigin().x << "," << x->GetOrigin().y - d->GetOrigin().y
            << " " << x->GetSize().x << "x" << x->GetSize().y;
      }
    }
    out << "\n";
    // Pushed from last to first, because the stack hands back the latest entry first. The first
    // child is then visited next, and the indices in order follow the order of the children.
    for (int32_t i = t->GetChildCount() - 1; i >= 0; --i)
      stack.emplace_back(t->GetChildBranchPos(i), depth + 1);
  }
  // Gives -1 for a branch outside the sub-tree. That value is printed, so a relation that leaves
  // the sub-tree shows up as, say, "relation 1->-1".
  auto indexOf = [&](ILMBranch* b) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i]->GetBranch() == b) return int(i);
    return -1;
  };
  // Goes through the relations of the whole page and keeps those with at least one end in this
  // sub-tree. With the original and its copy on one page, each description holds just its own
  // relation. A relation without a drawing is marked, so a copy that brings the model but not the
  // line is noticed.
  for (const auto& [placement, drawing] : p.c->GetLinks()->relationDrawings) {
    ILMRelation* r = placement->GetRelation();
    const int a = indexOf(r->GetBranch1());
    const int b = indexOf(r->GetBranch2());
    if (a >= 0 || b >= 0)
      out << "relation " << a << "->" << b << (drawing ? "" : " undrawn") << "\n";
  }
  return out.str();
}

// A sub-tree with a relation, an own style, a topic picture and an attached shape.
struct Source {
  // The order follows what each step needs: both topics exist before the relation joins them, and
  // the topic drawings exist before a style or a shape is hung on them. These are several undo
  // steps, so a test has to count steps after building a Source.
  explicit Source(Page& p) {
    top = p.m.AddTopic(p.central, u"Top");
    a = p.m.AddTopic(top, u"A");
    b = p.m.AddTopic(top, u"B");
    p.m.Command([&] { p.m.Relations().AddRelation(a->GetBranch(), b->GetBranch()); });
    p.DrawStep([&] {
      CSXDStyle* own = p.DrawingOf(a)->MakeOwnStyle();
      // The attribute has to be added before GetOwnAttrib can fetch it, since the cast result
      // below is used without a null check. The value 3 is what Describe later prints as
      // "shape=3".
      own->AddAttrib(kLMTopicShape, &CSXDStyleAttribVariant::classID);
      CSXVariant shape;
      shape.SetLong(3);
      dynamic_cast<CSXDStyleAttribVariant*>(own->GetOwnAttrib(kLMTopicShape))->SetValue(shape);
    });
    // release() gives up this side's ownership, so nothing here deletes the picture after the
    // call. The id that comes back is then stored on the branch in a command of its own.
    const int32_t id =
        p.m.doc->GetDocumentPictures()->GetOrAddId(Picture(4, 4, 0xFFFF0000).release());
    p.m.Command([&] { p.m.Branches().SetPictureId(b->GetBranch(), id); });
    shape = p.AddShape(0, 0, 30, 20);
    // The shape is moved next to the topic before it is attached, so that the attachment starts
    // out with the offset that Describe reports.
    p.DrawStep([&] {
      CLMTopicDrawing* d = p.DrawingOf(top);
      shape->SetOriginXY(d->GetOrigin().x + 40, d->GetOrigin().y - 25);
      p.c->AttachDrawing(top, shape);
    });
  }
  ILMBranchPos *top, *a, *b;
  CSXDShapeDrawing* shape;
};

// The application's library as it stands before the clip-art pane has read a category: eight
// clip-art places whose pictures are not loaded yet.
class UnreadLibrary : public ILMApplicationPictures {
 public:
  // Indices 0 to 7 exist. Tests use 0, 3 and 4 as good numbers and this constant itself, 8, as the
  // first one past the end.
  static constexpr int32_t kClipartCount = 8;
  // Says nothing about whether the index exists; HasClipart answers that. Index 3 exists and still
  // has no image, so a drop that stores 3 on a topic must not depend on getting the image here.
  ISXPicture* GetClipartImage(int32_t) override { return nullptr; }
  ISXPicture* GetQuickSymbolImage(int32_t) override { return nullptr; }
  bool HasClipart(int32_t index) override { return index >= 0 && index < kClipartCount; }
};

// Gives each test a new document with one page, and a picture library in a known state. The tests
// that need a second document or page make it themselves.
class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library is put in place before the page is made, and the one that was there is kept for
    // TearDown. TearDown runs before the members are destroyed, so the global pointer no longer
    // refers to library when that object goes away.
    previousPictures = LMSetApplicationPictures(&library);
    QGuiApplication::clipboard();
    GetClipboardController()->OpenClip(false);
    GetClipboardController()->CloseClip();
    first = std::make_unique<Page>(m, dynamic_cast<CLPProject*>(m.doc->AddPage()));
  }
  void TearDown() override { LMSetApplicationPictures(previousPictures); }
  // Declared before the document and the page, hence destroyed after them.
  UnreadLibrary library;
  ILMApplicationPictures* previousPictures = nullptr;
  MapEditDoc m;
  std::unique_ptr<Page> first;
};

// Goes from an interface pointer to the kernel object behind it, which needs a run-time cast
// because the interface need not derive from CSXObject. Null, or an object that is no CSXObject,
// gives -1.
template <class T>
int32_t KernelIdOf(T* object) {
  auto* o = dynamic_cast<const CSXObject*>(object);
  return o ? o->GetID() : -1;
}

// Null for a topic without children. Where a paste or a copy adds its topic as the last child,
// this finds the result without knowing its id.
ILMBranchPos* LastChild(ILMBranchPos* p) {
  return p->GetChildCount() ? p->GetChildBranchPos(p->GetChildCount() - 1) : nullptr;
}

// One copy is pasted into three places, twice in each, and the description of the result must
// equal that of the source. As ids and absolute positions are left out of the description, one
// expected text serves for all three.
TEST_F(TransferTest, CopyThenPasteReproducesTheSubtreeOnThisPageAnotherPageAndAnotherDocument) {
  Page& p = *first;
  Source s(p);
  const std::string expected = Describe(p, s.top);
  // These three checks make sure the source text really contains the style, the attached shape and
  // the relation. Without them, a source that was built incompletely would match an equally
  // incomplete copy.
  ASSERT_NE(expected.find("shape=3"), std::string::npos) << expected;
  ASSERT_NE(expected.find("attached CSXDShapeDrawing"), std::string::npos) << expected;
  // The line end belongs to the search: an undrawn relation would read "relation 1->2 undrawn" and
  // not match.
  ASSERT_NE(expected.find("relation 1->2\n"), std::string::npos) << expected;
  p.SelectTopic(s.top);
  const int32_t stepsBeforeCopy = m.Undo().GetUndoCount();
  p.c->CopySelection();
  EXPECT_EQ(m.Undo().GetUndoCount(), stepsBeforeCopy) << "copy records no step";
  ASSERT_TRUE(GetClipboardController()->IsFormatAvailable(kCbfLmBranch));

  MapEditDoc other;
  Page elsewhere(other, dynamic_cast<CLPProject*>(other.doc->AddPage()));
  Page secondPage(m, dynamic_cast<CLPProject*>(m.doc->AddPage()));
  // The step count, the picture count and the undo calls go through target->m, because the third
  // target lives in another document with its own history.
  for (Page* target : {first.get(), &secondPage, &elsewhere}) {
    SCOPED_TRACE(target == first.get()   ? "same page"
                 : target == &secondPage ? "other page"
                                         : "other document");
    ILMBranchPos* parent = target->central;
    const int32_t children = parent->GetChildCount();
    const int32_t steps = target->m.Undo().GetUndoCount();
    target->SelectTopic(parent);
    target->c->PasteClipboard();
    ASSERT_EQ(parent->GetChildCount(), children + 1);
    EXPECT_EQ(Describe(*target, LastChild(parent)), expected);
    EXPECT_EQ(target->m.Undo().GetUndoCount(), steps + 1) << "one undo step per paste";
    // Counted after the first paste, which may add the picture, so what is tested is that the
    // second paste of the same clipboard content adds none.
    const size_t pictures = target->m.doc->GetDocumentPictures()->GetPictures().size();
    target->SelectTopic(parent);
    target->c->PasteClipboard();
    EXPECT_EQ(target->m.doc->GetDocumentPictures()->GetPictures().size(), pictures)
        << "pictures are added once per clipboard content";
    EXPECT_EQ(Describe(*target, LastChild(parent)), expected);
    // Two pastes were two steps, so two undos bring the child count back and leave the target
    // ready for the next round.
    target->m.Undo().Undo();
    target->m.Undo().Undo();
    EXPECT_EQ(parent->GetChildCount(), children);
  }
  // Both pastes into the other document have been undone by now, yet its one picture is still
  // held: undoing a paste takes the topics away, not the stored picture.
  EXPECT_EQ(other.doc->GetDocumentPictures()->GetPictures().size(), 1u);
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

// The position must stand at the end of what was written, because it is taken as the length. It
// has to be read before the seek to the start moves it. An archive with nothing in it gives an
// empty vector.
std::vector<uint8_t> Bytes(CSXArch& ar) {
  std::vector<uint8_t> bytes(static_cast<size_t>(ar.GetPosition()));
  ar.GetFile()->Seek(0, 0);
  ar.GetFile()->Read(bytes.data(), bytes.size(), 0);
  return bytes;
}

// The stored form of the document's kernel and of the page's drawing kernel.
std::vector<uint8_t> Stored(Page& p) {
  // Both object managers go into one archive in a fixed order, so two calls can be compared byte
  // for byte. This catches a change to an object that a look at the visible topics would miss.
  CSXArch ar(nullptr, 0, false);
  p.m.doc->GetKernel()->GetObjectManager()->Serialize(ar);
  p.c->GetDrawKernel()->GetObjectManager()->Serialize(ar);
  return Bytes(ar);
}

// Gets the transfer bytes without touching the clipboard, so a test can cut, alter or paste them
// more than once.
std::vector<uint8_t> RecordOf(Page& p, std::vector<CSXDDrawing*> drawings) {
  CSXArch ar(nullptr, 0, false);
  p.c->WriteTransferRecord(drawings, ar, nullptr, nullptr);
  return Bytes(ar);
}

// Feeds the bytes to the controller directly and returns whether they were accepted. With a null
// point the paste chooses the place itself. The vector is a copy, so the caller's record stays as
// it was.
bool Paste(Page& p, std::vector<uint8_t> bytes, const SXPointD* point = nullptr) {
  return p.c->PasteTransferRecord(bytes.data(), bytes.size(), point);
}

// With no topic selected, pasted topics have no parent to go under and become floating ones. Given
// an explicit point, a second paste lands exactly where the first did, unlike the pastes without a
// point, which cascade.
TEST_F(TransferTest, PastedTopicsWithoutSelectionFloatAroundThePointTheSameWayTwice) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  ILMBranchPos* y = m.AddTopic(p.central, u"Y");
  const std::vector<uint8_t> record = RecordOf(p, {p.DrawingOf(x), p.DrawingOf(y)});
  // Floating topics are siblings of the central topic, so the new ones are counted under its
  // parent and not under the central topic.
  ILMBranchPos* root = p.central->GetParentBranchPos();
  p.Select({});
  const SXPointD at(500, 400);
  std::vector<std::pair<SLMPoint, SLMPoint>> places;
  for (int i = 0; i < 2; ++i) {
    // The count before the paste is also the index of the first topic it adds, so n and n + 1 are
    // the two new ones.
    const int32_t n = root->GetChildCount();
    ASSERT_TRUE(Paste(p, record, &at));
    ASSERT_EQ(root->GetChildCount(), n + 2);
    places.emplace_back(root->GetChildBranchPos(n)->GetPosition(),
                        root->GetChildBranchPos(n + 1)->GetPosition());
  }
  EXPECT_EQ(places[0].first.x, places[1].first.x);
  EXPECT_EQ(places[0].second.y, places[1].second.y);
  // Centred on the point, keeping their distance.
  const SLMPoint a = places[0].first, b = places[0].second;
  // The point is the middle between the two positions, not the place of either: the two x values
  // average to 500 and the two y values to 400.
  EXPECT_DOUBLE_EQ((a.x + b.x) / 2, 500);
  EXPECT_DOUBLE_EQ((a.y + b.y) / 2, 400);
  EXPECT_DOUBLE_EQ(b.y - a.y, y->GetPosition().y - x->GetPosition().y);
}

// The first paste is centred in the visible area. The second is expected 10 further than the first
// and the third 20 further, so repeated pastes do not hide one another.
TEST_F(TransferTest, FreeDrawingsPastedAgainWithoutAPointCascadeByTen) {
  Page& p = *first;
  CSXDShapeDrawing* shape = p.AddShape(10, 10, 40, 20);
  p.Select({shape});
  p.c->CopySelection();
  p.Select({});
  // Read before any paste, so the expected centre does not depend on what pasting does to the
  // view.
  const SXRectD visible = p.Dm()->GetVisibleArea();
  const SXPointD centre((visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2);
  std::vector<SXPointD> origins;
  for (int i = 0; i < 3; ++i) {
    const size_t before = p.FreeDrawings().size();
    p.c->PasteClipboard();
    ASSERT_EQ(p.FreeDrawings().size(), before + 1);
    origins.push_back(p.FreeDrawings().back()->GetOrigin());
  }
  // The shape is 40 by 20, so its centre lies 20 right of and 10 below its origin.
  EXPECT_DOUBLE_EQ(origins[0].x + 20, centre.x);
  EXPECT_DOUBLE_EQ(origins[0].y + 10, centre.y);
  EXPECT_DOUBLE_EQ(origins[1].x - origins[0].x, 10);
  EXPECT_DOUBLE_EQ(origins[2].y - origins[0].y, 20);
}

// What the clipboard offers, in the order another program might put it there.
void Offer(bool record, const std::vector<uint8_t>& bytes, bool clipart, bool text, bool image) {
  // A failed ASSERT returns from this helper alone, and the calling test carries on. The formats
  // are set between one open and one close, so together they make up one clipboard content.
  ISXClipboardController* clipboard = GetClipboardController();
  ASSERT_TRUE(clipboard->OpenClip(false));
  if (record) clipboard->SetFormatData(kCbfLmBranch, bytes.data(), int32_t(bytes.size()));
  // A clip-art travels as a four-byte index. Index 0 exists in the test library, and the paste
  // test recognises it again as picture id 0.
  const int32_t index = 0;
  if (clipart) clipboard->SetFormatData(kCbfLmClipart, &index, 4);
  if (text) clipboard->SetClipText(u"pasted text");
  if (image) clipboard->SetClipImage(*Picture(8, 8, 0xFF00FF00));
  ASSERT_TRUE(clipboard->CloseClip());
}

// Each row offers one format less than the row before, leaving off the one that just won. Every
// row thus shows which of the remaining formats comes first, and together the rows prove the whole
// order.
TEST_F(TransferTest, PasteTakesTheRecordThenClipartThenTextThenAPicture) {
  Page& p = *first;
  ILMBranchPos* source = m.AddTopic(p.central, u"Recorded");
  const std::vector<uint8_t> record = RecordOf(p, {p.DrawingOf(source)});
  struct Case {
    bool record, clipart, text, image;
    const char* expected;
  };
  const Case cases[] = {
      {true, true, true, true, "topic Recorded"},
      {false, true, true, true, "clipart on topic"},
      {false, false, true, true, "topic pasted text"},
      {false, false, false, true, "picture on topic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new target for each row keeps the children and pictures of earlier rows out of the result.
    ILMBranchPos* target = m.AddTopic(p.central, u"Target");
    Offer(c.record, record, c.clipart, c.text, c.image);
    p.SelectTopic(target);
    p.c->PasteClipboard();
    // Stays "nothing" if none of the branches below applies, so an ignored paste fails with a
    // readable message.
    std::string got = "nothing";
    // The outcomes are told apart by what changed on the target: a single child means a topic was
    // made, picture id 0 is the offered clip-art, and an id from 10000 up is a picture kept by the
    // document. The name is turned into plain text first, because a topic name may be stored as
    // RTF.
    if (target->GetChildCount() == 1) {
      got = "topic " + SXToUtf8(RtfToPlainText(SXStringView(
                           target->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName())));
    } else if (target->GetBranch()->GetPictureId() == 0) {
      got = "clipart on topic";
    } else if (target->GetBranch()->GetPictureId() >= 10000) {
      got = "picture on topic";
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(TransferTest, MalformedRecordsAreRefusedAndLeaveTheDocumentAsItWas) {
  Page& p = *first;
  Source s(p);
  const std::vector<uint8_t> record = RecordOf(p, {p.DrawingOf(s.top)});
  p.SelectTopic(p.central);
  // The snapshots are taken after the central topic is selected, so the selection is not mistaken
  // for a change made by a paste.
  const std::vector<uint8_t> before = Stored(p);
  const int32_t steps = m.Undo().GetUndoCount();
  const std::string page = DumpPage(*p.c);
  // Every cut short of the whole record, and bytes turned over here and there.
  std::vector<std::vector<uint8_t>> bad;
  // The step is about a 97th of the record, but at least 1, so that short records still move
  // forward. A record of 970 bytes is cut at 0, 10, and so on up to 960, which makes 97 cuts, the
  // empty record among them. The full length is not reached, as n stays below the size.
  for (size_t n = 0; n < record.size(); n += std::max<size_t>(1, record.size() / 97))
    bad.emplace_back(record.begin(), record.begin() + long(n));
  // Inverts the eight bits of every seventh byte, one byte per variant, so that counts, ids, class
  // data and text each have a chance of being hit.
  for (size_t i = 0; i < record.size(); i += 7) {
    std::vector<uint8_t> flipped = record;
    flipped[i] ^= 0xFF;
    bad.push_back(flipped);
  }
  int refused = 0;
  for (const auto& bytes : bad) {
    if (Paste(p, bytes)) {
      // A turned byte inside a name or a number still makes a record: it is one undo step.
      EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
      // Undoing brings the document back to the snapshot. The redo entry is dropped as well, so
      // the next variant starts with the same history as this one did.
      m.Undo().Undo();
      m.Undo().ClearRedo();
    } else {
      ++refused;
    }
    // Checked after every variant, whether it was refused or accepted and undone. ASSERT stops at
    // the first difference, because the variants after it would start from a changed document.
    ASSERT_EQ(m.Undo().GetUndoCount(), steps);
    ASSERT_EQ(Stored(p), before);
    ASSERT_EQ(DumpPage(*p.c), page);
  }
  // A record of 97 bytes or more yields at least 97 cuts, so passing this bound can take some
  // refused byte changes in addition to the refused cuts.
  EXPECT_GT(refused, 97);
}

// A record whose kernel set holds one object of the given class, then an otherwise whole and
// empty record.
std::vector<uint8_t> CraftedRecord(MapEditDoc& m, int32_t objectId) {
  CSXArch ar(nullptr, 0, false);
  // The parts follow each other in a fixed order: kernel objects, drawings, outline rows, then the
  // transfer data. An empty set is still written, as a version followed by a count of 0, so the
  // reader finds the next part where it expects it.
  m.doc->GetKernel()->GetObjectManager()->WriteObjectSet(ar, {objectId});
  ar.WriteLong(CSXObjectManager::kCurrentVersion);  // no drawings
  ar.WriteLong(0);
  ar.WriteLong(CSXObjectManager::kCurrentVersion);  // no outline rows
  ar.WriteLong(0);
  SLMTransferRecord().Write(ar);
  return Bytes(ar);
}

// Two kinds of well-formed bytes that must not reach existing objects: a record that carries an
// object of a class not allowed there, and a record whose entries name ids it does not carry
// itself.
TEST_F(TransferTest, RecordsNamingPagesOrUnmappedIdsChangeNothing) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  p.SelectTopic(x);
  const std::vector<uint8_t> before = Stored(p);
  const int32_t steps = m.Undo().GetUndoCount();
  // A page (a project) is no topic: the record is refused whole.
  EXPECT_FALSE(Paste(p, CraftedRecord(m, KernelIdOf(p.page))));
  EXPECT_EQ(Stored(p), before);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps);

  // Entries that name ids outside the record's own sets touch nothing that exists.
  CSXArch ar(nullptr, 0, false);
  // Both object sets are empty, so the record brings no objects, and any id in the entries below
  // is one it does not define.
  m.doc->GetKernel()->GetObjectManager()->WriteObjectSet(ar, {});
  p.c->GetDrawKernel()->GetObjectManager()->WriteObjectSet(ar, {});
  ar.WriteLong(CSXObjectManager::kCurrentVersion);
  ar.WriteLong(0);
  SLMTransferRecord r;
  // A real id of this document is used on purpose. Were it taken as it stands instead of being
  // looked up among the record's own objects, the entries below would link X to the central topic,
  // give it a picture, shift it by 5 and change its style.
  const int32_t existing = KernelIdOf(x->GetTreeItem());
  r.relations.push_back({0, existing, KernelIdOf(p.central->GetTreeItem())});
  r.topicPictureIds.emplace_back(existing, 10000);
  r.offsets.push_back({existing, 5, 5});
  r.topicStyles.emplace_back(existing, 1);
  r.Write(ar);
  const SXPointD at(0, 0);
  p.Select({});
  // A selection changed between commands joins the next step: settled here, so that the
  // paste alone is measured.
  m.Command([] {});
  const int32_t settled = m.Undo().GetUndoCount();
  const std::vector<uint8_t> bytes = Bytes(ar);
  // Returns true, unlike the page record above: the bytes are in order and merely lead to nothing.
  // Hence there is no undo step either.
  EXPECT_TRUE(p.c->PasteTransferRecord(bytes.data(), bytes.size(), &at));
  EXPECT_EQ(Stored(p), before);
  EXPECT_EQ(m.Undo().GetUndoCount(), settled);
  EXPECT_EQ(x->GetPosition().x, 10);
  EXPECT_EQ(x->GetBranch()->GetPictureId(), -1);
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

// Runs once with X selected and once with nothing selected, where the text is expected under the
// central topic. The undo at the end of a round removes the new topic before the next one starts.
TEST_F(TransferTest, DroppedTextBecomesATopicUnderTheSelectedTopicAtTheDropPoint) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  struct Case {
    bool selectX;
    ILMBranchPos* expectedParent;
  };
  for (const Case& c : {Case{true, x}, Case{false, p.central}}) {
    c.selectX ? p.SelectTopic(x) : p.Select({});
    const int32_t children = c.expectedParent->GetChildCount();
    const int32_t steps = m.Undo().GetUndoCount();
    p.c->DropText(u"dropped", 321, 123, p.Dm());
    ASSERT_EQ(c.expectedParent->GetChildCount(), children + 1);
    ILMBranchPos* added = nullptr;
    // In the second round X itself is a child of the expected parent, so the new topic is found as
    // the child that is not X, without relying on its index.
    for (int32_t i = 0; i < c.expectedParent->GetChildCount(); ++i)
      if (c.expectedParent->GetChildBranchPos(i) != x)
        added = c.expectedParent->GetChildBranchPos(i);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(RtfToPlainText(SXStringView(added->GetBranch()->GetTask()->GetName())), u"dropped");
    // The topic is put at the drop point; its text then sets its width, which a topic left of
    // its parent takes or gives on its left (its right edge stays), as every topic there does.
    const double x = added->GetPosition().x;
    const double width = added->GetBranch()->GetSize().width;
    // On side 2 the exact place depends on the text width, so a range is checked. With a width of
    // 60, the position must lie between 261 and 381, both ends excluded.
    if (added->GetBranch()->GetSide() == 2) {
      EXPECT_LT(x, 321 + width);
      EXPECT_GT(x + width, 321);
    } else {
      EXPECT_EQ(x, 321);
    }
    EXPECT_EQ(added->GetPosition().y, 123);
    EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
    m.Undo().Undo();
    EXPECT_EQ(c.expectedParent->GetChildCount(), children);
  }
  // A drop on a view that is not this page's map adds nothing.
  const int32_t children = p.central->GetChildCount();
  // Null stands here for a view other than this page's draw manager.
  p.c->DropText(u"elsewhere", 1, 1, nullptr);
  EXPECT_EQ(p.central->GetChildCount(), children);
}

// The first picture is 600 by 200 and is halved to 300 by 100, which makes its longer side fit.
// Centred on (400, 300), its origin is at 400 - 150 = 250 and 300 - 50 = 250.
TEST_F(TransferTest, InsertedPicturesFitThreeHundredAndCascadeOnTheSameClipboard) {
  Page& p = *first;
  const auto wide = Picture(600, 200, 0xFF0000FF);
  const SXPointD at(400, 300);
  p.c->InsertPicture(wide.get(), &at, nullptr, false, false);
  std::vector<CSXDDrawing*> free = p.FreeDrawings();
  ASSERT_EQ(free.size(), 1u);
  EXPECT_NEAR(free[0]->GetSize().x, 300, 0.5);
  EXPECT_NEAR(free[0]->GetSize().y, 100, 0.5);
  EXPECT_NEAR(free[0]->GetOrigin().x, 250, 0.5);
  EXPECT_NEAR(free[0]->GetOrigin().y, 250, 0.5);

  // Without a point: the same clipboard content lands 10 and then 20 further.
  Offer(false, {}, false, false, true);
  std::vector<SXPointD> origins;
  for (int i = 0; i < 3; ++i) {
    // Cleared before every paste, because a picture pasted with a topic selected goes onto that
    // topic instead of becoming a free drawing.
    p.Select({});
    p.c->PasteClipboard();
    origins.push_back(p.FreeDrawings().back()->GetOrigin());
  }
  // One picture inserted directly and three pasted.
  ASSERT_EQ(p.FreeDrawings().size(), 4u);
  EXPECT_NEAR(origins[1].x - origins[0].x, 10, 1e-6);
  EXPECT_NEAR(origins[2].y - origins[0].y, 20, 1e-6);
}

TEST_F(TransferTest, PicturesOnTopicsShareOneIdAndTheMarginMakesAPictureTopic) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  ILMBranchPos* y = m.AddTopic(p.central, u"Y");
  const auto picture = Picture(16, 16, 0xFF00AA00);
  // The same pixels are inserted twice, for two topics. The document is expected to recognise them
  // and hand out one id, not to keep two copies.
  p.c->InsertPicture(picture.get(), nullptr, p.DrawingOf(x), true, true);
  p.c->InsertPicture(picture.get(), nullptr, p.DrawingOf(y), true, true);
  EXPECT_GE(x->GetBranch()->GetPictureId(), 10000);
  EXPECT_EQ(x->GetBranch()->GetPictureId(), y->GetBranch()->GetPictureId());

  // On the margin of the box, with the picture-topic option: a text-less sub-topic shows it.
  CLMTopicDrawing* d = p.DrawingOf(x);
  // One unit in from the left edge and halfway down, in page coordinates. The hit test on the next
  // line takes the same spot relative to the box and confirms that it counts as margin, so a
  // change in the topic's size cannot silently turn this into a different case.
  const SXPointD margin(d->GetOrigin().x + 1, d->GetOrigin().y + d->GetSize().y / 2);
  ASSERT_EQ(d->HitTestDropArea({1, d->GetSize().y / 2}), 1);
  p.c->InsertPicture(picture.get(), &margin, d, true, true);
  ASSERT_EQ(x->GetChildCount(), 1);
  ILMBranchPos* pictureTopic = x->GetChildBranchPos(0);
  EXPECT_EQ(RtfToPlainText(SXStringView(pictureTopic->GetBranch()->GetTask()->GetName())), u"");
  EXPECT_EQ(pictureTopic->GetBranch()->GetPictureId(), x->GetBranch()->GetPictureId());
  CSXDStyle* own = p.DrawingOf(pictureTopic)->GetStyle(true);
  ASSERT_NE(own, nullptr);
  // The picture topic gets a style of its own with no spacing and margins of 2 on all sides, so
  // that the box sits close around the picture.
  EXPECT_EQ(own->ReadLong(kLMTopicSpacing), 0);
  auto* margins = dynamic_cast<CSXDStyleAttribRect*>(own->GetOwnAttrib(kLMTopicMargins));
  ASSERT_NE(margins, nullptr);
  EXPECT_EQ(margins->GetRect(), SXRectD(2, 2, 2, 2));
}

// Cutting both fills the clipboard and removes the sub-tree, but just the removal belongs to the
// document's history. Undo therefore restores the page and leaves the clipboard alone.
TEST_F(TransferTest, CutIsOneStepAndItsUndoLeavesTheRecordOnTheClipboard) {
  Page& p = *first;
  Source s(p);
  const std::string before = DumpPage(*p.c);
  p.SelectTopic(s.top);
  const int32_t steps = m.Undo().GetUndoCount();
  p.c->CutSelection();
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  EXPECT_EQ(p.central->GetChildCount(), 0);
  m.Undo().Undo();
  EXPECT_EQ(DumpPage(*p.c), before);
  ASSERT_TRUE(GetClipboardController()->IsFormatAvailable(kCbfLmBranch));
  SXString text;
  ASSERT_TRUE(GetClipboardController()->GetClipText(text));
  // The cut also offers plain text: one line per topic, ended by CR LF, with a tab for each level
  // below the top one.
  EXPECT_EQ(text, u"Top\r\n\tA\r\n\tB\r\n");
}

TEST(TemporaryDrawingStorage, HoldsEachDrawingOnceAndAnswersOutOfRangeWithNothing) {
  CSXDTemporaryDrawingStorage storage;
  // Made-up addresses that point to no object. The test holds as long as the storage merely keeps
  // and compares the pointers; code in it that dereferenced one would crash here.
  auto* a = reinterpret_cast<CSXDDrawing*>(0x10);
  auto* b = reinterpret_cast<CSXDDrawing*>(0x20);
  storage.Add(a);
  storage.Add(a);
  storage.Add(nullptr);
  storage.Add(b);
  EXPECT_EQ(storage.GetCount(), 2);
  EXPECT_EQ(storage.GetAt(2), nullptr);
  EXPECT_EQ(storage.GetAt(-1), nullptr);
  EXPECT_EQ(storage.IndexOf(nullptr), -1);
  EXPECT_EQ(storage.IndexOf(b), 1);
  // Removing the first entry closes the gap, so b moves from index 1 to index 0. Touch answers
  // false for a drawing that is no longer held.
  EXPECT_TRUE(storage.Remove(a));
  EXPECT_FALSE(storage.Touch(a));
  EXPECT_EQ(storage.GetAt(0), b);
  storage.RemoveAll();
  EXPECT_TRUE(storage.IsEmpty());
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

// The handler runs just before the kernel ends a move. It answers through the veto byte: 0 lets
// the kernel move the drawings, 1 means the handler has made copies instead and the originals
// stay.
TEST_F(TransferTest, CtrlDragCopiesUnderTheSameParentWhereReleasedAndOntoATopicAsLastChild) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  m.AddTopic(x, u"X1");
  ILMBranchPos* y = m.AddTopic(p.central, u"Y");
  const SLMPoint before = x->GetPosition();
  const int32_t children = p.central->GetChildCount();
  const int32_t steps = m.Undo().GetUndoCount();
  uint8_t veto = 0;
  CSXDDrawKernelEventBeforeEndMoving plain(40, 30, 0, &veto);
  // An entry gives a drawing and the place it would end at, here the start moved by the same 40
  // and 30 that the event carries.
  plain.AddEntry(p.DrawingOf(x), before.x + 40, before.y + 30);
  p.c->OnBeforeEndMoving(plain);
  EXPECT_EQ(veto, 0) << "without Ctrl the kernel moves the drawings";
  EXPECT_EQ(p.central->GetChildCount(), children);

  // Differs from the plain event in the third argument, 0x2 in place of 0, which makes the same
  // drag a copy.
  CSXDDrawKernelEventBeforeEndMoving copy(40, 30, 0x2, &veto);
  copy.AddEntry(p.DrawingOf(x), before.x + 40, before.y + 30);
  p.c->OnBeforeEndMoving(copy);
  EXPECT_EQ(veto, 1);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  ASSERT_EQ(p.central->GetChildCount(), children + 1);
  ILMBranchPos* duplicate = LastChild(p.central);
  EXPECT_EQ(duplicate->GetBranch()->GetTask()->GetName(), u"X");
  ASSERT_EQ(duplicate->GetChildCount(), 1);
  EXPECT_EQ(duplicate->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName(), u"X1");
  EXPECT_EQ(duplicate->GetPosition().x, before.x + 40);
  EXPECT_EQ(duplicate->GetPosition().y, before.y + 30);
  EXPECT_EQ(x->GetPosition().x, before.x) << "the dragged topic stays";

  // Released on another topic: the copy is its last sub-topic.
  p.Dm()->SetHotDrawing(p.DrawingOf(y));
  CSXDDrawKernelEventBeforeEndMoving onto(5, 5, 0x2, &veto);
  onto.AddEntry(p.DrawingOf(x), 0, 0);
  p.c->OnBeforeEndMoving(onto);
  ASSERT_EQ(y->GetChildCount(), 1);
  EXPECT_EQ(y->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName(), u"X");
  EXPECT_EQ(p.Dm()->GetHotDrawing(), nullptr);
}

// The central topic is never re-parented: dragged onto a floating topic, alone or with a free
// shape that makes the drop a re-parenting one, it stays where it is in the tree.
TEST_F(TransferTest, TheCentralTopicIsNeverReparented) {
  Page& p = *first;
  ILMBranchPos* parent = p.central->GetParentBranchPos();
  const SXPointD at(p.DrawingOf(p.central)->GetOrigin().x + 400,
                    p.DrawingOf(p.central)->GetOrigin().y + 300);
  ASSERT_NE(parent, nullptr);
  // The new floating topic has the same parent as the central topic, which is why it is looked up
  // there as the second child, index 1.
  p.c->AddFloatingTopic(&at);
  ASSERT_EQ(parent->GetChildCount(), 2);
  ILMBranchPos* floating = parent->GetChildBranchPos(1);
  ASSERT_NE(floating, nullptr);
  ASSERT_NE(floating, p.central);
  for (const bool withShape : {false, true}) {
    SCOPED_TRACE(withShape);
    CSXDShapeDrawing* shape = withShape ? p.AddShape(0, 0, 30, 20) : nullptr;
    p.Dm()->SetHotDrawing(p.DrawingOf(floating));
    CSXDDrawKernelEventMoveDrawing move;
    // The shape comes first in the event and the central topic second. In this round the shape
    // must still be attached to the floating topic, although the central topic in the same event
    // has to be left where it is.
    if (shape) move.AddEntry(shape, 0, 0);
    move.AddEntry(p.DrawingOf(p.central), 0, 0);
    p.c->OnMoveDrawings(move);
    EXPECT_EQ(p.central->GetParentBranchPos(), parent);
    EXPECT_EQ(floating->GetChildCount(), 0);
    EXPECT_FALSE(floating->IsDescendantOf(p.central));
    if (shape) {
      EXPECT_EQ(p.c->FindDrawingOwner(shape), floating);
    }
  }
}

// A mixed drag gives both items to the target in one step: the topic becomes its child and the
// shape its attachment. One undo takes both back.
TEST_F(TransferTest, DraggingATopicAndAShapeOntoAnotherTopicReparentsAndPlacesTheShapeBeside) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  ILMBranchPos* y = m.AddTopic(p.central, u"Y");
  CSXDShapeDrawing* shape = p.AddShape(0, 0, 30, 20);
  p.Dm()->SetHotDrawing(p.DrawingOf(y));
  CSXDDrawKernelEventMoveDrawing move;
  move.AddEntry(p.DrawingOf(x), 0, 0);
  move.AddEntry(shape, 0, 0);
  const int32_t steps = m.Undo().GetUndoCount();
  p.c->OnMoveDrawings(move);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  EXPECT_EQ(x->GetParentBranchPos(), y);
  EXPECT_EQ(p.c->FindDrawingOwner(shape), y);
  CLMTopicDrawing* yd = p.DrawingOf(y);
  // The shape is 20 high and keeps a gap of 5, so its origin is 25 above the top of the topic box.
  // Sideways it stands 5 beyond the right edge, or, being 30 wide, 35 before the left one,
  // depending on the side chosen.
  EXPECT_DOUBLE_EQ(shape->GetOrigin().y, yd->GetOrigin().y - 20 - 5);
  EXPECT_TRUE(shape->GetOrigin().x == yd->GetOrigin().x + yd->GetSize().x + 5 ||
              shape->GetOrigin().x == yd->GetOrigin().x - 30 - 5);
  m.Undo().Undo();
  EXPECT_EQ(x->GetParentBranchPos(), p.central);
  EXPECT_EQ(p.c->FindDrawingOwner(shape), nullptr);
}

// Let go over its own sub-topic (or over itself), a topic dragged with a shape stays where it
// is in the tree and moves to where it was released; the shape hangs on no topic.
TEST_F(TransferTest, ATopicDraggedWithAShapeOntoItsOwnSubtopicMovesWhereReleased) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  ILMBranchPos* x1 = m.AddTopic(x, u"X1");
  ILMBranchPos* x11 = m.AddTopic(x1, u"X11");
  // Covers a child, a grandchild and the topic itself. Taking any of them as the new parent would
  // make the tree contain itself.
  for (ILMBranchPos* under : {x1, x11, x}) {
    SCOPED_TRACE(TopicName(under));
    CSXDShapeDrawing* shape = p.AddShape(0, 0, 30, 20);
    p.Dm()->SetHotDrawing(p.DrawingOf(under));
    CSXDDrawKernelEventMoveDrawing move;
    move.AddEntry(p.DrawingOf(x), 310, 170);
    move.AddEntry(shape, 0, 0);
    const int32_t steps = m.Undo().GetUndoCount();
    p.c->OnMoveDrawings(move);
    EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(x->GetParentBranchPos(), p.central);
    EXPECT_EQ(x11->GetParentBranchPos(), x1);
    EXPECT_EQ(p.c->FindDrawingOwner(shape), nullptr);
    EXPECT_EQ(x->GetPosition().x, 310);
    EXPECT_EQ(x->GetPosition().y, 170);
    // Takes back the move but not the shape, which was added in an earlier step. The check after
    // it shows that X has left 310, so the next round cannot pass merely because X was already
    // there.
    m.Undo().Undo();
    EXPECT_NE(x->GetPosition().x, 310);
  }
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

TEST_F(TransferTest, MoveToNewPagesMakesLinkedPagesInOneUndoStep) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  ILMBranchPos* x1 = m.AddTopic(x, u"X1");
  ILMBranchPos* y = m.AddTopic(p.central, u"Y");
  m.AddTopic(y, u"Y1");
  // The central topic is never a candidate, and X1 moves inside X.
  p.Select({p.DrawingOf(p.central), p.DrawingOf(x), p.DrawingOf(x1), p.DrawingOf(y)});
  const size_t pages = m.Pages().size();
  const int32_t steps = m.Undo().GetUndoCount();
  EXPECT_EQ(p.c->MoveSelectionToNewPages(*m.views), 2);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  ASSERT_EQ(m.Pages().size(), pages + 2);
  // New pages are appended, so the old page count is the index of the first one, which belongs to
  // X.
  CLPProject* made = m.Pages()[pages];
  EXPECT_EQ(made->GetName(), u"X");
  Page newPage(m, made);
  ILMBranchPos* movedCentral = newPage.central->GetParentBranchPos() ? newPage.central : nullptr;
  ASSERT_NE(movedCentral, nullptr);
  // The topic is reached through the first child of the new page's tree item, independently of
  // what the Page wrapper takes to be central.
  ILMBranchPos* centralTopic =
      m.Branches().FindBranchPosByTreeItem(made->GetTreeItemOf()->GetChild(0));
  ASSERT_NE(centralTopic, nullptr);
  EXPECT_EQ(centralTopic->GetBranch()->GetTask()->GetName(), u"X");
  ASSERT_EQ(centralTopic->GetChildCount(), 1);
  EXPECT_EQ(centralTopic->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName(), u"X1");
  EXPECT_NE(newPage.DrawingOf(centralTopic), nullptr);
  // The source topic stays, without its sub-tree, and the two link to each other.
  EXPECT_EQ(x->GetChildCount(), 0);
  // Both links are read back from their stored text and compared with targets built from the task
  // ids, so the test covers the stored form and both directions.
  CLMSingleHyperLink there, back;
  ASSERT_TRUE(there.FromString(x->GetBranch()->GetTask()->GetHyperlink()));
  ASSERT_TRUE(back.FromString(centralTopic->GetBranch()->GetTask()->GetHyperlink()));
  EXPECT_EQ(there.GetLink(0)->kind, kLinkTopic);
  EXPECT_EQ(there.GetLink(0)->target,
            MakeTopicLinkTarget(KernelIdOf(centralTopic->GetBranch()->GetTask())));
  EXPECT_EQ(back.GetLink(0)->target, MakeTopicLinkTarget(KernelIdOf(x->GetBranch()->GetTask())));

  // After this the objects of the new pages belong to an undone step, so the checks below go
  // through the old topics alone.
  m.Undo().Undo();
  EXPECT_EQ(m.Pages().size(), pages);
  EXPECT_EQ(x->GetChildCount(), 1);
  EXPECT_EQ(y->GetChildCount(), 1);
  EXPECT_TRUE(x->GetBranch()->GetTask()->GetHyperlink().empty());
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

// Takes one mixed text apart: lines may end in CR LF or in LF, the blank line and the final line
// end make no topic, and the file line becomes a picture. That leaves three topics.
TEST_F(TransferTest, DroppedTextMakesTopicsLineByLineAndAPictureFileMakesAPictureTopic) {
  Page& p = *first;
  TempDir dir;
  const std::string file = dir.file("drop.png").string();
  // Written to disk first, because the drop names the picture by its path. The width of 12 checked
  // below then shows that the picture was read from this file.
  ASSERT_TRUE(Picture(12, 8, 0xFF123456)->Image().save(QString::fromStdString(file)));
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  p.SelectTopic(x);
  const int32_t steps = m.Undo().GetUndoCount();
  p.c->DropText(u"one\r\n\r\ntwo\nfile://" + SXFromUtf8(file) + u"\n", 300, 200, p.Dm());
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1) << "one drop, one step";
  ASSERT_EQ(x->GetChildCount(), 3);
  EXPECT_EQ(
      RtfToPlainText(SXStringView(x->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName())),
      u"one");
  EXPECT_EQ(
      RtfToPlainText(SXStringView(x->GetChildBranchPos(1)->GetBranch()->GetTask()->GetName())),
      u"two");
  ILMBranchPos* pictureTopic = x->GetChildBranchPos(2);
  EXPECT_EQ(RtfToPlainText(SXStringView(pictureTopic->GetBranch()->GetTask()->GetName())), u"");
  auto* picture = dynamic_cast<TKBMContext*>(
      m.doc->GetDocumentPictures()->GetPicture(pictureTopic->GetBranch()->GetPictureId()));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 12);
  m.Undo().Undo();
  EXPECT_EQ(x->GetChildCount(), 0);
  // A name that is no picture, or no file at all, stays text.
  p.SelectTopic(x);
  p.c->DropText(u"/etc/hostname\nfile:///no/such.png", 0, 0, p.Dm());
  ASSERT_EQ(x->GetChildCount(), 2);
  EXPECT_EQ(
      RtfToPlainText(SXStringView(x->GetChildBranchPos(0)->GetBranch()->GetTask()->GetName())),
      u"/etc/hostname");
}

TEST_F(TransferTest, DropOffersDecideWhatTheMapAndTheOutlineTake) {
  Page& p = *first;
  CLMControllerDragDrop& drop = *p.c->GetDragDrop();
  ISXView* map = p.Dm();
  struct Case {
    std::vector<int32_t> offer;
    int32_t mapFormat;
    bool highlights;
  };
  // Where two formats are offered, the one listed first is taken, as rows two and three show by
  // swapping text and image. A topic is highlighted just for data that goes onto the topic itself,
  // such as a picture or a symbol, not for text or a record. An unknown format gives 0.
  const Case cases[] = {
      {{kCbfLmBranch, kSXImage}, kCbfLmBranch, false},
      {{kSXUnicodeString, kSXImage}, kSXUnicodeString, false},
      {{kSXImage, kSXUnicodeString}, kSXImage, true},
      {{kCbfLmQSymbol}, kCbfLmQSymbol, true},
      {{99}, 0, false},
  };
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  CLMTopicDrawing* d = p.DrawingOf(x);
  // Halfway across the box and 2 below its top, so the pointer is certainly over this topic.
  const SXPointD inside(d->GetOrigin().x + d->GetSize().x / 2, d->GetOrigin().y + 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapFormat);
    const auto n = int32_t(c.offer.size());
    EXPECT_EQ(drop.GetDropFormat(c.offer.data(), n, map), c.mapFormat);
    // Must agree with GetDropFormat: the drag is let in exactly when a format was found.
    // OnDragOver is sent for such drags alone.
    const bool entered = drop.OnDragEnter(c.offer.data(), n, inside.x, inside.y, map);
    EXPECT_EQ(entered, c.mapFormat != 0);
    if (entered) drop.OnDragOver(inside.x, inside.y, map);
    EXPECT_EQ(drop.GetDropTarget() == d, c.highlights);
    // Also sent after a drag that was turned away; either way no target may stay behind for the
    // next row.
    drop.OnDragLeave();
    EXPECT_EQ(drop.GetDropTarget(), nullptr);
  }
  // Another view takes nothing.
  const int32_t text = kSXUnicodeString;
  EXPECT_EQ(drop.GetDropFormat(&text, 1, nullptr), 0);
}

TEST_F(TransferTest, DroppingAQuickSymbolTogglesItAndAClipartOnTheMarginMakesAPictureTopic) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  CLMTopicDrawing* d = p.DrawingOf(x);
  CLMControllerDragDrop& drop = *p.c->GetDragDrop();
  const SXPointD inside(d->GetOrigin().x + d->GetSize().x / 2, d->GetOrigin().y + 2);
  const int32_t symbol = 5;
  // The same symbol is dropped twice on the same topic. The first drop adds it, the second takes
  // it off again, so the count goes from 1 to 0.
  for (int expected : {1, 0}) {
    const int32_t offer = kCbfLmQSymbol;
    drop.OnDragEnter(&offer, 1, inside.x, inside.y, p.Dm());
    drop.OnDragOver(inside.x, inside.y, p.Dm());
    drop.OnDropData(&symbol, 4, kCbfLmQSymbol, inside.x, inside.y, p.Dm());
    EXPECT_EQ(x->GetBranch()->GetQuickSymbolCount(), expected);
  }
  const SXPointD margin(d->GetOrigin().x + 1, d->GetOrigin().y + d->GetSize().y / 2);
  const int32_t offer = kCbfLmClipart;
  const int32_t clipart = 3;
  // The calls keep the order of a real drag, enter, over, then drop, because the target is set on
  // the way and not by the drop itself.
  drop.OnDragEnter(&offer, 1, margin.x, margin.y, p.Dm());
  drop.OnDragOver(margin.x, margin.y, p.Dm());
  ASSERT_EQ(drop.GetDropTarget(), d);
  drop.OnDropData(&clipart, 4, kCbfLmClipart, margin.x, margin.y, p.Dm());
  ASSERT_EQ(x->GetChildCount(), 1);
  // The clip-art index is stored unchanged as the picture id, and so stays below the ids from
  // 10000 up that document pictures have.
  EXPECT_EQ(x->GetChildBranchPos(0)->GetBranch()->GetPictureId(), 3);
  // Bytes of the wrong size are no index.
  const int16_t shortIndex = 1;
  drop.OnDropData(&shortIndex, 2, kCbfLmClipart, margin.x, margin.y, p.Dm());
  EXPECT_EQ(x->GetChildCount(), 1);
}

// Another program's clipboard or drag data that names no picture, or a quick symbol outside the
// library, changes nothing: no topic, picture, symbol or step, on a topic or on free space.
TEST_F(TransferTest, ForeignPictureAndSymbolNumbersChangeNothing) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  CLMTopicDrawing* d = p.DrawingOf(x);
  CLMControllerDragDrop& drop = *p.c->GetDragDrop();
  const SXPointD inside(d->GetOrigin().x + d->GetSize().x / 2, d->GetOrigin().y + 2);
  const SXPointD margin(d->GetOrigin().x + 1, d->GetOrigin().y + d->GetSize().y / 2);
  // Far enough from the only topics on the page to count as free space.
  const SXPointD space(d->GetOrigin().x + 3000, d->GetOrigin().y + 3000);
  // Plays a whole drag. The steps are counted right before the data is dropped, so just the drop
  // itself is measured, and the leave at the end resets the controller for the next call.
  auto dropAt = [&](const SXPointD& at, int32_t format, int32_t value) {
    drop.OnDragEnter(&format, 1, at.x, at.y, p.Dm());
    drop.OnDragOver(at.x, at.y, p.Dm());
    const int32_t before = m.Undo().GetUndoCount();
    drop.OnDropData(&value, 4, format, at.x, at.y, p.Dm());
    EXPECT_EQ(m.Undo().GetUndoCount(), before) << "dropped " << format;
    drop.OnDragLeave();
  };
  auto paste = [&](int32_t index, bool onTopic) {
    ISXClipboardController* clipboard = GetClipboardController();
    ASSERT_TRUE(clipboard->OpenClip(false));
    clipboard->SetFormatData(kCbfLmClipart, &index, 4);
    ASSERT_TRUE(clipboard->CloseClip());
    if (onTopic) {
      p.SelectTopic(x);
    } else {
      p.Select({});
    }
    // Selecting may be a step of its own: the paste adds none.
    const int32_t before = m.Undo().GetUndoCount();
    p.c->PasteClipboard();
    EXPECT_EQ(m.Undo().GetUndoCount(), before) << (onTopic ? "on a topic" : "on free space");
  };
  // Taken before the loops and compared after them, so an effect that a single step count missed
  // would still show up in the page as a whole.
  const std::string shown = DumpPage(*p.c);
  const int32_t picture = x->GetBranch()->GetPictureId();
  const size_t free = p.FreeDrawings().size();
  // Past the library's clip-art, below the first, and numbers of document pictures this
  // document does not have.
  for (const int32_t index :
       {UnreadLibrary::kClipartCount, 4999, 9999, -1, -7, 10000, 10777, 0x7FFFFFFF}) {
    SCOPED_TRACE(index);
    paste(index, true);
    paste(index, false);
    dropAt(margin, kCbfLmClipart, index);
    dropAt(inside, kCbfLmClipart, index);
    dropAt(space, kCbfLmClipart, index);
  }
  // Includes the lowest 32-bit number, which would break an index check that looks at the upper
  // end alone.
  for (const int32_t symbol : {-1, 100, 5000, int32_t(0x80000000)}) {
    SCOPED_TRACE(symbol);
    dropAt(inside, kCbfLmQSymbol, symbol);
    dropAt(space, kCbfLmQSymbol, symbol);
  }
  EXPECT_EQ(x->GetChildCount(), 0);
  EXPECT_EQ(x->GetBranch()->GetPictureId(), picture);
  EXPECT_EQ(x->GetBranch()->GetQuickSymbolCount(), 0);
  EXPECT_EQ(p.FreeDrawings().size(), free);
  EXPECT_EQ(DumpPage(*p.c), shown);
}

// A picture let go on a side of the box sits on that side, whether it is a picture of the
// clipboard or a clip-art dragged from the pane; the topic owns the style that says so.
TEST_F(TransferTest, APictureDroppedOnASideOfTheBoxSitsOnThatSide) {
  Page& p = *first;
  const auto picture = Picture(16, 16, 0xFF00AA00);
  // Each row gives a spot as a fraction of the box, the area the hit test should report, and the
  // placement to be stored. In these rows the placement is the area less 2: (0.15, 0.5) lies in
  // area 2 on the left and gives placement 0.
  const struct {
    double fx, fy;
    int32_t area, placement;
  } sides[] = {{0.15, 0.5, 2, 0}, {0.85, 0.5, 3, 1}, {0.5, 0.2, 4, 2}, {0.5, 0.8, 5, 3}};
  for (bool clipart : {false, true}) {
    for (const auto& side : sides) {
      // A new topic for every combination, so that no style or picture from an earlier round can
      // make a check pass.
      ILMBranchPos* x = m.AddTopic(p.central, u"X");
      CLMTopicDrawing* d = p.DrawingOf(x);
      const SXPointD local(d->GetSize().x * side.fx, d->GetSize().y * side.fy);
      // Confirms that the fractions still hit the intended area for the present size of the box,
      // before anything is dropped there.
      ASSERT_EQ(d->HitTestDropArea(local), side.area);
      const SXPointD at(d->GetOrigin().x + local.x, d->GetOrigin().y + local.y);
      const int32_t steps = m.Undo().GetUndoCount();
      if (clipart) {
        CLMControllerDragDrop& drop = *p.c->GetDragDrop();
        const int32_t offer = kCbfLmClipart;
        const int32_t index = 4;
        drop.OnDragEnter(&offer, 1, at.x, at.y, p.Dm());
        drop.OnDragOver(at.x, at.y, p.Dm());
        drop.OnDropData(&index, 4, kCbfLmClipart, at.x, at.y, p.Dm());
        EXPECT_EQ(x->GetBranch()->GetPictureId(), 4);
        EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
      } else {
        p.c->InsertPicture(picture.get(), &at, d, true, true);
        EXPECT_GE(x->GetBranch()->GetPictureId(), 10000);
      }
      // The side and the picture are one edit: one step, which one undo takes back whole.
      EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1) << side.area;
      EXPECT_EQ(x->GetChildCount(), 0) << side.area;
      CSXDStyle* own = d->GetStyle(true);
      ASSERT_NE(own, nullptr) << side.area;
      EXPECT_EQ(own->ReadLong(kLMPicturePlacement), side.placement) << side.area;
      // The style must be registered as belonging to this topic's branch, and the placement
      // recorded as set on it, not merely readable through the drawing.
      EXPECT_EQ(p.c->FindStyleOwner(own), x->GetBranch());
      EXPECT_TRUE(p.c->IsStyleAttributeRecorded(x, kLMPicturePlacement));
      ASSERT_TRUE(m.Undo().Undo());
      EXPECT_EQ(x->GetBranch()->GetPictureId(), -1) << side.area;
      EXPECT_FALSE(p.c->IsStyleAttributeRecorded(x, kLMPicturePlacement)) << side.area;
      // Redo has to succeed after the undo checks. It also leaves the picture in place, so each
      // round ends with the edit applied.
      ASSERT_TRUE(m.Undo().Redo());
    }
  }
}

// A picture pasted with several topics selected goes onto each of them in one undo step.
TEST_F(TransferTest, APicturePastedOntoSeveralTopicsIsOneStep) {
  Page& p = *first;
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  ILMBranchPos* y = m.AddTopic(p.central, u"Y");
  Offer(false, {}, false, false, true);
  // Both topics are selected after the clipboard is filled. The paste then has two targets but
  // must still record one step and store the picture once, hence the equal ids.
  p.Select({p.DrawingOf(x), p.DrawingOf(y)});
  const int32_t steps = m.Undo().GetUndoCount();
  p.c->PasteClipboard();
  EXPECT_EQ(m.Undo().GetUndoCount(), steps + 1);
  EXPECT_GE(x->GetBranch()->GetPictureId(), 10000);
  EXPECT_EQ(y->GetBranch()->GetPictureId(), x->GetBranch()->GetPictureId());
  ASSERT_TRUE(m.Undo().Undo());
  EXPECT_EQ(x->GetBranch()->GetPictureId(), -1);
  EXPECT_EQ(y->GetBranch()->GetPictureId(), -1);
  ASSERT_TRUE(m.Undo().Redo());
  EXPECT_GE(x->GetBranch()->GetPictureId(), 10000);
  EXPECT_EQ(y->GetBranch()->GetPictureId(), x->GetBranch()->GetPictureId());
}

TEST_F(TransferTest, PasteIsOfferedToTheOutlineOnlyForText) {
  Page& p = *first;
  CLMControllerDragDrop& drop = *p.c->GetDragDrop();
  Offer(false, {}, false, true, false);
  // Asks with text on the clipboard first; the second offer then replaces it with a record alone,
  // which the map still takes and a view that is not the map does not.
  EXPECT_TRUE(drop.CanPaste(p.Dm()));
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  const std::vector<uint8_t> record = RecordOf(p, {p.DrawingOf(x)});
  Offer(true, record, false, false, false);
  EXPECT_TRUE(drop.CanPaste(p.Dm()));
  EXPECT_FALSE(drop.CanPaste(nullptr));
}

TEST_F(TransferTest, UndoingAnAddLeavesNoRemovedTopicSelected) {
  Page& p = *first;
  p.SelectTopic(p.central);
  p.c->DropText(u"new", 100, 100, p.Dm());
  // The drop leaves the new topic as the only selected drawing, so the undo below removes the very
  // thing that is selected.
  ASSERT_EQ(p.c->SelectedDrawings().size(), 1u);
  ILMBranchPos* added = p.c->FirstSelectedTopic();
  ASSERT_NE(added, nullptr);
  m.Undo().Undo();
  // A removed drawing left in the selection would be handed to the next command. The central
  // topic, selected earlier, does not come back either, so no topic is selected at the end.
  for (CSXDDrawing* d : p.c->SelectedDrawings()) EXPECT_FALSE(d->IsDeleted());
  EXPECT_EQ(p.c->FirstSelectedTopic(), nullptr);
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

// Follows a free picture to its pixels: from the vector drawing to its first raster record with a
// known image, then to that image in the document of the given page. Gives 0 when there is none,
// which cannot be confused with the test colours, since those have full alpha.
QRgb RasterPixel(Page& p, CSXDDrawing* d) {
  auto* v = SXDCast<CSXDVectorDrawing>(d);
  for (size_t i = 0; v && i < v->GetRecordCount(); ++i) {
    if (v->GetRecordType(i) != VF_TYPE_RASTER) continue;
    const int32_t id = static_cast<VF_RASTER*>(v->GetRecord(i))->imageId;
    if (auto* image = dynamic_cast<TKBMContext*>(p.m.doc->GetRasterImages()->GetImage(id)))
      return image->Image().pixel(0, 0);
  }
  return 0;
}

TEST_F(TransferTest, AFreePicturePastedIntoAnotherDocumentShowsItsOwnPixels) {
  Page& p = *first;
  const SXPointD at(100, 100);
  // The temporary picture lives until the end of this statement, so the pointer passed in is valid
  // for this call only.
  p.c->InsertPicture(Picture(8, 8, 0xFFFF0000).get(), &at, nullptr, false, false);
  ASSERT_EQ(p.FreeDrawings().size(), 1u);
  ASSERT_EQ(RasterPixel(p, p.FreeDrawings()[0]), 0xFFFF0000u);
  p.Select({p.FreeDrawings()[0]});
  p.c->CopySelection();

  MapEditDoc other;
  Page there(other, dynamic_cast<CLPProject*>(other.doc->AddPage()));
  // The target already holds a blue picture of its own. Should the red one arrive under an image
  // id that is in use here, it has to be given another, or it would show blue pixels or replace
  // them.
  there.c->InsertPicture(Picture(8, 8, 0xFF0000FF).get(), &at, nullptr, false, false);
  there.Select({});
  there.c->PasteClipboard();
  ASSERT_EQ(there.FreeDrawings().size(), 2u);
  EXPECT_EQ(RasterPixel(there, there.FreeDrawings()[0]), 0xFF0000FFu);
  EXPECT_EQ(RasterPixel(there, there.FreeDrawings()[1]), 0xFFFF0000u);
}

}  // namespace
}  // namespace ideora::test

namespace ideora::test {
namespace {

// The manager is dereferenced at once, so the document's kernel must have one. It is looked up per
// document, which lets the same helpers count in the source and in the target.
CLPResourceManager& ResourcesOf(MapEditDoc& m) {
  return *GetManagerAs<CLPResourceManager>(*m.doc->GetKernel()->GetObjectManager(),
                                           ll_LPResourceManager);
}

CLPAssignmentManager& AssignmentsOf(MapEditDoc& m) {
  return *GetManagerAs<CLPAssignmentManager>(*m.doc->GetKernel()->GetObjectManager(),
                                             ll_LPAssignmentManager);
}

// The resources assigned to a topic's task, by name and use.
std::string AssignedTo(MapEditDoc& m, ILMBranchPos* topic) {
  // An empty result means no assignment. The use is printed with the six decimals of
  // std::to_string, so Ann at 0.5 reads "Ann 0.500000;".
  std::string out;
  for (IteratorT<ILPAssignment*> it =
           AssignmentsOf(m).GetTaskAssignments(topic->GetBranch()->GetTask(), 0);
       !it.IsEnd(); it.Next()) {
    ILPAssignment* a = it.Get();
    out += SXToUtf8(a->GetResource()->GetName()) + " " + std::to_string(a->GetUse()) + ";";
  }
  return out;
}

int32_t ResourceCount(MapEditDoc& m) {
  int32_t n = 0;
  for (IteratorT<ILPResource*> it = ResourcesOf(m).GetResources(); !it.IsEnd(); it.Next()) ++n;
  return n;
}

// Stands in for the message box: it keeps the text and answers Ok at once, so a test never waits
// for a user and can count what would have been shown.
class CountingMessages : public ISXMessageBoxPresenter {
 public:
  SXMessageBoxAnswer Present(const SXMessageBoxRequest& request) override {
    texts.push_back(request.text);
    return SXMessageBoxAnswer::Ok;
  }
  std::vector<SXString> texts;
};

// A topic whose task has a resource assigned travels with its resource and its assignment,
// however it travels; a resource the target already has (same name and settings) is shared.
TEST_F(TransferTest, ATopicWithAnAssignedResourceTravelsWithItsResourceAndAssignment) {
  Page& p = *first;
  CountingMessages messages;
  // The global presenter now points to a local object, so the last line of the test puts the
  // previous one back.
  ISXMessageBoxPresenter* previous = SXSetMessageBoxPresenter(&messages);
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  m.AddTopic(x, u"X1");
  m.Command([&] {
    ILPResource* ann = ResourcesOf(m).AddResource(0, true);
    ann->SetName(u"Ann");
    AssignmentsOf(m).AddAssignment(ann, x->GetBranch()->GetTask(), 0.5);
  });
  const std::string assigned = AssignedTo(m, x);
  ASSERT_EQ(assigned, "Ann 0.500000;");
  ASSERT_EQ(ResourceCount(m), 1);

  struct Case {
    const char* name;
    // Returns the topic that arrived, or null, so the checks in the loop are the same for each way
    // of travelling. The lambdas capture by reference and so see the current value of x.
    std::function<ILMBranchPos*()> transfer;  // the copy that arrived
  };
  const Case cases[] = {
      {"copy and paste",
       [&] {
         p.SelectTopic(x);
         p.c->CopySelection();
         p.SelectTopic(p.central);
         p.c->PasteClipboard();
         return LastChild(p.central);
       }},
      {"cut and paste",
       [&] {
         p.SelectTopic(x);
         p.c->CutSelection();
         // X was the only topic under the central one, so zero shows that the cut removed it
         // before the paste brings it back.
         EXPECT_EQ(p.central->GetChildCount(), 0);
         p.SelectTopic(p.central);
         p.c->PasteClipboard();
         return LastChild(p.central);
       }},
      {"Ctrl-drag",
       [&] {
         uint8_t veto = 0;
         const SLMPoint at = x->GetPosition();
         CSXDDrawKernelEventBeforeEndMoving copy(40, 30, 0x2, &veto);
         copy.AddEntry(p.DrawingOf(x), at.x + 40, at.y + 30);
         p.c->OnBeforeEndMoving(copy);
         EXPECT_EQ(veto, 1);
         return LastChild(p.central);
       }},
      {"move to a new page",
       [&]() -> ILMBranchPos* {
         p.SelectTopic(x);
         const size_t pages = m.Pages().size();
         EXPECT_EQ(p.c->MoveSelectionToNewPages(*m.views), 1);
         // ASSERT cannot be used in a function that returns a value, so a missing page is reported
         // as null and the loop's own ASSERT stops the test.
         if (m.Pages().size() != pages + 1) return nullptr;
         CLPProject* made = m.Pages()[pages];
         return m.Branches().FindBranchPosByTreeItem(made->GetTreeItemOf()->GetChild(0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t steps = m.Undo().GetUndoCount();
    ILMBranchPos* arrived = c.transfer();
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->GetBranch()->GetTask()->GetName(), u"X");
    ASSERT_EQ(arrived->GetChildCount(), 1);
    EXPECT_EQ(AssignedTo(m, arrived), assigned);
    EXPECT_EQ(ResourceCount(m), 1) << "the pasted resource is the one the map has";
    EXPECT_TRUE(messages.texts.empty());
    // Back to the one topic with its assignment.
    while (m.Undo().GetUndoCount() > steps) m.Undo().Undo();
    // The cases record different numbers of steps, which is why the loop above goes by the count
    // and not by a fixed number of undos.
    ASSERT_EQ(p.central->GetChildCount(), 1);
    // Looked up again instead of relying on the old pointer after a cut and its undo. The lambdas
    // refer to this variable, so the next case starts from the topic found here.
    x = p.central->GetChildBranchPos(0);
    EXPECT_EQ(AssignedTo(m, x), assigned);
  }

  // Into another document, the resource comes along.
  p.SelectTopic(x);
  p.c->CopySelection();
  MapEditDoc other;
  Page elsewhere(other, dynamic_cast<CLPProject*>(other.doc->AddPage()));
  elsewhere.SelectTopic(elsewhere.central);
  elsewhere.c->PasteClipboard();
  ASSERT_EQ(elsewhere.central->GetChildCount(), 1);
  EXPECT_EQ(AssignedTo(other, LastChild(elsewhere.central)), assigned);
  // One resource in the other document is the one that came with the topic, since the test adds
  // none there itself.
  EXPECT_EQ(ResourceCount(other), 1);
  SXSetMessageBoxPresenter(previous);
}

// A record that cannot be taken is said so, and a command that made nothing answers nothing
// made: a resource that no assignment of the record uses is refused.
TEST_F(TransferTest, ARefusedRecordIsReportedAndChangesNothing) {
  Page& p = *first;
  CountingMessages messages;
  ISXMessageBoxPresenter* previous = SXSetMessageBoxPresenter(&messages);
  ILMBranchPos* x = m.AddTopic(p.central, u"X");
  m.Command([&] { ResourcesOf(m).AddResource(0, true)->SetName(u"Lone"); });
  CSXArch ar(nullptr, 0, false);
  p.c->WriteTransferRecord({p.DrawingOf(x)}, ar, nullptr, nullptr);
  std::vector<uint8_t> record = Bytes(ar);
  // The same record with the lone resource (and its calendar) written into its object set.
  CSXObjectManager& objects = *m.doc->GetKernel()->GetObjectManager();
  // The walk keeps the last resource it meets. Just one was added, so this is the one named
  // "Lone".
  ILPResource* lone = nullptr;
  for (IteratorT<ILPResource*> it = ResourcesOf(m).GetResources(); !it.IsEnd(); it.Next())
    lone = it.Get();
  ASSERT_NE(lone, nullptr);
  CSXArch set(nullptr, 0, false);
  // The same topic is written as a set twice, with the resource and without it, so that one set
  // can be exchanged for the other inside a finished record.
  objects.WriteObjectSet(set, {KernelIdOf(x->GetTreeItem()), KernelIdOf(lone)});
  CSXArch plain(nullptr, 0, false);
  objects.WriteObjectSet(plain, {KernelIdOf(x->GetTreeItem())});
  const std::vector<uint8_t> withLone = Bytes(set);
  const std::vector<uint8_t> without = Bytes(plain);
  ASSERT_GE(record.size(), without.size());
  // The exchange works only if the record really begins with the plain set. This is checked byte
  // by byte before the tail is cut at that length.
  ASSERT_TRUE(std::equal(without.begin(), without.end(), record.begin()));
  // The larger set followed by the rest of the true record. If the plain set took 300 of 900
  // bytes, bytes 300 to 899 are appended unchanged, so the unused resource is the one thing that
  // differs.
  std::vector<uint8_t> hostile = withLone;
  hostile.insert(hostile.end(), record.begin() + static_cast<std::ptrdiff_t>(without.size()),
                 record.end());

  const std::vector<uint8_t> before = Stored(p);
  const int32_t steps = m.Undo().GetUndoCount();
  p.SelectTopic(p.central);
  EXPECT_FALSE(Paste(p, hostile));
  EXPECT_EQ(Stored(p), before);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps);
  EXPECT_EQ(ResourceCount(m), 1);
  EXPECT_TRUE(messages.texts.empty()) << "the caller of the record says what failed";
  // From the clipboard, the paste says why nothing came.
  ISXClipboardController* clipboard = GetClipboardController();
  ASSERT_TRUE(clipboard->OpenClip(false));
  clipboard->SetFormatData(kCbfLmBranch, hostile.data(), static_cast<int32_t>(hostile.size()));
  clipboard->CloseClip();
  // The same bytes are refused again, but here the user asked for the paste, so exactly one
  // message is expected where the direct call gave none.
  p.c->PasteClipboard();
  EXPECT_EQ(Stored(p), before);
  EXPECT_EQ(m.Undo().GetUndoCount(), steps);
  EXPECT_EQ(messages.texts.size(), 1u);
  // The plain record still pastes.
  EXPECT_TRUE(Paste(p, record));
  EXPECT_EQ(p.central->GetChildCount(), 2);
  SXSetMessageBoxPresenter(previous);
}

}  // namespace
}  // namespace ideora::test
