#pragma once
// The window that hosts a framework view: a scroll area whose viewport is the view's window. It
// hands every event to its host view and keeps the Qt scroll bars in step with the host's copies.

#include <QAbstractScrollArea>

class QPrinter;

#include "view/platform/CWSXView.h"

class CWSXViewWin : public QAbstractScrollArea, public CWSXViewPlane {
  Q_OBJECT

 public:
  explicit CWSXViewWin(QWidget* parent = nullptr);
  ~CWSXViewWin() override;

  QAbstractScrollArea* GetHostWnd() override { return this; }
  ISXDocument* GetHostDocument() override { return document_; }
  void SetHostDocument(ISXDocument* document) { document_ = document; }

  // The print dialog (its page range from the views' page count), then printing.
  void Print();
  // The print preview dialog.
  void PrintPreview();
  // The page orientation the next print and preview start with (the document's page set-up).
  void SetPrintLandscape(bool landscape) { printLandscape_ = landscape; }
  // Gives a printer the page set-up of this window's prints.
  void PreparePrinter(QPrinter& printer) const;

 protected:
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void scrollContentsBy(int, int) override {}
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void OnBarAction(int32_t bar, int action);

  ISXDocument* document_ = nullptr;
  bool printLandscape_ = false;
};
