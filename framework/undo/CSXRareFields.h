#pragma once
// CSXRareFields<T>: the fields of a snapshot that most objects leave at their defaults (a task's
// note, hyperlink, costs, deadline), kept in a side block made on the first write of a value
// other than the default. An object without one pays a pointer instead of the whole struct.
//
// T is a copyable struct with `bool Equals(const T&) const` and `bool IsDefault() const`, which
// must hold only when no stored form could tell the values from a new T (compare doubles by
// their bits, so that -0.0 survives a store and a load). Readers use Get(), which answers the
// defaults without a block; writers use Write() or Assign(); copies copy the block.

#include <memory>
#include <utility>

template <class T>
class CSXRareFields {
 public:
  CSXRareFields() = default;
  CSXRareFields(const CSXRareFields& other)
      : block_(other.block_ ? std::make_unique<T>(*other.block_) : nullptr) {}
  CSXRareFields& operator=(const CSXRareFields& other) {
    if (this != &other) block_ = other.block_ ? std::make_unique<T>(*other.block_) : nullptr;
    return *this;
  }
  CSXRareFields(CSXRareFields&&) noexcept = default;
  CSXRareFields& operator=(CSXRareFields&&) noexcept = default;
  ~CSXRareFields() = default;

  const T& Get() const { return block_ ? *block_ : Defaults(); }
  // The block for writing, made on first use.
  T& Write() {
    if (!block_) block_ = std::make_unique<T>();
    return *block_;
  }
  // Takes all the values at once; defaults free the block.
  void Assign(T&& values) {
    if (values.IsDefault()) {
      block_.reset();
    } else {
      Write() = std::move(values);
    }
  }
  bool HasBlock() const { return block_ != nullptr; }
  bool Equals(const CSXRareFields& other) const {
    return block_ == other.block_ || Get().Equals(other.Get());
  }

  static const T& Defaults() {
    static const T defaults;
    return defaults;
  }

 private:
  std::unique_ptr<T> block_;
};
