#pragma once
// A set of pointers in address order, as small as its use allows: the links between
// broadcasters and listeners. Most objects of a large document hear one or two others and are
// heard by few, so one pointer lives inside the set, a few more in one sorted array, and only a
// set with many members (a style every row hears) keeps a tree, which it keeps until emptied.
// Iteration is in address order, as std::set's; any insert or erase ends every iterator.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <set>
#include <utility>

template <class T>
class CSXPtrSet {
  using Tree = std::set<T*>;

 public:
  using value_type = T*;
  using key_type = T*;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T* const&;

    const_iterator() = default;
    reference operator*() const { return tree_ ? *node_ : *at_; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (tree_) {
        ++node_;
      } else {
        ++at_;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const {
      return tree_ == o.tree_ && (tree_ ? node_ == o.node_ : at_ == o.at_);
    }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    friend class CSXPtrSet;
    explicit const_iterator(T* const* at) : at_(at) {}
    explicit const_iterator(typename Tree::const_iterator node) : node_(node), tree_(true) {}

    T* const* at_ = nullptr;
    typename Tree::const_iterator node_{};
    bool tree_ = false;
  };
  using iterator = const_iterator;

  CSXPtrSet() = default;
  CSXPtrSet(std::initializer_list<T*> items) {
    for (T* item : items) insert(item);
  }
  template <class It>
  CSXPtrSet(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }
  CSXPtrSet(const CSXPtrSet& o) {
    for (T* item : o) insert(item);
  }
  CSXPtrSet(CSXPtrSet&& o) noexcept { Steal(o); }
  CSXPtrSet& operator=(const CSXPtrSet& o) {
    if (this != &o) {
      CSXPtrSet copy(o);
      swap(copy);
    }
    return *this;
  }
  CSXPtrSet& operator=(CSXPtrSet&& o) noexcept {
    if (this != &o) {
      clear();
      Steal(o);
    }
    return *this;
  }
  ~CSXPtrSet() { clear(); }

  size_t size() const { return IsTree() ? tree_->size() : size_; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const {
    return IsTree() ? const_iterator(tree_->cbegin()) : const_iterator(Items());
  }
  const_iterator end() const {
    return IsTree() ? const_iterator(tree_->cend()) : const_iterator(Items() + size_);
  }
  size_t count(T* item) const {
    if (IsTree()) return tree_->count(item);
    T* const* items = Items();
    T* const* at = std::lower_bound(items, items + size_, item);
    return at != items + size_ && *at == item ? 1 : 0;
  }

  std::pair<const_iterator, bool> insert(T* item) {
    if (IsTree()) {
      auto [node, fresh] = tree_->insert(item);
      return {const_iterator(typename Tree::const_iterator(node)), fresh};
    }
    T** items = Items();
    T** at = std::lower_bound(items, items + size_, item);
    if (at != items + size_ && *at == item) return {const_iterator(at), false};
    if (size_ == kTreeAt) {
      auto* tree = new Tree(items, items + size_);
      auto [node, fresh] = tree->insert(item);
      FreeArray();
      tree_ = tree;
      capacity_ = kTreeMark;
      size_ = 0;
      return {const_iterator(typename Tree::const_iterator(node)), fresh};
    }
    const size_t index = static_cast<size_t>(at - items);
    if (size_ == capacity_) Grow();
    items = Items();
    std::memmove(items + index + 1, items + index, (size_ - index) * sizeof(T*));
    items[index] = item;
    ++size_;
    return {const_iterator(items + index), true};
  }

  size_t erase(T* item) {
    if (IsTree()) {
      const size_t erased = tree_->erase(item);
      if (tree_->empty()) clear();
      return erased;
    }
    T** items = Items();
    T** at = std::lower_bound(items, items + size_, item);
    if (at == items + size_ || *at != item) return 0;
    std::memmove(at, at + 1, static_cast<size_t>(items + size_ - at - 1) * sizeof(T*));
    --size_;
    if (size_ == 0) clear();
    return 1;
  }

  void clear() {
    if (IsTree()) {
      delete tree_;
    } else {
      FreeArray();
    }
    one_ = nullptr;
    size_ = 0;
    capacity_ = 1;
  }

  void swap(CSXPtrSet& o) noexcept {
    CSXPtrSet held(std::move(o));
    o.Steal(*this);
    Steal(held);
  }

  friend bool operator==(const CSXPtrSet& a, const CSXPtrSet& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const CSXPtrSet& a, const CSXPtrSet& b) { return !(a == b); }

 private:
  // More members than this move into a tree: inserting into and erasing from a long array
  // would cost its length each time.
  static constexpr uint32_t kTreeAt = 32;
  static constexpr uint8_t kTreeMark = UINT8_MAX;

  bool IsTree() const { return capacity_ == kTreeMark; }
  T** Items() { return capacity_ == 1 ? &one_ : array_; }
  T* const* Items() const { return capacity_ == 1 ? &one_ : array_; }
  void FreeArray() {
    if (capacity_ > 1 && !IsTree()) delete[] array_;
  }
  void Grow() {
    const auto capacity = static_cast<uint8_t>(capacity_ * 2);
    T** grown = new T*[capacity];
    std::memcpy(grown, Items(), size_ * sizeof(T*));
    FreeArray();
    array_ = grown;
    capacity_ = capacity;
  }
  // Takes o's members; o is left empty. This set must hold nothing of its own.
  void Steal(CSXPtrSet& o) noexcept {
    // The whole union, whichever member it holds: the inline pointer, the array or the tree.
    std::memcpy(static_cast<void*>(&one_), static_cast<const void*>(&o.one_), sizeof(one_));
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.one_ = nullptr;
    o.size_ = 0;
    o.capacity_ = 1;
  }

  union {
    T* one_ = nullptr;
    T** array_;
    Tree* tree_;
  };
  static_assert(sizeof(T*) == sizeof(T**) && sizeof(T*) == sizeof(Tree*));
  uint32_t size_ = 0;
  // 1: the inline pointer; kTreeMark: the tree. An array never holds more than kTreeAt, so one
  // byte is enough, and an owner that declares the set [[no_unique_address]] keeps its own small
  // members in the bytes after it.
  uint8_t capacity_ = 1;
  static_assert(kTreeAt < kTreeMark);
};
