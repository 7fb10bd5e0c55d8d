#pragma once
// The settings store that stands in for the current user's registry hive: keys nested by name,
// typed values, all kept in one text file under $XDG_CONFIG_HOME and written atomically.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/SXString.h"

// Value types, numbered as the registry numbers them.
enum : uint32_t { kSXRegSz = 1, kSXRegBinary = 3, kSXRegDWord = 4 };

struct SXRegValue {
  SXString name;
  uint32_t type = kSXRegBinary;
  std::vector<uint8_t> data;
};

// One key: values and subkeys in the order they were made. Names compare without case.
class SXRegKey {
 public:
  explicit SXRegKey(SXString name) : name_(std::move(name)) {}
  const SXString& Name() const { return name_; }

  SXRegKey* FindSubKey(SXStringView name) const;
  SXRegKey* CreateSubKey(SXStringView name);  // or the existing one
  // Removes the subkey with everything under it; false when there is none.
  bool DeleteSubKey(SXStringView name);
  const SXRegValue* FindValue(SXStringView name) const;
  void SetValue(SXStringView name, uint32_t type, std::vector<uint8_t> data);
  const std::vector<SXRegValue>& Values() const { return values_; }
  const std::vector<std::unique_ptr<SXRegKey>>& SubKeys() const { return subkeys_; }

 private:
  SXString name_;
  std::vector<SXRegValue> values_;
  std::vector<std::unique_ptr<SXRegKey>> subkeys_;
  // By case-folded name, so that a file with many names side by side reads in linear time.
  std::unordered_map<SXString, size_t> valueIndex_;
  std::unordered_map<SXString, SXRegKey*> subkeyIndex_;
};

// Case-insensitive comparison of key and value names, as the registry compares them.
bool SXRegNamesEqual(SXStringView a, SXStringView b);

class CSXRegistry {
 public:
  // An empty path keeps everything in memory (saving then fails).
  explicit CSXRegistry(std::filesystem::path file);
  ~CSXRegistry();
  CSXRegistry(const CSXRegistry&) = delete;
  CSXRegistry& operator=(const CSXRegistry&) = delete;

  // Reads the file. A missing file is an empty store. A damaged one leaves the store empty (the
  // defaults apply), answers false with LastError() saying where, and is kept: the next save
  // first moves it aside to "<file>.damaged".
  bool Load();
  // Writes beside the file and renames over it, so a crash never loses the old settings.
  bool Save();
  // Saves when something changed since the last load or save, unless the store is held.
  bool Flush();
  // While held, flushes leave the changes in memory: they are written once, when the last hold
  // is let go (or the store goes), instead of at every key closed meanwhile. A launch holds the
  // store until its window shows: each write waits for the disk, twice.
  void Hold() { ++holds_; }
  // Lets one hold go and flushes; false when the write failed.
  bool Release();
  bool IsHeld() const { return holds_ > 0; }
  void MarkDirty() { dirty_ = true; }
  bool IsDirty() const { return dirty_; }
  bool IsDamaged() const { return damaged_; }
  const std::string& LastError() const { return error_; }
  const std::filesystem::path& File() const { return file_; }

  // The stand-in for HKEY_CURRENT_USER.
  SXRegKey& Root() { return *root_; }

  // $XDG_CONFIG_HOME (or ~/.config)/ideora/registry; empty when neither is set.
  static std::filesystem::path DefaultPath();

  // The text form of a store, and its parser (false, with the reason, on any damage).
  static std::string Serialize(const SXRegKey& root);
  static bool Parse(const std::string& text, SXRegKey& root, std::string& error);

 private:
  std::filesystem::path file_;
  std::unique_ptr<SXRegKey> root_;
  bool dirty_ = false;
  bool damaged_ = false;
  int holds_ = 0;
  std::string error_;
};

// The process's store, at DefaultPath(), loaded on first use.
CSXRegistry& SXGetRegistry();
