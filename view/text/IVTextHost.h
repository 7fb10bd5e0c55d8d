#pragma once
// The windowless text host: owns the text engine (a QTextDocument) of one rich-text service with
// the program's default character and paragraph formats, measures the content and draws it.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QTextOption>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/SXString.h"
#include "view/text/CSXRtfReader.h"

class CSXRunLineLayout;
struct CSXRunText;
class QPainter;
class QRectF;
class QTextDocument;

class IVTextHost {
 public:
  static constexpr int kInitialNaturalWidth = 227;
  static constexpr double kInitialWrapWidth = 227.0;
  static constexpr double kNoWrapWidth = 10000.0;
  // The widest layout: Qt lays text out in 26.6 fixed point, which wider widths overflow.
  static constexpr int kMaxLayoutWidth = 1 << 22;
  // A width in pixels made safe to lay out with: 0 for negative or not a number, at most
  // kMaxLayoutWidth.
  static int LayoutWidth(double width);
  static constexpr int kDefaultTabTwips = 720;
  static constexpr uint32_t kSupportedPropertyBits = 0x403;  // rich text, multi-line, word wrap

  // The formats every new text starts with.
  static QFont DefaultFont();
  static QTextOption DefaultTextOption();

  IVTextHost();
  ~IVTextHost();
  IVTextHost(const IVTextHost&) = delete;
  IVTextHost& operator=(const IVTextHost&) = delete;

  // Creates the engine with the default formats; false when that fails.
  bool Init();
  // The text engine with the current text. A read text of very many format runs reaches the
  // engine only here, the first time it is asked for: measuring and drawing never need it.
  QTextDocument* GetDocument() const;
  // Told each time a read text was put into the engine after the fact: cursors made on the
  // engine before then now stand at its end.
  void SetOnTextFilled(std::function<void()> handler) { onTextFilled_ = std::move(handler); }
  // A read text waits as runs and has not reached the engine yet.
  bool HasWaitingText() const { return pending_; }
  // The engine's undo history is emptied (a text waiting for the engine has none).
  void ClearUndoRedo();

  uint32_t TxGetPropertyBits(uint32_t mask) const { return mask & kSupportedPropertyBits; }
  // The extent in HIMETRIC: of the client rectangle while active, else of the natural size.
  QSize TxGetExtent() const;
  QRect TxGetClientRect() const { return clientRect_; }
  static QSize PixelsToHimetric(QSize pixels, double dpiX, double dpiY);

  // Fits the content to a width: `width` when given, else the wrap width when above 0, else
  // 10000 pixels. Results go to the given pointers, else into the natural size.
  void GetNaturalSize(int* width, int* height);
  // The natural size no longer fits the text: it is measured, at the present wrap width, when
  // next asked for.
  void ForgetNaturalSize();
  int GetNaturalWidth() const;
  int GetNaturalHeight() const;
  void SetWrapWidth(double width) { wrapWidth_ = width; }
  double GetWrapWidth() const { return wrapWidth_; }

  bool InPlaceActivate(const QRect* clientRect);
  void InPlaceDeactivate();
  bool IsActive() const { return active_; }
  // The engine asks for a new size while active: the natural size at the wrap width replaces
  // the requested one; the client rectangle keeps its top left. False (and nothing) when inactive.
  bool RequestResize(QRect& request);

  // Draws the content laid out in `bounds` (logical units of the painter's world transform).
  void Draw(QPainter& painter, const QRectF& bounds) const;

  void SetText(SXStringView plainText);
  // One character per text position: paragraph and line breaks as "\n".
  SXString GetPlainText() const;
  bool StreamInRtf(std::string_view rtf, SXRtfError* error = nullptr);
  bool StreamInRtf(SXStringView rtf, SXRtfError* error = nullptr);
  // Like StreamInRtf, but a fault leaves what was read before it instead of the old content.
  bool StreamInReadableRtf(SXStringView rtf);
  std::string StreamOutRtf() const;

 private:
  void ApplyDefaults();
  void SetLayoutWidth(double width) const;
  // A text with a paragraph of very many format runs is laid out by a line layout of our own
  // (CSXRunLineLayout) over the text as runs; every other text by the text engine.
  bool UsesRunLayout() const;
  void RunLayoutAt(double width, bool forDrawing) const;
  // Takes a read text: one of very many runs waits as runs, any other goes into the engine.
  void TakeRuns(CSXRunText&& runs);
  void DropRuns();
  void FillDocument() const;
  void MeasureAt(double start, int* width, int* height) const;
  void MeasureIfForgotten() const;
  mutable std::unique_ptr<CSXRunLineLayout> runLayout_;
  // The text as runs while the run layout lays it out: a read text the engine has not seen yet
  // (pending_), or the engine's own text taken out of it.
  mutable std::unique_ptr<CSXRunText> runText_;
  mutable bool pending_ = false;
  mutable bool filling_ = false;
  mutable bool runsChecked_ = false;
  mutable bool usesRuns_ = false;
  mutable double runsWidth_ = -1;
  std::function<void()> onTextFilled_;

  std::unique_ptr<QTextDocument> document_;
  mutable int naturalWidth_ = kInitialNaturalWidth;
  mutable int naturalHeight_ = 1;
  // The natural size waits to be measured, at the wrap width it was forgotten at.
  mutable bool forgotten_ = false;
  double forgottenAt_ = 0;
  bool active_ = false;
  QRect clientRect_;
  double wrapWidth_ = kInitialWrapWidth;
};
