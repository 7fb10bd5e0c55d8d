#pragma once
// The process-wide table of dialog controllers by integer key. The dialogs register their
// controllers at start-up; the map side asks for a controller by key and does without the dialog
// when none is registered.

#include <cstdint>
#include <map>
#include <memory>

class ISXDialogController {
 public:
  virtual ~ISXDialogController() = default;
  // Shows the dialog modally; 1 for OK. A controller without a modal dialog answers 0.
  virtual int32_t DoModal() { return 0; }
  // Fills the attached window from the controller's data again.
  virtual void RefreshDialog() {}
  // Marks the data as describing nothing editable and disables the attached window.
  virtual void InvalidateDialog() {}
};

class CSXDialogFactory {
 public:
  static CSXDialogFactory& Instance();
  // Replaces what was registered under the key (not owned); null removes it.
  void Register(int32_t key, ISXDialogController* controller);
  // Registers a controller the factory owns from now on; one owned before under the key goes.
  void Adopt(int32_t key, std::unique_ptr<ISXDialogController> controller);
  ISXDialogController* GetController(int32_t key) const;
  template <class T>
  T* GetControllerAs(int32_t key) const {
    return dynamic_cast<T*>(GetController(key));
  }
  // Every registered controller in ascending key order.
  void RefreshAll();
  void InvalidateAll();
  // Unregisters and deletes the owned controllers, in key order (at exit, after the windows).
  void ReleaseOwned();

 private:
  std::map<int32_t, ISXDialogController*> controllers_;
  std::map<int32_t, std::unique_ptr<ISXDialogController>> owned_;
};
