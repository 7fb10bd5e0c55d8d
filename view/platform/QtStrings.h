#pragma once
// Conversions between the framework's UTF-16 strings and Qt's, for the Qt-backed layers.

#include <QString>

#include "framework/core/SXString.h"

inline QString ToQString(SXStringView s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

inline SXString FromQString(const QString& s) {
  return SXString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
