#include "document/file/CLMTopicDataManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <filesystem>

#include "document/CLMDocument.h"
#include "drawing/states/CSXDDrawKernelEvents.h"
#include "drawing/styles/CSXDStyleManager.h"
#include "drawing/styles/CSXDStyleAttrib.h"
#include "drawing/styles/CSXDStyle.h"
#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/kernel/LMStyleAttributes.h"
#include "mapdrawing/topic/CLMTextMeasurer.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapmodel/branch/ILMBranch.h"
#include "planning/task/CLPTask.h"
#include "tests/document/DocumentFixture.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKGraphicsStartup.h"
#include "view/text/CSXRichTextService.h"

namespace {

namespace fs = std::filesystem;
using namespace ideora::test;

SXString U(const fs::path& p) {
  return SXFromUtf8(p.string());
}

// A text in a pinned font, so that its size does not depend on the machine's default font.
const SXString kPinned =
    u"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 Pinned topic text}";

TKBMContext* Picture(int w, int h, uint8_t shade) {
  auto* p = new TKBMContext();
  p->Create(w, h);
  p->Image().fill(QColor(shade, 40, 200));
  return p;
}

class ClipartPictures : public ILMApplicationPictures {
 public:
  ISXPicture* GetClipartImage(int32_t index) override { return index == 7 ? &clipart : nullptr; }
  ISXPicture* GetQuickSymbolImage(int32_t) override { return nullptr; }
  TKBMContext clipart;
};

class TopicDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphicsStartup();
    doc_ = NewDocument();
    doc_->AddPage();
    topics_ = doc_->GetTopicDataManager();
    dm_ = doc_->GetDrawKernel()->GetMapDrawManager();
    dm_->SetPictureSources(&doc_->GetShapeTable(), doc_->GetCustomPictures(),
                           doc_->GetDocumentPictures());
  }
  // A topic drawing bound to the position, as a map view makes it.
  CLMTopicDrawing* Bind(ILMBranchPos* position) {
    CLMTopicDrawing* d = nullptr;
    doc_->GetDrawKernel()->GetContext()->BeginChange();
    d = SXDCast<CLMTopicDrawing>(dm_->CreateDrawing(&CLMTopicDrawing::classID));
    d->SetTopicData(topics_);
    doc_->GetDrawKernel()->GetContext()->EndChange();
    topics_->BindTopicData(position, d);
    return d;
  }
  ILMBranchPos* Root() { return Central(*doc_, Pages(*doc_)[0]); }

  TempDir dir_;
  std::unique_ptr<CLMDocument> doc_;
  CLMTopicDataManager* topics_ = nullptr;
  CLMIdeoraDrawManager* dm_ = nullptr;
};

TEST_F(TopicDataTest, TopicDataFollowsTheKernelThroughUndo) {
  ASSERT_NE(Root(), nullptr);
  EXPECT_NE(topics_->FindTopicData(Root()->GetBranch()), nullptr);
  const size_t before = topics_->GetTopicDataCount();
  doc_->BeginCommand();
  ILMBranchPos* added = AddTopic(*doc_, Root(), u"Added");
  doc_->EndCommand();
  ILMBranch* topic = added->GetBranch();
  CLLMTopicData* data = topics_->FindTopicData(topic);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(topics_->GetTopicDataCount(), before + 1);
  EXPECT_EQ(data->GetInplaceText(), u"Added");
  ASSERT_TRUE(doc_->GetUndoManager()->Undo());
  EXPECT_EQ(topics_->FindTopicData(topic), nullptr);
  EXPECT_EQ(topics_->GetTopicDataCount(), before);
  ASSERT_TRUE(doc_->GetUndoManager()->Redo());
  EXPECT_EQ(topics_->FindTopicData(topic), data);
}

