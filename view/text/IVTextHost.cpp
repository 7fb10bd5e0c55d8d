/*
 * Keeps one rich text in a QTextDocument and measures, draws, reads and writes it. Text read from
 * RTF first becomes runs, which TakeRuns either puts into the engine at once or leaves waiting
 * until GetDocument is asked for. Measuring and drawing both go by UsesRunLayout to choose between
 * the engine's layout and the run layout, and both skip a new layout when the width still fits.
 * The contentsChanged handler, DropRuns and FillDocument keep the flags behind that choice in step
 * with the text. Init has to come first, as it creates the document.
 */
#include "view/text/IVTextHost.h"

#include <QAbstractTextDocumentLayout>
#include <QObject>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <cmath>

#include "view/platform/QtStrings.h"
#include "view/text/CSXRtfDocument.h"
#include "view/text/CSXRunLineLayout.h"
#include "view/text/CSXRunText.h"

namespace {

// Falls back to 96 when there is no primary screen.
double ScreenDpi(bool horizontal) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    return horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  }
  return 96.0;
}

// Multiplies in double, as 2540 times a large pixel count would overflow an int, and rounds to
// nearest: 227 pixels at 96 dpi give 6006.04, so 6006.
int MulDiv(int a, int b, double c) {
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

}  // namespace

IVTextHost::IVTextHost() = default;

IVTextHost::~IVTextHost() {
  // The text goes first: nothing it might still tell reaches a half-destroyed host.
  document_.reset();
}

bool IVTextHost::Init() {
  document_ = std::make_unique<QTextDocument>();
  // Any change of the text (its characters or their formats) may change which layout it takes.
  QObject::connect(document_.get(), &QTextDocument::contentsChanged, [this] {
    if (filling_) return;  // the runs being put in stay the text's runs
    runsChecked_ = false;
    runsWidth_ = -1;
    // While a text is waiting, runText_ is its only copy and must survive a change in the engine.
    if (!pending_) runText_.reset();
  });
  ApplyDefaults();
  return true;
}

// May run the onTextFilled_ handler before it returns, when a waiting text is put in.
QTextDocument* IVTextHost::GetDocument() const {
  FillDocument();
  return document_.get();
}

void IVTextHost::ClearUndoRedo() {
  // A text still waiting as runs replaces the engine's content with no undo step either.
  if (document_) document_->clearUndoRedoStacks();
}

void IVTextHost::FillDocument() const {
  if (!pending_ || !document_) return;
  // Cleared first, so a GetDocument call made during the fill or from the handler does not start a
  // second one. With pending_ false, only filling_ keeps contentsChanged from freeing runText_
  // while it is being read.
  pending_ = false;
  filling_ = true;
  runText_->FillDocument(*document_);
  filling_ = false;
  // The runs are now the engine's text: they and their layout stand.
  if (onTextFilled_) onTextFilled_();
}

// The engine keeps its former content while the new runs wait, so text must be taken from the runs
// as long as pending_ is set.
void IVTextHost::TakeRuns(CSXRunText&& runs) {
  DropRuns();
  if (CSXRunLineLayout::Wants(runs)) {
    runText_ = std::make_unique<CSXRunText>(std::move(runs));
    pending_ = true;
    runsChecked_ = true;
    usesRuns_ = true;
    return;
  }
  // This changes the document, so contentsChanged clears runsChecked_ and the layout is chosen
  // afresh at the next use.
  runs.FillDocument(*document_);
}

void IVTextHost::DropRuns() {
  pending_ = false;
  runText_.reset();
  runsChecked_ = false;
  runsWidth_ = -1;
}

// The choice is made once per change of the text and then remembered, since it takes a look
// through the document.
bool IVTextHost::UsesRunLayout() const {
  if (!document_) return false;
  if (pending_) return true;
  if (!runsChecked_) {
    usesRuns_ = CSXRunLineLayout::Wants(*document_);
    runsChecked_ = true;
    runsWidth_ = -1;
    runText_.reset();
  }
  return usesRuns_;
}

void IVTextHost::RunLayoutAt(double width, bool forDrawing) const {
  if (!runLayout_) runLayout_ = std::make_unique<CSXRunLineLayout>();
  // A layout made for drawing also serves measuring, but not the other way round. The text itself
  // is not compared: a change must set runsWidth_ to -1, which no layout width equals.
  if (runsWidth_ == width && (runLayout_->IsForDrawing() || !forDrawing)) return;
  if (!runText_) runText_ = std::make_unique<CSXRunText>(CSXRunText::FromDocument(*document_));
  runLayout_->Layout(*runText_, document_->defaultFont(), document_->defaultTextOption(), width,
                     forDrawing);
  runsWidth_ = width;
}

