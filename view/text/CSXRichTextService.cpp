/*
 * Loads plain or RTF text into a text host, then measures, draws, formats and edits it there
 * through one cursor, selection_. Loading runs through LoadText and AfterLoad, which give the new
 * text a fresh undo history and cursor. Measuring or drawing a given text uses the same host, so
 * it replaces the content held before. With a non-zero draw mode DrawTextAt only queues, and
 * FlushBatch draws the queue later. Format getters read the selection through ReadSelection, and
 * character format setters merge only the properties they change.
 */
#include "view/text/CSXRichTextService.h"

#include <QBrush>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QColor>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>

#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/platform/QtGraphicsConvert.h"
#include "view/platform/QtStrings.h"
#include "view/text/CSXRichTextNotificationMessage.h"
#include "view/text/CSXRtfDocument.h"
#include "view/text/IVTextHost.h"

namespace {

// SetFont divides a pixel height by this to get inches, then multiplies by the 1440 twips of an
// inch.
constexpr double kScreenDpi = 96.0;

QRectF ToQRect(const SXRectD& r) {
  return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
}

// Swaps the red and blue bytes and keeps green, so 0x112233 becomes 0x332211. Apart from the top
// byte, which is dropped, it is its own inverse.
uint32_t ToColorRef(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

QColor FromColorRef(uint32_t colorRef) {
  return ToNativeColor(TK_COLOR(colorRef & 0xFFFFFF));
}

// Automatic colours become the fixed window colours here, so an automatic text and one explicitly
// set to black compare equal afterwards.
RichTextFormatRun RunOf(const SXRtfCharFormat& f) {
  RichTextFormatRun run;
  run.faceName = f.face;
  // Half-points times 10 are twips, and 20 twips make a point: 24 gives 12, and 25 also gives 12
  // because the half point is cut off.
  run.size = f.halfPoints * 10 / 20;
  run.italic = f.italic ? 2 : 0;
  run.bold = f.bold ? 1 : 0;
  run.underline = f.underline ? 4 : 0;
  run.strikeOut = f.strike ? 8 : 0;
  run.textColor = TK_COLOR(f.color ? ToColorRef(*f.color) : CSXRichTextService::kWindowTextColor);
  run.backColor =
      TK_COLOR(f.background ? ToColorRef(*f.background) : CSXRichTextService::kWindowColor);
  run.charSet = static_cast<uint8_t>(f.charset);
  run.pitchAndFamily = static_cast<uint8_t>(f.pitchFamily);
  return run;
}

}  // namespace

SX_IMPLEMENT_RTTI(CSXRichTextService, ISXRichTextService)

bool RichTextFormatRun::SameFormat(const RichTextFormatRun& o) const {
  // The count takes no part, so runs of different length can be equal; GetFormatRuns relies on
  // this to extend its last run.
  return faceName == o.faceName && size == o.size && italic == o.italic && bold == o.bold &&
         underline == o.underline && strikeOut == o.strikeOut && textColor == o.textColor &&
         backColor == o.backColor && charSet == o.charSet && pitchAndFamily == o.pitchAndFamily;
}

// The selection's format as one record: the first character's values, and which of them every
// selected character shares.
struct CSXRichTextService::SelectionFormat {
  SXRtfCharFormat first;
  bool face = true, size = true, bold = true, italic = true, underline = true, strike = true;
  bool color = true, background = true;

