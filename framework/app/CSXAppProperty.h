#pragma once
// Typed access to the application's part of the settings store: keys under
// "Software\Tolvarik\<application name>", integers, strings, doubles and byte blocks as values.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "framework/core/SXString.h"

class CSXRegistry;
class SXRegKey;

// A key handed out by a store; valid until the store closes it.
struct SXAppKey {
  SXRegKey* key;
};
using SXHKEY = SXAppKey*;
// The stand-in for HKEY_CURRENT_USER, accepted as a parent by OpenKey only.
extern const SXHKEY SX_HKEY_CURRENT_USER;

class ISXAppProperty {
 public:
  virtual ~ISXAppProperty() = default;
  virtual SXHKEY OpenRootKey() = 0;
  virtual SXHKEY OpenKey(SXHKEY parent, SXStringView name) = 0;
  virtual SXHKEY CreateKey(SXHKEY parent, SXStringView name) = 0;
  virtual void CloseKey(SXHKEY key) = 0;
  // The number of bytes read; 0 unless the value is binary and fits the capacity.
  virtual uint32_t ReadBinaryValue(SXHKEY key, SXStringView name, void* buffer,
                                   uint32_t capacity) = 0;
  virtual bool ReadDoubleValue(SXHKEY key, SXStringView name, double& value) = 0;
  virtual bool ReadStringValue(SXHKEY key, SXStringView name, SXString& value) = 0;
  virtual bool ReadDWordValue(SXHKEY key, SXStringView name, int& value) = 0;
  // Writes answer whether they wrote (false for a key the store did not hand out).
  virtual bool WriteBinaryValue(SXHKEY key, SXStringView name, const void* data, uint32_t size) = 0;
  virtual bool WriteDoubleValue(SXHKEY key, SXStringView name, double value) = 0;
  virtual bool WriteStringValue(SXHKEY key, SXStringView name, SXStringView value) = 0;
  virtual bool WriteDWordValue(SXHKEY key, SXStringView name, int value) = 0;
  virtual bool EnumValues(SXHKEY key, std::vector<SXString>& names) = 0;
  virtual bool EnumSubKeys(SXHKEY key, std::vector<SXString>& names) = 0;
};

class CSXAppProperty : public ISXAppProperty {
 public:
  // `id` names the application-information entry that ends the root key path; `registry` is the
  // store to work on (the process's store when none is given).
  explicit CSXAppProperty(int id, CSXRegistry* registry = nullptr);
  ~CSXAppProperty() override;  // closes every key it handed out and writes pending changes
  CSXAppProperty(const CSXAppProperty&) = delete;
  CSXAppProperty& operator=(const CSXAppProperty&) = delete;

  SXHKEY OpenRootKey() override;
  SXHKEY OpenKey(SXHKEY parent, SXStringView name) override;
  SXHKEY CreateKey(SXHKEY parent, SXStringView name) override;
  void CloseKey(SXHKEY key) override;
  uint32_t ReadBinaryValue(SXHKEY key, SXStringView name, void* buffer, uint32_t capacity) override;
  bool ReadDoubleValue(SXHKEY key, SXStringView name, double& value) override;
  bool ReadStringValue(SXHKEY key, SXStringView name, SXString& value) override;
  bool ReadDWordValue(SXHKEY key, SXStringView name, int& value) override;
  bool WriteBinaryValue(SXHKEY key, SXStringView name, const void* data, uint32_t size) override;
  bool WriteDoubleValue(SXHKEY key, SXStringView name, double value) override;
  bool WriteStringValue(SXHKEY key, SXStringView name, SXStringView value) override;
  bool WriteDWordValue(SXHKEY key, SXStringView name, int value) override;
  bool EnumValues(SXHKEY key, std::vector<SXString>& names) override;
  bool EnumSubKeys(SXHKEY key, std::vector<SXString>& names) override;

  // Writes changes made so far to the settings file.
  bool Flush();
  CSXRegistry& Registry() { return *registry_; }

  // "Software\Tolvarik\" + the application information of `id`.
  static SXString RootKeyPath(int id);

 private:
  SXRegKey* Known(SXHKEY key) const;
  SXHKEY Hand(SXRegKey* key);

  int id_;
  CSXRegistry* registry_;
  std::set<SXHKEY> open_;
};

// The one store of an id, shared; kept until exit.
std::shared_ptr<CSXAppProperty> CreateAppProperty(int id);

// The application-information map: id -> text; a missing id reads as an empty text. Id 1 is the
// application name.
void SetAppInfo(int id, const SXString& text);
SXString GetAppInfo(int id);
