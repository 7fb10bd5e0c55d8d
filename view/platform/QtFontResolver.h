#pragma once
// Which installed family draws a face name that a map asks for.

#include <QString>
#include <optional>

// The installed family for the face: the face itself when installed (case-insensitive), a
// metric-compatible or look-alike substitute for the common Windows faces, nothing otherwise.
std::optional<QString> ResolveFontFamily(const QString& faceName);
