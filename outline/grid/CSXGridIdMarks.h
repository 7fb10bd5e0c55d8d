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
  explicit CSXGridIdMarks(size_t ids = 0) : marks_(ids) {}

  // True when the id was not marked before; false too for no id.
  bool Mark(int32_t id) {
    if (id < 0) return false;
    const auto at = static_cast<size_t>(id);
    if (at >= marks_.size()) marks_.resize(std::max(at + 1, marks_.size() * 2));
    if (marks_[at]) return false;
    marks_[at] = true;
    return true;
  }
  bool IsMarked(int32_t id) const {
    return id >= 0 && static_cast<size_t>(id) < marks_.size() && marks_[static_cast<size_t>(id)];
  }

 private:
  std::vector<bool> marks_;
};
