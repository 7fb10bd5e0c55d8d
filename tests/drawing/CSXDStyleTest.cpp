// Style attributes, styles with inheritance and the style manager.
#include "drawing/styles/CSXDStyle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <set>
#include <vector>

#include "drawing/shapes/CSXDShapeDrawing.h"
#include "tests/drawing/DrawingTestSupport.h"

using namespace ideora::test;

namespace {

// Counts the style notifications a style sends.
class StyleSpy : public CSXListener {
 public:
  int count = 0;
  bool HandleNotification(CSXBroadcaster*, CSXNotification* n) override {
    if (SXCastTo<CSXDStyleNotification>(n)) ++count;
    return false;
  }
};

struct StyleFixture : DrawKernelFixture {
  CSXDStyle* Derived() {
    CSXDStyle* s = nullptr;
    Step([&] { s = styles().CreateStyleFrom(true, true); });
    return s;
  }
  CSXDDefaultStyle* Default() { return styles().GetDefaultStyle(); }
};

TEST(StyleAttribTest, SettingTheHeldValueChangesNothing) {
  StyleFixture f;
  CSXDStyle* style = f.Derived();
  StyleSpy spy;
  style->AddListener(&spy);
  CSXDStyleAttrib* width = nullptr;
  f.Step([&] { width = style->GetAttrib(SXDLineWidth, true, true); });
  auto* v = dynamic_cast<CSXDStyleAttribVariant*>(width);
  ASSERT_NE(v, nullptr);
  v->SetDouble(1.0);
  ASSERT_EQ(v->GetValue().GetType(), kSXVariantDouble);
  spy.count = 0;
  f.undo().ClearHistory();
  // A long 1 equals the double 1.0 through the long getter: nothing happens.
  v->SetLong(1);
  v->SetDouble(1.0);
  EXPECT_EQ(v->GetValue().GetType(), kSXVariantDouble);
  EXPECT_EQ(spy.count, 0);
  EXPECT_FALSE(f.undo().CanUndo());
  // The same text in another buffer is stored again and announced once.
  const SXString a = u"Tahoma";
  const SXString b = u"Tahoma";
  auto* name = dynamic_cast<CSXDStyleAttribVariant*>(style->GetAttrib(SXDFontName, true, true));
  spy.count = 0;
  name->SetString(a.c_str());
  name->SetString(b.c_str());
  EXPECT_EQ(spy.count, 2);
  EXPECT_EQ(name->GetValue().GetString(), u"Tahoma");
  style->RemoveListener(&spy);
}

TEST(StyleAttribTest, PointsSizesRectsAndColoursNotifyOnceAndRoundTrip) {
  StyleFixture f;
  CSXDStyle* style = f.Derived();
  StyleSpy spy;
  style->AddListener(&spy);
  CSXDStyleAttribPoint* point = nullptr;
  CSXDStyleAttribRect* rect = nullptr;
  CSXDStyleAttribColor* color = nullptr;
  f.Step([&] {
    point =
        dynamic_cast<CSXDStyleAttribPoint*>(style->AddAttrib(300, &CSXDStyleAttribPoint::classID));
    rect = dynamic_cast<CSXDStyleAttribRect*>(style->AddAttrib(301, &CSXDStyleAttribRect::classID));
    color = dynamic_cast<CSXDStyleAttribColor*>(style->GetAttrib(SXDLineColor, true, true));
  });
  ASSERT_TRUE(point && rect && color);
  point->SetPoint(0.0, 0.0);
  spy.count = 0;
  point->SetPoint(0.0, 5.0);
  EXPECT_EQ(spy.count, 1);
  EXPECT_EQ(point->GetPoint(), SXPointD(0.0, 5.0));
  rect->SetRect({1, 2, 3, 4});
  color->SetColor(TK_COLOR::FromARGB(0x40, 10, 20, 30));

  // An attribute without a style parent stores without telling anyone.
  CSXDStyleAttribVariant* loose = nullptr;
  f.Step([&] {
    loose =
        SXDCast<CSXDStyleAttribVariant>(f.objects().CreateObject(&CSXDStyleAttribVariant::classID));
  });
  spy.count = 0;
  loose->SetLong(7);
  EXPECT_EQ(loose->GetValue().GetLong(), 7);
  EXPECT_EQ(spy.count, 0);

  // Records: id, attribute id and value survive a round trip.
  for (CSXDStyleAttrib* a :
       {static_cast<CSXDStyleAttrib*>(point), static_cast<CSXDStyleAttrib*>(rect),
        static_cast<CSXDStyleAttrib*>(color)}) {
    const auto bytes = StoreBytes([&](CSXArch& ar) { a->Serialize(ar); });
    CSXDStyleAttrib* copy = nullptr;
    f.Step([&] { copy = SXDCast<CSXDStyleAttrib>(f.objects().CreateObject(a->GetClassID())); });
    ASSERT_TRUE(LoadBytes(bytes, [&](CSXArch& ar) {
      copy->Serialize(ar);
      return true;
    }));
    EXPECT_EQ(copy->GetAttribId(), a->GetAttribId());
    auto* state = static_cast<CSXDStyleAttribProp*>(copy->GetCurrentState());
    auto* original = static_cast<CSXDStyleAttribProp*>(a->GetCurrentState());
    EXPECT_EQ(state->parent.GetID(), style->GetId());
    state->parent = original->parent;  // resolved only by a whole load
    EXPECT_TRUE(state->IsEqual(*original));
  }
  EXPECT_EQ(color->GetColor(), TK_COLOR::FromARGB(0x40, 10, 20, 30));
  style->RemoveListener(&spy);
}

TEST(StyleTest, InheritanceFromTheDefaultStyle) {
  StyleFixture f;
  CSXDStyle* style = f.Derived();
  EXPECT_EQ(style->GetBaseStyle(), f.Default());
  EXPECT_EQ(style->GetAttrib(SXDLineWidth, false, false), f.Default()->GetOwnAttrib(SXDLineWidth));
  EXPECT_EQ(style->GetAttrib(SXDLineWidth, true, false), nullptr);

  StyleSpy spy;
  style->AddListener(&spy);
  CSXDStyleAttrib* own = nullptr;
  f.Step([&] { own = style->GetAttrib(SXDLineWidth, true, true); });
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetClassID(), &CSXDStyleAttribVariant::classID);
  EXPECT_EQ(dynamic_cast<CSXDStyleAttribVariant*>(own)->GetValue().GetType(), kSXVariantEmpty);
  EXPECT_EQ(spy.count, 1);
  EXPECT_EQ(style->GetAttrib(SXDLineWidth, false, false), own);

