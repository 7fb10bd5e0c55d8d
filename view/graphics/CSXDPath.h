#pragma once
// Hit-test paths: geometry of drawings whose outline is not a rectangle, asked whether a point
// lies on them or a rectangle touches them. Built on QPainterPath; a path never draws.

#include <QPainterPath>
#include <memory>

#include "framework/core/SXString.h"
#include "framework/core/TSXRect.h"

class CTKFont;

// Text whose occupied box joins a path.
struct SXDTextBox {
  SXString text;
  const CTKFont* font = nullptr;
  double x = 0.0;
  double y = 0.0;
  int formatFlags = 0;
  // 0 or less in either: measured on unbounded lines.
  double width = 0.0;
  double height = 0.0;
  // False: the box may grow downwards (to 100000 units).
  bool limitHeight = false;
};

class ISXDPath {
 public:
  virtual ~ISXDPath() = default;
  // Angles in degrees, clockwise on screen. Each answers 0 on success.
  virtual int AddLine(double x1, double y1, double x2, double y2) = 0;
  virtual int AddArc(double x, double y, double width, double height, double start,
                     double sweep) = 0;
  virtual int AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                        double y4) = 0;
  virtual int AddLines(const TSXPoint<float>* points, int count) = 0;
  virtual int AddEllipse(double x, double y, double width, double height) = 0;
  virtual int AddRectangle(double x, double y, double width, double height) = 0;
  virtual int AddTextBox(SXDTextBox box) = 0;
  virtual bool HitTest(double x, double y) = 0;
  virtual bool IntersectsRect(double x, double y, double width, double height) = 0;
  virtual SXRectD GetBounds() = 0;
};

class CSXDPath : public ISXDPath {
 public:
  // `filled`: the interior counts as a hit; otherwise only the outline thickened to the hit
  // width. `alternate`: even-odd fill instead of non-zero winding.
  static std::unique_ptr<ISXDPath> Create(double hitWidth, bool filled, bool alternate);

  int AddLine(double x1, double y1, double x2, double y2) override;
  int AddArc(double x, double y, double width, double height, double start, double sweep) override;
  int AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                double y4) override;
  int AddLines(const TSXPoint<float>* points, int count) override;
  int AddEllipse(double x, double y, double width, double height) override;
  int AddRectangle(double x, double y, double width, double height) override;
  int AddTextBox(SXDTextBox box) override;
  bool HitTest(double x, double y) override;
  bool IntersectsRect(double x, double y, double width, double height) override;
  SXRectD GetBounds() override;

  int LastStatus() const { return lastStatus_; }
  bool IsWidened() const { return widened_; }

 private:
  CSXDPath(double hitWidth, bool filled, bool alternate);
  int Fail(int status);
  void JoinFigureAt(float x, float y);
  QPainterPath Outline() const;
  void WidenOnce();

  bool filled_;
  QPainterPath path_;
  int lastStatus_ = 0;
  double hitWidth_;
  bool widened_ = false;
  // Whether the current figure is open, so that the next add joins it with a line.
  bool figureOpen_ = false;
};
