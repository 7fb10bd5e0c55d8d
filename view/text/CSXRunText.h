#pragma once
// A text as paragraphs of format runs over one character buffer. Reading RTF fills one of these
// first; a text document is filled from it only when the text is edited or asked for, so that a
// text that is only measured and drawn never pays the text engine's cost per run. The run line
// layout lays out these.

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <cstddef>
#include <cstdint>
#include <vector>

class QTextDocument;

struct CSXRunText {
  // Positions are 32 bits wide, as the text engine's are: a text holds at most this many
  // characters.
  static constexpr qsizetype kMaxLength = INT32_MAX;

  // Runs follow each other without gaps: a run ends where the next one starts.
  struct Run {
    int32_t start = 0;
    int32_t format = 0;  // index into `formats`
  };
  struct Paragraph {
    // As the document shows it: set by the paragraph's end or taken over from the paragraph
    // before it.
    QTextBlockFormat format;
    // The paragraph's end was read: a document filled from the runs sets `format` on the block.
    bool ended = false;
    int mark = -1;  // format of an empty paragraph's mark; -1: none set
    size_t firstRun = 0;
    size_t runCount = 0;
  };

  QString text;  // every paragraph's text, one after the other, without separators
  std::vector<Run> runs;
  std::vector<Paragraph> paragraphs;
  std::vector<QTextCharFormat> formats;

  qsizetype RunEnd(size_t run) const {
    return run + 1 < runs.size() ? runs[run + 1].start : text.size();
  }
  // The most runs in one paragraph; runs next to each other never share a format.
  size_t MaxRunsInParagraph() const;
  // One character per text position: paragraph and line breaks as "\n".
  QString PlainText() const;

  // The document's text, its fragments as runs.
  static CSXRunText FromDocument(const QTextDocument& doc);
  // Replaces the document's content with the runs, as one step no undo records.
  void FillDocument(QTextDocument& doc) const;
};
