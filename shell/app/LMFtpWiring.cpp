/*
 * Fills callback slots of the application and of the document class with functions that run the
 * FTP dialog and the task list import. Each holds a guarded pointer to the window and does nothing
 * once that window is gone. A download passes from the dialog to a callback, which may ask the
 * user, and then to OpenFile.
 */
#include "shell/app/LMFtpWiring.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include "dialogs/platform/CFTPClientDlg.h"
#include "dialogs/platform/CLMDlgImportOutlook.h"
#include "interchange/tasks/CLMOutlookExchange.h"
#include "framework/platform/CSXRegistry.h"
#include "shell/app/CQVIdeoraApp.h"
#include "shell/document/CWLMDocument.h"

// Only the last suffix counts, in upper or lower case: "Plan.QVID" opens at once, while
// "plan.qvid.zip" asks.
bool LMOpensWithoutAsking(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QStringLiteral("qvid") || suffix == QStringLiteral("qvit");
}

void LMInstallFtpCommands(QWidget* window, CQVIdeoraApp* app) {
  QPointer<QWidget> owner(window);
  app->onOpenFromFtp = [owner, app] {
    if (!owner) return;
    SLMFtpRequest request;
    request.download = true;
    // A file from a server runs through the readers only when the user says so.
    const auto onDownloaded = [owner, app](const SFTPDownloadInfo& info) {
      const QString path = QString::fromStdString(info.localPath);
      if (!LMOpensWithoutAsking(path) &&
          QMessageBox::question(owner, QStringLiteral("Open from FTP Server"),
                                QStringLiteral("%1 was downloaded. It is not a map of this "
                                               "program; open it anyway?")
                                    .arg(QFileInfo(path).fileName()),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) != QMessageBox::Yes) {
        // Any answer but Yes leaves the file unopened, and No is the default button.
        return;
      }
      app->OpenFile(path);
    };
    CFTPClientDlg dialog(owner, request, &SXGetRegistry().Root(), onDownloaded);
    dialog.exec();
  };
  app->onImportTaskList = [owner, app] {
    if (!owner) return;
    std::vector<COutlookTaskRecord> tasks;
    std::string source;
    if (!LMRunTaskImport(owner, &tasks, &source)) return;
    // The tasks go into a new document, which is made only after the import dialog succeeded, so
    // cancelling leaves no empty one behind.
    CWLMDocument* made = app->NewDocument();
    CLMDocument* document = made ? made->GetLMDocument() : nullptr;
    if (document)
      CLMOutlookExchange::ImportIntoDocument(*document, tasks, source, QDate::currentDate());
  };
  CWLMDocument::saveToFtp = [owner](CWLMDocument& document) {
    if (!owner) return;
    SLMFtpRequest request;
    request.download = false;
    request.local = document.GetPathName();
    request.server = document.ftpServer;
    request.login = document.ftpLogin;
    request.path = document.ftpFolder;
    request.plainFtp = document.ftpPlain;
    CFTPClientDlg dialog(owner, request, &SXGetRegistry().Root(), nullptr);
    if (dialog.exec() != QDialog::Accepted) return;
    // Written back only after the dialog was accepted, so the next save starts from these values
    // and a cancelled one keeps the old.
    document.ftpServer = dialog.Request().server;
    document.ftpLogin = dialog.Request().login;
    document.ftpFolder = dialog.Request().path;
    document.ftpPlain = dialog.Request().plainFtp;
  };
}

void LMRemoveFtpCommands(CQVIdeoraApp* app) {
  app->onOpenFromFtp = nullptr;
  app->onImportTaskList = nullptr;
  // This slot is static and shared by all documents, so it is cleared apart from those of app.
  CWLMDocument::saveToFtp = nullptr;
}
