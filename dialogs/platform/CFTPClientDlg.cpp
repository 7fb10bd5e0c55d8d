/*
 * Collects the server, login and path for an FTP transfer and starts it in a separate status
 * dialog. Accepting first settles the local file name, then StartTransfer checks the input, builds
 * the list of file pairs and hands a worker to the status dialog; a false result keeps this dialog
 * open. Bookmarks are loaded once, changed in memory by the menu and the bookmark editor, and
 * saved when the dialog is accepted or rejected. Passwords can also come from the desktop keyring,
 * looked up by the server and login texts.
 */
#include "dialogs/platform/CFTPClientDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/platform/CSXRegistry.h"
#include "interchange/ftp/LMFtpPlan.h"
#include "interchange/platform/IXSecretStore.h"

namespace {
const QString kNameNotUnderstood = QStringLiteral("A file name is not understanded.");
const QString kTooMany = QStringLiteral("You have to many bookmarks.");

// QString::toStdString yields UTF-8.
std::string Utf8(const QLineEdit* edit) {
  return edit->text().toStdString();
}
}  // namespace

CFTPClientDlg::CFTPClientDlg(QWidget* parent, SLMFtpRequest request, SXRegKey* settings,
                             CFTPStatusDialog::DownloadedHandler onDownloaded)
    : QDialog(parent),
      request_(std::move(request)),
      settings_(settings),
      onDownloaded_(std::move(onDownloaded)) {
  setWindowTitle(request_.download ? QStringLiteral("Open from FTP Server")
                                   : QStringLiteral("Save to FTP Server"));
  // The transfer plan is built from this path, so it gets forward slashes up front.
  request_.local.replace(QLatin1Char('\\'), QLatin1Char('/'));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  server_ = new QLineEdit(request_.server, this);
  server_->setPlaceholderText(QStringLiteral("ftp://host:port"));
  login_ = new QLineEdit(request_.login, this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  path_ = new QLineEdit(request_.path, this);
  form->addRow(QStringLiteral("Server:"), server_);
  form->addRow(QStringLiteral("Login:"), login_);
  form->addRow(QStringLiteral("Password:"), password_);
  form->addRow(QStringLiteral("Path:"), path_);
  layout->addLayout(form);
  remember_ = new QCheckBox(QStringLiteral("Keep the password in the desktop keyring"), this);
  remember_->setChecked(true);
  plain_ = new QCheckBox(
      QStringLiteral("Unencrypted FTP (the password and the files cross the network readable)"),
      this);
  plain_->setChecked(request_.plainFtp);
  layout->addWidget(remember_);
  layout->addWidget(plain_);

  auto* row = new QHBoxLayout;
  bookmarkButton_ = new QPushButton(QStringLiteral("Bookmarks"), this);
  menu_ = new QMenu(this);
  bookmarkButton_->setMenu(menu_);
  connect_ = new QPushButton(
      request_.download ? QStringLiteral("Download") : QStringLiteral("Upload"), this);
  connect_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  row->addWidget(bookmarkButton_);
  row->addStretch();
  row->addWidget(connect_);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(connect_, &QPushButton::clicked, this, &CFTPClientDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CFTPClientDlg::reject);
  connect(server_, &QLineEdit::textChanged, this, [this] { UpdateConnect(); });
  connect(path_, &QLineEdit::textChanged, this, [this] { UpdateConnect(); });
  // Waits until editing ends, so the keyring is not asked at each keystroke.
  connect(login_, &QLineEdit::editingFinished, this, [this] { LookUpPassword(); });
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    if (!menu_->actions().isEmpty()) {
      // Relies on RebuildMenu putting the add action first. Its state is set as the menu opens, so
      // the text fields need not update it.
      menu_->actions()[0]->setEnabled(!server_->text().isEmpty() && !path_->text().isEmpty());
    }
  });

  if (settings_ != nullptr) bookmarks_ = CFTPBookmarks::Load(*settings_);
  // The menu is built after the bookmarks are loaded because it lists them.
  RebuildMenu();
  LookUpPassword();
  // The fields got their texts in their constructors, before the signals were connected, so the
  // button's first state has to be set by hand.
  UpdateConnect();
  setMinimumWidth(460);
}

void CFTPClientDlg::UpdateConnect() {
  // A download has to name a remote path; an upload may leave it empty.
  connect_->setEnabled(!server_->text().isEmpty() &&
                       (!request_.download || !path_->text().isEmpty()));
}

void CFTPClientDlg::LookUpPassword() {
  // A password already in the field is not overwritten, and without a server there is nothing to
  // look up.
  if (!password_->text().isEmpty() || server_->text().isEmpty()) return;
  // The key is the server text as typed plus the login, the same pair StartTransfer stores and
  // clears under.
  if (auto found = IXSecretStore::Lookup(Utf8(server_), Utf8(login_))) {
    password_->setText(QString::fromStdString(*found));
  }
}

