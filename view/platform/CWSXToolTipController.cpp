/*
 * Gives views their tips through the tool tip property of their host widgets, leaving the showing
 * to Qt. Setting a tip records the widget in windows_; removing it, or destroying the controller,
 * clears the text again. The record holds guarded pointers, so a widget that dies first turns null
 * and is pruned before the next lookup or count.
 */
#include "view/platform/CWSXToolTipController.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontMetrics>
#include <QToolTip>
#include <algorithm>

#include "view/platform/CWSXView.h"
#include "view/platform/QtStrings.h"

CWSXToolTipController::~CWSXToolTipController() {
  for (const QPointer<QWidget>& window : windows_)
    if (window) window->setToolTip(QString());
}

QWidget* CWSXToolTipController::WindowOf(CSXView* view) {
  if (!view) return nullptr;
  auto* host = dynamic_cast<CWSXView*>(view->GetService());
  return host ? host->GetHostWnd() : nullptr;
}

// Const because the lookups call it; windows_ is mutable, and dropping dead entries changes none
// of their answers.
void CWSXToolTipController::Prune() const {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [](const QPointer<QWidget>& w) { return w.isNull(); }),
                 windows_.end());
}

bool CWSXToolTipController::IsRegistered(const QWidget* window) const {
  Prune();
  return window && std::any_of(windows_.begin(), windows_.end(),
                               [window](const QPointer<QWidget>& w) { return w == window; });
}

size_t CWSXToolTipController::GetToolCount() const {
  Prune();
  return windows_.size();
}

QString CWSXToolTipController::TipMarkup(SXStringView text) {
  const QString plain = ToQString(text);
  const QFontMetrics metrics(QToolTip::font());
  // A longer text is escaped before it enters the table cell, so that its angle brackets show as
  // typed, and its newlines become break tags because HTML would fold them into spaces.
  if (plain.isEmpty() || metrics.boundingRect(plain).width() <= kMaxTipWidth) return plain;
  // Qt wraps rich-text tips; a table cell of fixed width keeps them to the maximum.
  return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
      .arg(kMaxTipWidth)
      .arg(plain.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

void CWSXToolTipController::SetToolTip(SXStringView text, CSXView* view) {
  QWidget* window = WindowOf(view);
  if (!window) return;
  if (!IsRegistered(window)) windows_.emplace_back(window);
  window->setToolTip(TipMarkup(text));
}

void CWSXToolTipController::RemoveToolTip(CSXView* view) {
  QWidget* window = WindowOf(view);
  if (!window || !IsRegistered(window)) return;
  window->setToolTip(QString());
  windows_.erase(std::remove(windows_.begin(), windows_.end(), QPointer<QWidget>(window)),
                 windows_.end());
}

bool CWSXToolTipController::RelayEvent(QObject* target, QEvent*) const {
  auto* widget = qobject_cast<QWidget*>(target);
  // The event may name a child such as the viewport, while the host window is what was registered.
  while (widget) {
    if (IsRegistered(widget)) return true;
    widget = widget->parentWidget();
  }
  return false;
}

ISXToolTipController* GetToolTipController() {
  static CWSXToolTipController* controller = nullptr;
  // The static pointer can outlast the object, so a dead controller is replaced by a new one.
  if (!controller || !CSXAutoReleaseObject::IsLive(controller))
    controller = new CWSXToolTipController;
  return controller;
}
