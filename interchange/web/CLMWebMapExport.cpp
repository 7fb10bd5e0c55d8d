// The map view's web pages: per page a frameset, a header with the name, author, e-mail and
// the way to the other pages, the map as a picture with one clickable area per topic that has
// a link or a note, a thumbnail for the preview bar beside it, and the bar itself.

#include <QColor>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "interchange/web/CLMHtmlFile.h"
#include "interchange/web/CLMWebExport.h"
#include "interchange/web/LMHtmlText.h"
#include "interchange/web/LMPngWriter.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/ILMBranch.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "drawing/layers/CSXDLayer.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"

namespace fs = std::filesystem;

namespace {

// Pixels left free on each side of the map. The picture's size, the fit of the map into it and the
// coordinates of the clickable areas all use this value and must go on agreeing.
constexpr int kMargin = 20;
// The preview bar's table cells state the same 120 by 76 pixels in their style.
constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 76;
// Topic texts are drawn with their topics: the batched mode draws none into a bitmap.
constexpr int32_t kTextsAtOnce = 0;
// "IXLogo.gif" has to stay first: an export of one page copies only the first entry, since its
// header shows no navigation pictures.
constexpr const char* kImages[] = {"IXLogo.gif",    "Home.gif",     "Next.gif",
                                   "Next_grey.gif", "Previous.gif", "Previous_grey.gif"};
constexpr const char* kMeta =
    "\t\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n";

// An empty path stands for the default folder.
fs::path& ImagesFolder() {
  static fs::path folder;
  return folder;
}

// 0 leaves the choice of the band edges to BandEnds.
int& BandRows() {
  static int rows = 0;
  return rows;
}

std::string Text(long long n) {
  return std::to_string(n);
}

// The frame around a thumbnail: a light card with a darker edge and a soft shadow.
void DrawThumbnailFrame(TKBMContext& frame) {
  QPainter p(&frame.Image());
  p.setRenderHint(QPainter::Antialiasing);
  // The same grey as the preview bar's page, so the thumbnail's corners do not stand out from it.
  p.fillRect(QRect(0, 0, kThumbWidth, kThumbHeight), QColor(238, 238, 238));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  // The shadow is painted first and lies 1.5 pixels to the right of the card and 2.5 below it, so
  // the card covers all but a rim.
  p.drawRoundedRect(QRectF(5, 4, 112, 71), 3, 3);
  p.setBrush(QColor(255, 255, 255));
  p.setPen(QPen(QColor(120, 130, 140), 1));
  p.drawRoundedRect(QRectF(3.5, 1.5, 112, 71), 3, 3);
}

// What the drawing and its child drawings may paint (a text without area paints at its corner);
// false when none of them is visible.
bool PaintedRect(CSXDDrawing* d, SXRectD& out, int depth) {
  if (!d->IsVisible()) return false;
  SXRectD b = d->GetBounds();
  if (b.Width() != 0.0 && b.Height() != 0.0) d->AdjustBounds(b);
  // Infinite or NaN bounds do not count, and the result then comes from the children alone. When
  // nothing counts, `out` is not set, so callers must go by the return value.
  bool any = std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
             std::isfinite(b.bottom);
  if (any) out = b;
  // Ends the descent: drawings nested deeper than this add nothing to the rectangle.
  if (depth >= 16) return any;
  for (const auto& ref : d->Children()) {
    SXRectD c;
    if (CSXDDrawing* child = ref.Get(); child && PaintedRect(child, c, depth + 1)) {
      out = any ? SXRectD(std::min(out.left, c.left), std::min(out.top, c.top),
                          std::max(out.right, c.right), std::max(out.bottom, c.bottom))
                : c;
      any = true;
    }
  }
  return any;
}

// A drawing of the map's picture and the rows of the picture its painting may reach.
struct PaintedRows {
  // Borrowed from a layer of the draw manager, not owned.
  CSXDDrawing* drawing;
  // Rows of the whole picture, not of a band; infinite when the extent is unknown, so that the
  // drawing meets every band.
  double top;
  double bottom;
};

// The thumbnail is small: written by the export's own PNG writer, beside its target and renamed
// into place.
bool SavePng(const fs::path& path, const TKBMContext& bitmap) {
  return !bitmap.IsEmpty() && LMWritePng(bitmap.Image(), QString::fromStdString(path.string()));
}

// Carries one export from the target path to the last file. WritePages sets N_, name_ and file_
// for the page in hand, and RenderPicture sets controller_ and bounds_, so the methods that write
// a page's parts depend on that order. The first step that fails stores its reason through Fail
// and ends the run. `result_` belongs to the caller and must outlive the writer.
class MapWriter {
 public:
  MapWriter(CLMDocument& document, const SLMWebMapOptions& options, const SXString& target,
            SLMWebExportResult& result)
      : document_(document), options_(options), result_(result) {
    // For "/site/Plan.html", B_ is "Plan" and S_ is "/site/Plan", the folder that takes everything
    // but the first page's frameset.
    T_ = LMPathOf(target);
    B_ = LMPathText(T_.stem());
    S_ = T_.parent_path() / T_.stem();
    // A zoom outside the range is moved to its nearer end: 5 becomes 10, 5000 becomes 1000.
    options_.zoom = std::clamp(options_.zoom, kLMWebZoomMin, kLMWebZoomMax);
    auto* pages = GetManagerAs<CLPProjectManager>(*document.GetKernel()->GetObjectManager(),
                                                  ll_LPProjectManager);
    for (int32_t i = 0; pages && i < pages->GetListCount(); ++i)
      pages_.push_back(pages->GetListItem(i));
    views_ = CLMViewManager::Of(document);
    CSXKernelProperty* properties = document.GetProperties();
    author_ = properties ? properties->GetString(kPropAuthor) : SXString();
    email_ = properties ? properties->GetString(kPropEmail) : SXString();
  }

