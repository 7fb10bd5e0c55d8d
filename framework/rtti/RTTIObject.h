#pragma once
// The virtual base of every framework class (derive from it virtually, so that a class with several
// framework bases has one RTTIObject part): which record is my class, am I of a given class,
// and give me my part of a given class. Classes declare their record with SX_DECLARE_RTTI and
// define it with SX_IMPLEMENT_RTTI, naming their direct bases in declaration order. Every framework
// object carries the liveness guard (framework/core/CSXAlive.h), so that whoever calls out while
// holding one can tell afterwards whether it survived.

#include "framework/core/CSXAlive.h"
#include "framework/rtti/ClassID.h"

class RTTIObject {
 public:
  static const ClassID classID;

  virtual ~RTTIObject() = default;
  virtual const ClassID* GetClassID() const { return &classID; }
  virtual bool IsKindOf(const ClassID* record) const;
  // The object's part of the given class, or null when the object has no such part.
  virtual void* CastTo(const ClassID* record);
  // Responders subscribe and unsubscribe their commands here.
  virtual void SubscribeHook() {}
  virtual void UnsubscribeHook() {}

  // False from the moment this object is destroyed.
  CSXAliveWatch WatchAlive() const { return m_alive.HasLife() ? m_alive.Watch() : FirstWatch(); }

 protected:
  // For a destructor that still calls out: ends the watches before it does.
  void EndAlive() { m_alive.Kill(); }
  // The token, for a base that takes its watches another way (CSXObjectT, whose watches name it:
  // a store object that is also an RTTIObject keeps one token, not two).
  const CSXAliveToken& AliveToken() const { return m_alive; }
  // The token's first watch; every later one shares its record. A base that takes its watches
  // another way takes the first one so.
  virtual CSXAliveWatch FirstWatch() const { return m_alive.Watch(); }

 private:
  CSXAliveToken m_alive;
};

// Cast through the base list of a record: the own record gives the whole object, any other is
// asked of each direct base in order (each answers with its own part, adjusted by the compiler).
template <class Self, class... Bases>
void* SXCastToImpl(Self* self, const ClassID* record) {
  if (record == nullptr) return nullptr;
  if (record == &Self::classID) return static_cast<void*>(self);
  void* part = nullptr;
  ((part = part != nullptr ? part : static_cast<Bases*>(self)->Bases::CastTo(record)), ...);
  return part;
}

// In the class body; leaves the access at public.
#define SX_DECLARE_RTTI(Class)                 \
 public:                                       \
  static const ClassID classID;                \
  const ClassID* GetClassID() const override { \
    return &classID;                           \
  }                                            \
  void* CastTo(const ClassID* record) override;

// SX_IMPLEMENT_RTTI(Class, Base1, Base2...): record named after the class, registered by name;
// up to four direct bases. SX_IMPLEMENT_RTTI_NAMED gives the record another name. A template
// class writes the two definitions by hand in the same way.
#define SX_IMPLEMENT_RTTI(Class, ...) SX_IMPLEMENT_RTTI_NAMED(Class, #Class, __VA_ARGS__)
#define SX_IMPLEMENT_RTTI_NAMED(Class, name, ...)                         \
  const ClassID Class::classID(0, 0, name, SX_RTTI_RECORDS(__VA_ARGS__)); \
  void* Class::CastTo(const ClassID* record) {                            \
    return SXCastToImpl<Class, __VA_ARGS__>(this, record);                \
  }

#define SX_RTTI_RECORD(Base) &Base::classID
#define SX_RTTI_RECORDS(...) SX_RTTI_MAP(SX_RTTI_RECORD, __VA_ARGS__)

// Applies a macro to up to four arguments, comma-separated.
#define SX_RTTI_MAP(m, ...) \
  SX_RTTI_PICK(__VA_ARGS__, SX_RTTI_MAP4, SX_RTTI_MAP3, SX_RTTI_MAP2, SX_RTTI_MAP1)(m, __VA_ARGS__)
#define SX_RTTI_PICK(a, b, c, d, name, ...) name
#define SX_RTTI_MAP1(m, a) m(a)
#define SX_RTTI_MAP2(m, a, b) m(a), m(b)
#define SX_RTTI_MAP3(m, a, b, c) m(a), m(b), m(c)
#define SX_RTTI_MAP4(m, a, b, c, d) m(a), m(b), m(c), m(d)

// Typed forms of CastTo and IsKindOf by the target class's record.
template <class T>
T* SXCastTo(RTTIObject* object) {
  return object == nullptr ? nullptr : static_cast<T*>(object->CastTo(&T::classID));
}
template <class T>
const T* SXCastTo(const RTTIObject* object) {
  if (object == nullptr) return nullptr;
  return static_cast<const T*>(const_cast<RTTIObject*>(object)->CastTo(&T::classID));
}
template <class T>
bool SXIsKindOf(const RTTIObject* object) {
  return object != nullptr && object->IsKindOf(&T::classID);
}
