#pragma once
// The edit window of a rich-text service: shown over a view while a text is edited in place, it
// paints the service's text at the view's zoom with caret and selection, turns keys and the
// mouse into edits of the service's selection, reports Enter and Escape to the service's
// listeners, keeps the caret inside the parent window, and hosts spell checking.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "view/spelling/CSpellCheckHelper.h"
#include "view/text/ISXRichTextContol.h"

class CSXRichTextService;
class QMenu;
class QAction;

// Shows a pop-up menu at a global point and answers the chosen action (null for none); tests put
// in one that picks an item without a menu loop.
using SXMenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
void SXSetMenuRunner(SXMenuRunner runner);
QAction* SXRunMenu(QMenu& menu, const QPoint& globalPos);

// The standard edit menu of text controls, with the commands' ids as the actions' data.
void SXFillStandardEditMenu(QMenu& menu);

// The spell checker's menu for the word it prepared (PrepareContextMenu), shown at a global point
// over `parent`; the chosen entry runs. Answers whether one was chosen.
bool SXRunSpellMenu(QWidget* parent, CSpellCheckHelper& helper, const QPoint& globalPos);

// Draws the red zigzag under a text range laid out by a document, scaled by `zoom`.
class QTextDocument;
class QPainter;
void SXDrawSpellUnderline(QPainter& painter, const QTextDocument& document, int start, int end,
                          double zoom, const QPointF& offset);

class CSXRichEditWnd : public QWidget, public ISXRichTextContol {
  Q_OBJECT

 public:
  explicit CSXRichEditWnd(CSXRichTextService& owner);
  ~CSXRichEditWnd() override;

  // Shown over `rect` (pixels of the parent) with the text at `zoom`.
  void Place(const QRect& rect, double zoom);
  double GetZoom() const { return zoom_; }
  // The text position under a point of the window.
  int CharFromPos(const QPointF& point) const;
  QPointF PosFromChar(int position) const;
  void PaintContent(QPainter& painter);
  // The content grew or shrank: the window takes the text's natural size at the wrap width,
  // around the service's kept edge.
  void RequestResize();
  // A caret that left the parent's client area: the view scrolls it toward the middle, carrying
  // this window along (without a view, the window moves).
  void KeepCaretVisible();
  CSpellCheckHelper* GetSpellHelper() const { return helper_.get(); }
  bool IsSpellChecking() const { return spell_; }
  void SetOwnedByService(bool owned) { ownedByService_ = owned; }
  // The edit ended: the window loses the focus with its checker, and hides.
  void Dismiss();

  // ---- control
  bool CanUndo() override;
  bool CanRedo() override;
  bool Undo() override;
  bool Redo() override;
  bool HasSelection() override;
  bool CanPaste() override;
  void Clear() override;
  void Copy() override;
  void Cut() override;
  void Paste() override;
  bool GetCharFormat(QTextCharFormat& format, int32_t flags) override;
  bool SetCharFormat(const QTextCharFormat& format, int32_t flags) override;
  bool GetParaFormat(QTextBlockFormat& format) override;
  bool SetParaFormat(const QTextBlockFormat& format) override;
  bool SetFaceName(SXStringView face) override;
  bool GetFaceName(SXString& face) override;
  bool SetFontSize(int32_t twips) override;
  bool GetFontSize(int32_t& twips) override;
  bool SetEffects(uint32_t flags) override;
  bool GetEffects(uint32_t& flags) override;
  bool SetTextColor(uint32_t colorRef) override;
  bool GetTextColor(uint32_t& colorRef) override;
  bool SetBackColor(uint32_t colorRef) override;
  bool GetBackColor(int32_t& colorRef) override;
  bool FontDialog() override;
  bool SelectAll() override;

  // ---- what the spell checker asks of the control
  SXString GetPlainText();
  SXString GetRtfText();
  void SetSel(int32_t start, int32_t end);
  void ReplaceSel(SXStringView text);

  // A right click: the spelling menu over a misspelt word, else the standard edit menu.
  void ShowContextMenu(const QPoint& point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  bool EditKey(QKeyEvent* event);
  void AfterEdit(bool changed);
  void RunStandardCommand(int id);
  double LayoutWidth() const;

  // The window as the spell checker sees it.
  class SpellControl : public ISpellCheckControl {
   public:
    explicit SpellControl(CSXRichEditWnd& window) : window_(window) {}
    SXString GetPlainText() override { return window_.GetPlainText(); }
    SXString GetRtfText() override { return window_.GetRtfText(); }
    void SetSel(int32_t start, int32_t end) override { window_.SetSel(start, end); }
    void ReplaceSel(SXStringView text) override { window_.ReplaceSel(text); }
    void Invalidate() override { window_.update(); }
    void Copy() override { window_.Copy(); }
    void Cut() override { window_.Cut(); }
    void Paste() override { window_.Paste(); }
    void FontDialog() override { window_.FontDialog(); }

   private:
    CSXRichEditWnd& window_;
  };

  CSXRichTextService& owner_;
  SpellControl spellControl_{*this};
  double zoom_ = 1.0;
  // Where the service's kept edge stands (parent pixels) and where the window's left edge was
  // when it was last placed or resized: a scroll since moved both by the same amount.
  double keptAt_ = 0.0;
  int laidLeft_ = 0;
  bool spell_ = false;
  bool ownedByService_ = true;
  std::unique_ptr<CSpellCheckHelper> helper_;
  // Underlines follow the background passes: the ranges are looked at while the checker runs.
  QTimer spellPoll_;
  std::vector<CSpellCheckWorker::Range> drawnRanges_;
};
