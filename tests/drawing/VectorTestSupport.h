/*
 * Test helpers that stand in for the picture store and the drawing surface, so a display list can
 * be replayed without a screen and the result checked as text. CallLog turns drawing calls into
 * lines of text and also keeps the pens, brushes, pictures and strings that numbers cannot
 * describe. Path calls share a running bounding box and last point, which code under test can ask
 * for in the middle of a path. FakeRasterStore hands out pictures by id, and FillEveryType builds
 * a list whose second raster record refers to such an id.
 */
#pragma once
// Pieces of the vector display-list tests: a picture store of the document, a drawing interface
// that writes down every call with its numbers, and builders of small pictures and lists.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/vector/CSXDVectorFormat.h"
#include "drawing/vector/ISXDVFRasterImagesManager.h"
#include "view/graphics/CTKNullGraphics.h"
#include "view/graphics/TKBMContext.h"

namespace ideora::test {

class FakeRasterStore : public ISXDVFRasterImagesManager {
 public:
  // Ids count up from 0 in the order of adding, so a test can predict them: the first picture is
  // 0, the second 1. The store keeps its own TKBMContext, and the caller keeps the one passed in.
  int32_t AddImage(const TKBMContext& image) override {
    auto copy = std::make_unique<TKBMContext>();
    copy->SetFromImage(image.Image());
    const int32_t id = nextId++;
    images[id] = std::move(copy);
    return id;
  }
  // The pointer stays owned by the store and is good until the entry leaves the map. An unknown id
  // gives null instead of adding an entry, which is why find is used and not the index operator.
  TKBMContext* GetImage(int32_t id) override {
    auto it = images.find(id);
    return it == images.end() ? nullptr : it->second.get();
  }
  void MarkImageUsed(int32_t id) override { used.push_back(id); }

  int32_t nextId = 0;
  std::map<int32_t, std::unique_ptr<TKBMContext>> images;
  // Ids in the order they were marked, repeats included, so a test can check both which pictures
  // were used and how often.
  std::vector<int32_t> used;
};

// One line per call: the operation and its numbers, so that two runs compare as text.
class CallLog : public CTKNullGraphics {
 public:
  std::vector<std::string> calls;
  std::vector<TK_PEN> pens;
  std::vector<CTKBrush> brushes;
  // Borrowed addresses, stored to check which picture was drawn. They must not be followed once
  // the picture itself is gone.
  std::vector<const TKBMContext*> images;
  std::vector<std::u16string> texts;
  bool printing = false;

