/*
 * Turns plain text and stored link targets into forms that can stand in an HTML page. The two
 * escaping functions share one table of character references and differ in how they treat line
 * ends and tabs. Links take another path: LMWebLinkOf completes a target according to its kind,
 * then LMSafeHref trims it and checks its scheme. The link comes back unescaped, so a caller must
 * still pass it through HtmlAttribute before writing it.
 */
#include "interchange/web/LMHtmlText.h"

#include <algorithm>
#include <array>

#include "mapmodel/hyperlink/CLMSingleHyperLink.h"

namespace {

bool AppendReference(SXString& out, char16_t c) {
  switch (c) {
    case u'&':
      out += u"&amp;";
      return true;
    case u'<':
      out += u"&lt;";
      return true;
    case u'>':
      out += u"&gt;";
      return true;
    case u'"':
      out += u"&quot;";
      return true;
    case u'\'':
      out += u"&#39;";
      return true;
    default:
      // Nothing has been appended in this case; the caller adds the character itself.
      return false;
  }
}

bool IsControlOrBlank(char16_t c) {
  return c <= 0x20 || c == 0x7F;
}

// Letters, digits, '+', '-' and '.' after a first letter, up to a ':'.
bool HasScheme(SXStringView link) {
  size_t i = 0;
  while (i < link.size() && IsControlOrBlank(link[i])) ++i;
  const size_t first = i;
  for (; i < link.size(); ++i) {
    const char16_t c = link[i];
    // A colon with nothing before it is no scheme: ":x" gives false, "mailto:x" true.
    if (c == u':') return i > first;
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && !(other && i > first)) return false;
  }
  return false;
}

char16_t Lower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

SXString HtmlEscape(SXStringView text) {
  SXString out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Only a CR followed by LF is taken as a line end here; a lone CR is copied unchanged.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += u"<BR>";
      ++i;
    } else if (c == u'\n') {
      out += u"<BR>";
    } else if (c == u'\t') {
      out += u"&nbsp;&nbsp;&nbsp;&nbsp;";
    } else if (!AppendReference(out, c)) {
      out += c;
    }
  }
  return out;
}

SXString HtmlAttribute(SXStringView text) {
  SXString out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // Skips the LF of a CR LF pair, so that it gives one reference and not two.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"&#10;";
    } else if (!AppendReference(out, c)) {
      out += c;
    }
  }
  return out;
}

SXString LMSafeHref(SXStringView link) {
  size_t first = 0;
  size_t last = link.size();
  while (first < last && IsControlOrBlank(link[first])) ++first;
  while (last > first && IsControlOrBlank(link[last - 1])) --last;
  const SXStringView core = link.substr(first, last - first);
  // A browser would drop tabs and line ends inside and so could read a scheme across them.
  for (char16_t c : core)
    if (c < 0x20 || c == 0x7F) return {};
  if (core.empty()) return {};
  // A scheme is the letters before the first ':' when no '/', '?' or '#' comes first.
  size_t colon = SXStringView::npos;
  for (size_t i = 0; i < core.size(); ++i) {
    const char16_t c = core[i];
    if (c == u':') {
      colon = i;
      break;
    }
    // A colon after one of these belongs to a path, query or fragment, so "docs/a:b.html" counts
    // as relative and is kept.
    if (c == u'/' || c == u'?' || c == u'#' || c == u'\\') break;
  }
  if (colon == SXStringView::npos) return SXString(core);
  SXString scheme;
  for (size_t i = 0; i < colon; ++i) scheme += Lower(core[i]);
  static const std::array<SXStringView, 4> kAllowed{u"http", u"https", u"ftp", u"mailto"};
  for (SXStringView allowed : kAllowed)
    if (scheme == allowed) return SXString(core);
  return {};
}

SXString LMWebLinkOf(const HyperLinkRecord& record) {
  SXString link = record.target;
  switch (record.kind) {
    case kLinkUrl:
      if (!link.empty() && !HasScheme(link)) link = u"http://" + link;
      break;
    case kLinkEmail:
      if (!link.empty() && !HasScheme(link)) link = u"mailto:" + link;
      break;
    case kLinkFile:
    case kLinkFolder:
      // "docs\a.txt" becomes "docs/a.txt" and is kept. "C:\a.txt" becomes "C:/a.txt", whose "c"
      // then reads as a scheme outside the list, so it gives no link.
      std::replace(link.begin(), link.end(), u'\\', u'/');
      break;
    default:
      return {};
  }
  return LMSafeHref(link);
}
