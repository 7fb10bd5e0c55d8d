#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "view/text/CSXRtfReader.h"
#include "view/text/CSXRtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CSXRtfParagraphSink sink;
  if (!CSXRtfReader::Read(bytes, sink)) return 0;
  // Whatever the reader accepted, the writer's RTF must read back to the same paragraphs.
  const std::string written = CSXRtfWriter::Write(sink.paragraphs);
  CSXRtfParagraphSink again;
  if (!CSXRtfReader::Read(std::string_view(written), again)) __builtin_trap();
  if (again.paragraphs.size() != sink.paragraphs.size()) __builtin_trap();
  for (size_t i = 0; i < sink.paragraphs.size(); ++i) {
    if (!(again.paragraphs[i].format == sink.paragraphs[i].format)) __builtin_trap();
  }
  return 0;
}
