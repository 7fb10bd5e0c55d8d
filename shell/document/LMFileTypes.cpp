/*
 * Decides which file types can be opened and saved, and builds the dialog filters from that. An
 * extension is turned into a type code by LMFileTypeForExtension, and LMHasReader and LMHasWriter
 * say whether that code can be read or written. LMOpenFilter runs its fixed rows through both
 * steps, so a type that gains a reader appears in the dialog without a change to the rows. Save As
 * instead works from its own list of entries.
 */
#include "shell/document/LMFileTypes.h"

#include "shell/document/LMExchangeFiles.h"

namespace {
struct ExtensionRow {
  const char* extension;
  ELMFileTypeCode code;
};

// Order matters: the first row that takes an extension wins.
const ExtensionRow kImportRows[] = {
    {"bmp", ELMFileTypeCode::kPicture},         {"jpg", ELMFileTypeCode::kPicture},
    {"jpeg", ELMFileTypeCode::kPicture},        {"wmf", ELMFileTypeCode::kPicture},
    {"emf", ELMFileTypeCode::kPicture},         {"gif", ELMFileTypeCode::kPicture},
    {"ico", ELMFileTypeCode::kPicture},         {"icon", ELMFileTypeCode::kPicture},
    {"png", ELMFileTypeCode::kPicture},         {"mmap", ELMFileTypeCode::kMindManager},
    {"lpr", ELMFileTypeCode::kPlanningProject}, {"txt", ELMFileTypeCode::kTextOutline},
    {"opml", ELMFileTypeCode::kOpml},           {"qvp", ELMFileTypeCode::kSiblingPlanning},
    {"qvd", ELMFileTypeCode::kSiblingDrawing},  {"qvt", ELMFileTypeCode::kSiblingDrawingTemplate},
};

struct FilterRow {
  const char* description;
  const char* patterns;  // ';'-separated
};

const FilterRow kOpenRows[] = {
    {"All Quorvane Files", "*.qvd;*.qvt;*.qvl;*.qvw;*.qvid;*.qvit;*.qvp;*.lpr"},
    {"Quorvane IDEORA Files", "*.qvid"},
    {"Quorvane IDEORA Templates", "*.qvit"},
    {"Quorvane Files", "*.qvd;*.qvid"},
    {"Quorvane Template Files", "*.qvt"},
    {"Quorvane Project Document", "*.qvp;*.lpr"},
    {"MindManager Map Files", "*.mmap"},
    {"MS Project XML", "*.xml"},
    {"Text Outline", "*.txt"},
    {"Outline Processor Markup Language", "*.opml"},
};

QString QtFilter(const QString& description, const QStringList& patterns) {
  return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
}  // namespace

QString LMExtensionOf(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // A dot before the last slash belongs to a folder: "maps.v2/plan" has no extension.
  if (dot < 0 || dot < slash) return {};
  QString ext = path.mid(dot + 1);
  // Only A to Z: the extension is compared with ASCII names, and other letters stay as typed.
  for (QChar& c : ext) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  }
  return ext;
}

LMFileTypeMatch LMFileTypeForExtension(const QString& extension, bool xmlAsMindManager) {
  QString ext = extension;
  for (QChar& c : ext) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  }
  // Tested ahead of the table because its code depends on the caller's flag, not on the extension
  // alone.
  if (ext == QLatin1String("xml")) {
    return {xmlAsMindManager ? ELMFileTypeCode::kMindManager : ELMFileTypeCode::kProjectXml, true,
            true};
  }
  for (const ExtensionRow& row : kImportRows) {
    if (ext == QLatin1String(row.extension)) return {row.code, true, true};
  }
  if (ext == QLatin1String("qvid") || ext == QLatin1String("qvit")) {
    return {ELMFileTypeCode::kNative, false, true};
  }
  // The default result carries kNative as its code, so callers must test known before they use the
  // code.
  return {};
}

bool LMHasReader(ELMFileTypeCode code) {
  // A known extension may still lack a reader: "png" maps to kPicture, which is not accepted here.
  return code == ELMFileTypeCode::kNative || code == ELMFileTypeCode::kMindManager ||
         code == ELMFileTypeCode::kProjectXml || code == ELMFileTypeCode::kPlanningProject ||
         code == ELMFileTypeCode::kSiblingPlanning || LMExchangeReads(code);
}

bool LMHasWriter(ELMFileTypeCode code) {
  // Codes 0 to 5 run from kOlderFamily to kOlderFamily5 and include kNative. The test relies on
  // the enum's numbers, so renumbering them changes what counts as writable.
  return (static_cast<int32_t>(code) >= 0 && static_cast<int32_t>(code) <= 5) ||
         LMExchangeWrites(code);
}

QStringList LMOpenFilter() {
  QStringList out;
  for (const FilterRow& row : kOpenRows) {
    QStringList readable;
    for (const QString& pattern : QString::fromLatin1(row.patterns).split(QLatin1Char(';'))) {
      // Skips the leading "*." of the pattern. In the first row qvl and qvw have no code, and qvd
      // and qvt have one without a reader, so "*.qvid *.qvit *.qvp *.lpr" remains. The row for
      // "*.qvt" alone ends up empty and is left out.
      const LMFileTypeMatch match = LMFileTypeForExtension(pattern.mid(2), false);
      if (match.known && LMHasReader(match.code) && !readable.contains(pattern)) {
        readable.append(pattern);
      }
    }
    if (!readable.isEmpty()) out.append(QtFilter(QString::fromLatin1(row.description), readable));
  }
  return out;
}

const std::vector<LMSaveAsEntry>& LMSaveAsEntries() {
  static const std::vector<LMSaveAsEntry> entries = {
      {QStringLiteral("Quorvane IDEORA Files (*.qvid)"), QStringLiteral("qvid"),
       ELMFileTypeCode::kNative, false},
      {QStringLiteral("Quorvane IDEORA Templates (*.qvit)"), QStringLiteral("qvit"),
       ELMFileTypeCode::kNative, true},
  };
  return entries;
}

QStringList LMSaveAsFilter() {
  QStringList out;
  // Keeps the order of LMSaveAsEntries, so the index of a chosen filter is also the index of its
  // entry.
  for (const LMSaveAsEntry& e : LMSaveAsEntries()) out.append(e.filter);
  return out;
}

QString LMWithExtension(const QString& path, const QString& extension) {
  // LMExtensionOf lowers the path's extension but not the argument, so pass it in lower case. With
  // "qvid", "Plan.QVID" stays as it is and "Plan.v2" becomes "Plan.v2.qvid".
  if (LMExtensionOf(path) == extension) return path;
  return path + QLatin1Char('.') + extension;
}
