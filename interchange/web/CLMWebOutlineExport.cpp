// The outline view's web page: the document's name, the author and e-mail address, and every
// page's topics as one ordered list of nested lists.

#include <QFont>
#include <QFontMetricsF>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "document/CLMDocument.h"
#include "document/pictures/LMPictureFiles.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/serialize/SXPictureArchive.h"
#include "framework/values/CSXDateTime.h"
#include "framework/values/SXLocaleService.h"
#include "interchange/web/CLMHtmlFile.h"
#include "interchange/web/CLMWebExport.h"
#include "interchange/web/LMHtmlText.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapedit/controller/CLMIdeoraViewController.h"
#include "mapedit/views/CLMViewManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/project/CLPProject.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/graphics/TKBMContext.h"
#include "view/text/CSXRichTextService.h"
#include "view/text/CSXRtfReader.h"

namespace fs = std::filesystem;

namespace {

// One set of symbol callbacks serves the whole process: LMSetWebSymbols replaces it and each
// OutlineWriter copies it. As a function-local static it is constructed on first use, whatever
// order other statics are initialised in.
SLMWebSymbols& InstalledSymbols() {
  static SLMWebSymbols symbols;
  return symbols;
}

std::string Number(const char* format, double value) {
  // snprintf stops at 63 characters and a terminating null, so a huge value is cut short and
  // cannot overrun the buffer.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Two decimals when the value has a fractional part, none otherwise.
std::string Decimals(double value) {
  // 3 gives "3" and 1.5 gives "1.50"; the test comes before rounding, so 2.999 gives "3.00".
  return Number(value != std::floor(value) ? "%.2f" : "%.0f", value);
}

SXString DateText(double dayNumber) {
  SXString text;
  CSXDateTime::FormatDate(text, kSXDateLong, dayNumber);
  return text;
}

// The caller passes the pointer together with its own cast to CSXObject. A null pointer or a
// failed cast gives -1.
int32_t KernelIdOf(const void* object, const CSXObject* asObject) {
  return object && asObject ? asObject->GetID() : -1;
}

// Plain text with its line ends as "<BR>", other characters escaped; tabs stay.
SXString PlainHtml(SXStringView text) {
  SXString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\t') {
      out += u'\t';
      continue;
    }
    // A whole stretch between tabs goes to HtmlEscape, so CR LF is seen as a pair there, and no
    // tab reaches it to become four blanks. For "a\tb" the first stretch ends at 1; i is set to 0
    // and the loop's step lands on the tab.
    size_t end = i;
    while (end < text.size() && text[end] != u'\t') ++end;
    out += HtmlEscape(text.substr(i, end - i));
    i = end - 1;
  }
  return out;
}

std::string Rgb(const TK_COLOR& c) {
  return "rgb(" + std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," +
         std::to_string(c.Blue()) + ")";
}

// Writes the nested lists of one export: WriteBody walks the pages and WriteTopic recurses through
// each page's tree. It holds references to the document, options, file and list of written files,
// so all four must outlive it.
class OutlineWriter {
 public:
  OutlineWriter(CLMDocument& document, const SLMWebOutlineOptions& options, CLMHtmlFile& file,
                const fs::path& symbolFolder, SXString& files)
      : document_(document),
        options_(options),
        file_(file),
        symbolFolder_(symbolFolder),
        files_(files),
        branches_(GetManagerAs<CLMBranchManager>(*document.GetKernel()->GetObjectManager(),
                                                 ll_LMBranchManager)) {
    author_ =
        document.GetProperties() ? document.GetProperties()->GetString(kPropAuthor) : SXString();
    // This is a copy, so the fallback set below belongs to this writer and the installed callbacks
    // stay as they are.
    symbols_ = InstalledSymbols();
    if (!symbols_.picture) {
      // The map's own pictures of the symbols, as its pages show them.
      CLMViewManager* views = CLMViewManager::Of(document);
      // The controller is looked up at each call. Without a view manager, controller or draw
      // manager the result is null, and WriteSymbols passes over that symbol.
      symbols_.picture = [views](int32_t symbol) -> ISXPicture* {
        CLMIdeoraViewController* c = views ? views->GetController(-1) : nullptr;
        return c && c->GetDrawManager() ? c->GetDrawManager()->GetQuickSymbolImage(symbol)
                                        : nullptr;
      };
    }
  }