  bool Run() {
    std::error_code ignored;
    // A folder that exists already is no error, so a repeated export writes into it again. If the
    // folder cannot be made, the first file inside it fails to open and is reported there.
    fs::create_directory(S_, ignored);
    if (!WritePages()) return false;
    // Comes last because the bar shows the entries that WritePages gathers in bar_.
    if (Several() && options_.exportPreviewBar) return WritePreviewBar();
    return true;
  }

 private:
  bool Several() const { return pages_.size() > 1; }
  bool WithBar() const { return Several() && options_.exportPreviewBar; }

  void List(const fs::path& path) { result_.files += LMPathText(path) + u"\r\n"; }

  // Returns false so that a caller can record the reason and leave in one statement.
  bool Fail(const SXString& what) {
    result_.error = what;
    return false;
  }

  // The << calls only gather text, so a full disk or a refused rename shows up here.
  bool Finish(CLMHtmlFile& file, const fs::path& path) {
    if (file.Close()) return true;
    return Fail(u"The page " + LMPathText(path) + u" could not be written: " + file.GetError());
  }

  bool Open(CLMHtmlFile& file, const fs::path& path) {
    if (!file.IsOpen())
      return Fail(u"The page " + LMPathText(path) + u" could not be written: " + file.GetError());
    List(path);
    return true;
  }

  bool WritePages() {
    for (size_t i = 0; i < pages_.size(); ++i) {
      N_ = document_.GetDefaultFileName();
      name_ = pages_[i]->GetName();
      // The page's own name in its folder: N, then N(2), N(3), ...
      file_ = i == 0 ? N_ : N_ + u"(" + SXFromUtf8(Text(static_cast<long long>(i) + 1)) + u")";
      // The common stem of the page's files. Endings are appended to the string instead of being
      // set as an extension, so a name like "v1.2" stays whole: "v1.2-hdr.html", "v1.2.png".
      const fs::path P = S_ / LMPathOf(file_);
      // The first frameset is the target file itself; the second page's is "Plan(2).html" inside
      // the site folder.
      const fs::path F = i == 0 ? T_ : fs::path(P.string() + ".html");
      {
        CLMHtmlFile frames(F);
        if (!Open(frames, F)) return false;
        WriteFrameset(frames, i);
        if (!Finish(frames, F)) return false;
      }
      const fs::path header = P.string() + "-hdr.html";
      {
        CLMHtmlFile file(header);
        if (!Open(file, header)) return false;
        WriteHeader(file, i);
        if (!Finish(file, header)) return false;
      }
      std::vector<CSXDDrawing*> drawn;
      // Has to run before the picture page is written: WriteAreas needs the controller_ and
      // bounds_ set here and the drawings collected in `drawn`.
      if (!RenderPicture(P, *pages_[i], drawn)) return false;
      bar_.emplace_back(file_, name_);
      const fs::path picture = P.string() + "-pic.html";
      {
        CLMHtmlFile file(picture);
        if (!Open(file, picture)) return false;
        WritePicturePage(file, i, drawn);
        if (!Finish(file, picture)) return false;
      }
      // One copy serves every page, as all headers lie in the same folder.
      if (i == 0 && !CopyImages()) return false;
    }
    return true;
  }

