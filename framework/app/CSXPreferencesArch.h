#pragma once
// An archive over the application's settings: named groups nest as keys under the application's
// root key, and named values are written while storing and read while loading, so a component
// writes one exchange routine for both directions. Uses no file of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/CSXAppProperty.h"
#include "framework/io/CSXArch.h"

struct SXStringPair {
  SXString name;
  SXString value;
};

class CSXPreferencesArch : public CSXArch {
  SX_DECLARE_RTTI(CSXPreferencesArch)

 public:
  // Opens the root group over the shared store of id 1; without it every operation fails.
  explicit CSXPreferencesArch(bool loading);
  // Closes what is still open and writes the changes to the settings file.
  ~CSXPreferencesArch() override;

  // Storing creates, loading opens the subgroup of the current group; a group missing while
  // loading answers false and the current group stays.
  virtual bool OpenGroup(SXStringView name);
  // False with only the root group open.
  virtual bool CloseGroup();

  // The archive's own typed primitives stay reachable beside the named forms below.
  using CSXArch::ReadDouble;
  using CSXArch::ReadInt;
  using CSXArch::ReadString;
  using CSXArch::WriteDouble;
  using CSXArch::WriteInt;
  using CSXArch::WriteString;

  // Only while storing, into the current group.
  virtual bool WriteBinary(SXStringView name, const void* data, uint32_t size);
  virtual bool WriteDouble(SXStringView name, double value);
  virtual bool WriteInt(SXStringView name, int value);
  virtual bool WriteString(SXStringView name, SXStringView value);
  // Only while loading; a missing value, a value of another kind or a block larger than the
  // capacity fails and leaves the destination unchanged. ReadBinary answers the bytes read.
  virtual uint32_t ReadBinary(SXStringView name, void* buffer, uint32_t capacity);
  virtual bool ReadDouble(SXStringView name, double& value);
  virtual bool ReadInt(SXStringView name, int& value);
  virtual bool ReadString(SXStringView name, SXString& value);
  // Write while storing, read while loading. A block reads only when it has exactly `size` bytes.
  virtual bool ExchangeBinary(SXStringView name, void* buffer, uint32_t size);
  virtual bool ExchangeDouble(SXStringView name, double& value);
  virtual bool ExchangeInt(SXStringView name, int& value);
  virtual bool ExchangeString(SXStringView name, SXString& value);
  virtual bool WriteStringPair(const SXStringPair& pair);
  // The next value of the current group, as text (empty when it is not a string); false, and
  // the pair unchanged, after the last.
  virtual bool ReadNextStringPair(SXStringPair& pair);

  size_t GetGroupDepth() const { return groups_.size(); }

 private:
  struct Group {
    SXHKEY key;
    uint32_t position;
  };
  SXHKEY Current() const { return groups_.empty() ? nullptr : groups_.back().key; }

  std::shared_ptr<CSXAppProperty> store_;
  std::vector<Group> groups_;
};