  // No base and no such id: nothing made.
  const size_t before = f.objects().GetObjectCount();
  EXPECT_EQ(f.Default()->GetAttrib(400, false, true), nullptr);
  EXPECT_EQ(f.objects().GetObjectCount(), before);

  // The same base again changes nothing and says nothing.
  spy.count = 0;
  EXPECT_TRUE(style->SetBaseStyle(f.Default()));
  EXPECT_EQ(spy.count, 0);
  style->RemoveListener(&spy);
}

TEST(StyleTest, AChangeOfTheDefaultStyleReachesDrawingsThroughDerivedStyles) {
  StyleFixture f;
  CSXDStyle* middle = f.Derived();
  CSXDStyle* leaf = nullptr;
  f.Step([&] { leaf = f.styles().CreateStyle(middle, true); });
  CSXDConnector* d = f.NewDrawing(10, 10, 20, 20);
  f.Step([&] { d->SetBaseStyleId(leaf->GetId()); });
  EXPECT_EQ(d->GetStyle(false), leaf);
  f.host.invalidated.clear();
  auto* color = dynamic_cast<CSXDStyleAttribColor*>(f.Default()->GetOwnAttrib(SXDLineColor));
  color->SetColor(TK_COLOR::FromARGB(255, 200, 0, 0));
  ASSERT_FALSE(f.host.invalidated.empty());
  EXPECT_EQ(f.host.invalidated.back(), SXRectD(9, 9, 31, 31));
  // Pens follow the change.
  TK_PEN pen;
  d->GetStyle(false)->MakePen(pen, SXDLineColor, SXDLineStyle, SXDLineWidth, false);
  EXPECT_EQ(pen.color, TK_COLOR::FromARGB(255, 200, 0, 0));

  // The same on the page read back from its record: every derived style hears its base again.
  StyleFixture g;
  ASSERT_TRUE(LoadKernel(*g.kernel, StoreKernel(*f.kernel)));
  ASSERT_EQ(g.dm->GetCount(), 1);
  CSXDDrawing* loaded = g.dm->GetAt(0);
  ASSERT_NE(loaded->GetStyle(false), nullptr);
  EXPECT_NE(loaded->GetStyle(false), g.Default());
  g.host.invalidated.clear();
  auto* loadedColor = dynamic_cast<CSXDStyleAttribColor*>(g.Default()->GetOwnAttrib(SXDLineColor));
  ASSERT_NE(loadedColor, nullptr);
  loadedColor->SetColor(TK_COLOR::FromARGB(255, 0, 0, 200));
  ASSERT_FALSE(g.host.invalidated.empty());
  EXPECT_EQ(g.host.invalidated.back(), SXRectD(9, 9, 31, 31));
  loaded->GetStyle(false)->MakePen(pen, SXDLineColor, SXDLineStyle, SXDLineWidth, false);
  EXPECT_EQ(pen.color, TK_COLOR::FromARGB(255, 0, 0, 200));
}

