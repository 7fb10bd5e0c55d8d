#pragma once
// The FTP client: server, login, password and remote path, the bookmarks menu, and the start
// of a transfer with its progress window. Passwords are kept in the desktop keyring when the
// user wants and one answers, never in the settings.

#include <QDialog>
#include <vector>

#include "dialogs/platform/CFTPStatusDialog.h"
#include "interchange/ftp/CFTPBookmarks.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class SXRegKey;

struct SLMFtpRequest {
  bool download = true;
  bool folderMode = false;
  QString local;  // the file (or, in folder mode, one file per line)
  QString subFolder;
  // Pre-filled and read back after a started transfer.
  QString server;
  QString login;
  QString path;
  bool plainFtp = false;
};

class CFTPClientDlg : public QDialog {
 public:
  // `settings`: where the bookmarks live (the user's settings root).
  CFTPClientDlg(QWidget* parent, SLMFtpRequest request, SXRegKey* settings,
                CFTPStatusDialog::DownloadedHandler onDownloaded);

  const SLMFtpRequest& Request() const { return request_; }
  // The progress window of the transfer started by Connect (it deletes itself at the end).
  CFTPStatusDialog* StartedTransfer() const { return started_; }

  QLineEdit* Server() const { return server_; }
  QLineEdit* Login() const { return login_; }
  QLineEdit* Password() const { return password_; }
  QLineEdit* Path() const { return path_; }
  QCheckBox* PlainFtp() const { return plain_; }
  QCheckBox* RememberPassword() const { return remember_; }
  QPushButton* ConnectButton() const { return connect_; }
  QMenu* BookmarkMenu() const { return menu_; }
  std::vector<CBookmark>& Bookmarks() { return bookmarks_; }
  void ChooseBookmark(size_t index);
  void RebuildMenu();

  void accept() override;
  void reject() override;

 private:
  void UpdateConnect();
  void LookUpPassword();
  void AddBookmark();
  void EditBookmarks();
  void SaveBookmarks();
  bool StartTransfer();

  SLMFtpRequest request_;
  SXRegKey* settings_;
  CFTPStatusDialog::DownloadedHandler onDownloaded_;
  std::vector<CBookmark> bookmarks_;
  CFTPStatusDialog* started_ = nullptr;
  QLineEdit* server_ = nullptr;
  QLineEdit* login_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* path_ = nullptr;
  QCheckBox* plain_ = nullptr;
  QCheckBox* remember_ = nullptr;
  QPushButton* connect_ = nullptr;
  QPushButton* bookmarkButton_ = nullptr;
  QMenu* menu_ = nullptr;
};

// The bookmarks editor: the list, the fields of the selected bookmark, Save, Delete and Close.
class CEditBookmarksDlg : public QDialog {
 public:
  CEditBookmarksDlg(QWidget* parent, std::vector<CBookmark>& bookmarks);
};