  // The frame sources of page 0 lie in the site folder beside its frameset.
  SXString Source(size_t page) const { return page == 0 ? LMUrlPart(B_) + u"/" : SXString(); }

  void WriteFrameset(CLMHtmlFile& f, size_t i) {
    // file_ comes from the document's default name and B_ from the target's, so the two may
    // differ. LMUrlPart has already escaped both for an attribute, and escaping them again would
    // spoil the links.
    const SXString own = LMUrlPart(file_);
    f << "<HTML>\n<HEAD>\n"
      << kMeta << "\t\t<TITLE>" << HtmlEscape(N_) << " | " << HtmlEscape(name_) << "</TITLE>\n"
      << "\t\t<META NAME=\"GENERATOR\" CONTENT=\"Quorvane IDEORA 5\">\n"
      << "\t\t<META NAME=\"KEYWORDS\" CONTENT=\"" << HtmlAttribute(N_) << "\">\n"
      << "</HEAD>\n"
      << "<FRAMESET FRAMEBORDER=0 ROWS=\"75, *\">\n"
      << "\t<FRAME SRC=\"" << Source(i) << own
      << "-hdr.html\" SCROLLING=\"NO\" NORESIZE></FRAME>\n";
    if (WithBar())
      f << "\t<FRAMESET FRAMEBORDER=0 COLS=\"155, *\">\n\t\t<FRAME SRC=\"" << Source(i)
        << "Map_Preview_Bar.html\" SCROLLING=\"AUTO\"></FRAME>\n";
    f << "\t<FRAME SRC=\"" << Source(i) << own << "-pic.html\" ALIGN=CENTER></FRAME>\n";
    // Closes the inner frameset opened above; both conditions must stay the same.
    if (WithBar()) f << "\t</FRAMESET>\n";
    f << "</FRAMESET>\n</HTML>";
  }

  // The name without ".html" for a zero-based index: 1 gives "Plan(2)". Not for index 0, whose
  // frameset lies outside the folder under the target's name.
  SXString PageFile(size_t index) const {
    return LMUrlPart(N_ + u"(" + SXFromUtf8(Text(static_cast<long long>(index) + 1)) + u")");
  }

  void WriteHeader(CLMHtmlFile& f, size_t i) {
    f << "<HTML>\n<HEAD>\n\t" << kMeta << "\t"
      << "<TITLE>" << HtmlEscape(N_) << "</TITLE>\n"
      << "\t<STYLE TYPE=\"TEXT/CSS\">\n\tA:LINK{COLOR: #FFFFFF;}\n\tA:VISITED{COLOR: "
         "#FFFFFF;}\n\tA:HOVER{COLOR: #33FF00;}\n\t</STYLE>\n"
      << "</HEAD>\n<BODY STYLE=\"MARGIN: 0; PADDING: 0; BACKGROUND-COLOR: #245529;\">\n"
      << "\t<IMG SRC=\"IXLogo.gif\">\n"
      << "\t<TABLE STYLE=\"POSITION: ABSOLUTE; LEFT: 0; TOP: 0; WIDTH: 100%;\">\n"
      << "\t\t<TR HEIGHT=40>\n\t\t\t<TD ROWSPAN=2 WIDTH=100>\n\t\t\t</TD>\n\t\t\t<TD COLSPAN=4 "
         "VALIGN=BOTTOM>\n"
      << "\t\t\t<SPAN STYLE=\"COLOR: WHITE; FONT-SIZE: 24pt;\">" << HtmlEscape(N_);
    if (!name_.empty()) f << " - " << HtmlEscape(name_);
    f << "</SPAN>\n\t\t\t</TD>\n\t\t</TR>\n";
    // With several pages the row is needed for the navigation even when neither author nor e-mail
    // is shown. Its first cell is written even if it stays empty, which keeps the navigation cells
    // in their columns.
    if (Several() || options_.exportAuthor || options_.exportEmail) {
      f << "\t\t<TR HEIGHT=30>\n"
        << "\t\t\t<TD ALIGN=RIGHT WIDTH=80%>\n";
      if (options_.exportAuthor && !author_.empty())
        f << "\t\t\t<SPAN STYLE=\"COLOR: WHITE; FONT-FAMILY: ARIAL; FONT-SIZE: 14pt;\">"
          << HtmlEscape(author_) << "&nbsp;&nbsp;&nbsp;&nbsp;</SPAN>\n";
      if (options_.exportEmail && !email_.empty())
        f << "\t\t\t<A HREF=\"mailto: " << HtmlAttribute(email_) << "\">\n"
          << "\t\t\t<SPAN STYLE=\"FONT-FAMILY: ARIAL; FONT-SIZE: 10pt;\">" << HtmlEscape(email_)
          << "</SPAN></A>&nbsp;&nbsp;&nbsp;&nbsp;\n";
      f << "\t\t\t</TD>\n";
      if (Several()) WriteNavigation(f, i);
      f << "\t\t</TR>\n";
    }
    f << "\t</TABLE>\n</BODY>\n</HTML>";
  }

