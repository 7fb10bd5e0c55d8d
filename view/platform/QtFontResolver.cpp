/*
 * Finds an installed font family for a requested face by trying the face itself first and then a
 * fixed list of substitutes, in order of preference.
 */
#include "view/platform/QtFontResolver.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

// Maps made on Windows name Windows faces; Debian carries metric-compatible ones for the main
// three and close look-alikes for the rest.
const QHash<QString, QStringList>& Substitutes() {
  // Keys must be lower case, because the lookup lowers the face name first.
  static const QHash<QString, QStringList> table = {
      {"arial", {"Liberation Sans", "DejaVu Sans"}},
      {"helvetica", {"Liberation Sans", "DejaVu Sans"}},
      {"times new roman", {"Liberation Serif", "DejaVu Serif"}},
      {"times", {"Liberation Serif", "DejaVu Serif"}},
      {"courier new", {"Liberation Mono", "DejaVu Sans Mono"}},
      {"courier", {"Liberation Mono", "DejaVu Sans Mono"}},
      {"tahoma", {"DejaVu Sans", "Liberation Sans"}},
      {"verdana", {"DejaVu Sans", "Liberation Sans"}},
      {"segoe ui", {"DejaVu Sans", "Liberation Sans"}},
      {"microsoft sans serif", {"Liberation Sans", "DejaVu Sans"}},
      {"ms sans serif", {"Liberation Sans", "DejaVu Sans"}},
  };
  return table;
}

// Returns the font database's own spelling, not the caller's: "ARIAL" gives "Arial" if that is how
// it is installed.
std::optional<QString> Installed(const QString& family) {
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families)
    if (f.compare(family, Qt::CaseInsensitive) == 0) return f;
  return std::nullopt;
}

}  // namespace

std::optional<QString> ResolveFontFamily(const QString& faceName) {
  const QString face = faceName.trimmed();
  if (face.isEmpty()) return std::nullopt;
  if (auto f = Installed(face)) return f;
  const auto it = Substitutes().constFind(face.toLower());
  if (it == Substitutes().constEnd()) return std::nullopt;
  // A substitute counts only if installed: without Arial and Liberation Sans, "arial" falls
  // through to DejaVu Sans, and without that to nothing.
  for (const QString& candidate : *it)
    if (auto f = Installed(candidate)) return f;
  return std::nullopt;
}