TEST_F(TopicDataTest, SizesWithoutADrawingMeasureTheTextAtTheDefaultWidth) {
  CSXRichTextService service;
  double w = 0;
  double h = 0;
  ASSERT_TRUE(service.Measure(w, h, kPinned, 227));
  const TSXPoint<double> size = topics_->CalculateTopicSize(kPinned, nullptr, nullptr);
  // No style: margins of 20 around the text.
  EXPECT_NEAR(size.x, w + 40, 1.0);
  EXPECT_NEAR(size.y, h + 40, 1.0);
  // Roughly what DejaVu Sans at 10 points takes, wherever the test runs.
  EXPECT_GT(w, 80);
  EXPECT_LT(w, 160);
  // Measured once, then answered from memory.
  const size_t measured = topics_->GetMeasurer().GetMeasureCount();
  topics_->CalculateTopicSize(kPinned, nullptr, nullptr);
  EXPECT_EQ(topics_->GetMeasurer().GetMeasureCount(), measured);

  // The size query of the branch manager uses the current theme's style of the topic's key.
  ILMBranchPos* main = AddTopic(*doc_, Root(), kPinned);
  EXPECT_EQ(CLMTopicDataManager::StyleKeyOf(Root()), 0);
  EXPECT_EQ(CLMTopicDataManager::StyleKeyOf(main), 1);
  EXPECT_EQ(CLMTopicDataManager::StyleKeyOf(AddTopic(*doc_, main, u"x")), 2);
  SLMBranchSizeQuery query;
  query.object = main;
  ASSERT_TRUE(topics_->OnKernelMessage(query));
  const TSXPoint<double> planned = topics_->CalculatePositionSize(main);
  EXPECT_EQ(query.width, planned.x);
  EXPECT_EQ(query.height, planned.y);
}

// After an open the stored text sizes answer for their texts once a sample of them measures the
// same here, each drawing for its own text: the measurer keeps only what it measured. A text
// stored with two sizes is measured again in every copy, whichever copy differs.
TEST_F(TopicDataTest, ATextStoredWithTwoSizesIsMeasuredAgain) {
  // The sample takes every second drawing of the 48; the shared text sits at 1, 3 and 5, where
  // the sample does not look.
  constexpr int kDrawings = 2 * static_cast<int>(CLMTopicDataManager::kTrustSample);
  const auto text = [](int i) {
    return u"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 Topic " +
           SXFromUtf8(std::to_string(i == 3 || i == 5 ? 1 : i)) + u"}";
  };
  CLMTextMeasurer reference;
  std::vector<SXPointD> measured;
  for (int i = 0; i < kDrawings; ++i) {
    SXPointD size;
    ASSERT_TRUE(reference.MeasureAnew(text(i), CLMTopicDataManager::kDefaultWrapWidth, size));
    measured.push_back(size);
  }
  struct Case {
    const char* name;
    int stale;  // the drawing stored with a size of its own; -1 for none
    size_t measuredAgain;
  };
  for (const Case& c : {Case{"all copies agree", -1, 0}, Case{"the first is stale", 1, 1},
                        Case{"the second is stale", 3, 1}, Case{"the last is stale", 5, 1}}) {
    SCOPED_TRACE(c.name);
    CLMTextMeasurer& measurer = topics_->GetMeasurer();
    measurer.Clear();
    std::vector<CLMTopicDrawing*> drawings;
    doc_->GetDrawKernel()->GetContext()->BeginChange();
    for (int i = 0; i < kDrawings; ++i) {
      auto* d = SXDCast<CLMTopicDrawing>(dm_->CreateDrawing(&CLMTopicDrawing::classID));
      d->SetTopicData(topics_);
      // As an opened topic stands: its text is yet to be laid out.
      const SXString t = text(i);
      d->SetText(t.c_str());
      CLMTopicDrawingProp* f = d->MutableTopicFields();
      f->textSize = measured[static_cast<size_t>(i)];
      if (i == c.stale) f->textSize = {f->textSize.x - 3, f->textSize.y - 2};
      drawings.push_back(d);
    }
    doc_->GetDrawKernel()->GetContext()->EndChange();
    const size_t beforeTrust = measurer.GetMeasureCount();
    ASSERT_TRUE(topics_->TrustStoredTextSizes(drawings));
    // Only the sample's answers are kept, none taken over from the drawings.
    EXPECT_EQ(measurer.GetEntryCount(), measurer.GetMeasureCount() - beforeTrust);
    const size_t before = measurer.GetMeasureCount();
    for (int i = 0; i < kDrawings; ++i)
      EXPECT_EQ(drawings[static_cast<size_t>(i)]->MeasureLaidText(),
                measured[static_cast<size_t>(i)])
          << i;
    EXPECT_EQ(measurer.GetMeasureCount() - before, c.measuredAgain);
  }
}

