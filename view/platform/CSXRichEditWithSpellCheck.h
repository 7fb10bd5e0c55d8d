#pragma once
// The window-based rich-text control of text notes and dialog notes: a text edit whose misspelt
// words get red underlines from the background checker, with the spelling menu on a right click.

#include <QTextEdit>
#include <QTimer>
#include <memory>
#include <vector>

#include "view/spelling/CSpellCheckHelper.h"

class CSXRichEditWithSpellCheck : public QTextEdit, public ISpellCheckControl {
  Q_OBJECT

 public:
  explicit CSXRichEditWithSpellCheck(QWidget* parent = nullptr);
  ~CSXRichEditWithSpellCheck() override;

  CSpellCheckHelper* GetSpellHelper() const { return helper_.get(); }
  bool IsSpellChecking() const { return spell_; }
  // The spelling menu over a misspelt word, else the standard edit menu.
  void ShowContextMenu(const QPoint& point);
  // The underlines of the ranges found so far.
  void RefreshUnderlines();

  SXString GetPlainText() override;
  SXString GetRtfText() override;
  void SetSel(int32_t start, int32_t end) override;
  void ReplaceSel(SXStringView text) override;
  void Invalidate() override;
  void Copy() override { copy(); }
  void Cut() override { cut(); }
  void Paste() override { paste(); }
  void FontDialog() override;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void RunStandardCommand(int id);

  bool spell_ = false;
  std::unique_ptr<CSpellCheckHelper> helper_;
  QTimer spellPoll_;
  std::vector<CSpellCheckWorker::Range> shown_;
};
