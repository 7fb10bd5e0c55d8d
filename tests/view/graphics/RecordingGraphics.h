/*
 * Records calls instead of drawing, so a test can compare the order and arguments of what was
 * asked for rather than look at pixels. The overridden path, shape, scale and clip calls append to
 * one shared list in the order they arrive. The paint calls also copy their pen or brush into
 * separate lists, so an index there counts paints and not calls. The class never empties its
 * lists, so a test takes a new object for each drawing it wants to look at alone.
 */
#pragma once
// A drawing interface that writes down what it is asked to do, for tests of code that draws.

#include <string>
#include <vector>

#include "view/graphics/CTKNullGraphics.h"

struct RecordedCall {
  std::string op;
  std::vector<double> args;
};

class RecordingGraphics : public CTKNullGraphics {
 public:
  std::vector<RecordedCall> calls;
  std::vector<TK_PEN> pens;
  std::vector<CTKBrush> brushes;

  // The matches are copies in call order, so drawing more afterwards does not change them; an
  // operation that never came gives an empty list.
  std::vector<RecordedCall> Named(const std::string& op) const {
    std::vector<RecordedCall> out;
    for (const auto& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.op);
    return out;
  }

  void BeginPath() override {
    calls.push_back({"BeginPath", {}});
    started = true;
  }
  // The arguments hold only numbers, so a closed figure is written as 1 and an open one as 0.
  void NewFigure(bool close) override { calls.push_back({"NewFigure", {close ? 1.0 : 0.0}}); }
  bool IsPathStarted() override { return started; }
  // The rectangle is left as the caller passed it; the result says only whether a path was ever
  // begun.
  bool GetPathBounds(SXRectD&) override { return started; }
  void StrokePath(const TK_PEN& pen) override {
    calls.push_back({"StrokePath", {}});
    pens.push_back(pen);
  }
  void FillPath(const CTKBrush& brush) override {
    calls.push_back({"FillPath", {}});
    brushes.push_back(brush);
  }
  void FillStrokePath(const TK_PEN& pen, const CTKBrush& brush) override {
    calls.push_back({"FillStrokePath", {}});
    pens.push_back(pen);
    brushes.push_back(brush);
  }
  using ITKGraphics::AddArc;
  using ITKGraphics::AddLine;
  using ITKGraphics::AddRectangle;
  void AddLine(double x1, double y1, double x2, double y2) override {
    calls.push_back({"AddLine", {x1, y1, x2, y2}});
  }
  // Only the call itself is kept; the points and their count are dropped.
  void AddPolyline(const SXPointD*, int) override { calls.push_back({"AddPolyline", {}}); }
  void AddRectangle(double x, double y, double w, double h) override {
    calls.push_back({"AddRectangle", {x, y, w, h}});
  }
  void AddEllipse(double x, double y, double w, double h) override {
    calls.push_back({"AddEllipse", {x, y, w, h}});
  }
  void AddArc(double x, double y, double w, double h, double s, double sw) override {
    calls.push_back({"AddArc", {x, y, w, h, s, sw}});
  }
  void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                 double y4) override {
    calls.push_back({"AddBezier", {x1, y1, x2, y2, x3, y3, x4, y4}});
  }
  void Scale(double sx, double sy) override { calls.push_back({"Scale", {sx, sy}}); }
  void PushClipRect(double x, double y, double w, double h) override {
    calls.push_back({"PushClipRect", {x, y, w, h}});
  }
  void PopClip() override { calls.push_back({"PopClip", {}}); }

 private:
  // Set by the first BeginPath and not reset by painting, so it stays true for the rest of the
  // object's life.
  bool started = false;
};