  void WriteNavigation(CLMHtmlFile& f, size_t i) {
    // The header lies in the site folder, so the first frameset is one level up and the others are
    // beside it. TARGET "_parent" replaces the whole frameset; without it the page would open
    // inside the header's frame.
    const SXString home = u"../" + LMUrlPart(B_);
    f << "\t\t\t<TD VALIGN=BOTTOM WIDTH=20>\n<A TITLE=\"Home\" HREF=\"" << home
      << ".html\" TARGET=\"_parent\"><IMG SRC=\"Home.gif\" ALT=\"Home\" BORDER=0></A>\n"
         "\t\t\t</TD>\n";
    f << "\t\t\t<TD VALIGN=BOTTOM WIDTH=20>\n";
    if (i == 0) {
      f << "\t\t\t<IMG SRC=\"Previous_grey.gif\" ALT=\"Prev\" BORDER=0>\n";
    } else {
      // The page before the second is the target file, which PageFile cannot name.
      f << "\t\t\t<A TITLE=\"Previous\" HREF=\"" << (i == 1 ? home : PageFile(i - 1))
        << ".html\" TARGET=\"_parent\"><IMG SRC=\"Previous.gif\" ALT=\"Prev\" BORDER=0></A>\n";
    }
    f << "\t\t\t</TD>\n\t\t\t<TD VALIGN=BOTTOM WIDTH=30>\n";
    if (i + 1 == pages_.size()) {
      f << "\t\t\t<IMG SRC=\"Next_grey.gif\" ALT=\"Next\" BORDER=0>\n";
    } else {
      f << "\t\t\t<A TITLE=\"Next\" HREF=\"" << PageFile(i + 1)
        << ".html\" TARGET=\"_parent\"><IMG SRC=\"Next.gif\" ALT=\"Next\" BORDER=0></A>\n";
    }
    f << "\t\t\t</TD>\n";
  }

  void WritePicturePage(CLMHtmlFile& f, size_t, const std::vector<CSXDDrawing*>& drawn) {
    f << "<HTML>\n<HEAD>\n\t" << kMeta << "<TITLE>" << HtmlEscape(N_) << "</TITLE>\n</HEAD>\n"
      << "<BODY STYLE=\"MARGIN: 0\">\n\t<TABLE HEIGHT=100% ALIGN=CENTER VALIGN=MIDDLE  "
         "CELLSPACING=0 CELLPADDING=0>\n\t<TR><TD>"
      << "<IMG ALIGN=MIDDLE SRC=\"" << LMUrlPart(file_)
      << ".png\" USEMAP=\"#QuorvaneMap\" BORDER=0></TD></TR>\n\t</TABLE>\n"
      << "<MAP NAME=\"QuorvaneMap\">\n";
    // The MAP element is written even when no topic gives an area, so the picture's USEMAP has
    // something to refer to.
    WriteAreas(f, drawn);
    f << "</MAP>\n"
      << "</BODY>\n</HTML>";
  }