  // Each later format is compared with the first alone, which is enough to tell whether all agree.
  // A flag that has turned false stays false.
  void Add(const SXRtfCharFormat& f, bool isFirst) {
    if (isFirst) {
      first = f;
      return;
    }
    // The same face name under another charset counts as a different face.
    face = face && f.face == first.face && f.charset == first.charset;
    size = size && f.halfPoints == first.halfPoints;
    bold = bold && f.bold == first.bold;
    italic = italic && f.italic == first.italic;
    underline = underline && f.underline == first.underline;
    strike = strike && f.strike == first.strike;
    color = color && f.color == first.color;
    background = background && f.background == first.background;
  }
};

// The callback renews the cursor when the host fills its document, as happens when a text waiting
// as runs reaches the engine. It captures this, which is sound because the host is owned by this
// object.
CSXRichTextService::CSXRichTextService() : host_(std::make_unique<IVTextHost>()) {
  host_->Init();
  host_->SetWrapWidth(wrapWidth_);
  selection_ = QTextCursor(host_->GetDocument());
  host_->SetOnTextFilled([this] { selection_ = QTextCursor(host_->GetDocument()); });
}

// Defined here, where IVTextHost is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CSXRichTextService::~CSXRichTextService() = default;

std::unique_ptr<CSXRichTextService> CreateRichTextService() {
  auto service = std::make_unique<CSXRichTextService>();
  service->SetDrawMode(1);
  return service;
}

QTextDocument& CSXRichTextService::GetDocument() const {
  return *host_->GetDocument();
}

bool CSXRichTextService::IsRtfText(SXStringView text) {
  return CSXRtfReader::IsRtf(text);
}

bool CSXRichTextService::SetText(SXStringView text) {
  return LoadText(text, true);
}

// Returns false only for RTF the host cannot read. AfterLoad is then skipped, and with it the
// reset of the undo history and the cursor.
bool CSXRichTextService::LoadText(SXStringView text, bool measure) {
  if (IsRtfText(text)) {
    if (!host_->StreamInRtf(text)) return false;
  } else {
    host_->SetText(text);
  }
  AfterLoad(measure);
  return true;
}

// Plain text cannot fail in LoadText, so the second attempt always deals with RTF. AfterLoad has
// not run on that path and must follow here.
void CSXRichTextService::LoadItemText(SXStringView text, bool measure) {
  if (LoadText(text, measure)) return;
  host_->StreamInReadableRtf(text);
  AfterLoad(measure);
}

void CSXRichTextService::AfterLoad(bool measure) {
  host_->ClearUndoRedo();  // loading a text is not an edit
  // A text waiting as runs gets its selection when it reaches the text engine.
  if (!host_->HasWaitingText()) selection_ = QTextCursor(host_->GetDocument());
  // While the host is active, the natural size is neither measured nor forgotten here.
  if (host_->IsActive()) return;
  // Measuring lays the whole text out once more: a text only drawn leaves it for when asked.
  if (measure)
    host_->GetNaturalSize(nullptr, nullptr);
  else
    host_->ForgetNaturalSize();
}

// Other methods take the cursor from here instead of using selection_ directly, since that may
// still point into the state before a waiting text was put in. Queries need it too, hence const
// and a mutable member.
QTextCursor& CSXRichTextService::Selection() const {
  host_->GetDocument();  // a text waiting as runs goes into the engine, which sets selection_
  return selection_;
}

SXString CSXRichTextService::GetText(bool rtf) const {
  if (!rtf) return host_->GetPlainText();
  const std::string bytes = host_->StreamOutRtf();
  return SXString(bytes.begin(), bytes.end());  // the writer's output is seven-bit
}

int32_t CSXRichTextService::GetTextLength() const {
  // Qt counts the final paragraph separator as a character, so an empty document has a count of 1
  // and a length of 0.
  return static_cast<int32_t>(GetDocument().characterCount() - 1);
}

// A negative end means the end of the text, and both ends are clamped to it. With a length of 10,
// (0, -1) selects 0 to 10 and (4, 50) selects 4 to 10.
void CSXRichTextService::SetSelection(int32_t start, int32_t end) {
  const int32_t length = GetTextLength();
  if (end < 0) end = length;
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  // The first call moves anchor and caret together and so drops the old selection; the second
  // moves only the caret. A start beyond end gives a backward selection.
  Selection().setPosition(start);
  Selection().setPosition(end, QTextCursor::KeepAnchor);
}

bool CSXRichTextService::SelectRange(int32_t start, int32_t end) {
  SetSelection(start, end);
  return true;
}

void CSXRichTextService::ReplaceSelection(SXStringView text) {
  Selection().insertText(ToQString(text));
}

// One selected character gives kSelText; three give kSelText | kSelMultiChar, which is 5. A
// waiting text is answered without pushing it into the engine.
int32_t CSXRichTextService::GetSelectionType() const {
  if (host_->HasWaitingText()) return kSelEmpty;  // a loaded text starts with nothing selected
  const int n = Selection().selectionEnd() - Selection().selectionStart();
  if (n == 0) return kSelEmpty;
  return n == 1 ? kSelText : kSelText | kSelMultiChar;
}

bool CSXRichTextService::IsActive() const {
  return host_->IsActive();
}

// Gives null for any other drawing implementation, and callers then return without drawing.
QPainter* CSXRichTextService::PainterOf(ITKGraphics& graphics) {
  auto* native = dynamic_cast<CTKGdiPlusDraw*>(&graphics);
  return native ? native->GetPainter() : nullptr;
}

void CSXRichTextService::Draw(ITKGraphics& graphics, const SXRectD& bounds, const SXRectD* clip) {
  QPainter* painter = PainterOf(graphics);
  if (!painter) return;
  painter->save();
  // Intersecting can only narrow a clip the painter already has. The save and restore around it
  // keep this clip from reaching later drawing.
  if (clip) painter->setClipRect(ToQRect(*clip), Qt::IntersectClip);
  host_->Draw(*painter, ToQRect(bounds));
  painter->restore();
}

// Draws at once, whatever the draw mode. The text stays loaded in the host afterwards.
void CSXRichTextService::DrawText(ITKGraphics& graphics, const SXRectD& bounds, SXStringView text,
                                  const SXRectD* clip) {
  LoadItemText(text, false);
  Draw(graphics, bounds, clip);
}

// Passes the content on as RTF so that it keeps its formatting in the queue, where items are held
// as text and loaded again when drawn.
void CSXRichTextService::DrawContent(ITKGraphics& graphics, const SXRectD& bounds,
                                     const SXRectD* clip) {
  DrawTextAt(graphics, bounds, GetText(true), clip, IVTextHost::LayoutWidth(wrapWidth_));
}

// In mode 0 the text is drawn at once and wrapWidth is not used. Otherwise one entry goes into
// each of the four batch vectors; they share an index, so they must grow and be cleared together.
void CSXRichTextService::DrawTextAt(ITKGraphics& graphics, const SXRectD& bounds, SXStringView text,
                                    const SXRectD* clip, int32_t wrapWidth) {
  if (drawMode_ == 0) {
    DrawText(graphics, bounds, text, clip);
    return;
  }
  // The queue keeps its own copy of the text, as the view may refer to a temporary, such as the
  // one DrawContent passes.
  batchTexts_.emplace_back(text);
  batchRects_.push_back(bounds);
  batchClips_.push_back(clip ? *clip : SXRectD());
  batchWraps_.push_back(wrapWidth);
  // Bounds without area are replaced, others grow to the union: (0, 0, 10, 10) joined with (5, 5,
  // 20, 8) gives (0, 0, 20, 10).
  if (batchBounds_.Width() == 0 || batchBounds_.Height() == 0) {
    batchBounds_ = bounds;
  } else {
    batchBounds_ = SXRectD(
        std::min(batchBounds_.left, bounds.left), std::min(batchBounds_.top, bounds.top),
        std::max(batchBounds_.right, bounds.right), std::max(batchBounds_.bottom, bounds.bottom));
  }
}

void CSXRichTextService::ClearBatch() {
  if (drawMode_ == 0) return;
  batchTexts_.clear();
  batchRects_.clear();
  batchClips_.clear();
  batchWraps_.clear();
}

// Draws in the order of queueing and leaves the queue filled, so the same batch can be drawn again
// until ClearBatch empties it.
void CSXRichTextService::FlushBatch(ITKGraphics& graphics) {
  if (drawMode_ == 0) return;
  for (size_t i = 0; i < batchTexts_.size(); ++i) {
    const SXRectD& clip = batchClips_[i];
    // A stored clip without width or height stands for no clip at all.
    const bool hasClip = clip.Width() != 0 && clip.Height() != 0;
    DrawBatchItem(graphics, batchRects_[i], batchTexts_[i], batchWraps_[i],
                  hasClip ? &clip : nullptr);
  }
}

// Both early returns come before the wrap width is changed, so they have nothing to restore.
void CSXRichTextService::DrawBatchItem(ITKGraphics& graphics, const SXRectD& rect,
                                       SXStringView text, int32_t wrapWidth, const SXRectD* clip) {
  if (rect.Width() == 0 || rect.Height() == 0) return;
  QPainter* painter = PainterOf(graphics);
  if (!painter) return;
  const double savedWrap = wrapWidth_;
  // The item's own wrap width must be in the host before its text is loaded and drawn; the
  // service's width is put back at the end.
  SetWrapWidth(wrapWidth);
  LoadItemText(text, false);
  painter->save();
  // Unlike Draw, this replaces any clip the painter already had.
  if (clip) painter->setClipRect(ToQRect(*clip), Qt::ReplaceClip);
  host_->Draw(*painter, ToQRect(rect));
  painter->restore();
  SetWrapWidth(savedWrap);
}

// Loads the text into the host, where it stays, and sets measured_ so that the next NoteLayout
// records its rectangle.
bool CSXRichTextService::Measure(double& width, double& height, SXStringView text, double wrapAt) {
  LoadItemText(text);
  // A fractional width is rounded up, so 100.2 becomes 101 before LayoutWidth sees it. The
  // variable then carries the wrap width in and the measured width out.
  int w = IVTextHost::LayoutWidth(std::ceil(wrapAt));
  int h = 1;
  host_->GetNaturalSize(&w, &h);
  width = w;
  height = h;
  measured_ = true;
  return true;
}

// Only the first call after a Measure stores the size; later ones change nothing until the next
// Measure. The result is false in either case.
bool CSXRichTextService::NoteLayout(const SXRectD& rect) {
  if (measured_) {
    lastLayout_ = SXPointD{rect.Width(), rect.Height()};
    measured_ = false;
  }
  return false;
}

// Keeps the member and the host in step; setting only one would make GetWrapWidth disagree with
// the layout.
void CSXRichTextService::SetWrapWidth(double width) {
  wrapWidth_ = width;
  host_->SetWrapWidth(width);
}

// Walks the fragments that overlap the half-open range from start to end. For a selection of 5 to
// 8, a fragment covering 0 to 5 is skipped, one covering 5 to 8 counts, and one starting at 8 ends
// the block's loop.
CSXRichTextService::SelectionFormat CSXRichTextService::ReadSelection() const {
  SelectionFormat result;
  const QTextDocument& doc = GetDocument();
  const int start = Selection().selectionStart();
  const int end = Selection().selectionEnd();
  bool any = false;
  if (start < end) {
    for (QTextBlock block = doc.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() >= end) break;
        if (fragment.position() + fragment.length() <= start) continue;
        result.Add(CSXRtfDocument::FromQt(fragment.charFormat(), doc), !any);
        any = true;
      }
    }
  }
  // Without any fragment, as with a bare caret or a selected empty paragraph, the cursor's own
  // format is the answer and every agreement flag stays true.
  if (!any) result.Add(CSXRtfDocument::FromQt(Selection().charFormat(), doc), true);
  return result;
}

