#pragma once
// dynamic_cast with its answers kept per virtual table. A load walks hundreds of thousands of
// objects of a few dozen types and asks each the same question, and a cast across a deep
// hierarchy with virtual bases costs a hundred times a table look-up.
//
// The table is keyed by the virtual table pointer the object's part holds (first in every
// polymorphic part under the Itanium ABI), not by its type: that pointer names the complete
// type, which part of it the cast starts from, and whether the object is still being built or
// torn down (those phases use virtual tables of their own), and each of these fixes both the
// answer and its offset. The table is per thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class To, class From>
To* SXCachedCast(From* object) {
  static_assert(std::is_polymorphic_v<From>, "a cached cast starts from a polymorphic type");
  using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
  if (!object) return nullptr;
  struct SEntry {
    const void* vtable;
    std::ptrdiff_t offset;
    bool found;
  };
  constexpr size_t kEntries = 32;
  thread_local SEntry table[kEntries] = {};
  const void* vtable = nullptr;
  std::memcpy(&vtable, static_cast<const void*>(object), sizeof vtable);
  const auto key = reinterpret_cast<uintptr_t>(vtable);
  SEntry& e = table[(key ^ (key >> 4) ^ (key >> 9)) % kEntries];
  if (e.vtable != vtable) {
    To* answer = dynamic_cast<To*>(object);
    const auto* at = reinterpret_cast<const char*>(object);
    e = {vtable, answer ? reinterpret_cast<const char*>(answer) - at : 0, answer != nullptr};
    return answer;
  }
  return e.found ? reinterpret_cast<To*>(reinterpret_cast<Byte*>(object) + e.offset) : nullptr;
}
