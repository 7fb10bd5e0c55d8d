/*
 * Shows and edits the hyperlink of a topic in a pane with six kinds of link, and offers a dialog
 * for choosing a topic as the target. UpdateFromController copies the data into the widgets, and
 * ApplyToData copies the selected kind's entry back and hands it to the model. There is no OK
 * button: a click, a finished edit or a chosen file applies at once. The flag filled_ is false
 * while the widgets are being filled, so that signals raised meanwhile do not write half-filled
 * values back. The topic dialog builds its tree from the first project and returns the id of the
 * chosen task, or -1.
 */
#include "dialogs/platform/CLMDlgHyperlink.h"

#include <QButtonGroup>
#include <algorithm>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

#include "document/CLMDocument.h"
#include "document/services/ILMAppFunctions.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/kernel/CSXObjectManager.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/platform/QtStrings.h"
#include "view/text/CSXRtfReader.h"

namespace {

QFrame* Line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QPushButton* SmallButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setToolTip(tip);
  button->setFixedWidth(32);
  return button;
}

// Casts across from the task interface to the object that carries the id. A null task or one that
// is not a CSXObject gives -1, the value LMChooseTopic also returns for no choice.
int32_t TaskId(ILPTask* task) {
  auto* object = dynamic_cast<CSXObject*>(task);
  return object ? object->GetID() : -1;
}

}  // namespace

