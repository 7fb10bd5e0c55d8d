/*
 * Turns drawing calls into display-list shapes. Path calls send their points through the current
 * transform and collect them as records in figures_. Nothing reaches the list until a stroke or
 * fill call has EmitPath copy the figures out behind their pen and brush records. Pictures and
 * text skip the path and each write a complete shape at once. Two coordinate systems run side by
 * side: the recorded points and current_ are transformed, while the path bounds and currentUser_
 * stay in the caller's units. The list must outlive the recorder unless Finish has been called,
 * because the destructor still closes it.
 */
#include "drawing/vector/CSXDVectorRecorder.h"

#include <algorithm>
#include <cmath>

#include "view/graphics/TKBMContext.h"

namespace {

// Rotate takes degrees, while AddArc takes its angles in radians and needs no conversion.
constexpr double kDegToRad = 0.017453292519943295;
// Logical font heights are pixels at the 96 dpi that GetDpi reports; font records hold points.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kUnboundedTextHeight = 100000.0;

template <class T>
std::unique_ptr<T> Make() {
  return std::make_unique<T>();
}

}  // namespace

CSXDVectorRecorder::CSXDVectorRecorder(CSXDVectorFormat& list) : list_(&list) {
  list.StartRecording();
}

CSXDVectorRecorder::~CSXDVectorRecorder() {
  Finish();
}

// Dropping the pointer is what stops recording: EmitPath, DrawImage and DrawText all test it
// first. A second call, such as the destructor's after an explicit Finish, does nothing. Path
// building and text measuring go on working.
void CSXDVectorRecorder::Finish() {
  if (!list_) return;
  list_->FinishRecording();
  list_ = nullptr;
}

// ---- transform

void CSXDVectorRecorder::Prepend(const Matrix& m) {
  // The new transform acts on points first: p -> current(m(p)).
  const Matrix& o = matrix_;
  // Built aside because o refers to matrix_ itself, and later entries still need the old values.
  // After Translate(10, 0) and Scale(2, 2), the point (1, 1) is first scaled to (2, 2) and then
  // moved to (12, 2).
  Matrix r;
  r.a = o.a * m.a + o.c * m.b;
  r.b = o.b * m.a + o.d * m.b;
  r.c = o.a * m.c + o.c * m.d;
  r.d = o.b * m.c + o.d * m.d;
  r.e = o.a * m.e + o.c * m.f + o.e;
  r.f = o.b * m.e + o.d * m.f + o.f;
  matrix_ = r;
}

void CSXDVectorRecorder::Translate(double dx, double dy) {
  Prepend({1, 0, 0, 1, dx, dy});
}