  void WriteBody() {
    auto* pages = GetManagerAs<CLPProjectManager>(*document_.GetKernel()->GetObjectManager(),
                                                  ll_LPProjectManager);
    file_ << "<OL>\n";
    // The root item of a page is not written itself; its children are the page's first topics.
    // Without a project manager the list stays empty.
    for (int32_t i = 0; pages && i < pages->GetListCount(); ++i) {
      CLPTreeItem* root = pages->GetListItem(i)->GetTreeItemOf();
      for (int32_t k = 0; root && k < root->GetChildCount(); ++k) WriteTopic(root->GetChild(k));
      file_ << "<BR>\n";
    }
    file_ << "</OL>";
  }

 private:
  // Order matters here: the anchor comes first, then number, name, symbols, task information and
  // note, and the children last in their own list. An item without a task returns at once, so its
  // whole subtree is left out.
  void WriteTopic(ILPTreeItem* item) {
    ILPTask* task = item ? item->GetTask() : nullptr;
    if (!task) return;
    ILMBranchPos* pos = branches_ ? branches_->FindBranchPosByTreeItem(item) : nullptr;
    // A topic with no branch is still written, but without symbols or task information, since its
    // flags then count as 0.
    ILMBranch* branch = pos ? pos->GetBranch() : nullptr;
    // The anchor has the same "Task-" form that LinkOf builds for topic links; both must change
    // together or links between topics stop working.
    file_ << "<A NAME=\"Task-" << static_cast<long long>(TaskId(task)) << "\"></A>\n";

    int32_t indent = 0;
    if (options_.useNumeration) {
      SXString label = BuildOutlineNumber(item);
      if (!label.empty()) {
        const QFontMetricsF metrics(QFont(QStringLiteral("Arial"), 10));
        // The width of the number plus two dots, cut to a whole number, moves the task information
        // and note to the right so that they sit under the name. A width of 31.7 gives 31, and
        // with the fixed 20 a left offset of 51. Without a number it stays 0.
        indent = static_cast<int32_t>(
            metrics.horizontalAdvance(QString::fromStdU16String(label + u"..")));
        label += u"  ";
      }
      file_ << "<SPAN STYLE=\"font-size:10pt; font-family:Arial\">" << HtmlEscape(label)
            << "&nbsp;&nbsp;</SPAN>";
    }

    const SXString link = LinkOf(task);
    const bool linked = options_.includeHyperlinks && !link.empty();
    // LinkOf returns the link unescaped, so it is escaped here, once, for the quoted attribute.
    if (linked) file_ << "<A HREF=\"" << HtmlAttribute(link) << "\">\t";
    WriteText(task->GetName());
    if (linked) file_ << "</A>\n";

    if (!symbolFolder_.empty() && branch) WriteSymbols(*branch);
    const int32_t flags = branch ? branch->GetFlags() : 0;
    // A single set flag is enough for the block to appear, and the start date is then shown
    // whichever flag it is.
    if (options_.includeTaskInfo && flags != 0) WriteTaskInfo(*task, flags, indent);
    if (options_.includeNotes) {
      const SXString note = task->GetNote();
      if (!note.empty()) {
        file_ << "<BR>\n<SPAN STYLE=\"position: relative; left: "
              << static_cast<long long>(indent + 20) << " px; font-size:10pt; font-family:Arial\">";
        if (!author_.empty()) file_ << HtmlEscape(author_) << ": ";
        // The note is stored as RTF: it is reduced to plain text first and escaped second, so that
        // characters produced by the conversion are escaped too.
        file_ << HtmlEscape(RtfToPlainText(SXStringView(note))) << "</SPAN>\n";
      }
    }
    file_ << "<BR>";
    if (item->GetChildCount() > 0) {
      file_ << "<UL>\n";
      for (int32_t k = 0; k < item->GetChildCount(); ++k) WriteTopic(item->GetChild(k));
      file_ << "</UL>\n";
    }
  }

  static int32_t TaskId(ILPTask* task) {
    return KernelIdOf(task, dynamic_cast<const CSXObject*>(task));
  }

  // A topic link goes to the topic's anchor; any other link only where a page may point.
  static SXString LinkOf(ILPTask* task) {
    // A hyperlink number other than -1 wins over the stored link text, which is then not read.
    if (task->GetHyperlinkNumber() != -1)
      return u"#Task-" + SXFromUtf8(std::to_string(task->GetHyperlinkNumber()));
    const SXString stored = task->GetHyperlink();
    if (stored.empty()) return {};
    CLMSingleHyperLink holder;
    // Only the first link of the stored text is used; text that cannot be parsed gives no link.
    if (!holder.FromString(stored) || !holder.GetLink(0)) return {};
    const HyperLinkRecord& record = *holder.GetLink(0);
    if (record.kind == kLinkTopic) {
      // Only digits may follow "#Task-": a target of "12" gives "#Task-12", while "12a" gives no
      // link.
      for (char16_t c : record.target)
        if (c < u'0' || c > u'9') return {};
      return record.target.empty() ? SXString() : u"#Task-" + record.target;
    }
    return LMWebLinkOf(record);
  }