// The drawings among a style's listeners.
std::set<CSXDDrawing*> DrawingsHearing(CSXDStyle* style) {
  std::set<CSXDDrawing*> heard;
  for (CSXListener* l : style->GetListeners())
    if (auto* d = dynamic_cast<CSXDDrawing*>(l)) heard.insert(d);
  return heard;
}

// Every style is heard by the drawings whose style it is, and by no other drawing.
void ExpectEachDrawingHearsItsStyleAlone(CSXDrawKernel& kernel) {
  std::map<CSXDStyle*, std::set<CSXDDrawing*>> expected;
  std::set<CSXDStyle*> styles;
  kernel.GetObjectManager()->ForEachObject([&](CSXObjectT<SXDClassID>* o) {
    if (auto* style = SXDCast<CSXDStyle>(o); style && style->IsAlive()) styles.insert(style);
    auto* d = SXDCast<CSXDDrawing>(o);
    if (d && d->IsAlive() && d->GetStyle(false)) expected[d->GetStyle(false)].insert(d);
  });
  ASSERT_FALSE(expected.empty());
  for (CSXDStyle* style : styles) EXPECT_EQ(DrawingsHearing(style), expected[style]);
}

// Drawings of three classes under a few styles, shared and own: enough of them for a style's
// listeners to outgrow an array.
struct ManyStyledDrawings : StyleFixture {
  ManyStyledDrawings() {
    first = Derived();
    second = Derived();
    for (int i = 0; i < 120; ++i) {
      Step([&] {
        static const ClassID* const kClasses[] = {
            &CSXDConnector::classID, &CSXDTextDrawing::classID, &CSXDShapeDrawing::classID};
        CSXDDrawing* d = dm->CreateDrawing(kClasses[i % 3]);
        d->SetOrigin({i * 3.0, i * 2.0});
        if (i % 4 == 1) d->SetBaseStyleId(first->GetId());
        if (i % 4 == 2) d->SetBaseStyleId(second->GetId());
        if (i % 17 == 3) d->MakeOwnStyle();
      });
    }
  }
  CSXDStyle* first = nullptr;
  CSXDStyle* second = nullptr;
};

TEST(StyleTest, LoadedDrawingsHearTheirStylesAsMadeOnes) {
  ManyStyledDrawings f;
  ExpectEachDrawingHearsItsStyleAlone(*f.kernel);
  StyleFixture g;
  ASSERT_TRUE(LoadKernel(*g.kernel, StoreKernel(*f.kernel)));
  ASSERT_EQ(g.dm->GetCount(), 120);
  ExpectEachDrawingHearsItsStyleAlone(*g.kernel);
}

