#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "view/text/CSXRtfReader.h"
#include "view/text/CSXRtfWriter.h"

namespace {

// Every character with its format, the face filled in as the writer fills it.
std::vector<std::pair<char16_t, SXRtfCharFormat>> Characters(const SXRtfParagraph& paragraph) {
  std::vector<std::pair<char16_t, SXRtfCharFormat>> out;
  for (const auto& run : paragraph.runs) {
    SXRtfCharFormat format = run.format;
    if (format.face.empty()) format.face = u"Arial";
    for (char16_t c : run.text) out.emplace_back(c, format);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CSXRtfParagraphSink sink;
  if (!CSXRtfReader::Read(bytes, sink)) return 0;
  // Whatever the reader accepted, the writer's RTF must read back to the same content.
  const std::string written = CSXRtfWriter::Write(sink.paragraphs);
  CSXRtfParagraphSink again;
  if (!CSXRtfReader::Read(std::string_view(written), again)) __builtin_trap();
  if (again.paragraphs.size() != sink.paragraphs.size()) __builtin_trap();
  for (size_t i = 0; i < sink.paragraphs.size(); ++i) {
    if (!(again.paragraphs[i].format == sink.paragraphs[i].format)) __builtin_trap();
    if (Characters(again.paragraphs[i]) != Characters(sink.paragraphs[i])) __builtin_trap();
  }
  return 0;
}
