#pragma once
// The framework's application object: started and stopped by the shell, holder of the printer
// information that views scale printing with. The application name it is given through
// SetAppInfo(1, ...) roots the settings key.

#include "framework/notify/CSXResponder.h"
#include "framework/platform/CSXAutoReleaseObject.h"

// Printer and screen metrics, zero until a view prepares printing.
struct CSXPrinterInfo {
  double printerDpiX = 0;
  double printerDpiY = 0;
  double screenDpiX = 0;
  double screenDpiY = 0;
  double offsetX = 0;  // printer physical offset, device units
  double offsetY = 0;
  double printableWidthInches = 0;  // printable width in dots / horizontal dots per inch
  double printableHeightInches = 0;
  double printableWidthDots = 0;
  double printableHeightDots = 0;
};

class ISXApplicationDelegate {
 public:
  virtual ~ISXApplicationDelegate() = default;
  virtual bool Start() = 0;
  virtual bool Stop() = 0;
};

class ISXApplication : public ISXApplicationDelegate {
 public:
  // Start runs only when CanStart answers true and the application runs with or without a
  // window (one of the two answers true).
  virtual bool CanStart() = 0;
  // Called by Stop.
  virtual bool OnStopped() = 0;
  virtual bool RunsWithWindow() = 0;
  virtual bool RunsHeadless() = 0;
  virtual CSXPrinterInfo& GetPrinterInfo() = 0;
};

class CSXApplication : public CSXResponder, public ISXApplication, public CSXAutoReleaseObject {
  SX_DECLARE_RTTI(CSXApplication)

 public:
  CSXApplication() = default;

  // Subscribes the application's commands; false (and nothing subscribed) when it cannot start.
  bool Start() override;
  bool Stop() override;
  bool IsStarted() const { return started_; }

  bool CanStart() override { return true; }
  bool OnStopped() override { return true; }
  bool RunsWithWindow() override { return true; }
  bool RunsHeadless() override { return false; }
  CSXPrinterInfo& GetPrinterInfo() override { return printerInfo_; }

 private:
  CSXPrinterInfo printerInfo_;
  bool started_ = false;
};

// The process-wide application object that views fill and read the printer information of,
// created on first use (not the one the shell starts) and released at exit.
CSXApplication* GetSXApplication();
