#pragma once
// RTF writer of our own: writes what the reader reads back, in the form common word processors
// read (font and colour tables, \uN with a code-page fallback, one \par per paragraph).

#include <string>
#include <utility>
#include <vector>

#include "view/text/CSXRtfReader.h"

struct SXRtfRun {
  SXString text;  // tabs as U+0009, line breaks as U+2028
  SXRtfCharFormat format;
};

struct SXRtfParagraph {
  SXRtfParaFormat format;
  SXRtfCharFormat mark;  // the format of an empty paragraph
  std::vector<SXRtfRun> runs;
};

class CSXRtfWriter {
 public:
  // `defaultFace` stands in for runs whose format names no font.
  static std::string Write(const std::vector<SXRtfParagraph>& paragraphs,
                           const SXString& defaultFace = u"Arial");
};

// Collects what the reader delivers into paragraphs; the writer's input.
class CSXRtfParagraphSink : public ISXRtfSink {
 public:
  CSXRtfParagraphSink() : paragraphs(1) {}
  void OnText(SXStringView text, const SXRtfCharFormat& format) override;
  void OnParagraphEnd(const SXRtfParaFormat& para, const SXRtfCharFormat& mark) override;
  void OnParagraphBegin() override;
  std::vector<SXRtfParagraph> paragraphs;
};