TEST(StyleTest, ABaseChainNeverClosesACycle) {
  StyleFixture f;
  CSXDStyle* a = f.Derived();
  CSXDStyle* b = nullptr;
  f.Step([&] { b = f.styles().CreateStyle(a, true); });
  EXPECT_FALSE(a->SetBaseStyle(b));
  EXPECT_FALSE(a->SetBaseStyle(a));
  EXPECT_EQ(a->GetBaseStyle(), f.Default());
  // Copying b into a would make a its own base: the base is not taken over.
  f.Step([&] { a->CopyFrom(*b); });
  EXPECT_EQ(a->GetBaseStyle(), f.Default());
  EXPECT_EQ(a->GetAttrib(SXDLineWidth, false, false), f.Default()->GetOwnAttrib(SXDLineWidth));
}

TEST(StyleTest, ApplyFromCopiesWhatIsMissingAndStopsAtTheDefaultStyle) {
  StyleFixture f;
  CSXDStyle* base = f.Derived();
  CSXDStyle* source = nullptr;
  CSXDStyle* target = f.Derived();
  f.Step([&] {
    source = f.styles().CreateStyle(base, true);
    dynamic_cast<CSXDStyleAttribVariant*>(base->GetAttrib(SXDLineWidth, true, true))
        ->SetDouble(5.0);
    dynamic_cast<CSXDStyleAttribVariant*>(base->GetAttrib(SXDLineStyle, true, true))->SetLong(3);
    dynamic_cast<CSXDStyleAttribVariant*>(source->GetAttrib(SXDLineStyle, true, true))->SetLong(7);
    dynamic_cast<CSXDStyleAttribVariant*>(target->GetAttrib(SXDLineStyle, true, true))->SetLong(9);
  });
  auto value = [](CSXDStyle* s, int32_t id) {
    auto* a = dynamic_cast<CSXDStyleAttribVariant*>(s->GetAttrib(id, true, false));
    return a ? a->GetValue().GetDouble() : -1.0;
  };
  f.Step([&] { target->ApplyFrom(*source, false, false); });
  EXPECT_EQ(value(target, SXDLineStyle), 9);  // own attribute untouched
  EXPECT_EQ(value(target, SXDLineWidth), 5);  // missing one made, from the source's base

  CSXDStyle* first = f.Derived();
  f.Step([&] { first->ApplyFrom(*source, true, true); });
  EXPECT_EQ(value(first, SXDLineStyle), 7);
  EXPECT_EQ(value(first, SXDLineWidth), -1);  // the base of the source is ignored

  CSXDStyle* fromDefault = f.Derived();
  f.Step([&] { fromDefault->ApplyFrom(*f.Default(), false, true); });
  std::vector<int32_t> ids;
  fromDefault->GetAttribIds(ids);
  EXPECT_TRUE(ids.empty());
  // Ids met first win: the derived style shadows its base.
  f.Step([&] { target->ApplyFrom(*source, false, true); });
  EXPECT_EQ(value(target, SXDLineStyle), 7);
}

TEST(StyleTest, PensBrushesAndFontsUseOpaqueOrGhostAlpha) {
  StyleFixture f;
  CSXDStyle* style = f.Derived();
  f.Step([&] {
    dynamic_cast<CSXDStyleAttribColor*>(style->GetAttrib(SXDLineColor, true, true))
        ->SetColor(TK_COLOR::FromARGB(10, 1, 2, 3));
    dynamic_cast<CSXDStyleAttribVariant*>(style->GetAttrib(SXDLineWidth, true, true))
        ->SetDouble(2.5);
  });
  struct Case {
    bool ghost;
    uint8_t alpha;
  };
  for (const Case& c : {Case{false, 255}, Case{true, 128}}) {
    TK_PEN pen;
    style->MakePen(pen, SXDLineColor, SXDLineStyle, SXDLineWidth, c.ghost);
    EXPECT_EQ(pen.color, TK_COLOR::FromARGB(c.alpha, 1, 2, 3));
    EXPECT_EQ(pen.width, 2.5);
    CTKBrush brush;
    style->MakeBrush(brush, SXDFillColor, SXDFillBackColor, SXDFillStyle, c.ghost, {0, 0, 10, 10});
    EXPECT_EQ(brush.kind, TKBrushSolid);
    EXPECT_EQ(brush.foreground.Alpha(), c.alpha);
  }
  CTKFont font;
  style->MakeFont(font, SXDFontName, SXDFontSize, SXDFontStyle, SXDFontUnit);
  TKLogFont lf;
  if (font.GetLogFont(lf)) {
    EXPECT_EQ(lf.weight, 400);
  }
}

