#pragma once
// The one iterator pattern of the planning kernel: a value object that owns a filter (the
// algorithm) which knows the collection, the position, the direction and the selection.

#include <cstdint>
#include <memory>

template <class T>
class IteratorAlgorithmT {
 public:
  virtual ~IteratorAlgorithmT() = default;
  virtual IteratorAlgorithmT* Clone() const = 0;
  virtual void Next() = 0;
  virtual void Prev() = 0;
  virtual bool IsEnd() const = 0;
  // At the end: null for pointer types, nothing for value types.
  virtual void Get(T& out) const = 0;
  virtual bool IsEqual(const IteratorAlgorithmT& other) const = 0;
};

template <class T>
class IteratorT {
 public:
  IteratorT() = default;
  explicit IteratorT(IteratorAlgorithmT<T>* algorithm) : alg_(algorithm) {}
  IteratorT(const IteratorT& other) : alg_(other.alg_ ? other.alg_->Clone() : nullptr) {}
  IteratorT(IteratorT&&) noexcept = default;
  IteratorT& operator=(const IteratorT& other) {
    if (this != &other) alg_.reset(other.alg_ ? other.alg_->Clone() : nullptr);
    return *this;
  }
  IteratorT& operator=(IteratorT&&) noexcept = default;
  virtual ~IteratorT() = default;

  bool IsEnd() const { return !alg_ || alg_->IsEnd(); }
  T Get() const {
    T out{};
    if (alg_) alg_->Get(out);
    return out;
  }
  T operator*() const { return Get(); }
  void Next() {
    if (alg_) alg_->Next();
  }
  void Prev() {
    if (alg_) alg_->Prev();
  }
  IteratorT& operator++() {
    Next();
    return *this;
  }
  IteratorT operator++(int) {
    IteratorT before(*this);
    Next();
    return before;
  }
  bool operator==(const IteratorT& other) const {
    if (!alg_ || !other.alg_) return !alg_ && !other.alg_;
    return alg_->IsEqual(*other.alg_);
  }

 private:
  std::unique_ptr<IteratorAlgorithmT<T>> alg_;
};

// A filter over a manager's object list, read live at every step. `Source` answers
// GetListCount() and GetListItem(index) (a pointer that converts to T).
template <class T, class Source>
class CLPListAlgT : public IteratorAlgorithmT<T> {
 public:
  CLPListAlgT(const Source* source, int32_t direction)
      : source_(source), dir_(direction < 0 ? -1 : 1) {
    index_ = dir_ > 0 ? 0 : Count() - 1;
  }
  CLPListAlgT* Clone() const override { return new CLPListAlgT(*this); }
  void Next() override { Step(1); }
  void Prev() override { Step(-1); }
  bool IsEnd() const override { return index_ < 0 || index_ >= Count(); }
  void Get(T& out) const override { out = IsEnd() ? T{} : T(source_->GetListItem(index_)); }
  bool IsEqual(const IteratorAlgorithmT<T>& other) const override {
    auto* o = dynamic_cast<const CLPListAlgT*>(&other);
    return o && o->source_ == source_ && o->index_ == index_;
  }

 protected:
  virtual bool Matches(int32_t index) const {
    (void)index;
    return true;
  }
  // Selecting subclasses call this once after construction.
  void SkipUnmatched() {
    while (!IsEnd() && !Matches(index_)) PlainStep(1);
  }
  void Step(int32_t n) {
    PlainStep(n);
    while (!IsEnd() && !Matches(index_)) PlainStep(n);
  }
  int32_t Count() const { return source_ ? source_->GetListCount() : 0; }
  const Source* source_;

 private:
  void PlainStep(int32_t n) {
    index_ += n * dir_;
    const int32_t count = Count();
    if (index_ >= count) index_ = count;
    if (index_ < 0) index_ = -1;
  }
  int32_t dir_;
  int32_t index_ = 0;
};