void CFTPClientDlg::RebuildMenu() {
  menu_->clear();
  menu_->addAction(QStringLiteral("&Add This To Bookmarks..."), this, [this] { AddBookmark(); });
  QAction* edit =
      menu_->addAction(QStringLiteral("&Edit Bookmarks..."), this, [this] { EditBookmarks(); });
  edit->setEnabled(!bookmarks_.empty());
  if (!bookmarks_.empty()) menu_->addSeparator();
  // Each action captures its bookmark's index, so the menu must be rebuilt after every change to
  // the list; adding and editing both do so.
  for (size_t i = 0; i < bookmarks_.size(); ++i) {
    menu_->addAction(QString::fromStdString(bookmarks_[i].name), this,
                     [this, i] { ChooseBookmark(i); });
  }
}

void CFTPClientDlg::ChooseBookmark(size_t index) {
  if (index >= bookmarks_.size()) return;
  const CBookmark& b = bookmarks_[index];
  server_->setText(QString::fromStdString(b.host));
  login_->setText(QString::fromStdString(b.login));
  // Replaces whatever the field held, so the password of an earlier choice does not remain. If the
  // bookmark has none, the field becomes empty and the lookup below may fill it.
  password_->setText(QString::fromStdString(b.password));
  path_->setText(QString::fromStdString(b.path));
  plain_->setChecked(b.plainFtp);
  // Must follow the server and login texts, which form the lookup key. Setting a text from code
  // does not emit editingFinished, so the lookup has to be called here.
  LookUpPassword();
  UpdateConnect();
}

void CFTPClientDlg::AddBookmark() {
  if (bookmarks_.size() >= CFTPBookmarks::kMaxBookmarks) {
    QMessageBox::information(this, windowTitle(), kTooMany);
    return;
  }
  if (server_->text().isEmpty()) return;
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, QStringLiteral("Add Bookmark"), QStringLiteral("Bookmark:"),
                            QLineEdit::Normal, QString(), &ok);
  // Cancelling the prompt or leaving the name empty adds nothing.
  if (!ok || name.isEmpty()) return;
  if (!CFTPBookmarks::IsValidName(name.toStdString())) {
    QMessageBox::information(this, windowTitle(),
                             QStringLiteral("A bookmark name cannot hold \"/\" or \"\\\"."));
    return;
  }
  // The values are matched to CBookmark's fields by position. Several are plain strings, so
  // swapping two of those fields in the struct would still compile.
  bookmarks_.push_back({name.toStdString(), Utf8(server_), Utf8(login_), Utf8(password_),
                        Utf8(path_), plain_->isChecked()});
  RebuildMenu();
}

void CFTPClientDlg::EditBookmarks() {
  // The editor works directly on bookmarks_, so its result code is not needed and the menu is
  // rebuilt in any case.
  CEditBookmarksDlg editor(this, bookmarks_);
  editor.exec();
  RebuildMenu();
}

void CFTPClientDlg::SaveBookmarks() {
  // Runs on accept and on reject, so bookmark changes outlast a cancelled transfer.
  if (settings_ == nullptr) return;
  CFTPBookmarks::Save(*settings_, bookmarks_);
  SXGetRegistry().MarkDirty();
  SXGetRegistry().Flush();
}

bool CFTPClientDlg::StartTransfer() {
  const auto address = LMParseFtpServer(Utf8(server_));
  if (!address) return false;
  // Anything other than Yes stops the transfer, and No is the preselected button.
  if (plain_->isChecked() &&
      QMessageBox::warning(this, windowTitle(),
                           QStringLiteral("Unencrypted FTP sends the password and the files so "
                                          "that anyone on the network between can read them.\n"
                                          "Connect without encryption?"),
                           QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) != QMessageBox::Yes) {
    return false;
  }
  const LMFtpPlan plan =
      LMBuildFtpPlan(request_.download, request_.folderMode, Utf8(path_),
                     request_.local.toStdString(), request_.subFolder.toStdString());
  if (plan.nameNotUnderstood) {
    QMessageBox::information(this, windowTitle(), kNameNotUnderstood);
    return false;
  }
  auto worker = std::make_unique<CFTPTransfaringThread>();
  SFTPConnection c;
  c.download = request_.download;
  c.host = address->host;
  c.port = address->port;
  c.login = Utf8(login_);
  c.password = Utf8(password_);
  c.security = plain_->isChecked() ? EFTPSecurity::kPlain : EFTPSecurity::kTls;
  worker->SetConnection(c);
  for (const LMFtpPair& pair : plan.pairs) worker->AddTransfer(pair.remote, pair.local);
  // Checked before the keyring is touched, so a plan without files changes no stored password.
  if (!worker->HasTransfers()) return false;
  // Box ticked with a password stores it; ticked with an empty field leaves an existing entry
  // alone; unticked removes the entry.
  if (remember_->isChecked() && !c.password.empty()) {
    IXSecretStore::Store(Utf8(server_), c.login, c.password);
  } else if (!remember_->isChecked()) {
    IXSecretStore::Clear(Utf8(server_), c.login);
  }
  // The parent is this dialog's own parent, because this dialog closes while the transfer goes on
  // and would take a child window down with it.
  started_ = new CFTPStatusDialog(parentWidget(), std::move(worker), onDownloaded_);
  started_->Start();
  return true;
}