// Within a size batch each style is read once; each style still sizes with its own values, and
// a style changed after the batch ends is read again.
TEST_F(TopicDataTest, ASizeBatchKeepsEachStylesValuesApartAndForgetsThemAtItsEnd) {
  CLMIdeoraDrawKernel* kernel = doc_->GetDrawKernel();
  auto setMargins = [&](CSXDStyle* style, double x, double y) {
    kernel->GetContext()->BeginChange();
    if (!style->GetOwnAttrib(kLMTopicMargins))
      style->AddAttrib(kLMTopicMargins, &CSXDStyleAttribRect::classID);
    dynamic_cast<CSXDStyleAttribRect*>(style->GetOwnAttrib(kLMTopicMargins))
        ->SetRect(SXRectD(x, y, x, y));
    kernel->GetContext()->EndChange();
  };
  kernel->GetContext()->BeginChange();
  CSXDStyle* plain = kernel->GetStyles()->CreateStyleFrom(true, true);
  CSXDStyle* wide = kernel->GetStyles()->CreateStyleFrom(true, true);
  kernel->GetContext()->EndChange();
  setMargins(wide, 40, 30);
  const std::map<CSXDStyle*, TSXPoint<double>> alone = {
      {nullptr, topics_->CalculateTopicSize(kPinned, nullptr, nullptr)},
      {plain, topics_->CalculateTopicSize(kPinned, plain, nullptr)},
      {wide, topics_->CalculateTopicSize(kPinned, wide, nullptr)}};
  EXPECT_NE(alone.at(plain), alone.at(wide));
  {
    CLMTopicDataManager::CSizeBatch batch(topics_);
    for (CSXDStyle* style : std::vector<CSXDStyle*>{plain, wide, nullptr, wide, plain, nullptr})
      EXPECT_EQ(topics_->CalculateTopicSize(kPinned, style, nullptr), alone.at(style));
  }
  setMargins(plain, 60, 50);
  const TSXPoint<double> after = topics_->CalculateTopicSize(kPinned, plain, nullptr);
  EXPECT_DOUBLE_EQ(after.x, alone.at(plain).x + 80);
  EXPECT_DOUBLE_EQ(after.y, alone.at(plain).y + 60);
}

TEST_F(TopicDataTest, ABoundDrawingGetsItsLayoutAndReportsItsNewSize) {
  doc_->GetProperties()->SetBool(kPropAutoNumbering, false);
  ILMBranchPos* main = AddTopic(*doc_, Root(), kPinned);
  doc_->GetKernel()->BeginChange();
  for (int32_t s : {3, 8, 12}) main->GetBranch()->AddQuickSymbol(s, -1);
  doc_->GetKernel()->EndChange();
  CLMTopicDrawing* d = Bind(main);
  struct Sizes : CSXDDrawKernelEventListener {
    int OnEvent(Event& e) override {
      if (e.GetID() == kSXDEventResizeDrawing) {
        auto& r = static_cast<CSXDDrawKernelEventResizeDrawing&>(e);
        sizes.push_back({r.width, r.height});
      }
      return 0;
    }
    std::vector<SXPointD> sizes;
  } sizes;
  dm_->GetEventManager().AttachListener(&sizes);
  doc_->GetDrawKernel()->GetContext()->BeginChange();
  d->SetText(SXString(kPinned));
  const SXPointD size = topics_->UpdateTopicDrawing(main);
  doc_->GetDrawKernel()->GetContext()->EndChange();
  dm_->GetEventManager().DetachListener(&sizes);

  const CLMTopicDrawingProp* f = d->TopicFields();
  EXPECT_EQ(f->extras->symbolIds, (std::vector<int32_t>{3, 8, 12}));
  EXPECT_EQ(f->extras->symbolStripSize, (SXPointD{64, 20}));
  // The default style of the map: margins 20, gap 10, shape 1.
  EXPECT_EQ(f->box.left, 20);
  EXPECT_EQ(f->box.top, 20);
  EXPECT_EQ(f->textOffset, (SXPointD{74, 0}));
  EXPECT_NEAR(size.x, 64 + 10 + f->textSize.x + 40, 1e-9);
  EXPECT_EQ(size, d->GetSize());
  ASSERT_FALSE(sizes.sizes.empty());
  EXPECT_EQ(sizes.sizes.back(), size);
  // The text zone lies over the text, the third symbol 44 right of the strip.
  EXPECT_EQ(f->textZone->GetOrigin(), (SXPointD{94, 20}));
  EXPECT_EQ(f->textZone->GetSize(), f->textSize);
}