// Properties absent from the given format keep their values, which is why setters start from an
// empty format and fill in only what they change.
void CSXRichTextService::Merge(const QTextCharFormat& format) {
  Selection().mergeCharFormat(format);
}

// Alignment belongs to paragraphs, so every paragraph the selection touches is changed whole; a
// bare caret changes the one it stands in.
void CSXRichTextService::SetAlignment(int32_t kind) {
  QTextCursor cursor = Selection();
  const int end = cursor.selectionEnd();
  QTextBlock block = GetDocument().findBlock(cursor.selectionStart());
  // The end is inclusive: with a selection of 3 to 10, a paragraph starting at 10 is aligned as
  // well.
  for (; block.isValid() && (block.position() <= end); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    switch (kind) {
      case kAlignLeft:
        format.setAlignment(Qt::AlignLeft);
        break;
      case kAlignRight:
        format.setAlignment(Qt::AlignRight);
        break;
      case kAlignCentre:
        format.setAlignment(Qt::AlignHCenter);
        break;
      default:
        format.clearProperty(QTextFormat::BlockAlignment);  // no alignment value
        break;
    }
    // A separate cursor for each paragraph leaves the user's selection where it is.
    QTextCursor at(block);
    at.setBlockFormat(format);
  }
}

// Changes nothing when the font yields no description.
void CSXRichTextService::SetFont(const CTKFont& font) {
  TKLogFont log;
  if (font.GetLogFont(log)) SetFont(log);
}