TEST(StyleTest, ADefaultStyleWithoutAnAttributeFallsBackToTheBuiltInDefault) {
  StyleFixture f;
  f.Step([&] { f.Default()->RemoveAttrib(SXDLineWidth); });
  CSXDStyle* style = f.Derived();
  EXPECT_EQ(style->GetAttrib(SXDLineWidth, false, false), nullptr);
  TK_PEN pen;
  style->MakePen(pen, SXDLineColor, SXDLineStyle, SXDLineWidth, false);
  EXPECT_EQ(pen.width, 1.0);
  EXPECT_EQ(style->ReadDouble(SXDShadowAngle), 1.57);
  EXPECT_EQ(style->ReadString(SXDFontName), u"Arial");
}

TEST(StyleTest, RemovingStylesAndAttributesIsUndone) {
  StyleFixture f;
  CSXDStyle* style = f.Derived();
  f.Step([&] { style->GetAttrib(SXDLineWidth, true, true); });
  const ModelSnapshot before = ModelSnapshot::Take(f.objects());
  f.Step([&] { f.styles().RemoveStyle(style); });
  EXPECT_FALSE(style->IsAlive());
  EXPECT_EQ(f.styles().GetStyleCount(), 0);
  f.undo().Undo();
  EXPECT_TRUE(style->IsAlive());
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before));
  f.undo().Redo();
  EXPECT_FALSE(style->IsAlive());
  f.undo().Undo();
  EXPECT_TRUE(ModelSnapshot::Take(f.objects()).Equals(before));
  // Removing a style the manager does not list does nothing.
  f.Step([&] { f.styles().RemoveStyle(f.Default()); });
  EXPECT_TRUE(f.Default()->IsAlive());
}

// A style found in a long list goes, wherever it stands, the others keeping their order: the
// middle, the first and the last of the list in turn.
TEST(StyleTest, RemovingAStyleLeavesTheOthersInTheirOrder) {
  StyleFixture f;
  std::vector<CSXDStyle*> listed;
  for (int i = 0; i < 40; ++i) listed.push_back(f.Derived());
  const auto styles = [&] {
    std::vector<CSXDStyle*> out;
    for (int32_t i = 0; i < f.styles().GetStyleCount(); ++i)
      out.push_back(f.styles().GetStyleAt(i));
    return out;
  };
  ASSERT_EQ(styles(), listed);
  for (const size_t at : {size_t{17}, size_t{0}, size_t{37}}) {
    CSXDStyle* gone = listed[at];
    f.Step([&] { f.styles().RemoveStyle(gone); });
    listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_FALSE(gone->IsAlive());
    EXPECT_EQ(styles(), listed) << "removed at " << at;
  }
}