void CFTPClientDlg::accept() {
  if (server_->text().isEmpty()) return;
  // Trimmed in the field itself, since StartTransfer reads the path from there.
  path_->setText(path_->text().trimmed());
  // Only a single-file download without a target has to ask where to save.
  if (request_.download && !request_.folderMode && !path_->text().isEmpty() &&
      request_.local.isEmpty()) {
    const QString remote = path_->text().replace(QLatin1Char('\\'), QLatin1Char('/'));
    // For "pub\maps/a.txt" the last slash is at 8, so the name is "a.txt". Without a slash the
    // search gives -1 and the whole text is the name; a path ending in a slash gives an empty name
    // and is refused.
    const QString name = remote.mid(remote.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty()) {
      QMessageBox::information(this, windowTitle(), kNameNotUnderstood);
      return;
    }
    const QString local = QFileDialog::getSaveFileName(this, QString(), name);
    if (local.isEmpty()) return;
    // Kept in the request, where StartTransfer reads it; if the start then fails, the next attempt
    // does not ask again.
    request_.local = local;
  }
  if (!StartTransfer()) return;
  // The request takes over the form's values only once the transfer has started.
  request_.server = server_->text();
  request_.login = login_->text();
  request_.path = path_->text();
  request_.plainFtp = plain_->isChecked();
  SaveBookmarks();
  QDialog::accept();
}

void CFTPClientDlg::reject() {
  // QDialog also routes Escape and closing the window through reject, so those save the bookmarks
  // too.
  SaveBookmarks();
  QDialog::reject();
}

// Edits the caller's vector in place, so it must outlive the dialog. Save and Delete take effect
// at once and Close undoes nothing. Row i of the list stands for bookmark i, which the handlers
// depend on.
CEditBookmarksDlg::CEditBookmarksDlg(QWidget* parent, std::vector<CBookmark>& bookmarks)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Edit Bookmarks"));
  auto* layout = new QHBoxLayout(this);
  auto* list = new QListWidget(this);
  layout->addWidget(list);
  auto* right = new QVBoxLayout;
  auto* form = new QFormLayout;
  auto* name = new QLineEdit(this);
  auto* server = new QLineEdit(this);
  auto* login = new QLineEdit(this);
  auto* path = new QLineEdit(this);
  form->addRow(QStringLiteral("Name:"), name);
  form->addRow(QStringLiteral("Server:"), server);
  form->addRow(QStringLiteral("Login:"), login);
  form->addRow(QStringLiteral("Path:"), path);
  right->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  auto* remove = new QPushButton(QStringLiteral("Delete"), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  buttons->addWidget(save);
  buttons->addWidget(remove);
  buttons->addWidget(close);
  right->addLayout(buttons);
  layout->addLayout(right);
  const auto fill = [list, &bookmarks] {
    list->clear();
    for (const CBookmark& b : bookmarks) list->addItem(QString::fromStdString(b.name));
    // Selecting the first row triggers the handler below, which fills the fields.
    if (!bookmarks.empty()) list->setCurrentRow(0);
  };
  connect(list, &QListWidget::currentRowChanged, this, [=, &bookmarks](int row) {
    // The row is -1 when the list has no current item; testing that first keeps the cast to size_t
    // valid.
    if (row < 0 || static_cast<size_t>(row) >= bookmarks.size()) return;
    const CBookmark& b = bookmarks[static_cast<size_t>(row)];
    name->setText(QString::fromStdString(b.name));
    server->setText(QString::fromStdString(b.host));
    login->setText(QString::fromStdString(b.login));
    path->setText(QString::fromStdString(b.path));
  });
  connect(save, &QPushButton::clicked, this, [=, this, &bookmarks] {
    const int row = list->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= bookmarks.size()) return;
    if (!CFTPBookmarks::IsValidName(name->text().toStdString())) {
      QMessageBox::information(this, windowTitle(),
                               QStringLiteral("A bookmark name cannot hold \"/\" or \"\\\"."));
      return;
    }
    // Password and encryption choice are not shown in this form and keep their values.
    CBookmark& b = bookmarks[static_cast<size_t>(row)];
    b.name = name->text().toStdString();
    b.host = server->text().toStdString();
    b.login = login->text().toStdString();
    b.path = path->text().toStdString();
    // Renames the row in place; refilling the list would jump back to the first row.
    list->item(row)->setText(name->text());
  });
  connect(remove, &QPushButton::clicked, this, [=, &bookmarks] {
    const int row = list->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= bookmarks.size()) return;
    bookmarks.erase(bookmarks.begin() + row);
    // Later bookmarks have moved up by one, so the rows are rebuilt to match the indexes again.
    fill();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Called after the connections are made, so that selecting the first row already fills the
  // fields.
  fill();
}
