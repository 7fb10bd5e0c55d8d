/*
 * Converts a text document to paragraphs and format runs over one character buffer and back, and
 * gives the plain text of that form. Paragraphs point to runs and runs to formats by index, and a
 * run ends where the next one starts, so runs and text have to be appended in step.
 */
#include "view/text/CSXRunText.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>

size_t CSXRunText::MaxRunsInParagraph() const {
  size_t most = 0;
  for (const Paragraph& p : paragraphs) most = std::max(most, p.runCount);
  return most;
}

QString CSXRunText::PlainText() const {
  QString out;
  out.reserve(text.size() + static_cast<qsizetype>(paragraphs.size()));
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // The buffer holds no paragraph separators, so they are added between paragraphs: "ab", an
    // empty one and "c" give "ab\n\nc".
    if (i > 0) out += QLatin1Char('\n');
    const Paragraph& p = paragraphs[i];
    for (size_t r = p.firstRun; r < p.firstRun + p.runCount; ++r) {
      out += QStringView(text).mid(runs[r].start, RunEnd(r) - runs[r].start);
    }
  }
  out.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return out;
}

CSXRunText CSXRunText::FromDocument(const QTextDocument& doc) {
  CSXRunText out;
  const QList<QTextFormat> all = doc.allFormats();
  QHash<int, int> local;
  // Renumbers the document's formats in order of first use, so that only those in use are kept.
  auto formatOf = [&](int index) {
    auto found = local.constFind(index);
    if (found != local.constEnd()) return found.value();
    out.formats.push_back(all.value(index).toCharFormat());
    const int number = static_cast<int>(out.formats.size()) - 1;
    local.insert(index, number);
    return number;
  };
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    Paragraph para;
    para.format = block.blockFormat();
    para.ended = true;
    para.firstRun = out.runs.size();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const int format = formatOf(fragment.charFormatIndex());
      const QString text = fragment.text();
      // Neighbouring fragments of one format are joined. The count is tested first because the
      // last run may belong to the paragraph before, or not exist yet.
      if (para.runCount == 0 || out.runs.back().format != format) {
        out.runs.push_back({static_cast<int32_t>(out.text.size()), format});
        ++para.runCount;
      }
      out.text += text;
    }
    if (para.runCount == 0) para.mark = formatOf(block.charFormatIndex());
    out.paragraphs.push_back(std::move(para));
  }
  return out;
}

void CSXRunText::FillDocument(QTextDocument& doc) const {
  // Loading is not an edit: no undo record of every run.
  const bool undo = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  doc.clear();
  {
    QTextCursor cursor(&doc);
    // One edit block for the whole text: outside one, every insertion places the cursor by
    // laying out its whole paragraph again.
    cursor.beginEditBlock();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      const Paragraph& p = paragraphs[i];
      // A cleared document already has one block, so only later paragraphs insert one. The new
      // block takes over the format of the one before it, and a paragraph whose end was not read
      // keeps that.
      if (i > 0) cursor.insertBlock();
      for (size_t r = p.firstRun; r < p.firstRun + p.runCount; ++r) {
        cursor.insertText(text.mid(runs[r].start, RunEnd(r) - runs[r].start),
                          formats[static_cast<size_t>(runs[r].format)]);
      }
      if (p.ended) {
        cursor.setBlockFormat(p.format);
        if (p.runCount == 0 && p.mark >= 0) {
          cursor.setBlockCharFormat(formats[static_cast<size_t>(p.mark)]);
        }
      }
    }
    cursor.endEditBlock();
  }
  doc.setUndoRedoEnabled(undo);
}