  void WriteAreas(CLMHtmlFile& f, const std::vector<CSXDDrawing*>& drawn) {
    if (!controller_) return;
    const double z = options_.zoom / 100.0;
    // `drawn` holds every kind of drawing; only topics whose branch has a task can give an area.
    for (CSXDDrawing* d : drawn) {
      auto* topic = dynamic_cast<CLMTopicDrawing*>(d);
      ILMBranchPos* pos = topic ? controller_->FindBranchByDrawing(topic) : nullptr;
      ILPTask* task = pos && pos->GetBranch() ? pos->GetBranch()->GetTask() : nullptr;
      if (!task) continue;
      SXString link;
      if (const SXString stored = task->GetHyperlink(); !stored.empty()) {
        CLMSingleHyperLink holder;
        // Only the first stored link counts. When it cannot be read or LMWebLinkOf gives nothing,
        // `link` stays empty, and a topic with a note still gets an area that shows the note but
        // leads nowhere.
        if (holder.FromString(stored) && holder.GetLink(0)) link = LMWebLinkOf(*holder.GetLink(0));
      }
      const SXString stored = task->GetNote();
      const SXString note = stored.empty() ? SXString() : RtfToPlainText(SXStringView(stored));
      if (link.empty() && note.empty()) continue;
      const SXPointD o = d->GetOrigin();
      const SXPointD w = d->GetSize();
      // From map units to picture pixels: at 50 percent, with the map's left edge at -100, a topic
      // at x = 60 starts at 20 + 160 * 0.5 = 100, and a width of 80 puts its right edge at 140.
      const double left = kMargin + (o.x - bounds_.left) * z;
      const double top = kMargin + (o.y - bounds_.top) * z;
      f << "<AREA SHAPE=\"RECT\" COORDS=\"" << static_cast<long long>(left) << ","
        << static_cast<long long>(top) << "," << static_cast<long long>(left + w.x * z) << ","
        << static_cast<long long>(top + w.y * z) << "\"";
      if (!link.empty()) f << " HREF=\"" << HtmlAttribute(link) << "\"";
      if (!note.empty()) f << " TITLE=\"" << HtmlAttribute(note) << "\"";
      f << ">\n";
    }
  }

