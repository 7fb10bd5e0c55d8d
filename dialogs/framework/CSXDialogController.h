#pragma once
// The dialog pattern: a controller that owns a data object of value states and points to its
// window; the window copies its controls into the data and fills them from it, and never
// touches the model. The controller alone reads the model into the data and turns changed
// values into model changes.

#include <cstdint>
#include <memory>

#include "framework/dialogs/CSXDialogFactory.h"
#include "framework/values/CSXValueState.h"

class CSXDialogController;

// Base of every dialog's data. Its group is built before the subclass's value members, so
// they join it in declaration order.
class CSXDlgData {
 public:
  CSXDlgData() = default;
  virtual ~CSXDlgData() = default;
  CSXDlgData(const CSXDlgData&) = delete;
  CSXDlgData& operator=(const CSXDlgData&) = delete;

  CSXValueStateGroup& Group() { return group_; }
  CSXValueStateListener* GetListener() const { return group_.GetListener(); }
  void SetListener(CSXValueStateListener* listener) { group_.SetListener(listener); }
  // True when the data describes something that can be edited.
  bool IsValid() const { return valid_; }
  void SetValid(bool valid) { valid_ = valid; }

 private:
  CSXValueStateGroup group_;
  bool valid_ = true;
};

// The window side of the pattern, mixed into a Qt dialog, sheet or pane form.
class CSXDialog {
 public:
  // A window going first leaves its controller without a window.
  virtual ~CSXDialog();
  // Copies the controls into the controller's data; false refuses the change.
  virtual bool ApplyToData() = 0;
  // Enables the controls by the data's validity and fills them when it is valid; without data
  // shows the data class's defaults, disabled. False without a controller or data.
  virtual bool UpdateFromController();
  // Modal windows run and answer true for OK.
  virtual bool RunModal() { return false; }
  virtual void EnableControls(bool on) = 0;
  virtual void Show() {}
  virtual void FillFromData(CSXDlgData* data) = 0;

  CSXDialogController* GetController() const { return controller_; }

 private:
  friend class CSXDialogController;
  CSXDialogController* controller_ = nullptr;
};

class CSXDialogController : public virtual ISXDialogController {
 public:
  CSXDialogController() = default;
  // Deletes the data; of the window it only clears the way back.
  ~CSXDialogController() override;
  CSXDialogController(const CSXDialogController&) = delete;
  CSXDialogController& operator=(const CSXDialogController&) = delete;

  // The window's modal run; 0 without a window.
  virtual int32_t RunModal();
  virtual int32_t ShowDialog();
  virtual void ApplyData() {}
  // A fresh data object of the controller's own data class.
  virtual std::unique_ptr<CSXDlgData> CreateData() = 0;
  // Makes the controller's data; done once when the controller is registered.
  CSXDlgData* InitData();
  // Attaches the window (null detaches) and points it back; answers the window.
  virtual CSXDialog* SetDialog(CSXDialog* dialog);
  CSXDlgData* GetData() const { return data_.get(); }
  CSXDialog* GetDialog() const { return dialog_; }

  // ISXDialogController.
  int32_t DoModal() override { return RunModal(); }
  void RefreshDialog() override;
  void InvalidateDialog() override;

 protected:
  // Replaces the data object (controllers that start afresh on a reset).
  void ReplaceData(std::unique_ptr<CSXDlgData> data) { data_ = std::move(data); }

 private:
  friend class CSXDialog;
  std::unique_ptr<CSXDlgData> data_;
  CSXDialog* dialog_ = nullptr;
};

// Registers a controller under its key, owned by the factory, and makes its data.
CSXDlgData* SXRegisterController(int32_t key, std::unique_ptr<CSXDialogController> controller);

// The setter of a value state with the listener held off: a load from the model.
class CSXListenerPause {
 public:
  explicit CSXListenerPause(CSXValueStateListener& listener, bool enableAfter = true)
      : listener_(listener), enableAfter_(enableAfter) {
    listener_.EnableListener(false);
  }
  ~CSXListenerPause() { listener_.EnableListener(enableAfter_); }
  CSXListenerPause(const CSXListenerPause&) = delete;
  CSXListenerPause& operator=(const CSXListenerPause&) = delete;

 private:
  CSXValueStateListener& listener_;
  bool enableAfter_;
};
