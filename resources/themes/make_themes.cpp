// Writes the program's own map themes beside the program at build time (Themes/*.ixsp), made
// by the program's theme writer from its built-in look; none comes from elsewhere.
//
//   ideora_themes <program folder>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "document/startup/LMStartup.h"
#include "framework/app/CSXApplication.h"
#include "shell/app/LMBuiltInThemes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ideora_themes <program folder>\n");
    return 2;
  }
  // Text is measured when the maps are laid out; no window is shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  auto* framework = new CSXApplication();
  framework->Start();
  LMDocumentStartup();
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Themes"));
  const QStringList written = LMWriteBuiltInThemes(folder);
  framework->Stop();
  if (written.isEmpty()) {
    std::fprintf(stderr, "ideora_themes: no theme written into %s\n", qPrintable(folder));
    return 1;
  }
  return 0;
}
