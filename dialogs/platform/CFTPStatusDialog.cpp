/*
 * Turns the calls a transfer worker makes into changes of the widgets. Each observer method packs
 * its arguments into a closure and gives it to Post, which queues it for the window's thread, so
 * no widget is touched from the worker. Start sets the clock going first because Show measures
 * time, speed and its own update rate with it. Finished ends the run by joining the worker and
 * scheduling the dialog's deletion.
 */
#include "dialogs/platform/CFTPStatusDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The parts are not padded with zeros: 3725 seconds give "1 : 2 : 5".
QString Clock(qint64 seconds) {
  return QStringLiteral("%1 : %2 : %3")
      .arg(seconds / 3600)
      .arg((seconds % 3600) / 60)
      .arg(seconds % 60);
}
}  // namespace

CFTPStatusDialog::CFTPStatusDialog(QWidget* parent, std::unique_ptr<CFTPTransfaringThread> worker,
                                   DownloadedHandler onDownloaded)
    : QDialog(parent), worker_(std::move(worker)), onDownloaded_(std::move(onDownloaded)) {
  setWindowTitle(QStringLiteral("Progress..."));
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  operation_ = new QLabel(QStringLiteral("Wait..."), this);
  progress_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  layout->addWidget(operation_);
  layout->addWidget(progress_);
  layout->addWidget(bar_);
  auto* form = new QFormLayout;
  elapsed_ = new QLabel(this);
  remaining_ = new QLabel(this);
  speed_ = new QLabel(this);
  form->addRow(QStringLiteral("Elapsed time:"), elapsed_);
  form->addRow(QStringLiteral("Remaining time:"), remaining_);
  form->addRow(QStringLiteral("Speed:"), speed_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // Cancel only hides the window. The object has to outlive the click, because the worker keeps
  // calling it until Finished.
  connect(buttons, &QDialogButtonBox::rejected, this, [this] {
    worker_->Cancel();
    hide();
  });
  setMinimumWidth(380);
}

// Cancelling before waiting keeps the wait short, and waiting keeps the worker from calling a
// destroyed observer.
CFTPStatusDialog::~CFTPStatusDialog() {
  worker_->Cancel();
  worker_->Wait();
}

bool CFTPStatusDialog::Start() {
  clock_.start();
  show();
  return worker_->Start(this);
}

void CFTPStatusDialog::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// Every file gets 100 steps, so three files give a range of 0 to 300.
void CFTPStatusDialog::SetFileCount(int count) {
  Post([this, count] {
    if (count >= 2) bar_->setRange(0, count * 100);
  });
}

void CFTPStatusDialog::SetOperation(bool download, const std::string& fileName,
                                    const std::string& host) {
  const QString text = (download ? QStringLiteral("Downloading %1 from %2...")
                                 : QStringLiteral("Uploading %1 to %2..."))
                           .arg(QString::fromStdString(fileName), QString::fromStdString(host));
  Post([this, text] { operation_->setText(text); });
}

void CFTPStatusDialog::UpdateProgress(const std::string& text, int64_t done, int64_t total) {
  Post([this, line = QString::fromStdString(text), done, total] { Show(line, done, total); });
}

// Reports less than 500 ms after the last one shown are dropped; lastUpdate_ starts at -1000 so
// that the first one passes. With two files done and 100 of 400 bytes of the third, the bar goes
// to 25 + 200 = 225.
void CFTPStatusDialog::Show(const QString& text, int64_t done, int64_t total) {
  const qint64 now = clock_.elapsed();
  if (now - lastUpdate_ < 500) return;
  lastUpdate_ = now;
  int position = 0;
  if (total > 0) {
    const int percent = static_cast<int>(std::min<int64_t>(100, done * 100 / total));
    setWindowTitle(QStringLiteral("Progress... %1%").arg(percent));
    position = percent + filesDone_ * 100;
  } else {
    setWindowTitle(QStringLiteral("Progress... %1 Kb").arg(done / 1024));
  }
  // An unknown total leaves position at 0, and the bar then stays where it was.
  if (position > 0 && position <= bar_->maximum()) bar_->setValue(position);
  if (!text.isEmpty()) progress_->setText(text);
  const qint64 seconds = now / 1000;
  elapsed_->setText(Clock(seconds));
  if (bar_->value() > 0) {
    // Scales the elapsed time by the part still to do: at 75 of 300 after 30 seconds, (4 - 1) * 30
    // gives 90 seconds.
    remaining_->setText(
        Clock(static_cast<qint64>((static_cast<double>(bar_->maximum()) / bar_->value() - 1.0) *
                                  static_cast<double>(seconds))));
  }
  if (seconds > 0)
    speed_->setText(QStringLiteral("%1 Kb/s.").arg(done / (seconds * 1024.0), 0, 'f', 1));
}

// Not subject to the 500 ms limit, so a file's share is filled even if its last report was
// dropped.
void CFTPStatusDialog::FileDone() {
  Post([this] {
    ++filesDone_;
    bar_->setValue(std::min(bar_->maximum(), filesDone_ * 100));
  });
}

// The promise is shared because std::function needs a copyable closure. The future must not be
// waited for on the window's thread, which has to run the message box.
std::future<bool> CFTPStatusDialog::Ask(const std::string& question) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> result = answer->get_future();
  Post([this, answer, text = QString::fromStdString(question)] {
    // After Cancel the window is hidden, so the box is attached to the parent instead.
    const auto choice =
        QMessageBox::question(isVisible() ? this : parentWidget(), QStringLiteral("FTP"), text,
                              QMessageBox::Yes | QMessageBox::No);
    answer->set_value(choice == QMessageBox::Yes);
  });
  return result;
}

void CFTPStatusDialog::ShowError(const std::string& message) {
  Post([this, text = QString::fromStdString(message)] {
    QMessageBox::warning(isVisible() ? this : parentWidget(), QStringLiteral("FTP"), text);
  });
}

void CFTPStatusDialog::Downloaded(const SFTPDownloadInfo& info) {
  Post([this, info] {
    if (onDownloaded_) onDownloaded_(info);
  });
}

// The join happens in the posted call because the worker cannot wait for itself. deleteLater keeps
// the object alive until control is back in the event loop.
void CFTPStatusDialog::Finished(bool) {
  Post([this] {
    worker_->Wait();
    hide();
    deleteLater();
  });
}
