/*
 * Turns an OPML file into a tree of outline records. ImportOPMLFile registers the element table,
 * opens the archive and lets it read; as elements start and end, the handlers fill in the head's
 * strings and grow the tree. They share the stack open_, whose top is the record that the next
 * outline goes under. RegisterTags has to run before the reading, because it puts the root at the
 * bottom of that stack.
 */
#include "interchange/opml/COPMLTags.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "interchange/xml/IX5NewXmlArch.h"

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered, so a prefix has to be passed in lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool COPMLTags::ClassifyLink(const std::string& url, int32_t& kind) {
  if (url.empty()) return false;
  if (StartsWithNoCase(url, "ftp") || StartsWithNoCase(url, "http") ||
      StartsWithNoCase(url, "www")) {
    kind = 0;
    return true;
  }
  // Decided from the text alone: the local file system is never probed for a link.
  const bool hasAt = url.find('@') != std::string::npos;
  // A colon in second place reads as a drive letter, as in C:\a.txt. A slash further in means a
  // file only without an '@': docs/a.txt gets kind 1, while me@host/x goes on to kind 2.
  if ((url.size() > 1 && url[1] == ':') || StartsWithNoCase(url, "file:") || url[0] == '/' ||
      url[0] == '\\' || url[0] == '.' ||
      (!hasAt && url.find_first_of("/\\") != std::string::npos)) {
    kind = 1;
    return true;
  }
  if (hasAt) {
    kind = 2;
    return true;
  }
  // Here kind keeps the value it came with, so the result has to be looked at first.
  return false;
}

bool COPMLTags::RegisterTags() {
  opmlSeen_ = false;
  open_.assign(1, &root_);
  using T = COPMLTags;
  auto tag = [this](const char* name, const char* parent, Handler start, Handler end) {
    return AddTag(name, parent,
                  start || end ? std::make_unique<CIX5TagDelegate<T>>(this, start, end) : nullptr,
                  CIX5NewParamCell::kKeepAttributes | CIX5NewParamCell::kKeepText);
  };
  bool ok = tag("opml", "NULL", &T::OnOpmlStart, nullptr);
  // The call stands left of && so that the remaining entries are still registered after one has
  // failed.
  ok = tag("head", "opml", nullptr, nullptr) && ok;
  ok = tag("body", "opml", nullptr, nullptr) && ok;
  ok = tag("title", "head", nullptr, &T::OnTitleEnd) && ok;
  ok = tag("ownerName", "head", nullptr, &T::OnOwnerNameEnd) && ok;
  ok = tag("outline", "body", &T::OnOutlineStart, &T::OnOutlineEnd) && ok;
  ok = tag("outline", "outline", nullptr, nullptr) && ok;
  return ok;
}

void COPMLTags::OnOpmlStart(std::string_view) {
  opmlSeen_ = true;
}

void COPMLTags::OnTitleEnd(std::string_view) {
  if (const CIX5NewParamCell* cell = GetCell("title")) root_.headTitle = cell->GetText();
}

void COPMLTags::OnOwnerNameEnd(std::string_view) {
  if (const CIX5NewParamCell* cell = GetCell("ownerName")) root_.ownerName = cell->GetText();
}

void COPMLTags::OnOutlineStart(std::string_view) {
  // The archive skips misplaced outlines with their content, so starts and ends pair up.
  OPMLOutlineRecord* record = open_.back()->AddChild();
  open_.push_back(record);
  const CIX5NewParamCell* cell = GetCell("outline");
  if (!cell) return;
  // Fetched before the loop, since type may come before url among the attributes.
  const std::string* url = cell->GetAttribute("url");
  for (const auto& [name, value] : cell->GetAttributes().Items()) {
    if (name == "text") {
      record->text = value;
    } else if (name == "title") {
      record->title = value;
    } else if (name == "url") {
      int32_t kind = 0;
      if (ClassifyLink(value, kind)) {
        record->link = value;
        record->linkKind = kind;
        record->noLink = false;
      }
    } else if (name == "note") {
      // The note goes in front of lines that other attributes left earlier: a='x' followed by
      // note='n' gives "n", then "a: x".
      record->note = record->note.empty() ? value : value + "\n" + record->note;
    } else if (name == "type" && value == "link" && url) {
      // Only announces the url.
    } else {
      // An attribute without a field of its own is kept as a line of the note.
      if (!record->note.empty()) record->note += '\n';
      record->note += name + ": " + value;
    }
  }
}

void COPMLTags::OnOutlineEnd(std::string_view) {
  // The root is never popped, so OnOutlineStart finds a parent for each outline.
  if (open_.size() > 1) open_.pop_back();
}

bool ImportOPMLFile(const SXString& path, OPMLDocumentRecord& root, SXString& error) {
  error.clear();
  COPMLTags tags(root);
  if (path.empty() || !tags.RegisterTags()) {
    error = u"The OPML reader cannot start.";
    return false;
  }
  CIX5NewXmlArch archive(SXToUtf8(path));
  if (!archive.IsReading()) {
    error = u"The file cannot be opened.";
    return false;
  }
  tags.SetOwner(&root);
  archive.SetTagTable(&tags);
  // The handlers write straight into root, so after a failed read it may hold part of the tree.
  if (const int code = archive.Read(); code != 0) {
    const std::string text = archive.GetErrorText().empty()
                                 ? std::string(CIX5NewXmlArch::GetErrorMessage(code))
                                 : archive.GetErrorText();
    error = SXFromUtf8(text);
    return false;
  }
  if (!tags.OpmlSeen()) {
    error = u"The file is not an OPML outline: it has no opml element.";
    return false;
  }
  return true;
}