  void Log(const std::string& op, std::initializer_list<double> args) {
    std::string line = op;
    for (double a : args) {
      char buf[40];
      // Six significant digits hide rounding noise, so 0.1 + 0.2 logs as 0.3. The price is that
      // large numbers lose their tail: 1234567 logs as 1.23457e+06, so two values that differ only
      // there compare as equal.
      std::snprintf(buf, sizeof buf, " %.6g", a);
      line += buf;
    }
    calls.push_back(line);
  }
  // Matches by prefix, not by whole operation name: asking for "DrawImage" also returns the
  // "DrawImageAt" lines. Add a trailing space to the argument to get the one operation that has
  // numbers after it.
  std::vector<std::string> Starting(const std::string& op) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind(op, 0) == 0) out.push_back(c);
    return out;
  }

  bool IsPrinting() override { return printing; }
  void BeginPath() override {
    Log("BeginPath", {});
    started_ = true;
    // Only the flag is cleared here. The first point added afterwards replaces the old box instead
    // of growing it.
    hasBounds_ = false;
  }
  void NewFigure(bool close) override { Log("NewFigure", {close ? 1.0 : 0.0}); }
  bool IsPathStarted() override { return started_; }
  bool GetPathBounds(SXRectD& out) override {
    out = bounds_;
    return started_;
  }
  void StrokePath(const TK_PEN& pen) override {
    Log("StrokePath",
        {pen.width, double(pen.color.Red()), double(pen.color.Green()), double(pen.color.Blue())});
    pens.push_back(pen);
  }
  void FillPath(const CTKBrush& brush) override {
    Log("FillPath", {double(brush.kind), double(brush.foreground.Red()),
                     double(brush.foreground.Green()), double(brush.foreground.Blue())});
    brushes.push_back(brush);
  }
  void FillStrokePath(const TK_PEN& pen, const CTKBrush& brush) override {
    Log("FillStrokePath", {pen.width, double(brush.kind)});
    pens.push_back(pen);
    brushes.push_back(brush);
  }
  void GetLastPoint(SXPointD& out) override { out = last_; }
  using ITKGraphics::AddArc;
  using ITKGraphics::AddLine;
  using ITKGraphics::AddRectangle;
  // The using declarations above keep the other overloads of these names callable, since an
  // override in this class would otherwise hide them.
  void AddLine(double x1, double y1, double x2, double y2) override {
    Log("AddLine", {x1, y1, x2, y2});
    Extend(x1, y1);
    Extend(x2, y2);
    last_ = {x2, y2};
  }
  void AddPolyline(const SXPointD* points, int count) override {
    Log("AddPolyline", {double(count)});
    for (int i = 0; i < count; ++i) {
      // The leading space sets the points apart from operations: Starting("AddPolyline") gives
      // just the count line, while Starting(" point") gives the coordinates.
      Log(" point", {points[i].x, points[i].y});
      Extend(points[i].x, points[i].y);
    }
    // The check keeps an empty polyline from reading points[-1]; the last point then stays as it
    // was.
    if (count > 0) last_ = points[count - 1];
  }
  void AddRectangle(double x, double y, double w, double h) override {
    Log("AddRectangle", {x, y, w, h});
    Extend(x, y);
    Extend(x + w, y + h);
  }
  void AddEllipse(double x, double y, double w, double h) override {
    Log("AddEllipse", {x, y, w, h});
    Extend(x, y);
    Extend(x + w, y + h);
  }
  // The box grows by the whole ellipse the arc is cut from, whatever the start and sweep angles
  // are. The last point is left alone, as it is for rectangles and ellipses.
  void AddArc(double x, double y, double w, double h, double s, double sw) override {
    Log("AddArc", {x, y, w, h, s, sw});
    Extend(x, y);
    Extend(x + w, y + h);
  }
  void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                 double y4) override {
    Log("AddBezier", {x1, y1, x2, y2, x3, y3, x4, y4});
    // Just the two end points enter the box. The control points are logged but may lie outside the
    // bounds reported here.
    Extend(x1, y1);
    Extend(x4, y4);
    last_ = {x4, y4};
  }
  void Translate(double dx, double dy) override { Log("Translate", {dx, dy}); }
  void Rotate(double a) override { Log("Rotate", {a}); }
  void RotateAt(double a, double x, double y) override { Log("RotateAt", {a, x, y}); }
  void Scale(double sx, double sy) override { Log("Scale", {sx, sy}); }
  void PushTransform() override { Log("PushTransform", {}); }
  void PopTransform() override { Log("PopTransform", {}); }
  void DrawImage(double x, double y, const TKBMContext& image, const SXRectD*) override {
    Log("DrawImageAt", {x, y});
    images.push_back(&image);
  }
  void DrawImage(double x, double y, double w, double h, const TKBMContext* image,
                 const SXRectD* clip) override {
    if (clip) {
      Log("DrawImage", {x, y, w, h, clip->left, clip->top, clip->right, clip->bottom});
    } else {
      Log("DrawImage", {x, y, w, h});
    }
    images.push_back(image);
  }
  void DrawText(double x, double y, double w, double h, const char16_t* text, int length,
                const CTKFont& font, const CTKBrush& brush, int32_t flags) override {
    TKLogFont lf;
    font.GetLogFont(lf);
    Log("DrawText", {x, y, w, h, double(length), double(flags), double(lf.height),
                     double(brush.foreground.Red())});
    // The text is copied by its length, so it needs no terminating zero. The length must be a real
    // count: -1 would become a huge size_t.
    texts.emplace_back(text, static_cast<size_t>(length));
  }
  void DrawTextAt(double x, double y, const char16_t* text, int length, const CTKFont&,
                  const CTKBrush*, double*) override {
    Log("DrawTextAt", {x, y, double(length)});
    texts.emplace_back(text, static_cast<size_t>(length));
  }
  void PushClipRect(double x, double y, double w, double h) override {
    Log("PushClipRect", {x, y, w, h});
  }
  void PopClip() override { Log("PopClip", {}); }

 private:
  // Taking minimum and maximum per point keeps the box ordered even for negative sizes: a
  // rectangle at x 10 with width -4 passes 10 and 6, giving left 6 and right 10.
  void Extend(double x, double y) {
    if (!hasBounds_) {
      bounds_ = {x, y, x, y};
      hasBounds_ = true;
    } else {
      bounds_.left = std::min(bounds_.left, x);
      bounds_.top = std::min(bounds_.top, y);
      bounds_.right = std::max(bounds_.right, x);
      bounds_.bottom = std::max(bounds_.bottom, y);
    }
  }
  bool started_ = false;
  bool hasBounds_ = false;
  SXPointD last_;
  SXRectD bounds_;
};

