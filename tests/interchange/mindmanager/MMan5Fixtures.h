/*
 * Builds map files from nested strings. Topic gives one element, which goes into the `inner` of
 * another Topic or the `centralInner` of Map, with the caller writing the SubTopics or
 * FloatingTopics element around it. Map closes the document, Bytes turns it into a zip member, and
 * WriteZip stores the members. Texts and ids go in unescaped, so they must already be valid XML.
 */
#pragma once
// Small MindManager 5 maps made by the tests: Document.xml texts and the zip archives around
// them.

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace mman5test {

inline const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ap:Map xmlns:ap=\"http://example.org/ap\" xmlns:cor=\"http://example.org/cor\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";

// A map around the given central topic's inner elements, with optional style group and rest.
inline std::string Map(const std::string& centralInner, const std::string& style = "",
                       const std::string& rest = "") {
  return std::string(kHead) + style + "<ap:OneTopic><ap:Topic OId=\"c\">" + centralInner +
         "</ap:Topic></ap:OneTopic>\n" + rest + "</ap:Map>\n";
}

inline std::string Topic(const std::string& id, const std::string& text,
                         const std::string& inner = "") {
  return "<ap:Topic OId=\"" + id + "\"><ap:Text PlainText=\"" + text + "\"/>" + inner +
         "</ap:Topic>";
}

// A one-pixel PNG, base64.
inline const char* kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5E"
    "rkJggg==";

// Decodes kPngBase64, which may hold only letters of the alphabet and closing "=" signs. Each
// letter adds 6 bits, so four letters fill 24 bits and give three bytes.
inline std::vector<uint8_t> PngBytes() {
  static const std::string text = kPngBase64;
  std::vector<uint8_t> out;
  unsigned group = 0;
  int held = 0;
  for (const char c : text) {
    if (c == '=') break;
    const auto* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    group = (group << 6) | static_cast<unsigned>(std::string_view(alphabet).find(c));
    if (++held == 4) {
      out.push_back(static_cast<uint8_t>(group >> 16));
      out.push_back(static_cast<uint8_t>(group >> 8));
      out.push_back(static_cast<uint8_t>(group));
      group = 0;
      held = 0;
    }
  }
  // Two letters left over hold 12 bits, one byte and 4 bits of padding; three hold 18, two bytes
  // and 2 bits of padding.
  if (held == 2) out.push_back(static_cast<uint8_t>(group >> 4));
  if (held == 3) {
    out.push_back(static_cast<uint8_t>(group >> 10));
    out.push_back(static_cast<uint8_t>(group >> 2));
  }
  return out;
}

using Member = std::pair<std::string, std::vector<uint8_t>>;

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Zips the members, deflated, into `path`.
inline bool WriteZip(const std::filesystem::path& path, const std::vector<Member>& members) {
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return false;
  for (const Member& m : members) {
    // With 0 as the last argument libzip neither copies nor frees the data, and reads it only in
    // zip_close, so `members` must live until then.
    zip_source_t* source = zip_source_buffer(za, m.second.data(), m.second.size(), 0);
    if (!source || zip_file_add(za, m.first.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // The archive owns a source only once zip_file_add has succeeded; before that it must be
      // freed here.
      if (source) zip_source_free(source);
      zip_discard(za);
      return false;
    }
  }
  return zip_close(za) == 0;
}

}  // namespace mman5test
