/*
 * Checks a request line from the outside in: size and framing, one line only, valid UTF-8, then an
 * absolute path.
 */
#include "shell/platform/LMOpenRequest.h"

#include <QDir>

std::optional<QString> LMParseOpenRequest(const QByteArray& line, qsizetype maxSize) {
  static const QByteArray kVerb = "open ";
  if (line.size() > maxSize || !line.startsWith(kVerb) || !line.endsWith('\n') ||
      line.contains('\0')) {
    return {};
  }
  QByteArray body = line.mid(kVerb.size());
  body.chop(1);
  if (body.contains('\n') || body.contains('\r')) return {};
  const QString path = QString::fromUtf8(body);
  // Text that is not UTF-8 comes back with replacement characters and is refused.
  if (path.toUtf8() != body || path.contains(QChar::ReplacementCharacter)) return {};
  // Qt also counts resource paths, which start with a colon, as absolute; the leading slash keeps
  // them out.
  if (!QDir::isAbsolutePath(path) || !path.startsWith(QLatin1Char('/'))) return {};
  return QDir::cleanPath(path);
}