// Besides the font it resets the text colour to the window-text colour. The background becomes the
// window colour only where the whole selection shares one; mixed backgrounds are left alone.
void CSXRichTextService::SetFont(const TKLogFont& font) {
  const SelectionFormat current = ReadSelection();
  QTextCharFormat format;
  format.setFontFamilies(QStringList{ToQString(font.faceName)});
  format.setForeground(FromColorRef(kWindowTextColor));
  if (current.background) format.setBackground(FromColorRef(kWindowColor));
  // Character heights are negative pixel heights; the size becomes whole points.
  const int twips = static_cast<int>(std::abs(font.height) / kScreenDpi * 1440);
  const int32_t height = WholePointTwips(twips);
  if (height > 0) format.setFontPointSize(height / 20.0);
  format.setFontWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  format.setFontItalic(font.italic != 0);
  format.setFontUnderline(font.underline != 0);
  format.setFontStrikeOut(font.strikeOut != 0);
  Merge(format);
}

void CSXRichTextService::SetFormat(const CTKFont& font, uint32_t textColor, uint32_t backColor,
                                   int32_t alignment) {
  // The font must come first, because SetFont also writes text colour and background and would
  // overwrite the colours set below.
  SetFont(font);
  SetTextColor(textColor);
  SetBackColor(backColor);
  SetAlignment(alignment);
}

