// The default application shell over Qt's desktop services, palette and screen.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QUrl>

#include "document/services/ILMAppShell.h"
#include "view/platform/QtStrings.h"

namespace {

// Null means that nothing is installed and LMGetAppShell uses its own default.
ILMAppShell*& InstalledShell() {
  static ILMAppShell* shell = nullptr;
  return shell;
}

// Also false for an application object without a GUI, where the palette and screen must not be
// asked for.
bool HasGuiApplication() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

bool CLMDesktopAppShell::OpenUrl(const SXString& url) {
  return QDesktopServices::openUrl(QUrl(ToQString(url), QUrl::StrictMode));
}

uint32_t CLMDesktopAppShell::GetWindowColor() {
  if (!HasGuiApplication()) return 0x00FFFFFF;
  const QColor c = QGuiApplication::palette().color(QPalette::Base);
  // Red goes in the lowest byte: red 255, green 240 and blue 16 give 0x0010F0FF.
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

int32_t CLMDesktopAppShell::GetScreenDpiX() {
  QScreen* screen = HasGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
  // Adding 0.5 before the cut rounds to the nearest whole number, so 95.7 gives 96.
  return screen ? static_cast<int32_t>(screen->logicalDotsPerInchX() + 0.5) : 96;
}

int32_t CLMDesktopAppShell::GetScreenDpiY() {
  QScreen* screen = HasGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
  return screen ? static_cast<int32_t>(screen->logicalDotsPerInchY() + 0.5) : 96;
}

// The installed shell must outlive its use or be replaced before it is destroyed, as only the
// pointer is kept.
ILMAppShell* LMSetAppShell(ILMAppShell* shell) {
  ILMAppShell* previous = InstalledShell();
  InstalledShell() = shell;
  return previous;
}

ILMAppShell& LMGetAppShell() {
  static CLMDesktopAppShell fallback;
  ILMAppShell* shell = InstalledShell();
  return shell ? *shell : fallback;
}
