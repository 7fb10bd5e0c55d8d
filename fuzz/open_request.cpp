// The request another program sends over the single-instance socket.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "shell/platform/LMOpenRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  constexpr qsizetype kMax = 4096;
  const auto path = LMParseOpenRequest(line, kMax);
  if (path) {
    // Whatever is accepted names one absolute path on one line.
    if (!path->startsWith(QLatin1Char('/')) || path->contains(QLatin1Char('\n')) ||
        path->contains(QChar(0)) || line.size() > kMax) {
      std::abort();
    }
  }
  return 0;
}
