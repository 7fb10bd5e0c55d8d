/*
 * Converts file links between full paths and the stored "..\" form by comparing and cutting text;
 * the disk is never consulted, so the files need not exist. LMMakeRelativePath splits both paths
 * into components, while LMMakeAbsolutePath walks back through the base's characters, and the two
 * must count steps alike for links to survive a round trip.
 */
#include "document/services/LMPaths.h"

#include <vector>

namespace {

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

size_t FirstNonBlank(SXStringView path) {
  size_t i = 0;
  while (i < path.size() && (path[i] == u' ' || path[i] == u'\t')) ++i;
  return i;
}

struct Components {
  std::vector<SXString> parts;
  bool trailingSeparator = false;
};

// "/a/b" splits into "", "a" and "b". The empty first part makes all rooted local paths share a
// component.
Components Split(SXStringView path) {
  Components c;
  SXString current;
  for (char16_t ch : path) {
    if (IsSeparator(ch)) {
      c.parts.push_back(current);
      current.clear();
    } else {
      current.push_back(ch);
    }
  }
  c.trailingSeparator = !path.empty() && IsSeparator(path.back());
  if (!c.trailingSeparator) c.parts.push_back(current);
  return c;
}

}  // namespace

bool LMIsDocumentRelativePath(SXStringView path) {
  const size_t i = FirstNonBlank(path);
  return path.size() >= i + 3 && path[i] == u'.' && path[i + 1] == u'.' && IsSeparator(path[i + 2]);
}

SXString LMMakeRelativePath(SXStringView path, SXStringView base) {
  if (path.empty() || LMIsDocumentRelativePath(path) || base.empty()) return SXString(path);
  const Components b = Split(base);
  const Components p = Split(path);
  // The folders of the base: every component but the file name.
  const size_t folders = b.trailingSeparator ? b.parts.size() : b.parts.size() - 1;
  size_t common = 0;
  while (common < folders && common < p.parts.size() && b.parts[common] == p.parts[common]) {
    ++common;
  }
  if (common == 0) return SXString(path);
  SXString out;
  // One step for the file name, one for each folder below the common ones.
  for (size_t i = common; i <= folders; ++i) out += u"..\\";
  for (size_t i = common; i < p.parts.size(); ++i) {
    out += p.parts[i];
    if (i + 1 < p.parts.size() || p.trailingSeparator) out += u'\\';
  }
  return out;
}

bool LMMakeAbsolutePath(SXString& out, SXStringView path, SXStringView base) {
  if (!LMIsDocumentRelativePath(path)) {
    out = SXString(path);
    return true;
  }
  if (base.empty()) return false;
  SXStringView rest = path.substr(FirstNonBlank(path));
  // `p` marks the end of what is kept of the base, and later the index of its separator. In the
  // example above, the two steps stop at the separators before "a.x" and "Plans", leaving
  // "C:\Maps\" to join "Img\p.png".
  size_t p = base.size();
  while (rest.size() >= 3 && rest[0] == u'.' && rest[1] == u'.' && IsSeparator(rest[2])) {
    // Back to the separator before the last remaining component; none left means the path
    // climbs above the base's root.
    if (p == 0) return false;
    size_t s = p;
    while (s > 0 && !IsSeparator(base[s - 1])) --s;
    if (s == 0) return false;
    p = s - 1;
    rest.remove_prefix(3);
  }
  const char16_t separator = base[p];
  SXString result(base.substr(0, p + 1));
  for (char16_t ch : rest) result.push_back(IsSeparator(ch) ? separator : ch);
  out = std::move(result);
  return true;
}

SXString LMStoredPathToLocal(SXStringView path) {
  SXString out(path);
  for (char16_t& ch : out) {
    if (ch == u'\\') ch = u'/';
  }
  return out;
}
