/*
 * Turns a cursor type into a QCursor, asking one replaceable provider first and falling back to
 * the built-in shapes.
 */
#include "view/platform/SXCursors.h"

#include <utility>

namespace {

// The function-local static is built on first use, so a provider can be set even during static
// initialisation elsewhere.
SXCursorProvider& Provider() {
  static SXCursorProvider provider;
  return provider;
}

}  // namespace

void SXSetCursorProvider(SXCursorProvider provider) {
  Provider() = std::move(provider);
}

std::optional<QCursor> SXCursorForType(int32_t type) {
  if (Provider()) {
    if (auto cursor = Provider()(type)) return cursor;
  }
  switch (type) {
    case 1:
      return QCursor(Qt::ArrowCursor);
    case 2:
      return QCursor(Qt::SizeHorCursor);
    case 3:
      return QCursor(Qt::SizeVerCursor);
    case 4:
      return QCursor(Qt::SizeAllCursor);
    case 5:
      return QCursor(Qt::PointingHandCursor);
    case 6:
      return QCursor(Qt::IBeamCursor);
    default:
      return std::nullopt;
  }
}
