#pragma once
// A set of pointers ordered by address, for the links between broadcasters and listeners. Most
// objects keep one or two links, so one entry lives inside the set, a few share one sorted heap
// array, and only a large set (a style or a tool machine that hears thousands of objects) becomes
// a tree. Iteration order is address order in every form.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

template <class T>
class CSXPtrSet {
  using Tree = std::set<T*>;

 public:
  // Past this many entries the sorted array becomes a tree, so that an insert never moves more.
  static constexpr uint32_t kArrayLimit = 32;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T* const&;

    const_iterator() = default;
    reference operator*() const { return tree_ ? *node_ : *at_; }
    const_iterator& operator++() {
      if (tree_) {
        ++node_;
      } else {
        ++at_;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& o) const {
      return tree_ ? node_ == o.node_ : at_ == o.at_;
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
  using value_type = T*;
  using size_type = size_t;

  CSXPtrSet() = default;
  CSXPtrSet(std::initializer_list<T*> items) {
    for (T* p : items) insert(p);
  }
  CSXPtrSet(const CSXPtrSet& other) {
    for (T* p : other) insert(p);
  }
  CSXPtrSet(CSXPtrSet&& other) noexcept { swap(other); }
  CSXPtrSet& operator=(const CSXPtrSet& other) {
    if (this != &other) {
      CSXPtrSet copy(other);
      swap(copy);
    }
    return *this;
  }
  CSXPtrSet& operator=(CSXPtrSet&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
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

  size_t count(T* p) const {
    if (IsTree()) return tree_->count(p);
    T* const* items = Items();
    T* const* at = std::lower_bound(items, items + size_, p, std::less<T*>());
    return at != items + size_ && *at == p ? 1 : 0;
  }

  // The bool is false when p was already in the set.
  std::pair<const_iterator, bool> insert(T* p) {
    if (IsTree()) {
      auto [node, added] = tree_->insert(p);
      return {const_iterator(node), added};
    }
    T** items = Items();
    T** at = std::lower_bound(items, items + size_, p, std::less<T*>());
    const size_t index = static_cast<size_t>(at - items);
    if (at != items + size_ && *at == p) return {const_iterator(at), false};
    if (size_ == kArrayLimit) {
      ToTree();
      return insert(p);
    }
    if (size_ == capacity_) Grow();
    items = Items();
    std::move_backward(items + index, items + size_, items + size_ + 1);
    items[index] = p;
    ++size_;
    return {const_iterator(items + index), true};
  }

  size_t erase(T* p) {
    if (IsTree()) {
      const size_t erased = tree_->erase(p);
      if (tree_->empty()) clear();
      return erased;
    }
    T** items = Items();
    T** at = std::lower_bound(items, items + size_, p, std::less<T*>());
    if (at == items + size_ || *at != p) return 0;
    std::move(at + 1, items + size_, at);
    --size_;
    if (size_ <= 1 && capacity_ > 1) ToInline();
    return 1;
  }

  void clear() {
    if (IsTree()) {
      delete tree_;
    } else if (capacity_ > 1) {
      delete[] heap_;
    }
    one_ = nullptr;
    size_ = 0;
    capacity_ = 1;
  }

  void swap(CSXPtrSet& other) noexcept {
    std::swap(one_, other.one_);  // the widest member of the union carries every form
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  bool operator==(const CSXPtrSet& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
  }
  bool operator!=(const CSXPtrSet& other) const { return !(*this == other); }

 private:
  // capacity_ 0 marks the tree; 1 the single entry inside; more a heap array.
  bool IsTree() const { return capacity_ == 0; }
  T** Items() { return capacity_ > 1 ? heap_ : &one_; }
  T* const* Items() const { return capacity_ > 1 ? heap_ : &one_; }

  void Grow() {
    const uint32_t capacity = capacity_ < 4 ? 4 : std::min(capacity_ * 2, kArrayLimit);
    auto** grown = new T*[capacity];
    std::copy(Items(), Items() + size_, grown);
    if (capacity_ > 1) delete[] heap_;
    heap_ = grown;
    capacity_ = capacity;
  }

  void ToInline() {
    T** heap = heap_;
    one_ = size_ == 1 ? heap[0] : nullptr;
    delete[] heap;
    capacity_ = 1;
  }

  void ToTree() {
    auto tree = std::make_unique<Tree>(Items(), Items() + size_);
    if (capacity_ > 1) delete[] heap_;
    tree_ = tree.release();
    size_ = 0;
    capacity_ = 0;
  }

  union {
    T* one_ = nullptr;
    T** heap_;
    Tree* tree_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = 1;
};
