#pragma once
// How planning objects reach their kernel: change brackets, the event manager, other managers
// and the kernel properties.

#include <cstdint>
#include <optional>

#include "framework/core/SXString.h"
#include "framework/io/CSXArch.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/rtti/SXCachedCast.h"

class CLPEventManager;

// Opens a change bracket on construction and closes it on destruction.
class LPChange {
 public:
  explicit LPChange(const CSXObject& object) : context_(object.GetContext()) {
    if (context_) context_->BeginChange();
  }
  ~LPChange() {
    if (context_) context_->EndChange();
  }
  LPChange(const LPChange&) = delete;
  LPChange& operator=(const LPChange&) = delete;

 private:
  CSXContext* context_;
};

CLPEventManager* LPEvents(const CSXObject& object);

// Asked for many times for every task made: the cast's answer is kept (see SXCachedCast).
template <class T>
T* LPManager(const CSXObject& object, ll_ClassID classId) {
  CSXObjectManager* om = object.GetObjectManager();
  return om ? SXCachedCast<T>(om->GetManager(classId)) : nullptr;
}

// Kernel properties; nothing when the property is not set or the kernel has no store.
std::optional<int32_t> LPGetIntProperty(const CSXObject& object, int32_t id);
std::optional<double> LPGetDoubleProperty(const CSXObject& object, int32_t id);
std::optional<SXString> LPGetStringProperty(const CSXObject& object, int32_t id);
void LPSetIntProperty(const CSXObject& object, int32_t id, int32_t value);
void LPSetBoolProperty(const CSXObject& object, int32_t id, bool value);
void LPSetDoubleProperty(const CSXObject& object, int32_t id, double value);

// The stored kernel version of the file being loaded (-1 when none).
int32_t LPStoredVersion(const CSXObject& object);

// Managers of kernel version 1 files stored the list of their objects; the list is rebuilt from
// the objects themselves, so loading reads past it. Does nothing when storing or for newer files.
void LPSkipVersion1ObjectList(const CSXObject& manager, CSXArch& ar);

// Ids of the kernel properties the planning kernel reads.
namespace LPProp {
enum : int32_t {
  OldScheduling = 257,
  HoursPerDay = 258,
  HoursPerWeek = 259,
  DaysPerMonth = 260,
  TaskName = 272,
  TaskCounter = 273,
  ProjectName = 274,
  ProjectCounter = 275,
  DefaultStart = 278,
};
}
