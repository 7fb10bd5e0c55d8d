#pragma once
// Objects of one store marked by id, for the checks after a load. A store's ids are dense, so a
// bit per id costs far less than a hash set of the tens of thousands of nodes, rows or cells a
// large outline loads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CSXGridIdMarks {
 public:
  explicit CSXGridIdMarks(size_t ids = 0) : words_((ids + kBits - 1) / kBits) {}

  // True when the id was not marked before; false too for no id. Asked of every row and cell
  // of a load: words of bits rather than a vector<bool>, whose every access costs a call.
  bool Mark(int32_t id) {
    if (id < 0) return false;
    const auto at = static_cast<size_t>(id);
    const size_t word = at / kBits;
    if (word >= words_.size()) words_.resize(std::max(word + 1, words_.size() * 2));
    const uint64_t bit = uint64_t{1} << (at % kBits);
    if (words_[word] & bit) return false;
    words_[word] |= bit;
    return true;
  }
  bool IsMarked(int32_t id) const {
    if (id < 0) return false;
    const auto at = static_cast<size_t>(id);
    return at / kBits < words_.size() && (words_[at / kBits] >> (at % kBits) & 1) != 0;
  }

 private:
  static constexpr size_t kBits = 64;
  std::vector<uint64_t> words_;
};
