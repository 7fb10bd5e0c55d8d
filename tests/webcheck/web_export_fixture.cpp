// Writes the web exports of a three-page map with hostile texts and links into a folder, for
// the check in a real browser (chromium_check.sh): <folder>/Plan.html with <folder>/Plan/, and
// <folder>/Outline.html.

#include <QApplication>
#include <cstdio>
#include <filesystem>

#include "framework/kernel/CSXKernelProperty.h"
#include "interchange/web/CLMWebExport.h"
#include "mapmodel/branch/ILMBranch.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"
#include "planning/task/CLPTask.h"
#include "tests/mapedit/MapEditFixture.h"
#include "view/graphics/TKGraphicsStartup.h"

using ideora::test::MapEditDoc;

namespace {

// Stores a list of one link, in its text form, on the task behind the topic. The kind is taken as
// given and not compared with the target.
void SetLink(MapEditDoc& m, ILMBranchPos* p, const SXString& target, int32_t kind) {
  CLMSingleHyperLink link;
  link.AddLink({target, kind, 0});
  m.Command([&] { p->GetBranch()->GetTask()->SetHyperlink(link.ToString(), -1); });
}

void SetNote(MapEditDoc& m, ILMBranchPos* p, const SXString& note) {
  m.Command([&] { p->GetBranch()->GetTask()->SetNote(note); });
}

}  // namespace

// Exit codes tell the calling script what happened: 2 for missing arguments, 1 for a failed
// export, 0 with the file list on standard output.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder> <program folder>\n", argv[0]);
    return 2;
  }
  // Qt's fonts and screens need the application object, so it has to exist before the graphics
  // startup and the document.
  QApplication app(argc, argv);
  GraphicsStartup();
  const std::filesystem::path folder = argv[1];
  LMSetWebExportImagesFolder(std::filesystem::path(argv[2]) / "Web Export");
  MapEditDoc m;
  // A title that tries to end the TITLE element and run a script; a page name and an author
  // that try the same with markup.
  m.Command([&] {
    m.doc->GetProperties()->SetString(kPropTitle,
                                      u"\"><script>top.document.title='PWNED'</script>");
    m.doc->GetProperties()->SetString(kPropAuthor,
                                      u"<img src=x onerror=\"top.document.title='PWNED'\">");
    m.doc->GetProperties()->SetString(kPropEmail, u"ann@example.com");
  });
  // The loop below runs to 3 and indexes this array, so both must change together. The first name
  // carries markup, so escaping of page names is exercised too.
  const char16_t* const names[] = {u"Plans <b>&</b> ideas", u"Second", u"Third"};
  for (int i = 0; i < 3; ++i) {
    auto* page = dynamic_cast<CLPProject*>(m.doc->AddPage());
    m.Command([&] { page->SetName(names[i]); });
    ILMBranchPos* central = m.Central(page);
    ILMBranchPos* web = m.AddFinishedTopic(central, u"Web site");
    ILMBranchPos* evil =
        m.AddFinishedTopic(central, u"\"><script>top.document.title='PWNED'</script>");
    ILMBranchPos* noted = m.AddFinishedTopic(central, u"Budget");
    ILMBranchPos* mail = m.AddFinishedTopic(web, u"Write to Ann");
    m.AddFinishedTopic(noted, u"Costs");
    m.AddFinishedTopic(noted, u"Café – 東京");
    // The ampersand in the query has to be escaped when the address lands in an HTML attribute.
    SetLink(m, web, u"https://example.com/?a=1&b=2", kLinkUrl);
    // Filed under the ordinary URL kind, so the kind alone does not tell this script target from a
    // web address.
    SetLink(m, evil, u"javascript:top.document.title='PWNED'", kLinkUrl);
    SetLink(m, mail, u"ann@example.com", kLinkEmail);
    // The less-than sign, quotes, line break and tab each need care in HTML text or attributes.
    SetNote(m, noted, u"Keep it < 10% \"please\"\n\tand mind the tabs");
    // The leading quote would end a quoted attribute, and the rest would become an event handler
    // if written out raw.
    SetNote(m, evil, u"\" onmouseover=\"top.document.title='PWNED'");
  }
  SLMWebMapOptions map;
  const SLMWebExportResult a =
      LMExportWebPagesAsMap(*m.doc, map, SXFromUtf8((folder / "Plan.html").string()));
  SLMWebOutlineOptions outline;
  outline.useNumeration = true;
  const SLMWebExportResult b =
      LMExportWebPagesAsOutline(*m.doc, outline, SXFromUtf8((folder / "Outline.html").string()));
  // Tested only after both exports have run, so one message can carry both error texts.
  if (!a.ok || !b.ok) {
    std::fprintf(stderr, "export failed: %s %s\n", SXToUtf8(a.error).c_str(),
                 SXToUtf8(b.error).c_str());
    return 1;
  }
  // Only the map's files are listed. Passing the list as an argument keeps a percent sign in a
  // file name from being read as a format.
  std::printf("%s", SXToUtf8(a.files).c_str());
  return 0;
}
