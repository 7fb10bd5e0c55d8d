#pragma once
// Cursors by type for the view host: 1 arrow, 2 west-east, 3 north-south, 4 four-way sizing,
// 5 hand, 6 text beam; the shell adds the program's own cursors (four-character codes) through a
// provider, since their pictures live above this layer.

#include <QCursor>
#include <cstdint>
#include <functional>
#include <optional>

using SXCursorProvider = std::function<std::optional<QCursor>(int32_t type)>;

// The provider is asked first; the built-in types answer when it gives nothing.
void SXSetCursorProvider(SXCursorProvider provider);
// Nothing for a type nobody knows.
std::optional<QCursor> SXCursorForType(int32_t type);