  bool RenderPicture(const fs::path& P, ILPProject& page, std::vector<CSXDDrawing*>& drawn) {
    // Kept as a member because WriteAreas later asks the same controller for the branch behind
    // each drawing.
    controller_ = views_ ? views_->GetController(CLMViewManager::PageIdOf(&page)) : nullptr;
    CLMIdeoraDrawManager* dm = controller_ ? controller_->GetDrawManager() : nullptr;
    const fs::path png = P.string() + ".png";
    if (!dm) return Fail(u"The page \"" + name_ + u"\" has no map to draw.");
    bounds_ = dm->GetContentBounds(false);
    const double z = options_.zoom / 100.0;
    // The margins are added after rounding down: a map 1000.5 wide at 150 percent gives
    // floor(1500.75) + 40 = 1540 pixels. An empty map still gives a picture of 40 by 40.
    const double width = std::floor(std::max(0.0, bounds_.Width()) * z) + 2 * kMargin;
    const double height = std::floor(std::max(0.0, bounds_.Height()) * z) + 2 * kMargin;
    // Compared as doubles before the sizes are narrowed to int. Each side is at least 40, so a
    // picture within the limit has no side over 6,400,000, which an int holds.
    if (width * height > static_cast<double>(kLMWebMaxPixels))
      return Fail(u"The picture " + LMPathText(png) + u" would be too large (" +
                  SXFromUtf8(Text(static_cast<long long>(width))) + u" x " +
                  SXFromUtf8(Text(static_cast<long long>(height))) +
                  u" pixels); choose a smaller zoom.");
    const SXRectD margins(kMargin, kMargin, kMargin, kMargin);
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // The fit DrawToBitmap gives the map in a picture of this size.
    const double aw = w - 2.0 * kMargin;
    const double ah = h - 2.0 * kMargin;
    // A map without width or height gets only its ground painted, and `drawn` stays empty, so its
    // page has no areas.
    const bool fits = bounds_.Width() > 0 && bounds_.Height() > 0 && aw > 0 && ah > 0;
    const double k = fits ? std::min(ah / bounds_.Height(), aw / bounds_.Width()) : 1.0;
    // A map row y lands on picture row k * y + oy. For a map 200 by 100 with its top at -50 and
    // zoom 100, ah is 100, k is 1 and oy is 0 + 20 + 50 = 70, so the top lands on row 20. This
    // must match FitToTarget, which places the actual painting; otherwise a drawing could be left
    // out of a band it reaches.
    const double oy = std::abs(ah - k * bounds_.Height()) / 2.0 + kMargin - k * bounds_.top;
    // What DrawToBitmap paints, in its order: the drawings of the visible layers that meet the
    // map. Each is drawn for the bands its painting reaches, as its bounds measure it, and a few
    // pixels more for the edges of lines and their smoothing.
    std::vector<PaintedRows> painted;
    if (fits) {
      for (const auto& layerRef : dm->Layers()) {
        CSXDLayer* layer = layerRef.Get();
        if (!layer || !layer->IsVisible()) continue;
        for (const auto& ref : layer->Children()) {
          CSXDDrawing* d = ref.Get();
          if (!d || !d->BoundsIntersect(bounds_)) continue;
          drawn.push_back(d);
          SXRectD r;
          // Without a measured rectangle the drawing is offered to every band, since leaving it
          // out could lose part of the map.
          if (PaintedRect(d, r, 0))
            painted.push_back({d, k * r.top + oy - 3, k * r.bottom + oy + 3});
          else
            painted.push_back({d, -HUGE_VAL, HUGE_VAL});
        }
      }
    }
    // The ground below is made at least as large as the picture, so that it reaches the far edges
    // even when these bounds are smaller.
    const SXRectD kept = dm->GetKeptContentBounds();
    // The page's ground as DrawBackgroundToBitmap paints it over the picture.
    const SXRectD ground(0.0, 0.0, std::max(kept.Width(), width), std::max(kept.Height(), height));
    const SXRectD target(0.0, 0.0, w, h);
    // A hundred million pixels need not be held at once: the picture is drawn a band of rows at
    // a time on a picture of the whole size, by a painter clipped to the band, and compressed
    // while the next is drawn.
    const auto drawRows = [&](QImage& picture, int first, int last) {
      // A picture over the band's memory (white, as the writer hands it). Opaque pixels: the
      // page's ground covers the picture, and the painter draws on them several times faster
      // than on pixels with their own transparency.
      TKBMContext bitmap;
      // The one-pixel bitmap only sets up the context. Its image is then replaced by one that
      // refers to the writer's memory, so the painting lands there with no copy back.
      if (!bitmap.Create(1, 1)) return false;
      bitmap.Image() = QImage(picture.bits(), w, h, picture.bytesPerLine(), QImage::Format_RGB32);
      // Declared after `bitmap` and so destroyed before it: a QPainter has to end before the image
      // it paints on goes away.
      QPainter painter(&bitmap.Image());
      // `last` is one past the band's final row.
      painter.setClipRect(QRect(0, first, w, last - first));
      {
        CTKGdiPlusDraw g(&painter);
        controller_->PaintPageBackground(g, ground);
      }
      // This return and the next leave before any setting of `texts` or `dm` is changed. A return
      // added further down would have to put those settings back.
      if (!fits) return true;
      CSXRichTextService* texts = dm->GetRichTextService();
      if (!texts) return false;
      CTKGdiPlusDraw g(&painter);
      const int32_t mode = texts->GetDrawMode();
      texts->SetDrawMode(kTextsAtOnce);
      texts->ClearBatch();
      const bool wasRendering = dm->IsRenderingToBitmap();
      dm->SetRenderingToBitmap(true);
      g.PushTransform();
      CSXDDrawManager::FitToTarget(g, target, bounds_, margins);
      g.SetAntialias(true);
      for (const PaintedRows& p : painted) {
        // Both comparisons include the edge, so in doubt a drawing is painted once too often
        // rather than missed. One on rows 480 to 520 is painted for the band 0 to 500 and again
        // for 500 to 1000, and the clip keeps each part to its band. The order of `painted` keeps
        // the stacking alike in all bands.
        if (p.bottom >= first && p.top <= last) p.drawing->Paint(g, &bounds_);
      }
      g.PopTransform();
      dm->SetRenderingToBitmap(wasRendering);
      g.PushTransform();
      // The fit was popped with the drawings' transform and is set again, so that texts flushed
      // from the batch land where their topics are.
      CSXDDrawManager::FitToTarget(g, target, bounds_, margins);
      texts->FlushBatch(g);
      g.PopTransform();
      texts->SetDrawMode(mode);
      return true;
    };
    const bool ok = LMWritePngInBands(QString::fromStdString(png.string()), w, h, drawRows, 0,
                                      BandEnds(painted, w, h));
    if (!ok) return Fail(u"The picture " + LMPathText(png) + u" could not be written.");
    List(png);
    // Thumbnails appear only in the preview bar, so without one the page is done here.
    if (!WithBar()) return true;

    const fs::path thumb = P.string() + "-thumb.png";
    TKBMContext frame;
    TKBMContext inner;
    bool made = frame.Create(kThumbWidth, kThumbHeight) && inner.Create(104, 66);
    if (made) {
      DrawThumbnailFrame(frame);
      // The ground goes in before the map, which is then drawn over it.
      controller_->DrawBackgroundToBitmap(inner);
      if (bounds_.Width() > 0 && bounds_.Height() > 0)
        dm->DrawToBitmap(inner, SXRectD(3, 3, 3, 3), false, &bounds_, nullptr, nullptr,
                         kTextsAtOnce);
      // The inner picture covers x 8 to 112 and y 5 to 71, inside the card that DrawThumbnailFrame
      // draws from 3.5 to 115.5 and 1.5 to 72.5. The temporary painter ends with this statement,
      // before the frame is saved.
      QPainter(&frame.Image()).drawImage(8, 5, inner.Image());
      made = SavePng(thumb, frame);
    }
    if (!made) return Fail(u"The picture " + LMPathText(thumb) + u" could not be written.");
    List(thumb);
    return true;
  }

