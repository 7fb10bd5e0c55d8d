#pragma once
// The set-ups that the window and pane tests share: a program folder of the test's own, the
// application over it, a document manager that answers its questions from a script, and a new
// document in a document window of its own.

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/SXString.h"
#include "shell/app/CLMApplication.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/document/CWLMDocument.h"
#include "shell/document/CWLMDocumentManager.h"
#include "shell/platform/CChildFrame.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

class CLMIdeoraViewController;

namespace ideora::test {

class ShellAppFixture : public testing::Test {
 protected:
  // Starts the document kernels, gives the settings a name of this test's own (no test sees
  // another's settings) and points the program folder, where symbols and cliparts are found,
  // at the test's temporary folder; TearDown points it back.
  void UseOwnProgramFolder(const char* settingsName);
  // The application over the test's folder, its cliparts in "Cliparts" there.
  void StartApplication();
  // Makes it the program's application until TearDown.
  void InstallApplication();
  // Takes back what the steps above set, in the reverse order.
  void TearDown() override;

  TempDir dir_;
  SXString oldAppFolder_;
  std::unique_ptr<CLMApplication> application_;
  ScriptedPrompts prompts_;
  CWLMDocumentManager manager_{&prompts_};
  CQVIdeoraApp app_{&manager_, &prompts_, LMShellPreferences{}};

 private:
  bool ownFolder_ = false;
  bool installed_ = false;
};

// A new document in a document window of its own, without a main frame.
class ShellDocumentWindowFixture : public ShellAppFixture {
 protected:
  // Starts the document kernels and opens a new document in a window; `showFirstPage` binds
  // the window to the document's first page. Call it under ASSERT_NO_FATAL_FAILURE.
  void OpenDocumentWindow(bool showFirstPage);
  // The controller of the page the window shows, through its adapter; null when none is bound.
  CLMIdeoraViewController* Controller() const;

  CWLMDocument* doc_ = nullptr;
  std::unique_ptr<CChildFrame> frame_;
};

}  // namespace ideora::test
