#pragma once
// A small element table for the archive tests: every handler writes a line to a log, and the
// element "c" skips itself from its start handler.

#include <string>
#include <string_view>

#include "interchange/xml/IX5NewXmlArch.h"
#include "interchange/xml/IX5TagTable.h"
#include "tests/support/TestSupport.h"

class IX5TestTags : public CIX5TagTable {
 public:
  bool RegisterTags() override {
    bool ok = true;
    ok &= Tag("doc", "NULL");
    ok &= Tag("a", "doc");
    ok &= Tag("b", "a");
    ok &= Tag("b", "doc");
    ok &= Tag("c", "a", &IX5TestTags::SkipSelf);
    ok &= Tag("leaf", "b");
    ok &= AddTag("quiet", "doc", nullptr, 0);
    return ok;
  }
  bool IsValid() const override { return true; }

  void Start(std::string_view name) { log += "S:" + std::string(name) + " "; }
  void End(std::string_view name) {
    const CIX5NewParamCell* cell = GetCell(name);
    log += "E:" + std::string(name) + "[" + (cell ? cell->GetText() : "?") + "] ";
  }
  void SkipSelf(std::string_view name) {
    Start(name);
    GetArchive()->SkipElement(name);
  }

  std::string log;

 private:
  bool Tag(const char* name, const char* parent,
           void (IX5TestTags::*start)(std::string_view) = &IX5TestTags::Start) {
    return AddTag(name, parent,
                  std::make_unique<CIX5TagDelegate<IX5TestTags>>(this, start, &IX5TestTags::End),
                  3);
  }
};

// Reads `xml` through a fresh archive with the table; answers the archive's error code.
inline int ReadXml(IX5TestTags& tags, const std::string& xml, std::string* warnings = nullptr,
                   std::string* errors = nullptr) {
  ideora::test::TempDir dir;
  const auto path = dir.file("doc.xml");
  ideora::test::WriteWholeFile(path, std::vector<uint8_t>(xml.begin(), xml.end()));
  CIX5NewXmlArch archive(path.string());
  int owner = 0;
  tags.SetOwner(&owner);
  archive.SetTagTable(&tags);
  const int code = archive.Read();
  if (warnings) *warnings = archive.GetWarningText();
  if (errors) *errors = archive.GetErrorText();
  return code;
}
