/*
 * Sets up the shell tests' surroundings in steps that a test calls for itself, and undoes them in
 * one teardown. UseOwnProgramFolder redirects the program folder, StartApplication creates an
 * application that the fixture owns, and InstallApplication hands out a bare pointer to it, so it
 * has to come after StartApplication.
 */
#include "tests/shell/ShellFixtures.h"

#include <QString>

#include "document/services/ILMAppFunctions.h"
#include "document/startup/LMStartup.h"
#include "shell/app/CLMShellSettings.h"
#include "shell/app/LMQtPoster.h"
#include "shell/document/CLMPageControllerAdapter.h"

namespace ideora::test {

void ShellAppFixture::UseOwnProgramFolder(const char* settingsName) {
  LMDocumentStartup();
  // Counts across the whole process, so two tests that pass the same name still get different
  // settings, such as "Panes 1" and "Panes 2".
  static int run = 0;
  CLMShellSettings::SetApplicationName(
      QStringLiteral("%1 %2").arg(QLatin1String(settingsName)).arg(++run));
  oldAppFolder_ = LMAppFunctions::Instance()->GetAppFolder();
  LMAppFunctions::Instance()->SetAppFolder(SXFromUtf8(dir_.path().string()));
  ownFolder_ = true;
}

void ShellAppFixture::StartApplication() {
  CLMApplication::Folders folders;
  folders.app = SXFromUtf8(dir_.path().string());
  folders.cliparts = SXFromUtf8((dir_.path() / "Cliparts").string());
  application_ = std::make_unique<CLMApplication>(LMQtPoster(), folders);
}

void ShellAppFixture::InstallApplication() {
  SetLMApplication(application_.get());
  installed_ = true;
}

void ShellAppFixture::TearDown() {
  // The global pointer goes before the application it points to is destroyed.
  if (installed_) SetLMApplication(nullptr);
  installed_ = false;
  application_.reset();
  if (ownFolder_) LMAppFunctions::Instance()->SetAppFolder(oldAppFolder_);
  ownFolder_ = false;
}

void ShellDocumentWindowFixture::OpenDocumentWindow(bool showFirstPage) {
  LMDocumentStartup();
  doc_ = manager_.NewDocument();
  ASSERT_NE(doc_, nullptr);
  frame_ = std::make_unique<CChildFrame>(doc_, 2);
  if (showFirstPage) {
    ASSERT_TRUE(doc_->ShowFirstPage(frame_.get()));
  }
}

CLMIdeoraViewController* ShellDocumentWindowFixture::Controller() const {
  // Null covers both no controller and one of another kind.
  auto* adapter = dynamic_cast<CLMPageControllerAdapter*>(frame_->GetController());
  return adapter ? adapter->Controller() : nullptr;
}

}  // namespace ideora::test
