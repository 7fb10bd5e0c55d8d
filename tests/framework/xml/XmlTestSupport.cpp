/*
 * Gives the XML tests a small tag table and a handler that turns parser callbacks into short
 * strings. ParseBytes joins the table to an in-memory archive and runs Parse, during which
 * OnTagStart and OnTagEnd append to calls in document order.
 */
#include "tests/framework/xml/XmlTestSupport.h"

namespace ideora::test {

RecordingTable::RecordingTable() {
  map = table.AddTag(u"map", 1, this);
  topic = table.AddTag(u"topic", 2, this, {map});
  // Added afterwards because topic can be its own parent, and its pointer exists only once AddTag
  // has returned.
  topic->AddAllowedParent(topic);
  text = table.AddTag(u"text", 3, this, {topic});
  note = table.AddTag(u"note", 4, this, {map});
  table.SetSerializer(this);
}

void RecordingTable::OnTagStart(const SXString& name) {
  const CTagItem* item = table.FindWide(name);
  std::string entry = "<" + SXToUtf8(name);
  for (const auto& [n, v] : item->GetCurrentCell()->attributes.Items())
    entry += " " + SXToUtf8(n) + "=" + SXToUtf8(v);
  calls.push_back(entry);
  // The entry is recorded first, so the element that stops or skips still appears in calls.
  if (SXToUtf8(name) == stopAt) table.GetArchive()->Stop();
  if (SXToUtf8(name) == skipAt) table.GetArchive()->SkipElement(name);
}

void RecordingTable::OnTagEnd(const SXString& name) {
  const CNewParamCell* cell = table.FindWide(name)->GetCurrentCell();
  std::string entry = ">" + SXToUtf8(name);
  // Indentation between child elements is text too; it is left out here for brevity.
  if (cell->text.find_first_not_of(u" \t\r\n") != SXString::npos)
    entry += " text=" + SXToUtf8(cell->text);
  // Tests the flag and not the length, so an empty section is still recorded.
  if (cell->cdata.present) entry += " cdata=" + SXToUtf8(cell->cdata.text);
  calls.push_back(entry);
}

namespace {
// Collects warnings through the protected hook, so tests can compare them as UTF-8.
class WarningArch : public CNewXmlArch {
 public:
  std::vector<std::string> warnings;

 protected:
  void OnWarningText(const SXString& text) override { warnings.push_back(SXToUtf8(text)); }
};
}  // namespace

ParseResult ParseBytes(const std::string& bytes, size_t chunk, const std::string& stopAt,
                       const std::string& skipAt) {
  RecordingTable t;
  t.stopAt = stopAt;
  t.skipAt = skipAt;
  WarningArch arch;
  arch.SetChunkSize(chunk);
  arch.OpenMemory(bytes.data(), bytes.size());
  arch.SetTagTable(&t.table);
  const int code = arch.Parse();
  return {code, t.calls, arch.warnings};
}

}  // namespace ideora::test
