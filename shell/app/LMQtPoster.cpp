/*
 * Wraps each call in a queued invocation on the application object; without that object the call
 * is dropped.
 */
#include "shell/app/LMQtPoster.h"

#include <QCoreApplication>
#include <QMetaObject>

CLMClipartManager::Poster LMQtPoster() {
  return [](std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
  };
}