// A picture of the size whose pixels all have the colour.
inline std::unique_ptr<TKBMContext> MakePicture(int width, int height, uint32_t argb) {
  auto picture = std::make_unique<TKBMContext>();
  picture->Create(width, height);
  picture->Image().fill(argb);
  return picture;
}

template <class T>
T& AddRecord(CSXDVectorFormat& list) {
  auto record = std::make_unique<T>();
  // The reference is taken before the move because the pointer is empty afterwards. The record
  // itself stays at its heap address, so the caller can go on filling it in while the list holds
  // it.
  T& ref = *record;
  list.AppendRecord(std::move(record));
  return ref;
}

// Every record type, grouped into shapes as a stored list holds them.
inline void FillEveryType(CSXDVectorFormat& list, TKBMContext* owned) {
  AddRecord<VF_SBEGIN>(list);
  AddRecord<VF_PEN>(list).width = 2;
  AddRecord<VF_BRUSH>(list).fillStyle = 51;
  AddRecord<VF_SHADOW>(list).distance = 2;
  AddRecord<VF_GBEGIN>(list).fill = true;
  AddRecord<VF_GSTART>(list).point = {1, 1};
  AddRecord<VF_LINE>(list).point = {20, 1};
  auto& arc = AddRecord<VF_ARC>(list);
  arc.box = {0, 0, 20, 20};
  arc.sweepAngle = 1;
  auto& spline = AddRecord<VF_SPLINE>(list);
  spline.points[3] = {30, 30};
  AddRecord<VF_ELLIPSE>(list).box = {5, 5, 15, 15};
  AddRecord<VF_RECT>(list).box = {2, 2, 8, 8};
  AddRecord<VF_POLYLINE>(list).points = {{0, 0}, {3, 4}};
  AddRecord<VF_PATH_BEGIN>(list);
  AddRecord<VF_PATH_END>(list);
  AddRecord<VF_GEND>(list);
  AddRecord<VF_SEND>(list);
  AddRecord<VF_SBEGIN>(list);
  auto& font = AddRecord<VF_FONT>(list);
  font.faceName = u"DejaVu Sans";
  font.size = 10;
  AddRecord<VF_TEXTCOLORS>(list);
  auto& text = AddRecord<VF_TEXT>(list);
  text.box = {0, 40, 60, 60};
  text.text = u"MARK";
  AddRecord<VF_SEND>(list);
  AddRecord<VF_SBEGIN>(list);
  auto& held = AddRecord<VF_RASTER>(list);
  held.placement = {40, 0, 44, 4};
  held.hasSize = true;
  held.SetImage(owned, true);
  AddRecord<VF_SEND>(list);
  AddRecord<VF_SBEGIN>(list);
  auto& byId = AddRecord<VF_RASTER>(list);
  // Id 0 is the first one FakeRasterStore gives out, so a store with one added picture can resolve
  // this record. The raster record before it carries its picture directly instead.
  byId.imageId = 0;
  byId.placement = {50, 0, 54, 4};
  byId.hasSize = true;
  AddRecord<VF_SEND>(list);
  AddRecord<VF_SBEGIN>(list);
  AddRecord<VF_CLIP>(list).points = {{1, 1}};
  AddRecord<VF_SEND>(list);
  // Stands after the last VF_SEND, so the list also has a record that belongs to no shape.
  AddRecord<VF_ASSERT>(list);
}

}  // namespace ideora::test
