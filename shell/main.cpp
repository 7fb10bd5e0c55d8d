#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("Ideora 5");
      return 0;
    }
  }
  QApplication app(argc, argv);
  QMessageBox::information(nullptr, QStringLiteral("Ideora"),
                           QStringLiteral("The editor is not built yet: this version has no map "
                                          "window. Its model and file layers are under way."));
  return 0;
}