CLMDlgHyperlink::CLMDlgHyperlink(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hyperlinkPane"));
  auto* grid = new QGridLayout(this);
  kindGroup_ = new QButtonGroup(this);
  // A docked form leaves the menu bar's Alt keys alone: no mnemonics here.
  const char* const names[6] = {"Link to URL:",    "Link to Topic:",  "Link to File:",
                                "Link to Folder:", "Link to E-mail:", "No Link"};
  // The button id is the index, and Kind() returns that id to be compared with the kForm
  // constants. The order of the names must therefore follow those constants.
  for (int i = 0; i < 6; ++i) {
    kinds_[static_cast<size_t>(i)] = new QRadioButton(QString::fromLatin1(names[i]), this);
    kindGroup_->addButton(kinds_[static_cast<size_t>(i)], i);
  }
  web_ = new QLineEdit(this);
  topic_ = new QLineEdit(this);
  topic_->setReadOnly(true);
  file_ = new QLineEdit(this);
  folder_ = new QLineEdit(this);
  email_ = new QComboBox(this);
  email_->setEditable(true);
  // Keeps Qt from adding typed text to the list by itself; ConfirmEmail decides what is inserted
  // and where.
  email_->setInsertPolicy(QComboBox::NoInsert);
  browser_ = SmallButton(QStringLiteral("www"), QStringLiteral("Open Browser"), this);
  chooseTopic_ = SmallButton(QStringLiteral("..."), QStringLiteral("Choose Topic"), this);
  chooseFile_ = SmallButton(QStringLiteral("..."), QStringLiteral("Choose File"), this);
  chooseFolder_ = SmallButton(QStringLiteral("..."), QStringLiteral("Choose Folder"), this);
  relative_ = new QRadioButton(QStringLiteral("Relative"), this);
  absolute_ = new QRadioButton(QStringLiteral("Absolute"), this);
  // Radio buttons with the same parent exclude one another unless they are grouped. A second group
  // lets a path mode stay checked beside a link kind.
  auto* modes = new QButtonGroup(this);
  modes->addButton(relative_, 0);
  modes->addButton(absolute_, 1);
  goTo_ = new QPushButton(QStringLiteral("Go To Link"), this);

  int row = 0;
  // Places a radio button across both columns and its field, with an optional button, in the row
  // below. The first call uses rows 0 and 1 and leaves row at 2, where the separator goes.
  auto addField = [&](int kind, QWidget* field, QPushButton* button) {
    grid->addWidget(kinds_[static_cast<size_t>(kind)], row++, 0, 1, 2);
    grid->addWidget(field, row, 0);
    if (button) grid->addWidget(button, row, 1);
    ++row;
  };
  addField(kFormWeb, web_, browser_);
  grid->addWidget(Line(this), row++, 0, 1, 2);
  addField(kFormTopic, topic_, chooseTopic_);
  grid->addWidget(Line(this), row++, 0, 1, 2);
  addField(kFormFile, file_, chooseFile_);
  addField(kFormFolder, folder_, chooseFolder_);
  grid->addWidget(new QLabel(QStringLiteral("Store this hyperlink path as:"), this), row++, 0, 1,
                  2);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(relative_);
  modeRow->addWidget(absolute_);
  modeRow->addStretch();
  grid->addLayout(modeRow, row++, 0, 1, 2);
  grid->addWidget(Line(this), row++, 0, 1, 2);
  grid->addWidget(kinds_[kFormEmail], row++, 0, 1, 2);
  auto* toRow = new QHBoxLayout;
  toRow->addWidget(new QLabel(QStringLiteral("To:"), this));
  toRow->addWidget(email_, 1);
  grid->addLayout(toRow, row++, 0, 1, 2);
  grid->addWidget(Line(this), row++, 0, 1, 2);
  grid->addWidget(kinds_[kFormNoLink], row++, 0, 1, 2);
  grid->addWidget(goTo_, row++, 0, 1, 2, Qt::AlignLeft);
  // By now row is one past the last widget; giving that empty row the stretch keeps the form at
  // the top of a tall pane.
  grid->setRowStretch(row, 1);

  // idClicked reports user clicks only, so the setChecked calls in ChooseKind and
  // UpdateFromController do not come back here.
  connect(kindGroup_, &QButtonGroup::idClicked, this, [this](int id) { ChooseKind(id); });
  connect(modes, &QButtonGroup::idClicked, this, [this](int) {
    if (filled_) ApplyToData();
  });
  for (QLineEdit* edit : {web_, file_, folder_})
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      if (filled_) ApplyToData();
    });
  // Both the combo box and its inner line edit are watched, since Return may reach either, while
  // loss of focus is handled for the line edit.
  email_->installEventFilter(this);
  email_->lineEdit()->installEventFilter(this);
  // Moves the picked address to the front: picking index 2 of A, B, C, D gives C, A, B, D. The
  // text is taken before the item is removed, and setCurrentIndex does not emit activated, so this
  // does not repeat itself.
  connect(email_, &QComboBox::activated, this, [this](int index) {
    const QString text = email_->itemText(index);
    email_->removeItem(index);
    email_->insertItem(0, text);
    email_->setCurrentIndex(0);
    ApplyToData();
  });
  connect(browser_, &QPushButton::clicked, this, [this] {
    ChooseKind(kFormWeb);
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://duckduckgo.com/")));
  });
  connect(chooseTopic_, &QPushButton::clicked, this, [this] {
    CLMHyperLinkDlgController* c = LinkController();
    CLMDocument* document = c ? c->GetDocument() : nullptr;
    if (!document) return;
    const int32_t chosen =
        LMChooseTopic(document->GetKernel(), c->Data()->topicId.GetValue(), window());
    // A negative id means that the dialog was cancelled or nothing usable was chosen; the present
    // link stays.
    if (chosen >= 0) SetChosenTopic(chosen);
  });
  connect(chooseFile_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose File"),
                                                      QString(), QStringLiteral("All Files (*)"));
    if (!path.isEmpty()) SetChosenFile(path, false);
  });
  connect(chooseFolder_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose Folder"));
    if (!path.isEmpty()) SetChosenFile(path, true);
  });
  connect(goTo_, &QPushButton::clicked, this, [this] {
    // Stores pending entries first, so that the link followed is the one on screen, and refreshes
    // the pane afterwards.
    ApplyToData();
    if (CLMHyperLinkDlgController* c = LinkController()) c->GoToLink();
    UpdateFromController();
  });
  // The pane starts disabled and is enabled when UpdateFromController finds valid data.
  EnableControls(false);
}

