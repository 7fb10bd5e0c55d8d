/*
 * Builds an icon engine that forwards each paint, size and pixmap request to a QIcon held through
 * a shared pointer. The wrapper and the engine hold the same pointer, so assigning a new picture
 * through the wrapper changes what the icons already handed out draw.
 */
#include "view/platform/QtSwapIcon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

// Shows whatever picture it is given, exactly as that picture shows itself.
class CShownEngine : public QIconEngine {
 public:
  explicit CShownEngine(std::shared_ptr<QIcon> shown) : shown_(std::move(shown)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    shown_->paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return shown_->pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    // The size comes in device pixels, while QIcon::pixmap wants logical ones: 32x32 at scale 2
    // asks for 16x16 at ratio 2.
    return shown_->pixmap(size / scale, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return shown_->actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return shown_->availableSizes(mode, state);
  }
  bool isNull() override { return shown_->isNull(); }
  // The clone shares the pointer, so a detached copy follows later swaps too.
  QIconEngine* clone() const override { return new CShownEngine(shown_); }

 private:
  std::shared_ptr<QIcon> shown_;
};

}  // namespace

QtSwapIcon::QtSwapIcon() : shown_(std::make_shared<QIcon>()), icon_(new CShownEngine(shown_)) {}
