/*
 * Moves formatted text between RTF and a QTextDocument. On the way in, the reader calls a sink
 * that stores the text in a CSXRunText as paragraphs, runs and a table of distinct formats, and
 * the document is then filled from those runs. On the way out, the blocks and fragments of the
 * document become the RTF structures that the writer takes. The ToQt and FromQt pairs have to
 * agree on units and on the two user properties that carry charset and pitch.
 */
#include "view/text/CSXRtfDocument.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "view/platform/QtStrings.h"
#include "view/text/CSXRtfWriter.h"
#include "view/text/CSXRunText.h"

namespace {

// Collects the text as runs. Texts alternate between few formats: the last ones are looked up
// first, every other one by hash.
class RunTextSink : public ISXRtfSink {
 public:
  explicit RunTextSink(CSXRunText& out) : out_(out) {
    // Old content is dropped and one empty paragraph put in, because the callbacks use
    // paragraphs.back() without checking.
    out_ = CSXRunText{};
    out_.paragraphs.emplace_back();
  }

  void OnText(SXStringView text, const SXRtfCharFormat& format) override {
    const int index = FormatIndex(format);
    CSXRunText::Paragraph& para = out_.paragraphs.back();
    const auto length = static_cast<qsizetype>(text.size());
    // The text engine joins neighbouring text of one format into one fragment; so do the runs.
    if (para.runCount == 0 || out_.runs.back().format != index) {
      // A run stores where it starts, so it is pushed before the text is appended: "ab" in format
      // 0 and "cd" in format 1 give {0, 0} and {2, 1}. The runCount test keeps a run from reaching
      // over a paragraph border and guards runs.back() while there are no runs yet.
      out_.runs.push_back({static_cast<int32_t>(out_.text.size()), index});
      ++para.runCount;
    }
    out_.text.append(QStringView(text.data(), length));
  }
  void OnParagraphEnd(const SXRtfParaFormat& para, const SXRtfCharFormat& mark) override {
    CSXRunText::Paragraph& p = out_.paragraphs.back();
    // Neighbouring paragraphs often share a format, so the last converted one is kept and
    // converted again only when the RTF format differs.
    if (!lastPara_ || !(*lastPara_ == para)) {
      lastPara_ = para;
      lastBlock_ = CSXRtfDocument::ToQt(para);
    }
    p.format = lastBlock_;
    // This sink sets the flag only here, so a paragraph in which the input broke off is left
    // without it.
    p.ended = true;
    // Only an empty paragraph needs the format of its mark; otherwise its runs carry the formats.
    if (p.runCount == 0) p.mark = FormatIndex(mark);
  }
  void OnParagraphBegin() override {
    CSXRunText::Paragraph next;
    // A new block starts with the format of the one before it.
    next.format = out_.paragraphs.back().format;
    // The paragraph's runs will start at the present end of the shared run list.
    next.firstRun = out_.runs.size();
    out_.paragraphs.push_back(std::move(next));
  }

 private:
  struct FormatHash {
    size_t operator()(const SXRtfCharFormat& f) const {
      size_t h = std::hash<SXStringView>()(f.face);
      auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
      mix(static_cast<uint64_t>(f.charset));
      mix(static_cast<uint64_t>(f.pitchFamily));
      mix(static_cast<uint64_t>(f.halfPoints));
      // Four flags share one number: bold and underline give 1 | 4 = 5.
      mix(static_cast<uint64_t>(f.bold) | static_cast<uint64_t>(f.italic) << 1 |
          static_cast<uint64_t>(f.underline) << 2 | static_cast<uint64_t>(f.strike) << 3);
      // The reader's colours have 24 bits, so 0x1000000 lies just above them and keeps "no colour"
      // apart from black, which is 0.
      mix(f.color ? *f.color : 0x1000000u);
      mix(f.background ? *f.background : 0x1000000u);
      return h;
    }
  };

  // Gives equal formats the same index into out_.formats, and converts a format to Qt only the
  // first time it is met.
  int FormatIndex(const SXRtfCharFormat& format) {
    for (const auto& [rtf, index] : recent_) {
      if (rtf == format) return index;
    }
    int index = 0;
    const auto found = known_.find(format);
    if (found != known_.end()) {
      index = found->second;
    } else {
      index = static_cast<int>(out_.formats.size());
      out_.formats.push_back(CSXRtfDocument::ToQt(format));
      known_.emplace(format, index);
    }
    // The entry that was added first makes room, even if it was hit recently. It stays in known_,
    // so its index is found again later.
    if (recent_.size() >= kRecentFormats) recent_.erase(recent_.begin());
    recent_.emplace_back(format, index);
    return index;
  }

