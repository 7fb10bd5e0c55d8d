#pragma once
// The kernel properties: numbered document-wide settings kept by the manager of class id 2,
// undoable like every model value, stored with the kernel and announced by event 1.

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "framework/core/SXString.h"
#include "framework/kernel/CSXObjectManager.h"
#include "framework/values/CSXVariant.h"

// Property ids used across the program.
enum SXKernelPropertyId : int32_t {
  kPropOldPlanningSetting = 257,  // bool; carried over from old files
  kPropHoursPerDay = 258,         // int
  kPropHoursPerWeek = 259,        // int
  kPropDaysPerMonth = 260,        // int
  kPropTaskWord = 272,            // text: name shown for a task
  kPropTaskCounter = 273,         // int: number of the next task name; absent means 1
  kPropProjectWord = 274,         // text: name shown for a project (page)
  kPropProjectCounter = 275,      // int: number of the next page name; absent means 1
  kPropResourceWord = 276,        // text: name shown for a resource
  kPropResourceCounter = 277,     // int: number of the next resource name; absent means 1
  kPropDefaultStart = 278,        // double: default start date (day number)
  kPropTitle = 288,               // text: document properties copied into the file's
  kPropSubject = 289,             //   document information before saving
  kPropAuthor = 290,
  kPropEmail = 291,
  kPropManager = 292,
  kPropCompany = 293,
  kPropComments = 294,
  kPropUnused296 = 296,          // int; read by nothing
  kPropCustomImageMode = 297,    // int: the custom image exists when 1 or 2
  kPropCustomImageId = 298,      // int: id in the custom-picture store, -1 none
  kPropPrintSize = 300,          // int: 0 actual size, 1 zoom, 2 fit
  kPropPrintFit = 301,           // int: zoom or page count that goes with the print size
  kPropPrintMargin = 302,        // double: print margin in centimetres
  kPropPrintCuttingMarks = 303,  // bool
  kPropAutoNumbering = 304,      // bool: automatic numbering of topics (map and outline)
  kPropBackgroundColour = 305,   // int: page background colour, 0x00BBGGRR
  kPropBackgroundPicture = 306,  // int: background picture selector, -1 plain colour
  kPropBackgroundFile = 307,     // text: background picture file
  kPropLandscape = 308,          // bool: landscape page orientation
};

enum class SXKernelPropertyType { kBool, kInt, kDouble, kText };

// One property of the table: its type and its defaults. `setBy` tells who sets the default:
// the kernel set-ups, the map document, or nobody (absent until first written). Numbers (bool,
// int, double) are in `number`, texts (UTF-8) in `text`; the planning-only kernel's defaults
// where they differ; `today` marks the map kernel's 278, the current date.
struct SXKernelPropertyInfo {
  enum Setter { kKernelSetup, kMapDocument, kNobody };
  int32_t id;
  SXKernelPropertyType type;
  Setter setBy;
  double number;
  double numberPlanning;
  const char* text;
  const char* textPlanning;
  bool today;
};

std::span<const SXKernelPropertyInfo> GetKernelPropertyTable();
const SXKernelPropertyInfo* FindKernelPropertyInfo(int32_t id);

class ISXKernelProperty {
 public:
  virtual ~ISXKernelProperty() = default;
  virtual void SetBool(int32_t id, bool value) = 0;
  virtual void SetString(int32_t id, const SXString& value) = 0;
  virtual void SetDouble(int32_t id, double value) = 0;
  virtual void SetInt(int32_t id, int32_t value) = 0;
  // The stored value, or null when the id was never set.
  virtual const CSXVariant* GetProperty(int32_t id) = 0;
};

// The values by id. Steps write one or two of them (the counter of a new topic's name), so a
// snapshot shares the table of its predecessors and keeps its own writes beside it: a copy for
// the undo history costs those writes, not the table.
class CSXKernelPropertyProp : public CSXStateUndoObjectData {
 public:
  bool IsEqual(const ISXStateUndoObjectData& other) const override;
  void CopyFrom(const ISXStateUndoObjectData& other) override;

  // The value of an id, or null.
  const CSXVariant* Find(int32_t id) const;
  void Set(int32_t id, CSXVariant value);
  size_t Size() const;
  // Calls f(int32_t id, const CSXVariant&) for every value in id order.
  template <class F>
  void ForEach(F f) const {
    static const std::map<int32_t, CSXVariant> kNone;
    const std::map<int32_t, CSXVariant>& shared = shared_ ? *shared_ : kNone;
    auto a = shared.begin();
    auto b = recent_.begin();
    while (a != shared.end() || b != recent_.end()) {
      if (b == recent_.end() || (a != shared.end() && a->first < b->first)) {
        f(a->first, a->second);
        ++a;
      } else {
        if (a != shared.end() && a->first == b->first) ++a;
        f(b->first, b->second);
        ++b;
      }
    }
  }

 private:
  // Past this many own writes they are folded with the shared table into a new one.
  static constexpr size_t kMaxRecent = 8;
  std::shared_ptr<const std::map<int32_t, CSXVariant>> shared_;
  // Written since the shared table was made; these win over its entries.
  std::map<int32_t, CSXVariant> recent_;
};

class CSXKernelProperty : public CSXKernelManager, public ISXKernelProperty {
 public:
  static constexpr ll_ClassID kClassID = ll_KernelProperty;

  explicit CSXKernelProperty(CSXContext* context) : CSXKernelManager(context) {}
  static CSXObject* Create(CSXContext* context) { return new CSXKernelProperty(context); }

  ll_ClassID GetClassID() const override { return kClassID; }
  bool IsKindOf(ll_ClassID classId) const override { return classId == kClassID; }
  std::unique_ptr<CSXStateUndoObjectData> CreateStateData() const override {
    return std::make_unique<CSXKernelPropertyProp>();
  }
  void Serialize(CSXArch& ar) override;

  void SetBool(int32_t id, bool value) override;
  void SetString(int32_t id, const SXString& value) override;
  void SetDouble(int32_t id, double value) override;
  void SetInt(int32_t id, int32_t value) override;
  const CSXVariant* GetProperty(int32_t id) override;
  // Stores any value; equal values change nothing.
  void SetValue(int32_t id, const CSXVariant& value);

  // Typed reads with a fallback for an absent property.
  bool GetBool(int32_t id, bool fallback = false);
  int32_t GetInt(int32_t id, int32_t fallback = 0);
  double GetDouble(int32_t id, double fallback = 0.0);
  SXString GetString(int32_t id, const SXString& fallback = SXString());

 private:
  CSXKernelPropertyProp* State() { return static_cast<CSXKernelPropertyProp*>(GetCurrentState()); }
  // For reading: the snapshot as it stands, without taking a working one of its own.
  const CSXKernelPropertyProp* ReadState() {
    if (const auto* state = static_cast<const CSXKernelPropertyProp*>(PeekCurrentState()))
      return state;
    return State();
  }
  void Store(int32_t id, CSXVariant value);
};

// The property store of a kernel's object manager, or null.
CSXKernelProperty* GetKernelProperties(CSXObjectManager& objectManager);

// The defaults that the map document gives its kernel (ids 288 to 308), in table order.
void SetDocumentPropertyDefaults(CSXKernelProperty& properties);