  void WriteText(const SXString& rich) {
    // Created with the first topic's text and kept, so that one service handles all topics of this
    // writer.
    if (!service_) service_ = std::make_unique<CSXRichTextService>();
    service_->SetText(rich);
    const SXString plain = service_->GetText(false);
    if (!options_.includeFormatting || plain.empty()) {
      file_ << PlainHtml(plain);
      return;
    }
    std::vector<RichTextFormatRun> runs;
    service_->GetFormatRuns(runs);
    size_t at = 0;
    for (const RichTextFormatRun& run : runs) {
      if (at >= plain.size()) break;
      // Run lengths are fitted to the text: with 10 characters and runs of 4 and 9, the second
      // gets 6. A negative count becomes 0; cast directly to size_t it would be huge and take all
      // the remaining text.
      const size_t count = std::min(plain.size() - at, static_cast<size_t>(std::max(0, run.count)));
      const SXStringView stretch = SXStringView(plain).substr(at, count);
      at += count;
      file_ << "\n<SPAN STYLE=\""
            << "background-color: " << Rgb(run.backColor) << "; "
            << "color:" << Rgb(run.textColor) << "; "
            << "font-size:" << static_cast<long long>(run.size) << "pt; "
            << "font-family:" << HtmlAttribute(run.faceName) << "; "
            << "font-style:" << (run.italic ? "italic" : "normal") << "; "
            << "font-weight:" << (run.bold ? "bold" : "normal") << "; "
            << "text-decoration:"
            << (run.underline   ? "underline"
                : run.strikeOut ? "line-through"
                                : "none")
            << ";"
            << "\">" << HtmlEscape(stretch) << "</SPAN>";
    }
  }

  void WriteSymbols(ILMBranch& branch) {
    // The page refers to its pictures by folder name alone, since the folder lies beside it:
    // symbol 7 of "maps/plan.html" is saved as "maps/plan/7.png" and referred to as "plan/7.png".
    const SXString folderName = LMPathText(symbolFolder_.filename());
    for (int32_t k = 0; k < branch.GetQuickSymbolCount(); ++k) {
      const int32_t symbol = branch.GetQuickSymbol(k);
      ISXPicture* picture = symbols_.picture ? symbols_.picture(symbol) : nullptr;
      if (!picture) continue;
      const std::string number = std::to_string(symbol);
      const fs::path path = symbolFolder_ / (number + ".png");
      std::unique_ptr<ISXPicture> copy;
      // Saving needs a TKBMContext. Another kind of picture is first copied through the codec, if
      // there is one; the copy owns the bitmap and must live until the save is done.
      const auto* bitmap = dynamic_cast<const TKBMContext*>(picture);
      if (!bitmap && SXGetPictureCodec()) {
        copy = SXGetPictureCodec()->Copy(*picture);
        bitmap = dynamic_cast<const TKBMContext*>(copy.get());
      }
      // A picture that could not be saved gets neither an image tag nor an entry in the file list.
      if (!SaveBitmapAsImageFile(LMPathText(path), bitmap)) continue;
      const SXString name = symbols_.name ? HtmlAttribute(symbols_.name(symbol)) : SXString();
      file_ << "<IMG SRC=\"" << LMUrlPart(folderName) << "/" << std::string_view(number)
            << ".png\" TITLE=\"" << name << "\" ALT=\"" << name << "\" HSPACE=2>\n";
      files_ += LMPathText(path) + u"\r\n";
    }
  }

  // The flags choose the parts: 2 adds the finish date, 4 the duration and 16 the completion.
  void WriteTaskInfo(ILPTask& task, int32_t flags, int32_t indent) {
    static const char* const kUnits[] = {"minite(s)", "hour(s)", "day(s)", "week(s)", "month(s)"};
    file_ << "<BR>\n<SPAN STYLE=\"position: relative; left: " << static_cast<long long>(indent + 20)
          << " px; font-size:10pt; font-family:Arial\">{"
          << "Start: " << HtmlEscape(DateText(task.GetStartDate()));
    if (flags & 2) file_ << "; Finish: " << HtmlEscape(DateText(task.GetFinishDate()));
    if (flags & 4) {
      file_ << "; Duration: " << std::string_view(Decimals(task.GetDurationInUnits()));
      const int32_t unit = task.GetDurationUnit();
      // The range matches the five entries of kUnits; for another unit the number stands alone.
      if (unit >= 0 && unit <= 4) file_ << " " << kUnits[unit];
    }
    // Completion is stored as a fraction: 0.5 prints as "50%" and 0.125 as "12.50%".
    if (flags & 16)
      file_ << "; Complete: " << std::string_view(Decimals(task.GetComplete() * 100.0)) << "%";
    file_ << "}</SPAN>";
  }