CLMHyperLinkDlgController* CLMDlgHyperlink::LinkController() const {
  return dynamic_cast<CLMHyperLinkDlgController*>(GetController());
}

int32_t CLMDlgHyperlink::Kind() const {
  const int id = kindGroup_->checkedId();
  // checkedId() is -1 when no button is checked, which counts as having no link.
  return id < 0 ? kFormNoLink : id;
}

// Selects a kind from code or from a click, stores it, then enables the matching fields. Because
// it applies immediately, the field for that kind must already hold its value when this is called.
void CLMDlgHyperlink::ChooseKind(int32_t kind) {
  kinds_[static_cast<size_t>(kind)]->setChecked(true);
  ApplyToData();
  EnableByKind();
}

void CLMDlgHyperlink::SetChosenFile(const QString& path, bool folder) {
  (folder ? folder_ : file_)->setText(path);
  ChooseKind(folder ? kFormFolder : kFormFile);
}

// The id is written to the data here because ApplyToData has no branch for topics: it stores the
// kind but not the target. The topic field shows just the readable path.
void CLMDlgHyperlink::SetChosenTopic(int32_t topicId) {
  CLMHyperLinkDlgController* c = LinkController();
  if (!c) return;
  topic_->setText(ToQString(SXStringView(c->GetTopicPathText(topicId))));
  {
    // The pause covers this block alone and has ended before ChooseKind applies the change.
    const CSXListenerPause pause(*c);
    c->Data()->topicId.SetValue(topicId);
  }
  ChooseKind(kFormTopic);
}

// Stores the entry of the selected kind, plus the path mode and the kind; text left in the other
// fields is not stored. Returns false when there is no controller or the data is not valid.
bool CLMDlgHyperlink::ApplyToData() {
  CLMHyperLinkDlgController* c = LinkController();
  CLMHyperLinkDlgData* d = c ? c->Data() : nullptr;
  if (!d || !d->IsValid()) return false;
  const int32_t kind = Kind();
  const int32_t mode = absolute_->isChecked() ? 1 : 0;
  {
    const CSXListenerPause pause(*c);
    const int32_t keep = kSXValueStateCompute;
    if (kind == kFormWeb) {
      // The address may be altered on the way in, so the stored form is written back to the field.
      const SXString address = LMWebAddressWithScheme(FromQString(web_->text().trimmed()));
      d->webAddress.SetValue(address, keep);
      web_->setText(ToQString(SXStringView(address)));
    } else if (kind == kFormFile || kind == kFormFolder) {
      QLineEdit* edit = kind == kFormFile ? file_ : folder_;
      const SXString typed = FromQString(edit->text());
      SXString shown = typed;
      // An empty path is not converted and is stored empty.
      if (!typed.empty()) {
        if (mode == 0) {
          LMAppFunctions::Instance()->MakeRelativePath(shown, typed, c->GetDocument(), false);
        } else {
          LMAppFunctions::Instance()->MakeAbsolutePath(shown, typed, c->GetDocument(), false);
        }
      }
      (kind == kFormFile ? d->filePath : d->folderPath).SetValue(shown, keep);
      // setText moves the cursor to the end and drops the selection, so the field is touched only
      // if the conversion changed the path.
      if (shown != typed) edit->setText(ToQString(SXStringView(shown)));
    } else if (kind == kFormEmail) {
      d->email.SetValue(FromQString(email_->currentText().trimmed()), keep);
    }
    d->storeMode.SetValue(mode, keep);
    d->kind.SetValue(kind, keep);
  }
  // Runs after the pause has ended, once the fields, mode and kind have all been set, so the model
  // receives one complete change.
  c->ApplyToModel();
  // Hands the address list to the controller position by position, which keeps the order with the
  // last used first.
  for (int i = 0; i < email_->count(); ++i) c->SetEmail(i, FromQString(email_->itemText(i)));
  return true;
}

