/*
 * Renders an OPML record tree as XML text and writes it out. WriteToString puts down the head,
 * then WriteOutlines walks the records below the root with a stack of its own; of the root itself
 * only the title, the owner name and the children are written. Strings from the records pass
 * through Escape on the way, in TextLine or Attribute. The whole text stands in memory before
 * Write hands it to LMWriteWholeFile.
 */
#include "interchange/opml/COPMLXmlSerializer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "interchange/textoutline/LMOutlineText.h"

namespace {

// Without the cap, the tabs of a very deep chain of outlines would grow with the square of its
// depth.
void Indent(std::string& out, int32_t depth) {
  out.append(static_cast<size_t>(std::clamp(depth, 0, COPMLXmlSerializer::kMaxDepth)), '\t');
}

void TextLine(std::string& out, int32_t depth, const char* name, const std::string& text) {
  Indent(out, depth);
  out += std::string("<") + name + ">" + COPMLXmlSerializer::Escape(text) + "</" + name + ">\n";
}

void Attribute(std::string& out, const char* name, const std::string& value) {
  out += std::string(" ") + name + "='" + COPMLXmlSerializer::Escape(value) + "'";
}

// Outlines are written without recursion, so a deep tree cannot exhaust the stack.
void WriteOutlines(std::string& out, const OPMLOutlineRecord& root, int32_t depth) {
  // Each entry pairs a record with the index of its next child to write.
  std::vector<std::pair<const OPMLOutlineRecord*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [record, next] = stack.back();
    if (next == record->children.size()) {
      stack.pop_back();
      if (!stack.empty()) {
        --depth;
        if (record->children.size() > 0) {
          Indent(out, depth);
          out += "</outline>\n";
        }
      }
      continue;
    }
    // The index moves on before the child is pushed, because the push may move the stack's entries
    // and leave record and next dangling.
    const OPMLOutlineRecord& child = *record->children[next++];
    Indent(out, depth);
    out += "<outline";
    if (!child.text.empty()) Attribute(out, "text", child.text);
    if (!child.title.empty()) Attribute(out, "title", child.title);
    // COPMLTags passes over a type of "link" beside a url on reading, so it does not end up in the
    // note.
    if (!child.noLink) {
      Attribute(out, "type", "link");
      Attribute(out, "url", child.link);
    }
    if (!child.note.empty()) Attribute(out, "note", child.note);
    // A childless outline closes itself, so only one with children needs an end tag later.
    out += child.children.empty() ? "/>\n" : ">\n";
    ++depth;
    stack.emplace_back(&child, 0);
  }
}

}  // namespace

// To be applied once to a string: a second pass would escape the ampersands of the first.
std::string COPMLXmlSerializer::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Kept as references: a reader normalises raw line breaks and tabs in attributes away.
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      // The cast matters for UTF-8: bytes from 0x80 up are negative where char is signed and would
      // be dropped as control characters.
      default:
        // Other control characters cannot appear in XML 1.0 at all.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
        break;
    }
  }
  return out;
}

std::string COPMLXmlSerializer::WriteToString(const OPMLDocumentRecord& root) {
  std::string out = "<?xml version='1.0' encoding='UTF-8' ?>\n\n";
  out += "<opml version='1.0'>\n";
  Indent(out, 1);
  out += "<head>\n";
  if (!root.headTitle.empty()) TextLine(out, 2, "title", root.headTitle);
  if (!root.ownerName.empty()) TextLine(out, 2, "ownerName", root.ownerName);
  Indent(out, 1);
  out += "</head>\n";
  Indent(out, 1);
  out += "<body>\n";
  // Depth 2 indents the topmost outlines one step more than body, which stands at 1.
  WriteOutlines(out, root, 2);
  Indent(out, 1);
  out += "</body>\n";
  out += "</opml>\n";
  return out;
}

bool COPMLXmlSerializer::Write(const SXString& path, const OPMLDocumentRecord& root,
                               SXString& error) {
  return LMWriteWholeFile(path, WriteToString(root), error);
}

bool ExportOPMLFile(const SXString& path, const OPMLDocumentRecord& root, SXString& error) {
  return COPMLXmlSerializer::Write(path, root, error);
}