// A drawing laid out for its position carries that position's number, whether the topic data
// bound the pair itself or answers from links taken over from a page view (as after an open),
// where the lay-out is told the position rather than looking it up.
TEST_F(TopicDataTest, ALaidOutDrawingCarriesItsOwnPositionsNumber) {
  doc_->GetProperties()->SetBool(kPropAutoNumbering, true);
  std::vector<ILMBranchPos*> positions;
  for (const char16_t* name : {u"one", u"two", u"three"})
    positions.push_back(AddTopic(*doc_, Root(), name));
  std::map<bool, std::vector<SXString>> numbers;
  for (const bool fromLinks : {false, true}) {
    SCOPED_TRACE(fromLinks ? "from links" : "bound here");
    CLMTopicDataManager::LinkMap links;
    CLMTopicDataManager::KeyMap keys;
    std::vector<CLMTopicDrawing*> drawings;
    doc_->GetDrawKernel()->GetContext()->BeginChange();
    for (ILMBranchPos* p : positions) {
      auto* d = SXDCast<CLMTopicDrawing>(dm_->CreateDrawing(&CLMTopicDrawing::classID));
      d->SetTopicData(topics_);
      d->SetText(p->GetBranch()->GetTask()->GetName());
      drawings.push_back(d);
      links.Set(p, d);
      keys.Set(d, p);
    }
    doc_->GetDrawKernel()->GetContext()->EndChange();
    if (fromLinks) {
      ASSERT_TRUE(topics_->TakeLinks(this, links, keys));
    } else {
      for (size_t i = 0; i < positions.size(); ++i)
        topics_->BindTopicData(positions[i], drawings[i]);
    }
    doc_->GetDrawKernel()->GetContext()->BeginChange();
    for (size_t i = 0; i < positions.size(); ++i)
      topics_->UpdateBoundTopicDrawing(positions[i], drawings[i]);
    doc_->GetDrawKernel()->GetContext()->EndChange();
    for (CLMTopicDrawing* d : drawings) {
      CLMTopicDrawing::StoredText stored;
      ASSERT_TRUE(d->ReadStoredText(stored));
      numbers[fromLinks].push_back(stored.extras->numberText);
    }
    topics_->ReleaseLinks(this);
    for (ILMBranchPos* p : positions) topics_->RemoveTopicData(p);
  }
  const std::vector<SXString>& own = numbers[false];
  ASSERT_EQ(own.size(), 3u);
  EXPECT_FALSE(own[0].empty());
  EXPECT_NE(own[0], own[1]);
  EXPECT_NE(own[1], own[2]);
  EXPECT_EQ(numbers[true], own);
}