  static constexpr size_t kRecentFormats = 4;
  CSXRunText& out_;
  std::vector<std::pair<SXRtfCharFormat, int>> recent_;
  std::unordered_map<SXRtfCharFormat, int, FormatHash> known_;
  std::optional<SXRtfParaFormat> lastPara_;
  QTextBlockFormat lastBlock_;
};

template <typename Text>
bool ReadInto(Text rtf, QTextDocument& doc, SXRtfError* error) {
  // Malformed input never touches the document: it is filled only once all of it was read.
  CSXRunText runs;
  // On failure the partly filled runs are simply discarded here, unlike in ReadReadable.
  if (!CSXRtfDocument::ReadRuns(rtf, runs, error)) return false;
  runs.FillDocument(doc);
  return true;
}

// Rounding undoes the loss of the division in ToQt: 100 twips become 6.667 pixels, and those come
// back as 100 and not 99.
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
  CSXRunText runs;
  const bool ok = ReadRuns(rtf, runs);
  // Filled whatever ReadRuns returned. Input that fails at its very start leaves one empty
  // paragraph in the runs, so the old text is replaced even then.
  runs.FillDocument(doc);
  return ok;
}

namespace {

template <typename Text>
bool ReadRunsOf(Text rtf, CSXRunText& runs, SXRtfError* error) {
  // The sink is built before the length check because its constructor resets `runs`; a text that
  // is refused as too long therefore leaves no old content behind.
  RunTextSink sink(runs);
  // The text never holds more characters than the RTF it comes from.
  if (rtf.size() > static_cast<size_t>(CSXRunText::kMaxLength)) {
    if (error) *error = {0, "RTF text too long"};
    return false;
  }
  return CSXRtfReader::Read(rtf, sink, error);
}

}  // namespace

bool CSXRtfDocument::ReadRuns(std::string_view rtf, CSXRunText& runs, SXRtfError* error) {
  return ReadRunsOf(rtf, runs, error);
}

bool CSXRtfDocument::ReadRuns(SXStringView rtf, CSXRunText& runs, SXRtfError* error) {
  return ReadRunsOf(rtf, runs, error);
}

// An empty face and missing colours are left unset, not given a default, so that FromQt can tell
// them from real values. A white background is left unset too and comes back from FromQt as none.
QTextCharFormat CSXRtfDocument::ToQt(const SXRtfCharFormat& f) {
  QTextCharFormat q;
  if (!f.face.empty()) q.setFontFamilies(QStringList{ToQString(f.face)});
  // RTF counts in half points: 21 becomes 10.5 points.
  q.setFontPointSize(f.halfPoints / 2.0);
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  q.setFontStrikeOut(f.strike);
  // QColor ignores the alpha bits of a QRgb, so the plain 0xRRGGBB value gives an opaque colour.
  if (f.color) q.setForeground(QColor(QRgb(*f.color)));
  // White is the automatic text background: the paper (a topic's fill) shows through.
  if (f.background && (*f.background & 0xFFFFFFu) != 0xFFFFFFu)
    q.setBackground(QColor(QRgb(*f.background)));
  // Kept as user properties so that FromQt can hand them back when the document is written.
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
  // 720 twips, half an inch, become 48 pixels.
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
  // The family list that ToQt sets is asked first, then the single-family property, and last the
  // document's font.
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
  // The limits match those the reader puts on \fs, so a written size is not changed when it is
  // read again.
  f.halfPoints = std::clamp(static_cast<int>(std::lround(points * 2)), 2, 3276);
  f.bold = q.hasProperty(QTextFormat::FontWeight) ? q.fontWeight() >= QFont::Bold : font.bold();
  f.italic = q.hasProperty(QTextFormat::FontItalic) ? q.fontItalic() : font.italic();
  f.underline =
      q.hasProperty(QTextFormat::TextUnderlineStyle) ? q.fontUnderline() : font.underline();
  f.strike = q.hasProperty(QTextFormat::FontStrikeOut) ? q.fontStrikeOut() : font.strikeOut();
  // A brush without a style paints nothing and counts as no colour. The mask removes the alpha
  // byte, so opaque red 0xFFFF0000 becomes 0xFF0000.
  if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
    f.color = q.foreground().color().rgb() & 0xFFFFFF;
  }
  if (q.hasProperty(QTextFormat::BackgroundBrush) && q.background().style() != Qt::NoBrush) {
    f.background = q.background().color().rgb() & 0xFFFFFF;
  }
  // intProperty gives 0 for a format that does not have the property, such as text that did not
  // come from RTF.
  f.charset = q.intProperty(kCharsetProperty);
  f.pitchFamily = q.intProperty(kPitchFamilyProperty);
  return f;
}

SXRtfParaFormat CSXRtfDocument::FromQt(const QTextBlockFormat& q) {
  SXRtfParaFormat p;
  // The mask removes vertical flags. With left alignment or none, the struct's default stays in
  // place.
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
    // An empty block has no fragments, so its mark is the only place that keeps its font and size.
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