// Values the selection does not share stay at their defaults: weight 0 means mixed, and a mixed
// italic, underline or strike-out reads as off.
void CSXRichTextService::GetFont(TKLogFont& font) const {
  font = TKLogFont{};
  font.weight = 0;
  const SelectionFormat s = ReadSelection();
  if (s.face) font.faceName = s.first.face;
  if (s.size) font.height = s.first.halfPoints / 2;
  if (s.bold) font.weight = s.first.bold ? 700 : 400;
  font.italic = s.italic && s.first.italic;
  font.underline = s.underline && s.first.underline;
  font.strikeOut = s.strike && s.first.strike;
}

bool CSXRichTextService::SetFaceName(SXStringView face) {
  QTextCharFormat format;
  format.setFontFamilies(QStringList{ToQString(face)});
  Merge(format);
  return true;
}

// Reports the first selected character's face even when others differ; GetFont leaves the name
// unset in that case.
bool CSXRichTextService::GetFaceName(SXString& face) const {
  face = ReadSelection().first.face;
  return true;
}

// Cuts toward zero: 250 twips are 12.5 points and give 240, while 19 twips give 0, which callers
// treat as no size.
int32_t CSXRichTextService::WholePointTwips(int32_t twips) {
  return static_cast<int32_t>(twips * 0.05) * 20;
}

bool CSXRichTextService::SetFontSize(int32_t twips) {
  const int32_t height = WholePointTwips(twips);
  if (height <= 0) return true;  // below one point there is no font to set
  QTextCharFormat format;
  format.setFontPointSize(height / 20.0);
  Merge(format);
  return true;
}

// A half-point is 10 twips, so 24 half-points give 240. For mixed sizes the first character
// decides.
bool CSXRichTextService::GetFontSize(int32_t& twips) const {
  twips = ReadSelection().first.halfPoints * 10;
  return true;
}

bool CSXRichTextService::SetEffects(uint32_t flags) {
  const SelectionFormat current = ReadSelection();
  QTextCharFormat format;
  // A set flag switches its effect on; a clear one switches it off where the selection agreed.
  if ((flags & kBold) || current.bold) {
    format.setFontWeight((flags & kBold) ? QFont::Bold : QFont::Normal);
  }
  if ((flags & kItalic) || current.italic) format.setFontItalic(flags & kItalic);
  if ((flags & kUnderline) || current.underline) format.setFontUnderline(flags & kUnderline);
  if ((flags & kStrikeOut) || current.strike) format.setFontStrikeOut(flags & kStrikeOut);
  Merge(format);
  return true;
}

// A flag is set only when the whole selection has the effect, so a partly bold selection reads as
// not bold.
bool CSXRichTextService::GetEffects(uint32_t& flags) const {
  const SelectionFormat s = ReadSelection();
  flags = 0;
  if (s.bold && s.first.bold) flags |= kBold;
  if (s.italic && s.first.italic) flags |= kItalic;
  if (s.underline && s.first.underline) flags |= kUnderline;
  if (s.strike && s.first.strike) flags |= kStrikeOut;
  return true;
}

bool CSXRichTextService::SetTextColor(uint32_t colorRef) {
  QTextCharFormat format;
  format.setForeground(FromColorRef(colorRef));
  Merge(format);
  return true;
}

// Mixed colours give the first character's, with no sign that others differ; an automatic colour
// reads as window text.
bool CSXRichTextService::GetTextColor(uint32_t& colorRef) const {
  const SelectionFormat s = ReadSelection();
  colorRef = s.first.color ? ToColorRef(*s.first.color) : kWindowTextColor;
  return true;
}

bool CSXRichTextService::SetBackColor(uint32_t colorRef) {
  QTextCharFormat format;
  // The window colour is the automatic background: none is painted, so the text sits on
  // whatever it is drawn over.
  if ((colorRef & 0xFFFFFFu) == kWindowColor) {
    // The empty brush is still a property that is set, so the merge overrides an earlier
    // background instead of leaving it.
    format.setBackground(QBrush());
  } else {
    format.setBackground(FromColorRef(colorRef));
  }
  Merge(format);
  return true;
}

