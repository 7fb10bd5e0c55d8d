#pragma once
// Tool tips of views: one process-wide controller registers the host window of each view that
// wants a tip, one tool per window; Qt shows the tip of the window under the pointer.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/platform/CSXAutoReleaseObject.h"

class CSXView;
class QEvent;
class QObject;

class ISXToolTipController {
 public:
  virtual ~ISXToolTipController() = default;
  virtual void SetToolTip(SXStringView text, CSXView* view) = 0;
  virtual void RemoveToolTip(CSXView* view) = 0;
};

class CWSXToolTipController : public CSXAutoReleaseObject, public ISXToolTipController {
 public:
  // Longer tips wrap at this width.
  static constexpr int kMaxTipWidth = 300;

  CWSXToolTipController() = default;
  ~CWSXToolTipController() override;

  // A view without a platform window is ignored.
  void SetToolTip(SXStringView text, CSXView* view) override;
  void RemoveToolTip(CSXView* view) override;
  // True when the event's window has a tip (Qt then shows it by itself).
  bool RelayEvent(QObject* target, QEvent* event) const;

  size_t GetToolCount() const;
  bool IsRegistered(const QWidget* window) const;

  // The tip as Qt shows it: rich text that wraps at the maximum width.
  static QString TipMarkup(SXStringView text);

 private:
  static QWidget* WindowOf(CSXView* view);
  void Prune() const;

  mutable std::vector<QPointer<QWidget>> windows_;
};

// Made on first use; null when it cannot be made.
ISXToolTipController* GetToolTipController();
