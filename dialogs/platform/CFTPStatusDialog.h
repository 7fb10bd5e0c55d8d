#pragma once
// The progress window of one FTP run. It owns the transfer worker, shows what the worker reports
// (handed over to the window's thread), asks the worker's questions, and goes away by itself
// when the run ends. Cancel stops the worker at its next check.

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "interchange/ftp/CFTPTransfaringThread.h"

class QLabel;
class QProgressBar;

class CFTPStatusDialog : public QDialog, public IFTPTransferObserver {
 public:
  using DownloadedHandler = std::function<void(const SFTPDownloadInfo&)>;

  CFTPStatusDialog(QWidget* parent, std::unique_ptr<CFTPTransfaringThread> worker,
                   DownloadedHandler onDownloaded);
  ~CFTPStatusDialog() override;

  // Shows the window and starts the worker.
  bool Start();
  CFTPTransfaringThread* Worker() const { return worker_.get(); }

  // IFTPTransferObserver, called on the worker.
  void SetFileCount(int count) override;
  void SetOperation(bool download, const std::string& fileName, const std::string& host) override;
  void UpdateProgress(const std::string& text, int64_t done, int64_t total) override;
  void FileDone() override;
  std::future<bool> Ask(const std::string& question) override;
  void ShowError(const std::string& message) override;
  void Downloaded(const SFTPDownloadInfo& info) override;
  void Finished(bool completed) override;

 private:
  void Post(std::function<void()> call);
  void Show(const QString& text, int64_t done, int64_t total);

  std::unique_ptr<CFTPTransfaringThread> worker_;
  DownloadedHandler onDownloaded_;
  QLabel* operation_ = nullptr;
  QLabel* progress_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QLabel* remaining_ = nullptr;
  QLabel* speed_ = nullptr;
  QElapsedTimer clock_;
  qint64 lastUpdate_ = -1000;
  int filesDone_ = 0;
};