// Writes that leave the values as they were (an attribute made anew with its value) are told
// to no one while the style is quiet, nor through the styles derived from it; the values are
// written all the same, and the style is heard again once the outermost quiet scope closes.
TEST(StyleTest, AQuietStyleTellsNoOneOfItsWrites) {
  StyleFixture f;
  CSXDStyle* style = f.Derived();
  CSXDStyle* leaf = nullptr;
  f.Step([&] { leaf = f.styles().CreateStyle(style, true); });
  StyleSpy spy;
  StyleSpy leafSpy;
  style->AddListener(&spy);
  leaf->AddListener(&leafSpy);
  const auto width = [&] {
    return dynamic_cast<CSXDStyleAttribVariant*>(style->GetOwnAttrib(SXDLineWidth));
  };
  struct Case {
    const char* name;
    std::function<void()> write;
    std::function<bool()> written;
  };
  const Case cases[] = {
      {"an attribute added",
       [&] { style->AddAttrib(SXDLineWidth, &CSXDStyleAttribVariant::classID); },
       [&] { return width() != nullptr; }},
      {"a value set", [&] { width()->SetLong(7); },
       [&] { return width()->GetValue().GetLong() == 7; }},
      {"an attribute removed", [&] { style->RemoveAttrib(SXDLineWidth); },
       [&] { return width() == nullptr; }},
      {"an attribute made anew with its value",
       [&] {
         style->AddAttrib(SXDLineWidth, &CSXDStyleAttribVariant::classID);
         width()->SetLong(3);
         style->RemoveAttrib(SXDLineWidth);
         style->AddAttrib(SXDLineWidth, &CSXDStyleAttribVariant::classID);
         width()->SetLong(3);
       },
       [&] { return width() && width()->GetValue().GetLong() == 3; }},
      {"its base set", [&] { style->SetBaseStyle(nullptr); },
       [&] { return style->GetBaseStyle() == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spy.count = leafSpy.count = 0;
    {
      CSXDStyle::CQuiet quiet(*style);
      // An inner scope that closes leaves the style quiet.
      { CSXDStyle::CQuiet inner(*style); }
      f.Step(c.write);
    }
    EXPECT_TRUE(c.written());
    EXPECT_EQ(spy.count, 0);
    EXPECT_EQ(leafSpy.count, 0);
    // Quiet no more: the next write is heard, through the derived style too.
    f.Step([&] {
      auto* fill =
          dynamic_cast<CSXDStyleAttribVariant*>(style->GetAttrib(SXDFillStyle, true, true));
      fill->SetLong(fill->GetValue().GetLong() + 1);
    });
    EXPECT_GT(spy.count, 0);
    EXPECT_GT(leafSpy.count, 0);
  }
  leaf->RemoveListener(&leafSpy);
  style->RemoveListener(&spy);
}

}  // namespace

// Reads of attributes answer from a cache; after every edit, undo, redo, cancelled step and
// history purge they must equal a fresh walk of the chain.
TEST(StyleTest, CachedLookupsEqualAFreshWalkAcrossEditsAndUndo) {
  StyleFixture f;
  // References: a purge of the history destroys the styles it deleted.
  std::vector<SXDRef<CSXDStyle>> all{f.Default()};
  for (int i = 0; i < 4; ++i) all.emplace_back(f.Derived());
  f.undo().ClearHistory();
  const int32_t ids[] = {SXDLineColor,    SXDLineWidth, SXDFillStyle, SXDFontName,
                         SXDDrawingFlags, 285,          286,          300};
  auto check = [&](int round) {
    for (const SXDRef<CSXDStyle>& ref : all) {
      CSXDStyle* s = ref.Get();
      if (!s || !s->IsAlive()) continue;
      for (int32_t id : ids) {
        ASSERT_EQ(s->GetAttrib(id, false, false), s->ResolveAttrib(id))
            << "round " << round << ", style " << s->GetId() << ", id " << id;
      }
    }
  };
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto pick = [&] { return all[next(static_cast<uint32_t>(all.size()))].Get(); };
  auto edit = [&] {
    CSXDStyle* s = pick();
    if (!s || !s->IsAlive()) return;
    const int32_t id = ids[next(std::size(ids))];
    switch (next(5)) {
      case 0:
        s->AddAttrib(id, &CSXDStyleAttribVariant::classID);
        break;
      case 1:
        s->RemoveAttrib(id);
        break;
      case 2:
        if (CSXDStyle* base = pick(); s != f.Default() && base) s->SetBaseStyle(base);
        break;
      case 3:
        if (s != f.Default() && next(3) == 0) f.styles().RemoveStyle(s);
        break;
      default:
        s->RemoveAllAttribs();
        break;
    }
  };
  for (int round = 0; round < 300; ++round) {
    check(round);
    switch (next(6)) {
      case 0:
        f.undo().Undo();
        break;
      case 1:
        f.undo().Redo();
        break;
      case 2:
        // Read inside the step, so that the cancel must drop what was cached.
        f.undo().BeginCommand(0);
        f.context().BeginChange();
        edit();
        check(round);
        f.undo().CancelCommand();
        f.context().EndChange();
        break;
      case 3:
        if (next(4) == 0) f.undo().ClearHistory();
        break;
      default:
        f.Step([&] {
          edit();
          check(round);
          edit();
        });
        break;
    }
  }
  check(-1);
}