// A turn of 90 takes (1, 0) to (0, 1), which is clockwise where y grows downwards.
void CSXDVectorRecorder::Rotate(double angle) {
  const double r = angle * kDegToRad;
  Prepend({std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
}

// The calls read backwards because the last one prepended acts first: move the centre to the
// origin, turn, move back. Turning by 90 about (10, 0) leaves (10, 0) in place and takes (20, 0)
// to (10, 10).
void CSXDVectorRecorder::RotateAt(double angle, double cx, double cy) {
  Translate(cx, cy);
  Rotate(angle);
  Translate(-cx, -cy);
}

void CSXDVectorRecorder::Scale(double sx, double sy) {
  Prepend({sx, 0, 0, sy, 0, 0});
}

void CSXDVectorRecorder::PushTransform() {
  saved_.push_back(matrix_);
}

// A pop without a matching push leaves the transform as it is.
void CSXDVectorRecorder::PopTransform() {
  if (saved_.empty()) return;
  matrix_ = saved_.back();
  saved_.pop_back();
}

// True only if a mapped box keeps its sides and their order. Mirrored and turned transforms fail,
// and so does a full turn whose sine comes out a hair off zero; AddRectangle then records corners
// instead of a box.
bool CSXDVectorRecorder::IsAxisAligned() const {
  return matrix_.b == 0.0 && matrix_.c == 0.0 && matrix_.a > 0.0 && matrix_.d > 0.0;
}

// One factor for pen widths and font sizes, which have no direction: the square root of the area
// scale. Scale(2, 8) gives sqrt(16) = 4, and a pure turn or mirroring gives 1.
double CSXDVectorRecorder::LengthScale() const {
  return std::sqrt(std::fabs(matrix_.a * matrix_.d - matrix_.b * matrix_.c));
}

// All four corners are mapped because under a turn any of them can be the outermost. A box 100 by
// 50 turned by 90 becomes one 50 by 100. Negative sizes come out with their sides in order.
SXRectD CSXDVectorRecorder::MapBox(double x, double y, double width, double height) const {
  const SXPointD corners[4] = {matrix_.Map(x, y), matrix_.Map(x + width, y),
                               matrix_.Map(x, y + height), matrix_.Map(x + width, y + height)};
  SXRectD r(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
  for (const SXPointD& p : corners) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

// ---- path

void CSXDVectorRecorder::BeginPath() {
  // Only the path starts over; the transform, its saved stack and the last point stay.
  figures_.clear();
  pathStarted_ = true;
  hasBounds_ = false;
  bounds_ = SXRectD();
}

// Takes caller's coordinates, before the transform. The first point has to set the box outright,
// or the bounds would always reach to the origin.
void CSXDVectorRecorder::Include(double x, double y) {
  if (!hasBounds_) {
    bounds_ = {x, y, x, y};
    hasBounds_ = true;
    return;
  }
  bounds_.left = std::min(bounds_.left, x);
  bounds_.top = std::min(bounds_.top, y);
  bounds_.right = std::max(bounds_.right, x);
  bounds_.bottom = std::max(bounds_.bottom, y);
}

// The result is false, with an empty box in out, until something has been added since BeginPath.
// The box can be larger than the drawn shape: curves count their control points and arcs the whole
// box of their ellipse.
bool CSXDVectorRecorder::GetPathBounds(SXRectD& out) {
  out = bounds_;
  return hasBounds_;
}

void CSXDVectorRecorder::GetLastPoint(SXPointD& out) {
  out = currentUser_;
}

// The start point matters only when a figure has to be created; an open figure is returned
// unchanged, with current_ still at its end. The reference holds only until figures_ changes
// again.
CSXDVectorRecorder::Figure& CSXDVectorRecorder::FigureAt(const SXPointD& start) {
  pathStarted_ = true;
  if (figures_.empty() || !figures_.back().open) {
    Figure f;
    f.start = start;
    figures_.push_back(std::move(f));
    current_ = start;
  }
  return figures_.back();
}

void CSXDVectorRecorder::NewFigure(bool close) {
  if (figures_.empty() || !figures_.back().open) return;
  Figure& f = figures_.back();
  // The closing line is left out when the figure already ends exactly on its start, so no line of
  // zero length is recorded.
  if (close && !f.records.empty() && !(current_ == f.start)) {
    auto line = Make<VF_LINE>();
    line->point = f.start;
    f.records.push_back(std::move(line));
    current_ = f.start;
  }
  f.open = false;
}

void CSXDVectorRecorder::AddLine(double x1, double y1, double x2, double y2) {
  const SXPointD p1 = matrix_.Map(x1, y1);
  const SXPointD p2 = matrix_.Map(x2, y2);
  // Must be read before FigureAt, which opens a figure when there is none and would make each
  // first line look like a continuation.
  const bool joining = !figures_.empty() && figures_.back().open;
  Figure& f = FigureAt(p1);
  // A line that starts away from the end of the open figure is joined to it. After (0, 0)-(10, 0),
  // adding (10, 5)-(20, 5) records lines to (10, 0), (10, 5) and (20, 5).
  if (joining && !(current_ == p1)) {
    auto join = Make<VF_LINE>();
    join->point = p1;
    f.records.push_back(std::move(join));
  }
  auto line = Make<VF_LINE>();
  line->point = p2;
  f.records.push_back(std::move(line));
  current_ = p2;
  currentUser_ = {x2, y2};
  Include(x1, y1);
  Include(x2, y2);
}

void CSXDVectorRecorder::AddPolyline(const SXPointD* points, int count) {
  // Past this check the list has at least one point, which front() and back() below rely on.
  if (!points || count < 1) return;
  auto polyline = Make<VF_POLYLINE>();
  for (int i = 0; i < count; ++i) {
    polyline->points.push_back(matrix_.Map(points[i].x, points[i].y));
    Include(points[i].x, points[i].y);
  }
  // The points are used for the figure and the current position first; the move at the end empties
  // the pointer.
  Figure& f = FigureAt(polyline->points.front());
  current_ = polyline->points.back();
  currentUser_ = points[count - 1];
  f.records.push_back(std::move(polyline));
}

void CSXDVectorRecorder::AddRectangle(double x, double y, double width, double height) {
  // Ends an open figure without a closing line, so that FigureAt below has to start a fresh one
  // for the rectangle.
  NewFigure(false);
  Include(x, y);
  Include(x + width, y + height);
  if (IsAxisAligned()) {
    auto rect = Make<VF_RECT>();
    rect->box = MapBox(x, y, width, height);
    Figure& f = FigureAt({rect->box.left, rect->box.top});
    f.records.push_back(std::move(rect));
  } else {
    const SXPointD corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    auto polyline = Make<VF_POLYLINE>();
    for (const SXPointD& p : corners) polyline->points.push_back(matrix_.Map(p.x, p.y));
    // Repeats the first corner, since a polyline does not return to its start by itself: five
    // points for four sides.
    polyline->points.push_back(polyline->points.front());
    Figure& f = FigureAt(polyline->points.front());
    f.records.push_back(std::move(polyline));
  }
  // A rectangle is a closed figure of its own.
  figures_.back().open = false;
}

void CSXDVectorRecorder::AddEllipse(double x, double y, double width, double height) {
  NewFigure(false);
  Include(x, y);
  Include(x + width, y + height);
  auto ellipse = Make<VF_ELLIPSE>();
  ellipse->box = MapBox(x, y, width, height);
  Figure& f = FigureAt({ellipse->box.left, ellipse->box.top});
  f.records.push_back(std::move(ellipse));
  figures_.back().open = false;
}

void CSXDVectorRecorder::AddArc(double x, double y, double width, double height, double start,
                                double sweep) {
  // The angles run on the ellipse inscribed in the box, each axis scaled by its own radius. For a
  // box 100 by 50 at the origin, start 0 and sweep pi/2 go from (100, 25) to (50, 50).
  const double cx = x + width / 2;
  const double cy = y + height / 2;
  const SXPointD from{cx + width / 2 * std::cos(start), cy + height / 2 * std::sin(start)};
  const SXPointD to{cx + width / 2 * std::cos(start + sweep),
                    cy + height / 2 * std::sin(start + sweep)};
  auto arc = Make<VF_ARC>();
  arc->box = MapBox(x, y, width, height);
  arc->startAngle = start;
  arc->sweepAngle = sweep;
  Figure& f = FigureAt(matrix_.Map(from.x, from.y));
  f.records.push_back(std::move(arc));
  current_ = matrix_.Map(to.x, to.y);
  currentUser_ = to;
  Include(x, y);
  Include(x + width, y + height);
}

void CSXDVectorRecorder::AddBezier(double x1, double y1, double x2, double y2, double x3, double y3,
                                   double x4, double y4) {
  auto spline = Make<VF_SPLINE>();
  spline->points[0] = matrix_.Map(x1, y1);
  spline->points[1] = matrix_.Map(x2, y2);
  spline->points[2] = matrix_.Map(x3, y3);
  spline->points[3] = matrix_.Map(x4, y4);
  Figure& f = FigureAt(spline->points[0]);
  current_ = spline->points[3];
  currentUser_ = {x4, y4};
  f.records.push_back(std::move(spline));
  for (const SXPointD& p : {SXPointD{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}) Include(p.x, p.y);
}

// ---- painting the path

int32_t CSXDVectorRecorder::LineStyleOf(const TK_PEN& pen) {
  // The order counts: a pen without width is no line, whatever its style.
  if (pen.width <= 0.0) return 0;
  if (pen.style == TKPenSolid) return 1;
  // Pens carry dashes, not a style number, so each numbered style is built at this pen's width and
  // compared. Dashes that match none are recorded as solid.
  for (int32_t style = 2; style <= kTKLastLineStyle; ++style) {
    TK_PEN made;
    MakeDashedPen(made, style, pen.color, pen.width);
    if (made.style == pen.style && made.dashes == pen.dashes) return style;
  }
  return 1;
}

int32_t CSXDVectorRecorder::FillStyleOf(const CTKBrush& brush) {
  switch (brush.kind) {
    case TKBrushNone:
      return 0;
    case TKBrushPattern:
      // Finds the pattern by its rows; one that is not in the table becomes a solid fill.
      for (int i = 0; i < kTKPatternCount; ++i) {
        if (TKPatternRows(i) == brush.pattern) return kTKFirstPatternFillStyle + i;
      }
      return 1;
    case TKBrushLinearGradient:
      // Only the direction of a gradient is kept, and a horizontal part wins: (0, 0) to (10, 100)
      // gives 39. With equal x, downwards gives 41, and upwards or no length at all gives 42.
      if (brush.startX < brush.endX) return 39;
      if (brush.startX > brush.endX) return 40;
      return brush.startY < brush.endY ? 41 : 42;
    default:
      return 1;
  }
}

void CSXDVectorRecorder::EmitPath(const TK_PEN* pen, const CTKBrush* brush) {
  if (!list_) return;
  bool any = false;
  // A path without records must not leave an empty shape in the list.
  for (const Figure& f : figures_) any = any || !f.records.empty();
  if (!any) return;
  list_->NewShape();
  // Pen and brush go in ahead of the geometry because the player reads attributes right after the
  // shape's first record. A missing one is passed to EndGeometry as a false flag.
  if (pen) {
    auto record = Make<VF_PEN>();
    record->color = pen->color;
    record->width = pen->width * LengthScale();
    record->lineStyle = LineStyleOf(*pen);
    list_->AppendRecord(std::move(record));
  }
  if (brush) {
    auto record = Make<VF_BRUSH>();
    record->fillStyle = FillStyleOf(*brush);
    record->foreground = brush->foreground;
    record->background = brush->background;
    list_->AppendRecord(std::move(record));
  }
  for (const Figure& f : figures_) {
    if (f.records.empty()) continue;
    list_->BeginGeometry();
    auto start = Make<VF_GSTART>();
    start->point = f.start;
    list_->AppendRecord(std::move(start));
    for (const auto& r : f.records) {
      // Copies, because the path survives painting: FillPath followed by StrokePath records two
      // shapes from the same figures. The factory must know each record type the path methods
      // create, as its result is used unchecked.
      std::unique_ptr<VF_RECORD> copy = VFRecordFactory(r->GetType());
      copy->Assign(*r);
      list_->AppendRecord(std::move(copy));
    }
    list_->EndGeometry(brush != nullptr, pen != nullptr, false);
  }
  list_->CloseShape();
}

void CSXDVectorRecorder::StrokePath(const TK_PEN& pen) {
  EmitPath(&pen, nullptr);
}

void CSXDVectorRecorder::FillPath(const CTKBrush& brush) {
  EmitPath(nullptr, &brush);
}

void CSXDVectorRecorder::FillStrokePath(const TK_PEN& pen, const CTKBrush& brush) {
  EmitPath(&pen, &brush);
}

// ---- pictures

void CSXDVectorRecorder::DrawImage(double x, double y, const TKBMContext& image,
                                   const SXRectD* clip) {
  DrawImage(x, y, image.GetWidth(), image.GetHeight(), &image, clip);
}

void CSXDVectorRecorder::DrawHeldImage(double x, double y, const CSXImageHolder& image,
                                       const SXRectD* clip) {
  DrawHeldImage(x, y, image.GetWidth(), image.GetHeight(), image, clip);
}

void CSXDVectorRecorder::DrawImage(double x, double y, double width, double height,
                                   const TKBMContext* image, const SXRectD* clip) {
  // Returning before NewShape keeps a missing or empty picture from leaving a shape behind.
  if (!list_ || !image || image->IsEmpty()) return;
  // The list keeps a picture of its own: the caller's may go away after the call.
  auto copy = std::make_unique<TKBMContext>();
  copy->SetFromImage(image->Image());
  VF_RASTER raster;
  // Placement and clip go through the transform, but the natural size stays in the picture's own
  // pixels: 200 by 100 drawn into 50 by 25 still records 200 by 100.
  raster.placement = MapBox(x, y, width, height);
  raster.hasSize = true;
  raster.naturalSize = {double(image->GetWidth()), double(image->GetHeight())};
  if (clip) {
    raster.clip = true;
    raster.clipBox = MapBox(clip->left, clip->top, clip->Width(), clip->Height());
  }
  // Passes ownership to the record's reference count; the local raster gives up its hold when it
  // goes out of scope.
  raster.SetImage(copy.release(), true);
  list_->NewShape();
  list_->DrawRaster(raster);
  list_->CloseShape();
}

void CSXDVectorRecorder::DrawHeldImage(double x, double y, double width, double height,
                                       const CSXImageHolder& image, const SXRectD* clip) {
  // The temporary bitmap may die at the end of this call since DrawImage copies it. A holder that
  // yields no bitmap records nothing.
  std::unique_ptr<TKBMContext> context = NewBitmapContext(image);
  if (context) DrawImage(x, y, width, height, context.get(), clip);
}

// ---- text

void CSXDVectorRecorder::DrawText(double x, double y, double width, double height,
                                  const char16_t* text, int length, const CTKFont& font,
                                  const CTKBrush& brush, int32_t flags) {
  if (!list_ || !text) return;
  // A negative length means the text ends at its zero character.
  const SXString s = length < 0 ? SXString(text) : SXString(text, static_cast<size_t>(length));
  TKLogFont lf;
  font.GetLogFont(lf);
  list_->NewShape();
  auto fontRecord = Make<VF_FONT>();
  fontRecord->faceName = lf.faceName;
  // Logical heights may be negative, so only the magnitude counts. A height of -16 under Scale(2,
  // 2) gives 16 * 0.75 * 2 = 24 points.
  fontRecord->size = std::fabs(double(lf.height)) * kPointsPerPixel * LengthScale();
  fontRecord->styleBits = (lf.weight >= 700 ? TKFontBold : 0) | (lf.italic ? TKFontItalic : 0) |
                          (lf.underline ? TKFontUnderline : 0) |
                          (lf.strikeOut ? TKFontStrikeout : 0);
  fontRecord->textFlags = flags;
  list_->AppendRecord(std::move(fontRecord));
  auto colors = Make<VF_TEXTCOLORS>();
  colors->foreground = brush.foreground;
  colors->background = brush.background;
  list_->AppendRecord(std::move(colors));
  auto record = Make<VF_TEXT>();
  // Unless both sizes are positive, only the mapped position is kept, as a box of no size.
  record->box = width > 0.0 && height > 0.0 ? MapBox(x, y, width, height) : MapBox(x, y, 0.0, 0.0);
  // A height of 100000 or more, or the grow flag, means the text has no height limit.
  record->bounded = height < kUnboundedTextHeight && (flags & kTKTextGrowHeight) == 0;
  record->text = s;
  list_->DrawTextRecord(std::move(record));
  list_->CloseShape();
}

void CSXDVectorRecorder::DrawTextAt(double x, double y, const char16_t* text, int length,
                                    const CTKFont& font, const CTKBrush* brush, double* widthOut) {
  // The width is measured on the scratch graphics, which never receives the recorder's transform,
  // so it is in the caller's units. It is delivered even after Finish.
  if (widthOut) Measurer().DrawTextAt(0, 0, text, length, font, nullptr, widthOut);
  const CTKBrush black;
  DrawText(x, y, 0.0, 0.0, text, length, font, brush ? *brush : black, 0);
}

// Created on first use, since many recordings need no measuring. measurer_ is declared after
// scratch_ and so is destroyed before the bitmap it was made on.
ITKGraphics& CSXDVectorRecorder::Measurer() {
  if (!measurer_) {
    scratch_ = std::make_unique<TKBMContext>();
    scratch_->Create(1, 1);
    measurer_ = CreateBitmapGraphics(*scratch_);
  }
  return *measurer_;
}

int CSXDVectorRecorder::GetCharWidths(const char16_t* text, int length, const CTKFont& font,
                                      double* widths, int capacity) {
  return Measurer().GetCharWidths(text, length, font, widths, capacity);
}

void CSXDVectorRecorder::GetFontMetrics(const CTKFont& font, TK_FONTMETRICS& out) {
  Measurer().GetFontMetrics(font, out);
}