  // Where the picture's bands end: bands of about LMBandRows rows, each ending on the row, in
  // the lower half of those rows, that the fewest drawings reach over (the gaps between a
  // map's branches), since a drawing that reaches over a band's edge is drawn for both bands,
  // and through the clip.
  static std::vector<int> BandEnds(const std::vector<PaintedRows>& painted, int w, int h) {
    // A fixed number of rows set from outside takes the place of the search for gaps.
    if (BandRows() > 0) return LMEvenBands(h, BandRows());
    // over[y]: the drawings reaching over the edge between rows y - 1 and y.
    std::vector<int> over(static_cast<size_t>(h) + 2, 0);
    for (const PaintedRows& p : painted) {
      // Clamped before the cast, because an infinite row cannot be converted to int. Rows 10.2 to
      // 20.7 give from = 11 and to = 20, the edges strictly inside the drawing.
      const auto from = static_cast<int>(std::floor(std::clamp(p.top, -1.0, h + 1.0))) + 1;
      const auto to = static_cast<int>(std::floor(std::clamp(p.bottom, -1.0, h + 1.0)));
      // The drawing stays within one row or lies wholly outside the picture, so it crosses no
      // edge: 10.2 to 10.7 gives 11 and 10.
      if (from > to) continue;
      // Only the changes are noted, +1 at the first edge crossed and -1 after the last; for edges
      // 11 to 20 that is over[11] and over[21]. The running sum below turns them into counts, at a
      // cost that does not grow with a drawing's height.
      ++over[static_cast<size_t>(std::clamp(from, 0, h + 1))];
      --over[static_cast<size_t>(std::clamp(to + 1, 0, h + 1))];
    }
    for (size_t y = 1; y < over.size(); ++y) over[y] += over[y - 1];
    const int most = LMBandRows(w);
    std::vector<int> ends;
    for (int first = 0; first < h;) {
      int end = h;
      // What is left fits into one band, which then ends with the picture; so the last entry is
      // `h`.
      if (h - first > most) {
        end = first + most;
        // With `most` at 100 and `first` at 0, the edges 99 down to 50 are tried against 100. Each
        // band thus keeps at least half of its rows, and `first` moves on as long as `most` is 2
        // or more.
        for (int y = end - 1; y >= first + most / 2; --y) {
          // Strictly fewer, so that among equal edges the lowest in the picture wins and the bands
          // stay as tall as they can.
          if (over[static_cast<size_t>(y)] < over[static_cast<size_t>(end)]) end = y;
        }
      }
      ends.push_back(end);
      first = end;
    }
    return ends;
  }

