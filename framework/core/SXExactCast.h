#pragma once
// A dynamic_cast that first checks for the exact type. Where the object is nearly always of
// the target class itself (a kernel's managers, its tasks), comparing the type is one pointer
// comparison, where the general cast searches the class graph and compares type names on the
// way; the hot paths of building a map make millions of such casts.

#include <typeinfo>

template <class T, class B>
T* SXExactCast(B* object) {
  if constexpr (requires { static_cast<T*>(object); }) {
    if (object && typeid(*object) == typeid(T)) return static_cast<T*>(object);
  }
  return dynamic_cast<T*>(object);
}
