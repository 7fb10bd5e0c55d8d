#pragma once
// The one request of the single-instance socket: "open <absolute path>" and a line end, in UTF-8,
// at most `maxSize` bytes. Kept apart from the socket so that it can be fuzzed alone.

#include <QByteArray>
#include <QString>
#include <optional>

// The cleaned path of a well-formed request; nothing for anything else.
std::optional<QString> LMParseOpenRequest(const QByteArray& line, qsizetype maxSize);
