#pragma once
// The native file container: a format tag, a version, the number of items, and per item its id
// followed directly by the item's own payload, in ascending id order.

#include <cstdint>
#include <set>
#include <vector>

#include "framework/io/CSXArch.h"

class CSXSerializationManager;

class ISXSerializationItem {
 public:
  ISXSerializationItem() = default;
  ISXSerializationItem(const ISXSerializationItem&) = delete;
  ISXSerializationItem& operator=(const ISXSerializationItem&) = delete;
  virtual ~ISXSerializationItem();

  // Writes or reads the payload by the archive's direction; false when the data is malformed.
  virtual bool Serialize(CSXArch& ar) = 0;
  virtual void Prepare(CSXArch& ar) { (void)ar; }
  // After the whole container was read or written.
  virtual void Finish(CSXArch& ar) { (void)ar; }
  // After a load failed anywhere, also in a later item: takes back what the item read.
  virtual void Abort(CSXArch& ar) { (void)ar; }
  virtual int32_t GetId() const = 0;
  CSXSerializationManager* GetOwner() const { return owner_; }

 private:
  friend class CSXSerializationManager;
  CSXSerializationManager* owner_ = nullptr;
};

class CSXSerializationManager {
 public:
  static constexpr int32_t kDefaultVersion = 4;
  static constexpr int32_t kDefaultFormatId = 0x37898563;
  // The four bytes "QVID" of the native map file, as the little-endian int32 that holds them.
  static constexpr int32_t kMapFormatId = 0x44495651;
  static constexpr int32_t kMapVersion = 11;

  CSXSerializationManager() = default;
  CSXSerializationManager(const CSXSerializationManager&) = delete;
  CSXSerializationManager& operator=(const CSXSerializationManager&) = delete;
  virtual ~CSXSerializationManager();

  virtual void SetVersion(int32_t version) { version_ = version; }
  virtual int32_t GetVersion() const { return version_; }
  virtual void SetFormatId(int32_t tag) { formatId_ = tag; }
  virtual void AddAcceptedId(int32_t tag) { accepted_.insert(tag); }
  virtual int32_t GetFormatId() const { return formatId_; }
  virtual bool AcceptsId(int32_t tag) const { return tag == formatId_ || accepted_.count(tag); }
  int32_t GetLoadedVersion() const { return loadedVersion_; }

  // Makes the manager the item's owner; an item already owned elsewhere moves here.
  void AddItem(ISXSerializationItem* item);
  void RemoveItem(ISXSerializationItem* item);
  ISXSerializationItem* FindItem(int32_t id) const;
  const std::vector<ISXSerializationItem*>& GetItems() const { return items_; }

  // The whole container, storing or loading by the archive's direction; true on success. A
  // failed load tells every item (Abort), so that nothing of it stays.
  bool Serialize(CSXArch& ar);

 private:
  bool Load(CSXArch& ar);

  std::vector<ISXSerializationItem*> items_;  // not owned
  int32_t loadedVersion_ = -1;
  int32_t version_ = kDefaultVersion;
  int32_t formatId_ = kDefaultFormatId;
  std::set<int32_t> accepted_;
};