// Real colours lie between 0 and 0xFFFFFF, so -1 for mixed backgrounds cannot be mistaken for one.
bool CSXRichTextService::GetBackColor(int32_t& colorRef) const {
  const SelectionFormat s = ReadSelection();
  if (!s.background) {
    colorRef = -1;
  } else {
    colorRef =
        static_cast<int32_t>(s.first.background ? ToColorRef(*s.first.background) : kWindowColor);
  }
  return true;
}

// The message lives on the stack and ends with this call.
bool CSXRichTextService::NotifyKey(int32_t code) {
  CSXRichTextNotificationMessage message(static_cast<CSXRichTextNotificationMessage::Code>(code),
                                         this);
  return SendNotification(&message);
}

// With nothing selected the clipboard keeps what it has. The RTF writer takes a whole document, so
// the selection is first put into a temporary one.
void CSXRichTextService::Copy() {
  if (!Selection().hasSelection()) return;
  QTextDocument selected;
  // Formats are read relative to their document, so the copy needs the same default font for text
  // that names none of its own.
  selected.setDefaultFont(GetDocument().defaultFont());
  QTextCursor(&selected).insertFragment(Selection().selection());
  auto* data = new QMimeData;
  data->setText(Selection().selection().toPlainText());
  data->setData(QStringLiteral("text/rtf"),
                QByteArray::fromStdString(CSXRtfDocument::Write(selected)));
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

// Copying has to come first, since clearing removes the selection it reads.
void CSXRichTextService::Cut() {
  Copy();
  Clear();
}

// Prefers RTF and falls back to plain text when the RTF is absent, larger than the limit or
// unreadable. Either kind replaces the current selection.
void CSXRichTextService::Paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return;
  const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
  if (!rtf.isEmpty() && rtf.size() <= kMaxPastedRtf) {
    // Reading into a temporary document keeps a failed read from touching the edited text.
    QTextDocument pasted;
    pasted.setDefaultFont(GetDocument().defaultFont());
    if (CSXRtfDocument::Read(std::string_view(rtf.constData(), static_cast<size_t>(rtf.size())),
                             pasted)) {
      Selection().insertFragment(QTextDocumentFragment(&pasted));
      return;
    }
  }
  if (data->hasText()) Selection().insertText(data->text());
}

void CSXRichTextService::Clear() {
  Selection().removeSelectedText();
}

bool CSXRichTextService::Undo() {
  if (!CanUndo()) return false;
  // Qt moves the cursor it is given to the place of the undone edit, so the selection follows the
  // change.
  GetDocument().undo(&Selection());
  return true;
}

bool CSXRichTextService::Redo() {
  if (!CanRedo()) return false;
  GetDocument().redo(&Selection());
  return true;
}

bool CSXRichTextService::CanUndo() const {
  return GetDocument().isUndoAvailable();
}

bool CSXRichTextService::CanRedo() const {
  return GetDocument().isRedoAvailable();
}

// Testing for waiting text first answers without pushing that text into the engine.
bool CSXRichTextService::HasSelection() const {
  return !host_->HasWaitingText() && Selection().hasSelection();
}

bool CSXRichTextService::CanPaste() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && (data->hasText() || data->hasFormat(QStringLiteral("text/rtf")));
}

// Appends to the vector and leaves earlier entries alone. For a bold "ab" followed by a plain "c"
// it adds a bold run of 2 and a plain run of 2, the latter with the paragraph mark, and returns 4.
int32_t CSXRichTextService::GetFormatRuns(std::vector<RichTextFormatRun>& runs) const {
  const int32_t n = GetTextLength();
  if (n == 0) return 0;
  const QTextDocument& doc = GetDocument();
  bool first = true;
  auto visit = [&](const QTextCharFormat& format, int count) {
    RichTextFormatRun run = RunOf(CSXRtfDocument::FromQt(format, doc));
    // The first flag keeps the opening run from merging into an entry the caller already had, and
    // from calling back() on an empty vector.
    if (first || !run.SameFormat(runs.back())) {
      runs.push_back(std::move(run));
      first = false;
    }
    runs.back().count += count;
  };
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    // An empty paragraph has no fragment, so its mark falls back on the block's own character
    // format.
    QTextCharFormat mark = block.charFormat();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      visit(fragment.charFormat(), fragment.length());
      mark = fragment.charFormat();
    }
    visit(mark, 1);  // the paragraph mark takes the format of the text before it
  }
  return n + 1;
}
