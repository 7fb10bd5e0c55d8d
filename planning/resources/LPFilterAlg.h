/*
 * Narrows a walk over a manager's list to the items a caller's predicate accepts, by overriding
 * the Matches hook of the list algorithm.
 */
#pragma once
// A list filter that selects the items of a manager's list by a predicate.

#include <cstdint>
#include <functional>
#include <utility>

#include "planning/core/IteratorT.h"

template <class T, class Source, class Item>
class CLPFilterAlgT : public CLPListAlgT<T, Source> {
 public:
  using Predicate = std::function<bool(const Item*)>;
  CLPFilterAlgT(const Source* source, int32_t direction, Predicate predicate)
      : CLPListAlgT<T, Source>(source, direction), predicate_(std::move(predicate)) {
    // Called here and not from the base constructor, where Matches would not yet dispatch to this
    // override and predicate_ would not exist.
    this->SkipUnmatched();
  }
  CLPFilterAlgT* Clone() const override { return new CLPFilterAlgT(*this); }

 protected:
  bool Matches(int32_t index) const override {
    const Item* item = this->source_->GetListItem(index);
    return item && predicate_(item);
  }

 private:
  Predicate predicate_;
};
