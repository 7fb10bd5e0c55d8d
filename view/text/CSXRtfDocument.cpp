#include "view/text/CSXRtfDocument.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <utility>
#include <vector>

#include "view/platform/QtStrings.h"
#include "view/text/CSXRtfWriter.h"

namespace {

class DocumentSink : public ISXRtfSink {
 public:
  // One edit block for the whole text: outside one, every insertion places the cursor by laying
  // out its whole paragraph again, which makes a paragraph of many runs quadratic to read.
  explicit DocumentSink(QTextDocument& doc) : cursor_(&doc) { cursor_.beginEditBlock(); }
  ~DocumentSink() override { cursor_.endEditBlock(); }
  DocumentSink(const DocumentSink&) = delete;
  DocumentSink& operator=(const DocumentSink&) = delete;

  void OnText(SXStringView text, const SXRtfCharFormat& format) override {
    cursor_.insertText(ToQString(text), Converted(format));
    empty_ = false;
  }
  void OnParagraphEnd(const SXRtfParaFormat& para, const SXRtfCharFormat& mark) override {
    cursor_.setBlockFormat(CSXRtfDocument::ToQt(para));
    if (empty_) cursor_.setBlockCharFormat(CSXRtfDocument::ToQt(mark));
  }
  void OnParagraphBegin() override {
    cursor_.insertBlock();
    empty_ = true;
  }

 private:
  // Texts alternate between few formats: the last ones are kept converted.
  const QTextCharFormat& Converted(const SXRtfCharFormat& format) {
    for (const auto& [rtf, qt] : recent_) {
      if (rtf == format) return qt;
    }
    if (recent_.size() >= kRecentFormats) recent_.erase(recent_.begin());
    recent_.emplace_back(format, CSXRtfDocument::ToQt(format));
    return recent_.back().second;
  }

  static constexpr size_t kRecentFormats = 8;
  QTextCursor cursor_;
  bool empty_ = true;
  std::vector<std::pair<SXRtfCharFormat, QTextCharFormat>> recent_;
};

class NullSink : public ISXRtfSink {
 public:
  void OnText(SXStringView, const SXRtfCharFormat&) override {}
  void OnParagraphEnd(const SXRtfParaFormat&, const SXRtfCharFormat&) override {}
  void OnParagraphBegin() override {}
};

// Loading is not an edit: no undo record of every run.
template <typename Text>
bool ReadIntoDocument(Text rtf, QTextDocument& doc, SXRtfError* error) {
  const bool undo = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  doc.clear();
  bool ok = false;
  {
    DocumentSink sink(doc);
    ok = CSXRtfReader::Read(rtf, sink, error);
  }
  doc.setUndoRedoEnabled(undo);
  return ok;
}

template <typename Text>
bool ReadInto(Text rtf, QTextDocument& doc, SXRtfError* error) {
  // A first pass only checks, so that malformed input never touches the document.
  NullSink check;
  if (!CSXRtfReader::Read(rtf, check, error)) return false;
  return ReadIntoDocument(rtf, doc, error);
}

int Twips(double pixels) {
  return static_cast<int>(std::lround(pixels * CSXRtfDocument::kTwipsPerPixel));
}

}  // namespace

bool CSXRtfDocument::Read(std::string_view rtf, QTextDocument& doc, SXRtfError* error) {
  return ReadInto(rtf, doc, error);
}

bool CSXRtfDocument::Read(SXStringView rtf, QTextDocument& doc, SXRtfError* error) {
  return ReadInto(rtf, doc, error);
}

bool CSXRtfDocument::ReadReadable(SXStringView rtf, QTextDocument& doc) {
  return ReadIntoDocument(rtf, doc, nullptr);
}

QTextCharFormat CSXRtfDocument::ToQt(const SXRtfCharFormat& f) {
  QTextCharFormat q;
  if (!f.face.empty()) q.setFontFamilies(QStringList{ToQString(f.face)});
  q.setFontPointSize(f.halfPoints / 2.0);
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  q.setFontStrikeOut(f.strike);
  if (f.color) q.setForeground(QColor(QRgb(*f.color)));
  if (f.background) q.setBackground(QColor(QRgb(*f.background)));
  q.setProperty(kCharsetProperty, f.charset);
  q.setProperty(kPitchFamilyProperty, f.pitchFamily);
  return q;
}