bool CLMDlgHyperlink::UpdateFromController() {
  CLMHyperLinkDlgController* c = LinkController();
  CLMHyperLinkDlgData* d = c ? c->Data() : nullptr;
  if (!d) return false;
  // From here until it is set again, the handlers that test filled_ do not call ApplyToData.
  filled_ = false;
  (d->storeMode.GetValue() == 1 ? absolute_ : relative_)->setChecked(true);
  // The kind indexes kinds_, so a stored value outside the range is pulled to the nearest end: one
  // above kFormNoLink is shown as no link.
  const int32_t kind = std::clamp<int32_t>(d->kind.GetValue(), kFormWeb, kFormNoLink);
  kinds_[static_cast<size_t>(kind)]->setChecked(true);
  web_->setText(ToQString(SXStringView(d->webAddress.GetValue())));
  topic_->setText(ToQString(SXStringView(c->GetTopicPathText(d->topicId.GetValue()))));
  file_->setText(ToQString(SXStringView(d->filePath.GetValue())));
  folder_->setText(ToQString(SXStringView(d->folderPath.GetValue())));
  QStringList emails;
  for (int32_t i = 0; i < c->GetEmailCount(); ++i)
    emails.append(ToQString(SXStringView(c->GetEmail(i))));
  // The list is made again only when it changed: each new list lays the pane out again.
  bool sameEmails = email_->count() == emails.size();
  for (int i = 0; sameEmails && i < emails.size(); ++i)
    sameEmails = email_->itemText(i) == emails[i];
  if (!sameEmails) {
    email_->clear();
    email_->addItems(emails);
  }
  // Has to follow the list update, because clearing and refilling the combo box can change its
  // edit text.
  email_->setEditText(ToQString(SXStringView(d->email.GetValue())));
  filled_ = true;
  EnableControls(d->IsValid());
  return true;
}

void CLMDlgHyperlink::EnableControls(bool on) {
  // Each control is set once to its final state: one switched off and on again repaints, and an
  // edit field sets the window's cursor each time.
  for (QWidget* w :
       std::initializer_list<QWidget*>{browser_, chooseTopic_, chooseFile_, chooseFolder_, goTo_})
    w->setEnabled(on);
  for (QRadioButton* r : kinds_) r->setEnabled(on);
  EnableByKind(on);
}

void CLMDlgHyperlink::EnableByKind(bool on) {
  // With on false the kind becomes -1, which matches no button id, so all the fields are disabled.
  // With kFormFolder selected, the folder field and both path modes are enabled.
  const int32_t kind = on ? Kind() : -1;
  web_->setEnabled(kind == kFormWeb);
  topic_->setEnabled(kind == kFormTopic);
  file_->setEnabled(kind == kFormFile);
  folder_->setEnabled(kind == kFormFolder);
  relative_->setEnabled(kind == kFormFile || kind == kFormFolder);
  absolute_->setEnabled(kind == kFormFile || kind == kFormFolder);
  email_->setEnabled(kind == kFormEmail);
}

// Selects text in the field of the current kind. A topic link or no link has no text to edit, and
// the call then does nothing but still returns true.
bool CLMDlgHyperlink::SetTextSelection(int32_t start, int32_t end) {
  QLineEdit* edit = nullptr;
  switch (Kind()) {
    case kFormWeb:
      edit = web_;
      edit->setFocus(Qt::OtherFocusReason);
      break;
    case kFormFile:
      edit = file_;
      break;
    case kFormFolder:
      edit = folder_;
      break;
    case kFormEmail:
      edit = email_->lineEdit();
      break;
    default:
      return true;
  }
  // QLineEdit takes a start and a length: from 2 to 5 selects three characters.
  edit->setSelection(start, end - start);
  return true;
}