  CLMDocument& document_;
  const SLMWebOutlineOptions& options_;
  CLMHtmlFile& file_;
  // Empty when symbols are not wanted, which WriteTopic takes as the sign to skip them.
  fs::path symbolFolder_;
  SXString& files_;
  CLMBranchManager* branches_;
  SXString author_;
  SLMWebSymbols symbols_;
  std::unique_ptr<CSXRichTextService> service_;
};

}  // namespace

// A writer copies the callbacks when it is constructed, so a new set applies to exports whose
// writer is made afterwards.
void LMSetWebSymbols(SLMWebSymbols symbols) {
  InstalledSymbols() = std::move(symbols);
}

SXString BuildOutlineNumber(const ILPTreeItem* item) {
  SXString label;
  // Climbs from the item towards the root, putting each one-based position in front. An item at
  // index 0 whose parent is at index 2 on level 1 gives "1", then "3.1". Items below level 1 add
  // nothing, so a null or root item gives an empty label.
  for (; item && item->GetLevel() >= 1; item = item->GetParent()) {
    const SXString number = SXFromUtf8(std::to_string(item->GetIndex() + 1));
    label = label.empty() ? number : number + u"." + label;
  }
  return label;
}

SLMWebExportResult LMExportWebPagesAsOutline(CLMDocument& document,
                                             const SLMWebOutlineOptions& options,
                                             const SXString& target) {
  SLMWebExportResult result;
  const fs::path path = LMPathOf(target);
  // The page is opened before the symbol folder is made, so a target that cannot be opened leaves
  // no new folder behind.
  CLMHtmlFile file(path);
  if (!file.IsOpen()) {
    result.error = u"The page " + target + u" could not be written: " + file.GetError();
    return result;
  }
  fs::path symbolFolder;
  if (options.includeSymbols) {
    symbolFolder = path.parent_path() / path.stem();
    // A failure to create the folder does not stop the export: the page is still written, and
    // WriteSymbols leaves out each picture it cannot save.
    std::error_code ignored;
    fs::create_directories(symbolFolder, ignored);
  }
  SXString symbolFiles;
  // Already escaped here for both the title and the heading; escaping it again would show the
  // references as text.
  const SXString name = HtmlEscape(document.GetDefaultFileName());
  CSXKernelProperty* properties = document.GetProperties();
  const SXString author = properties ? properties->GetString(kPropAuthor) : SXString();
  const SXString email = properties ? properties->GetString(kPropEmail) : SXString();

  file << "<HTML>\n\t<HEAD>\n"
       << "\t\t<META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">\n"
       << "\t\t<TITLE>" << name << "</TITLE>\n"
       << "\t\t<META NAME=\"GENERATOR\" CONTENT=\"Quorvane IDEORA 5\">\n"
       << "\t</HEAD>\n<BODY>\n\n"
       << "<A NAME=\"TOP\"></A>"
       << "<H1>\n<CENTER>\n"
       << name << "\n</CENTER>\n</H1>\n<P><BR>\n";
  if (options.exportAuthor || options.exportEmail) {
    file << "<DIV STYLE=\"FONT-FAMILY: Arial; FONT-SIZE: 10pt; TEXT-ALIGN: RIGHT;\">";
    if (options.exportAuthor) file << HtmlEscape(author) << "&nbsp;&nbsp;&nbsp;&nbsp;";
    if (options.exportEmail)
      file << "<A HREF=\"mailto: " << HtmlAttribute(email) << "\">" << HtmlEscape(email) << "</A>";
    file << "</DIV>\n";
  }
  OutlineWriter(document, options, file, symbolFolder, symbolFiles).WriteBody();
  file << "<HR>\n<A HREF=\"#TOP\"><CENTER>"
       << "Back To Top</CENTER></A>\n"
       << "</BODY>\n</HTML>";
  // Success is decided only once the file has closed. On failure the result still lists the symbol
  // pictures, which are already on disk, but not the page.
  if (!file.Close()) {
    result.files = symbolFiles;
    result.error = u"The page " + target + u" could not be written: " + file.GetError();
    return result;
  }
  // The page comes first, then the pictures, each path but the last followed directly by the next
  // after a CR LF, which also ends the list.
  result.files = target + u"\r\n" + symbolFiles;
  result.ok = true;
  return result;
}