QFont IVTextHost::DefaultFont() {
  // Arial of the edit font's 16 pixels.
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(12.0);
  return font;
}

QTextOption IVTextHost::DefaultTextOption() {
  // Left aligned, a tab stop every 720 twips.
  QTextOption option;
  option.setAlignment(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(kDefaultTabTwips / CSXRtfDocument::kTwipsPerPixel);
  return option;
}

void IVTextHost::ApplyDefaults() {
  // No inset around the text.
  document_->setDefaultFont(DefaultFont());
  document_->setDocumentMargin(0);
  // Starts from the document's own option, so settings other than these three stay as they are.
  QTextOption option = document_->defaultTextOption();
  const QTextOption defaults = DefaultTextOption();
  option.setAlignment(defaults.alignment());
  option.setWrapMode(defaults.wrapMode());
  option.setTabStopDistance(defaults.tabStopDistance());
  document_->setDefaultTextOption(option);
}

QSize IVTextHost::PixelsToHimetric(QSize pixels, double dpiX, double dpiY) {
  return {MulDiv(2540, pixels.width(), dpiX), MulDiv(2540, pixels.height(), dpiY)};
}

QSize IVTextHost::TxGetExtent() const {
  MeasureIfForgotten();
  const QSize pixels = active_ ? clientRect_.size() : QSize(naturalWidth_, naturalHeight_);
  return PixelsToHimetric(pixels, ScreenDpi(true), ScreenDpi(false));
}

int IVTextHost::LayoutWidth(double width) {
  // Written as a negation so that NaN, which fails every comparison, also gives 0. Fractions are
  // dropped: 226.9 becomes 226.
  if (!(width > 0)) return 0;
  return static_cast<int>(std::min(width, static_cast<double>(kMaxLayoutWidth)));
}

void IVTextHost::SetLayoutWidth(double width) const {
  // Setting the width lays the whole text out again, even when the width is the same.
  if (document_->textWidth() != width) document_->setTextWidth(width);
}

void IVTextHost::GetNaturalSize(int* width, int* height) {
  if (!document_) return;
  // The width is both input and result: the wrap width goes in and the fitted width comes out.
  MeasureAt(width ? *width : wrapWidth_, width, height);
}

void IVTextHost::ForgetNaturalSize() {
  forgotten_ = true;
  // The wrap width is kept from this moment, so a later SetWrapWidth does not alter the
  // measurement still owed.
  forgottenAt_ = wrapWidth_;
}

int IVTextHost::GetNaturalWidth() const {
  MeasureIfForgotten();
  return naturalWidth_;
}

int IVTextHost::GetNaturalHeight() const {
  MeasureIfForgotten();
  return naturalHeight_;
}

void IVTextHost::MeasureIfForgotten() const {
  if (!forgotten_ || !document_) return;
  MeasureAt(forgottenAt_, nullptr, nullptr);
}

void IVTextHost::MeasureAt(double wrap, int* width, int* height) const {
  // A width passed by pointer is used even when it is 0; only without one does a wrap width of 0
  // or less mean no wrapping.
  const double start = width ? wrap : (wrap > 0 ? wrap : kNoWrapWidth);
  const int w = LayoutWidth(start);
  double ideal = 0;
  double tall = 0;
  if (UsesRunLayout()) {
    RunLayoutAt(w, false);
    ideal = runLayout_->GetIdealWidth();
    tall = runLayout_->GetHeight();
  } else {
    SetLayoutWidth(w);
    ideal = document_->idealWidth();
    tall = document_->documentLayout()->documentSize().height();
  }
  // Rounds up so the text fits, less a hair so that float noise does not add a pixel: at w = 100
  // an ideal width of 80.3 gives 81, while 80.0000005 gives 80. In the first case 83 is drawn,
  // within 100, and the height stands; an ideal width of 99 draws at 101 and is measured again.
  const int fitWidth = static_cast<int>(std::ceil(std::min<double>(w, ideal) - 1e-6));
  // Draw lays the text out two pixels wider than the box it is given; where that width is past
  // the measuring one, lines can break elsewhere (a long word broken anywhere), so the height is
  // taken from the layout the box will be drawn with.
  const int drawn = LayoutWidth(fitWidth + 2);
  if (drawn > w) {
    if (UsesRunLayout()) {
      RunLayoutAt(drawn, false);
      tall = runLayout_->GetHeight();
    } else {
      SetLayoutWidth(drawn);
      tall = document_->documentLayout()->documentSize().height();
    }
  }
  const int fitHeight = static_cast<int>(std::ceil(tall - 1e-6));
  if (width) {
    *width = fitWidth;
  } else {
    naturalWidth_ = fitWidth;
  }
  if (height) {
    *height = fitHeight;
  } else {
    naturalHeight_ = fitHeight;
  }
  // Only a measurement that stored both sizes settles the natural size.
  if (!width && !height) forgotten_ = false;
}

bool IVTextHost::InPlaceActivate(const QRect* clientRect) {
  active_ = true;
  // Without a rectangle the one from before stays in force.
  if (clientRect) clientRect_ = *clientRect;
  return true;
}

void IVTextHost::InPlaceDeactivate() {
  active_ = false;
}

bool IVTextHost::RequestResize(QRect& request) {
  if (!active_) return false;
  int width = request.width();
  int height = request.height();
  if (wrapWidth_ > 0) {
    width = LayoutWidth(wrapWidth_);
    // Stays 1 if there is no document to measure.
    height = 1;
    GetNaturalSize(&width, &height);
  }
  // GetNaturalSize wrote to the locals, so the members are set here. Clearing forgotten_ keeps a
  // postponed measurement from overwriting them.
  naturalWidth_ = width;
  naturalHeight_ = height;
  forgotten_ = false;
  clientRect_.setSize(QSize(width, height));
  request.setSize(QSize(width, height));
  return true;
}

void IVTextHost::Draw(QPainter& painter, const QRectF& bounds) const {
  if (!document_ || bounds.width() <= 0 || bounds.height() <= 0) return;
  // Two pixels of slack on the right keep a measured line from wrapping when drawn.
  const QRectF area(0, 0, LayoutWidth(bounds.width() + 2), bounds.height());
  if (UsesRunLayout()) {
    RunLayoutAt(area.width(), true);
    painter.save();
    painter.translate(bounds.topLeft());
    // Intersecting keeps whatever clip the caller had set; the area starts at 0, 0 because the
    // painter has already been moved to the bounds.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setPen(Qt::black);  // automatic text colour
    runLayout_->Draw(painter, painter.clipBoundingRect());
    painter.restore();
    return;
  }
  SetLayoutWidth(area.width());
  painter.save();
  painter.translate(bounds.topLeft());
  painter.setClipRect(area, Qt::IntersectClip);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = area;
  context.palette.setColor(QPalette::Text, Qt::black);  // automatic text colour
  document_->documentLayout()->draw(&painter, context);
  painter.restore();
}

void IVTextHost::SetText(SXStringView plainText) {
  if (!document_) return;
  // Comes before the new text goes in: runs still waiting would otherwise replace it at the next
  // GetDocument.
  DropRuns();
  document_->clear();
  QTextCursor cursor(document_.get());
  QString text = ToQString(plainText);
  // Pairs go first, so that "a\r\nb" gives one break and not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  cursor.insertText(text);
}

SXString IVTextHost::GetPlainText() const {
  SXString out;
  if (!document_) return out;
  // Answered from the runs, so asking for the plain text does not force the engine to be filled.
  if (pending_) {
    const QString text = runText_->PlainText();
    return SXString(reinterpret_cast<const char16_t*>(text.constData()),
                    static_cast<size_t>(text.size()));
  }
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    // Breaks stand between paragraphs, with none after the last, and each break is one character,
    // so offsets match positions in the document.
    if (block != document_->begin()) out += u'\n';
    for (QChar c : block.text()) out += c == QChar::LineSeparator ? u'\n' : c.unicode();
  }
  return out;
}

bool IVTextHost::StreamInRtf(std::string_view rtf, SXRtfError* error) {
  if (!document_) return false;
  // Read into a local first: on a fault the text held so far is untouched.
  CSXRunText runs;
  if (!CSXRtfDocument::ReadRuns(rtf, runs, error)) return false;
  TakeRuns(std::move(runs));
  return true;
}

bool IVTextHost::StreamInRtf(SXStringView rtf, SXRtfError* error) {
  if (!document_) return false;
  CSXRunText runs;
  if (!CSXRtfDocument::ReadRuns(rtf, runs, error)) return false;
  TakeRuns(std::move(runs));
  return true;
}

bool IVTextHost::StreamInReadableRtf(SXStringView rtf) {
  if (!document_) return false;
  CSXRunText runs;
  const bool ok = CSXRtfDocument::ReadRuns(rtf, runs);
  TakeRuns(std::move(runs));
  return ok;
}

std::string IVTextHost::StreamOutRtf() const {
  // Goes through GetDocument, so a waiting text is in the engine before it is written out.
  return document_ ? CSXRtfDocument::Write(*GetDocument()) : std::string();
}