TEST_F(TopicDataTest, SharedPicturesAreWrittenOnceAndComeBackAsDocumentPictures) {
  ClipartPictures app;
  app.clipart.Create(3, 2);
  ILMApplicationPictures* previous = LMSetApplicationPictures(&app);
  const int32_t shared = doc_->GetDocumentPictures()->GetOrAddId(Picture(5, 4, 10));
  const int32_t shape = doc_->GetCustomPictures()->GetOrAddId(Picture(6, 6, 90));
  ILMBranchPos* a = AddTopic(*doc_, Root(), u"a");
  ILMBranchPos* b = AddTopic(*doc_, Root(), u"b");
  ILMBranchPos* c = AddTopic(*doc_, Root(), u"c");
  ILMBranchPos* lost = AddTopic(*doc_, Root(), u"lost");
  doc_->GetKernel()->BeginChange();
  a->GetBranch()->SetPictureId(shared);
  b->GetBranch()->SetPictureId(shared);
  c->GetBranch()->SetPictureId(7);     // a clipart of the application
  lost->GetBranch()->SetPictureId(5);  // a clipart this machine does not have
  doc_->GetKernel()->EndChange();
  for (ILMBranchPos* p : {a, b, c, lost}) Bind(p);
  topics_->FindTopicDrawing(b)->SetShapePictureId(shape);

  CSXMemoryFile file(1024, 1024);
  {
    CSXArch ar(file, false);
    ASSERT_TRUE(topics_->Serialize(ar));
  }
  CSXArch in(const_cast<void*>(file.GetBuffer()), static_cast<size_t>(file.GetPosition()), true);
  int32_t n = 0;
  in.ReadLong(n);
  EXPECT_EQ(static_cast<size_t>(n), topics_->GetTopicDataCount());
  for (int32_t i = 0; i < 2 * n; ++i) {
    int32_t id = 0;
    in.ReadLong(id);
  }
  int32_t groups = 0;
  in.ReadLong(groups);
  EXPECT_EQ(groups, 2);  // the shared picture and the clipart; the lost clipart is left out
  int32_t width = 0;
  in.ReadLong(width);
  EXPECT_EQ(width, 5);

  const fs::path path = dir_.file("pictures.qvid");
  ASSERT_TRUE(doc_->SaveToFile(U(path)));
  LMSetApplicationPictures(previous);
  // The same file seeds the document fuzz target with topic records and pictures.
  if (const char* folder = std::getenv("IDEORA_WRITE_SEEDS")) {
    fs::create_directories(folder);
    fs::copy_file(path, fs::path(folder) / "map-topic-pictures.qvid",
                  fs::copy_options::overwrite_existing);
  }
  auto loaded = NewDocument();
  ASSERT_TRUE(loaded->LoadFromFile(U(path)));
  CLMTopicDataManager* topics = loaded->GetTopicDataManager();
  ILMBranchPos* root = Central(*loaded, Pages(*loaded)[0]);
  ASSERT_EQ(root->GetChildCount(), 4);
  std::map<SXString, ILMBranchPos*> byName;
  for (int32_t i = 0; i < 4; ++i) {
    ILMBranchPos* p = root->GetChildBranchPos(i);
    byName[p->GetBranch()->GetTask()->GetName()] = p;
  }
  const int32_t ida = byName[u"a"]->GetBranch()->GetPictureId();
  const int32_t idc = byName[u"c"]->GetBranch()->GetPictureId();
  EXPECT_GE(ida, 10000);
  EXPECT_EQ(byName[u"b"]->GetBranch()->GetPictureId(), ida);
  EXPECT_GE(idc, 10000);
  EXPECT_NE(idc, ida);
  EXPECT_EQ(loaded->GetDocumentPictures()->GetPicture(ida)->GetWidth(), 5);
  EXPECT_EQ(loaded->GetDocumentPictures()->GetPicture(idc)->GetWidth(), 3);
  EXPECT_EQ(byName[u"lost"]->GetBranch()->GetPictureId(), 5);
  EXPECT_EQ(topics->GetTopicDataCount(), topics_->GetTopicDataCount());
  // The shape picture waits for the drawing of its position.
  const int32_t loadedShape = topics->GetLoadedShapePicture(byName[u"b"]);
  ASSERT_GE(loadedShape, 0);
  EXPECT_EQ(loaded->GetCustomPictures()->GetPicture(loadedShape)->GetWidth(), 6);
  EXPECT_EQ(topics->GetLoadedShapePicture(byName[u"a"]), -1);
  auto* dm = loaded->GetDrawKernel()->GetMapDrawManager();
  loaded->GetDrawKernel()->GetContext()->BeginChange();
  auto* drawing = SXDCast<CLMTopicDrawing>(dm->CreateDrawing(&CLMTopicDrawing::classID));
  loaded->GetDrawKernel()->GetContext()->EndChange();
  topics->ApplyCustomImage(byName[u"b"]);  // nothing bound yet
  topics->BindTopicData(byName[u"b"], drawing);
  topics->ApplyCustomImage(byName[u"b"]);
  EXPECT_EQ(drawing->GetShapePictureId(), loadedShape);
}

std::vector<uint8_t> Item(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  return out;
}

// Damaged items are refused whole: no topic data, no picture and no shape picture is taken.
TEST_F(TopicDataTest, DamagedItemsChangeNothing) {
  ILMBranchPos* a = AddTopic(*doc_, Root(), u"a");
  auto id = [](ILMBranchPos* p) { return dynamic_cast<CSXObject*>(p->GetBranch())->GetID(); };
  const int32_t topic = id(a);
  const int32_t position = dynamic_cast<CSXObject*>(a)->GetID();
  const size_t data = topics_->GetTopicDataCount();
  const size_t pictures = doc_->GetDocumentPictures()->GetPictures().size();
  const std::vector<std::vector<uint8_t>> cases = {
      Item({1, topic, 999999, 0, 0}),                 // an owner that is no object
      Item({1, topic, position, 0, 0}),               // an owner that is no topic
      Item({0x7FFFFFFF, 0, 0}),                       // more entries than bytes
      Item({-1, 0, 0}),                               // a negative count
      Item({0, 1, 0, 0, 0, 1, 999999, 0}),            // an empty picture with an unknown topic
      Item({0, 1, 5, 5, 0x7FFFFFF0}),                 // picture bytes past the end
      Item({0, 0, 1, 0, 0, 0, 2, position, 999999}),  // a position that is no object
      Item({0, 0}),                                   // cut short
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<uint8_t> bytes = cases[i];
    CSXArch ar(bytes.data(), bytes.size(), true);
    EXPECT_FALSE(topics_->Serialize(ar) && !ar.HasError()) << i;
    EXPECT_EQ(topics_->GetTopicDataCount(), data) << i;
    EXPECT_EQ(doc_->GetDocumentPictures()->GetPictures().size(), pictures) << i;
    EXPECT_EQ(topics_->GetLoadedShapePicture(a), -1) << i;
  }
  // The sound form of the same item is taken.
  std::vector<uint8_t> good = Item({1, topic, topic, 0, 0});
  CSXArch ar(good.data(), good.size(), true);
  EXPECT_TRUE(topics_->Serialize(ar));
}

