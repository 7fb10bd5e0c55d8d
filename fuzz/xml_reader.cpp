/*
 * Runs arbitrary bytes through the XML parser against a five-tag table and traps when Parse
 * returns a code outside 0 to 13. One handler serves all the tags and acts on the archive from
 * inside the start callback, so skipping and stopping happen in mid-parse. The table is filled
 * before the archive receives it.
 */
#include <cstddef>
#include <cstdint>

#include "framework/xml/CNewXmlArch.h"
#include "framework/xml/CTagTable.h"

namespace {

// A small vocabulary with nesting, self-nesting, a default cell and a handler that skips.
class Handler : public ISXTagHandler {
 public:
  explicit Handler(CTagTable& table) : table_(table) {}
  void OnTagStart(const SXString& name) override {
    if (name == u"skip") table_.GetArchive()->SkipElement(name);
    if (name == u"stop") table_.GetArchive()->Stop();
  }
  void OnTagEnd(const SXString& name) override {
    const CTagItem* item = table_.FindWide(name);
    if (item != nullptr && item->GetCurrentCell() != nullptr)
      sink_ += item->GetCurrentCell()->text.size() + item->GetCurrentCell()->cdata.text.size();
  }

 private:
  CTagTable& table_;
  size_t sink_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTagTable table;
  Handler handler(table);
  CTagItem* map = table.AddTag(u"map", 1, &handler);
  CTagItem* topic = table.AddTag(u"topic", 2, &handler, {map});
  // Added after creation because topic can't name itself as a parent until AddTag has returned its
  // item.
  topic->AddAllowedParent(topic);
  table.AddTag(u"text", 3, &handler, {topic});
  table.AddTag(u"skip", 4, &handler, {map, topic});
  table.AddTag(u"stop", 5, &handler, {topic});
  auto defaults = std::make_unique<CNewParamCell>();
  defaults->attributes.Set(u"F", u"1,2");
  topic->SetDefaultCell(std::move(defaults));
  table.SetSerializer(&handler);

  CNewXmlArch arch;
  // The chunk size comes from the input, so that chunk boundaries fall everywhere.
  arch.SetChunkSize(size > 0 ? 1 + data[0] % 32 : 1);
  arch.OpenMemory(data, size);
  arch.SetTagTable(&table);
  const int code = arch.Parse();
  // Failure codes are a normal result for such input; only one outside the range traps.
  if (code < 0 || code > 13) __builtin_trap();
  return 0;
}