QTextBlockFormat CSXRtfDocument::ToQt(const SXRtfParaFormat& p) {
  QTextBlockFormat q;
  switch (p.align) {
    case SXRtfAlign::Left:
      q.setAlignment(Qt::AlignLeft);
      break;
    case SXRtfAlign::Right:
      q.setAlignment(Qt::AlignRight);
      break;
    case SXRtfAlign::Centre:
      q.setAlignment(Qt::AlignHCenter);
      break;
    case SXRtfAlign::Justify:
      q.setAlignment(Qt::AlignJustify);
      break;
  }
  q.setLeftMargin(p.leftIndent / kTwipsPerPixel);
  q.setRightMargin(p.rightIndent / kTwipsPerPixel);
  q.setTextIndent(p.firstIndent / kTwipsPerPixel);
  q.setTopMargin(p.spaceBefore / kTwipsPerPixel);
  q.setBottomMargin(p.spaceAfter / kTwipsPerPixel);
  return q;
}

SXRtfCharFormat CSXRtfDocument::FromQt(const QTextCharFormat& q, const QTextDocument& doc) {
  SXRtfCharFormat f;
  const QFont font = doc.defaultFont();
  const QStringList families = q.fontFamilies().toStringList();
  if (!families.isEmpty()) {
    f.face = FromQString(families.first());
  } else if (q.hasProperty(QTextFormat::FontFamily)) {
    f.face = FromQString(q.stringProperty(QTextFormat::FontFamily));
  } else {
    f.face = FromQString(font.family());
  }
  const double points =
      q.hasProperty(QTextFormat::FontPointSize) ? q.fontPointSize() : font.pointSizeF();
  f.halfPoints = std::clamp(static_cast<int>(std::lround(points * 2)), 2, 3276);
  f.bold = q.hasProperty(QTextFormat::FontWeight) ? q.fontWeight() >= QFont::Bold : font.bold();
  f.italic = q.hasProperty(QTextFormat::FontItalic) ? q.fontItalic() : font.italic();
  f.underline =
      q.hasProperty(QTextFormat::TextUnderlineStyle) ? q.fontUnderline() : font.underline();
  f.strike = q.hasProperty(QTextFormat::FontStrikeOut) ? q.fontStrikeOut() : font.strikeOut();
  if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
    f.color = q.foreground().color().rgb() & 0xFFFFFF;
  }
  if (q.hasProperty(QTextFormat::BackgroundBrush) && q.background().style() != Qt::NoBrush) {
    f.background = q.background().color().rgb() & 0xFFFFFF;
  }
  f.charset = q.intProperty(kCharsetProperty);
  f.pitchFamily = q.intProperty(kPitchFamilyProperty);
  return f;
}

SXRtfParaFormat CSXRtfDocument::FromQt(const QTextBlockFormat& q) {
  SXRtfParaFormat p;
  const Qt::Alignment a = q.alignment() & Qt::AlignHorizontal_Mask;
  if (a & Qt::AlignHCenter) {
    p.align = SXRtfAlign::Centre;
  } else if (a & Qt::AlignJustify) {
    p.align = SXRtfAlign::Justify;
  } else if (a & (Qt::AlignRight | Qt::AlignTrailing)) {
    p.align = SXRtfAlign::Right;
  }
  p.leftIndent = Twips(q.leftMargin());
  p.rightIndent = Twips(q.rightMargin());
  p.firstIndent = Twips(q.textIndent());
  p.spaceBefore = Twips(q.topMargin());
  p.spaceAfter = Twips(q.bottomMargin());
  return p;
}

std::string CSXRtfDocument::Write(const QTextDocument& doc) {
  std::vector<SXRtfParagraph> paragraphs;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    SXRtfParagraph para;
    para.format = FromQt(block.blockFormat());
    para.mark = FromQt(block.charFormat(), doc);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      para.runs.push_back({FromQString(fragment.text()), FromQt(fragment.charFormat(), doc)});
    }
    paragraphs.push_back(std::move(para));
  }
  return CSXRtfWriter::Write(paragraphs, FromQString(doc.defaultFont().family()));
}