  bool CopyImages() {
    const fs::path from = LMWebExportImagesFolder();
    const size_t count = Several() ? std::size(kImages) : 1;
    for (size_t k = 0; k < count; ++k) {
      const fs::path to = S_ / kImages[k];
      std::error_code error;
      // Pictures left by an earlier export are replaced instead of making the copy fail.
      fs::copy_file(from / kImages[k], to, fs::copy_options::overwrite_existing, error);
      if (error)
        return Fail(u"The picture " + LMPathText(from / kImages[k]) + u" could not be copied to " +
                    LMPathText(S_) + u": " + SXFromUtf8(error.message()));
      List(to);
    }
    return true;
  }

  bool WritePreviewBar() {
    const fs::path path = S_ / "Map_Preview_Bar.html";
    CLMHtmlFile f(path);
    if (!Open(f, path)) return false;
    f << "<HTML>\n<HEAD>\n"
      << "\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n"
      << "\t<STYLE TYPE=\"TEXT/CSS\">\n\tA:LINK{COLOR: #000000;}\n\tA:VISITED{COLOR: "
         "#000000;}\n\tA:HOVER{COLOR: #008000;}\n\t</STYLE>\n"
      << "\t<TITLE>Map Preview Bar</TITLE>\n</HEAD>\n"
      << "<BODY STYLE=\"MARGIN-TOP: 5px; MARGIN-LEFT: 5px; MARGIN-RIGHT: 5px; MARGIN-BOTTOM: "
         "20px; PADDING: 0; BACKGROUND-COLOR: RGB(238,238,238);\">\n"
      << "<TABLE CELLSPACING=0 CELLPADDING=3 BORDER=0 ALIGN=CENTER>\n";
    for (size_t i = 0; i < bar_.size(); ++i) {
      // Names the thumbnail, which lies beside the bar for every page, and the frameset of every
      // page but the first, which is reached one level up under the target's name.
      const SXString F = LMUrlPart(bar_[i].first);
      f << "<TR>\n"
        << "<TD STYLE=\"WIDTH: 120px; HEIGHT: 76px; TEXT-ALIGN: CENTER; FONT-FAMILY: Arial; "
           "FONT-SIZE: 8pt; VERTICAL-ALIGN: TOP;\">\n<A HREF=\""
        << (i == 0 ? u"../" + LMUrlPart(B_) : F) << ".html\" TARGET=\"_parent\" TITLE=\""
        << HtmlAttribute(bar_[i].first) << "\">"
        << "<IMG SRC=\"" << F << "-thumb.png\" ALT=\"" << HtmlAttribute(bar_[i].first)
        << "\" STYLE=\"BORDER: 0px OUTSET RGB(238,238,238);\">\n"
        << HtmlEscape(bar_[i].second) << "</A></TD>\n"
        << "</TR>\n";
    }
    f << "</TABLE>\n</BODY>\n</HTML>";
    return Finish(f, path);
  }

  CLMDocument& document_;
  SLMWebMapOptions options_;
  SLMWebExportResult& result_;
  fs::path T_;
  fs::path S_;
  SXString B_;
  SXString N_;
  SXString name_;
  SXString file_;
  SXString author_;
  SXString email_;
  std::vector<ILPProject*> pages_;
  CLMViewManager* views_ = nullptr;
  CLMIdeoraViewController* controller_ = nullptr;
  SXRectD bounds_;
  std::vector<std::pair<SXString, SXString>> bar_;
};

}  // namespace

fs::path LMWebExportImagesFolder() {
  // A folder that was set wins; otherwise the program's folder is asked for at each call, so
  // nothing is kept from an earlier one.
  if (!ImagesFolder().empty()) return ImagesFolder();
  return LMPathOf(LMAppFunctions::Instance()->GetAppFolder()) / "Web Export";
}

void LMSetWebExportImagesFolder(const fs::path& folder) {
  ImagesFolder() = folder;
}

void LMSetWebExportBandRows(int rows) {
  // A negative count is taken as 0, the writer's own choice.
  BandRows() = std::max(0, rows);
}

SLMWebExportResult LMExportWebPagesAsMap(CLMDocument& document, const SLMWebMapOptions& options,
                                         const SXString& target) {
  SLMWebExportResult result;
  // The writer fills the file list and the error of this same `result` while it runs, so both are
  // complete, after a failure too, when `ok` is stored.
  result.ok = MapWriter(document, options, target, result).Run();
  return result;
}
