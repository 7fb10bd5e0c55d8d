#pragma once
// The process-wide table of dialog controllers by integer key. The dialogs register their
// controllers at start-up; the map side asks for a controller by key and does without the dialog
// when none is registered.

#include <cstdint>
#include <map>

class ISXDialogController {
 public:
  virtual ~ISXDialogController() = default;
  // Shows the dialog modally; 1 for OK. A controller without a modal dialog answers 0.
  virtual int32_t DoModal() { return 0; }
};

class CSXDialogFactory {
 public:
  static CSXDialogFactory& Instance();
  // Replaces what was registered under the key (not owned); null removes it.
  void Register(int32_t key, ISXDialogController* controller);
  ISXDialogController* GetController(int32_t key) const;
  template <class T>
  T* GetControllerAs(int32_t key) const {
    return dynamic_cast<T*>(GetController(key));
  }

 private:
  std::map<int32_t, ISXDialogController*> controllers_;
};