// A topic listed more than once keeps its first entry, whether the load fills an empty list (an
// opened file) or adds to one that has entries; a topic that has its data keeps it.
TEST_F(TopicDataTest, ATopicListedTwiceKeepsItsFirstEntry) {
  std::vector<ILMBranch*> t;
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
    t.push_back(AddTopic(*doc_, Root(), name)->GetBranch());
  }
  auto id = [](ILMBranch* b) { return dynamic_cast<CSXObject*>(b)->GetID(); };
  struct Case {
    bool filled;  // the list has an entry (for d) before the item is read
    std::vector<int32_t> item;
    std::vector<std::pair<int, int>> expected;  // topic, owner of its data
  };
  const std::vector<Case> cases = {
      {false, {3, id(t[0]), id(t[1]), id(t[2]), id(t[2]), id(t[0]), id(t[2])}, {{0, 1}, {2, 2}}},
      {false, {3, id(t[2]), id(t[0]), id(t[0]), id(t[3]), id(t[2]), id(t[1])}, {{0, 3}, {2, 0}}},
      {true, {3, id(t[0]), id(t[1]), id(t[3]), id(t[0]), id(t[0]), id(t[2])}, {{0, 1}, {3, 3}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // A manager of its own starts with an empty list.
    CLMTopicDataManager topics(doc_.get(), nullptr);
    topics.Connect(*doc_->GetKernel());
    if (cases[i].filled) {
      std::vector<uint8_t> bytes = Item({1, id(t[3]), id(t[3]), 0, 0});
      CSXArch ar(bytes.data(), bytes.size(), true);
      ASSERT_TRUE(topics.Serialize(ar)) << i;
    }
    std::vector<int32_t> values = cases[i].item;
    values.insert(values.end(), {0, 0});
    std::vector<uint8_t> bytes = Item({});
    for (int32_t v : values) {
      const std::vector<uint8_t> one = Item({v});
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    CSXArch ar(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(topics.Serialize(ar)) << i;
    EXPECT_EQ(topics.GetTopicDataCount(), cases[i].expected.size()) << i;
    for (const auto& [topic, owner] : cases[i].expected) {
      CLLMTopicData* data = topics.FindTopicData(t[static_cast<size_t>(topic)]);
      ASSERT_NE(data, nullptr) << i << " " << topic;
      EXPECT_EQ(data->GetTopic(), t[static_cast<size_t>(owner)]) << i << " " << topic;
    }
  }
}

}  // namespace

namespace {

// Bindings of positions and drawings as a plain model gives them: each side remembers the last
// binding it took part in until its position is removed. The same whether the session starts
// with nothing bound or from a page view's links taken over as they were read.
TEST_F(TopicDataTest, BindingsFollowARandomSessionOfBindsAndRemovals) {
  std::array<char, 6> positionSlots{};
  std::array<char, 6> drawingSlots{};
  auto position = [&](size_t i) { return reinterpret_cast<ILMBranchPos*>(&positionSlots[i]); };
  auto drawing = [&](size_t i) { return reinterpret_cast<ILMTopicDrawing*>(&drawingSlots[i]); };
  for (const bool fromLinks : {false, true}) {
    SCOPED_TRACE(fromLinks ? "from links" : "from nothing");
    std::map<ILMBranchPos*, ILMTopicDrawing*> drawingOf;
    std::map<ILMTopicDrawing*, ILMBranchPos*> positionOf;
    if (fromLinks) {
      CLMTopicDataManager::LinkMap links;
      CLMTopicDataManager::KeyMap keys;
      // Pairs crossed over, so that no slot is bound to its own number.
      for (size_t i = 0; i < 4; ++i) {
        links.Set(position(i), drawing(3 - i));
        keys.Set(drawing(3 - i), position(i));
        drawingOf[position(i)] = drawing(3 - i);
        positionOf[drawing(3 - i)] = position(i);
      }
      ASSERT_TRUE(topics_->TakeLinks(this, links, keys));
    }
    std::mt19937 rng(440);
    std::uniform_int_distribution<size_t> pick(0, positionSlots.size() - 1);
    auto expectModel = [&](int step) {
      for (size_t i = 0; i < positionSlots.size(); ++i) {
        auto dIt = drawingOf.find(position(i));
        ASSERT_EQ(topics_->FindTopicDrawing(position(i)),
                  dIt == drawingOf.end() ? nullptr : dIt->second)
            << step;
        auto pIt = positionOf.find(drawing(i));
        ASSERT_EQ(topics_->FindBranchPos(drawing(i)),
                  pIt == positionOf.end() ? nullptr : pIt->second)
            << step;
      }
    };
    for (int step = 0; step < 400; ++step) {
      ILMBranchPos* p = position(pick(rng));
      if (rng() % 3 == 0) {
        topics_->RemoveTopicData(p);
        drawingOf.erase(p);
        std::erase_if(positionOf, [&](const auto& e) { return e.second == p; });
      } else {
        ILMTopicDrawing* d = drawing(pick(rng));
        topics_->BindTopicData(p, d);
        drawingOf[p] = d;
        positionOf[d] = p;
      }
      expectModel(step);
    }
    // Once the links are let go, what they answered for after the session stays bound.
    topics_->ReleaseLinks(this);
    expectModel(400);
    for (size_t i = 0; i < positionSlots.size(); ++i) topics_->RemoveTopicData(position(i));
  }
}

// Links are taken over only where binding them one by one gives the same: nothing bound yet,
// and no drawing linked to two positions. They answer no more once their source lets them go.
TEST_F(TopicDataTest, LinksAreTakenOnlyIntoNothingAndAnswerUntilReleased) {
  std::array<char, 3> positionSlots{};
  std::array<char, 3> drawingSlots{};
  auto position = [&](size_t i) { return reinterpret_cast<ILMBranchPos*>(&positionSlots[i]); };
  auto drawing = [&](size_t i) { return reinterpret_cast<ILMTopicDrawing*>(&drawingSlots[i]); };
  CLMTopicDataManager::LinkMap links;
  CLMTopicDataManager::KeyMap keys;
  links.Set(position(0), drawing(0));
  keys.Set(drawing(0), position(0));
  links.Set(position(1), drawing(0));  // one drawing for two positions: its key is the last
  keys.Set(drawing(0), position(1));
  EXPECT_FALSE(topics_->TakeLinks(this, links, keys));
  links.Set(position(1), drawing(1));
  keys.Set(drawing(1), position(1));
  keys.Set(drawing(0), position(0));
  topics_->BindTopicData(position(2), drawing(2));
  EXPECT_FALSE(topics_->CanTakeLinks());
  EXPECT_FALSE(topics_->TakeLinks(this, links, keys));
  topics_->RemoveTopicData(position(2));
  ASSERT_TRUE(topics_->TakeLinks(this, links, keys));
  EXPECT_FALSE(topics_->TakeLinks(this, links, keys));
  // A binding of positions and drawings of no link keeps the links as they are.
  topics_->BindTopicData(position(2), drawing(2));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(topics_->FindTopicDrawing(position(i)), drawing(i)) << i;
    EXPECT_EQ(topics_->FindBranchPos(drawing(i)), position(i)) << i;
  }
  // Another source lets go of nothing.
  topics_->ReleaseLinks(&links);
  EXPECT_EQ(topics_->FindTopicDrawing(position(0)), drawing(0));
  topics_->ReleaseLinks(this);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(topics_->FindTopicDrawing(position(i)), nullptr) << i;
    EXPECT_EQ(topics_->FindBranchPos(drawing(i)), nullptr) << i;
  }
  EXPECT_EQ(topics_->FindTopicDrawing(position(2)), drawing(2));
  topics_->RemoveTopicData(position(2));
}

}  // namespace
