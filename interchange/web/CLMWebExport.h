#pragma once
// The two web exports of a map document: the map view (per page a frameset, a header page and
// the map as a PNG picture with an image map, thumbnails and a preview bar) and the outline
// view (one page with every topic as nested lists). Pages are written in UTF-8 with CR LF line
// ends; every text is escaped and links lead only where a page may safely point.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "framework/core/SXString.h"

class CLMDocument;
class ILPTreeItem;
class ISXPicture;

struct SLMWebMapOptions {
  int32_t zoom = 100;  // percent of the map's own size
  bool exportAuthor = true;
  bool exportEmail = true;
  bool exportPreviewBar = true;  // used when the document has more than one page
};

struct SLMWebOutlineOptions {
  bool includeSymbols = true;
  bool includeNotes = true;
  bool includeTaskInfo = true;
  bool includeHyperlinks = true;
  bool includeFormatting = true;
  bool useNumeration = false;
  bool exportAuthor = true;
  bool exportEmail = true;
};

// What an export wrote, in order (each full path followed by "\r\n"), and whether it finished;
// when it did not, `error` says what failed and the list holds what was written before.
struct SLMWebExportResult {
  SXString files;
  bool ok = false;
  SXString error;
};

// The zoom a map export accepts; outside it the picture would be empty or enormous.
inline constexpr int32_t kLMWebZoomMin = 10;
inline constexpr int32_t kLMWebZoomMax = 1000;
// A page's picture of more pixels than this is refused before it is rendered.
inline constexpr int64_t kLMWebMaxPixels = 256LL * 1000 * 1000;

// The quick-symbol pictures and names of the outline export; the program installs the
// application's library, without it symbols come from the installed map pictures, unnamed.
struct SLMWebSymbols {
  std::function<ISXPicture*(int32_t symbol)> picture;
  std::function<SXString(int32_t symbol)> name;
};
void LMSetWebSymbols(SLMWebSymbols symbols);

// The folder holding the pictures a map export copies ("IXLogo.gif", "Home.gif", ...); by
// default the program folder's "Web Export".
std::filesystem::path LMWebExportImagesFolder();
// Another folder for them (tests); an empty path restores the default.
void LMSetWebExportImagesFolder(const std::filesystem::path& folder);
// The rows a map's picture is drawn in at a time (tests: thin bands on a small map); 0 restores
// the writer's choice.
void LMSetWebExportBandRows(int rows);

SLMWebExportResult LMExportWebPagesAsMap(CLMDocument& document, const SLMWebMapOptions& options,
                                         const SXString& target);
SLMWebExportResult LMExportWebPagesAsOutline(CLMDocument& document,
                                             const SLMWebOutlineOptions& options,
                                             const SXString& target);

// A topic's number in the outline: "2.1" for the first subtopic of the second main topic; empty
// for the page's central and floating topics.
SXString BuildOutlineNumber(const ILPTreeItem* item);