void CLMDlgHyperlink::ConfirmEmail() {
  const QString text = email_->currentText().trimmed();
  if (!text.isEmpty()) {
    int found = -1;
    for (int i = 0; i < email_->count() && found < 0; ++i)
      if (email_->itemText(i).startsWith(text, Qt::CaseInsensitive)) found = i;
    if (found >= 0) email_->removeItem(found);
    email_->insertItem(0, text);
    // New addresses enter at the front, so trimming from the end drops those used longest ago.
    while (email_->count() > CLMHyperLinkDlgController::kMaxEmails)
      email_->removeItem(email_->count() - 1);
    email_->setCurrentIndex(0);
  }
  email_->hidePopup();
  // Applying before reloading matters: the reload fills the pane from the data and would otherwise
  // discard the typed address.
  ApplyToData();
  UpdateFromController();
}

bool CLMDlgHyperlink::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == email_ || watched == email_->lineEdit()) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ConfirmEmail();
      // The key is consumed here and does not travel on to the combo box. Focus events are passed
      // on after the address has been stored.
      return true;
    }
  }
  if (watched == email_->lineEdit() && event->type() == QEvent::FocusOut && filled_) ApplyToData();
  return QWidget::eventFilter(watched, event);
}

int32_t LMChooseTopic(CSXKernel* kernel, int32_t preselectTopicId, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Choose Topic"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("Link to Topic:"), &dialog));
  auto* tree = new QTreeWidget(&dialog);
  tree->setHeaderHidden(true);
  layout->addWidget(tree);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* pages =
      kernel ? GetManagerAs<CLPProjectManager>(*kernel->GetObjectManager(), ll_LPProjectManager)
             : nullptr;
  // The tree covers the first project only, from the task of its root branch. If any step towards
  // that task yields null, the tree stays empty and the function returns -1 even on OK.
  ILPProject* page = pages && pages->GetListCount() > 0 ? pages->GetListItem(0) : nullptr;
  auto* branches =
      kernel ? GetManagerAs<CLMBranchManager>(*kernel->GetObjectManager(), ll_LMBranchManager)
             : nullptr;
  ILMBranchPos* central = page && branches ? branches->GetRootBranchPos(page) : nullptr;
  ILPTask* root = central && central->GetBranch() ? central->GetBranch()->GetTask() : nullptr;
  QTreeWidgetItem* select = nullptr;
  if (root) {
    auto* top = new QTreeWidgetItem(tree, {ToQString(SXStringView(page->GetName()))});
    top->setData(0, Qt::UserRole, TaskId(root));
    if (TaskId(root) == preselectTopicId) select = top;
    // Without recursion: a deep map does not deepen the stack.
    std::vector<std::pair<ILPTask*, QTreeWidgetItem*>> stack{{root, top}};
    while (!stack.empty()) {
      // The pair is copied, not referenced, because pop_back destroys the element. The last
      // child's subtree is expanded first, yet the display order holds: with children A and B,
      // both items are added under their parent in that order before either is visited.
      auto [task, node] = stack.back();
      stack.pop_back();
      for (int32_t i = 0; i < task->GetSubtaskCount(); ++i) {
        ILPTask* child = task->GetSubtask(i);
        if (!child) continue;
        auto* item = new QTreeWidgetItem(
            node, {ToQString(SXStringView(RtfToPlainText(SXStringView(child->GetName()))))});
        item->setData(0, Qt::UserRole, TaskId(child));
        if (TaskId(child) == preselectTopicId) select = item;
        stack.emplace_back(child, item);
      }
    }
    tree->expandAll();
  }
  if (select) tree->setCurrentItem(select);
  dialog.resize(320, 400);
  // OK without a current item is treated like Cancel.
  if (dialog.exec() != QDialog::Accepted || !tree->currentItem()) return -1;
  return tree->currentItem()->data(0, Qt::UserRole).toInt();
}
