#pragma once
// A tag table for the XML archive tests that records every handler call.

#include <string>
#include <vector>

#include "framework/xml/CNewXmlArch.h"
#include "framework/xml/CTagTable.h"

namespace ideora::test {

// Elements: map (root), topic (under map or topic), text (under topic), note (under map).
class RecordingTable : public ISXTagHandler {
 public:
  RecordingTable();
  void OnTagStart(const SXString& name) override;
  void OnTagEnd(const SXString& name) override;

  CTagTable table;
  CTagItem* map;
  CTagItem* topic;
  CTagItem* text;
  CTagItem* note;
  std::vector<std::string> calls;
  // Set by a test to act inside a handler.
  std::string stopAt;  // Stop() at the start of an element of this name
  std::string skipAt;  // SkipElement() at the start of an element of this name
};

// Parses `bytes` with a fresh archive and table; answers the code and the recorded calls.
struct ParseResult {
  int code;
  std::vector<std::string> calls;
  std::vector<std::string> warnings;
};
ParseResult ParseBytes(const std::string& bytes, size_t chunk, const std::string& stopAt = {},
                       const std::string& skipAt = {});

}  // namespace ideora::test
