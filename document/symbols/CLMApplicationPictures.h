#pragma once
// The application's pictures as the map's draw managers ask for them: quick symbols from the
// symbol library in the set the "QSymbolSetStyle" preference chooses (0 "Modern", 1 "Classic"),
// and cliparts through the clipart source the application gives it.

#include <cstdint>
#include <functional>

#include "document/symbols/CLMQSymbolLibrary.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"

class CLMApplicationPictures : public ILMApplicationPictures {
 public:
  using ClipartSource = std::function<ISXPicture*(int32_t index)>;

  explicit CLMApplicationPictures(CLMQSymbolLibrary* symbols) : symbols_(symbols) {}

  ISXPicture* GetClipartImage(int32_t index) override {
    return clipart_ ? clipart_(index) : nullptr;
  }
  bool HasClipart(int32_t index) override { return clipartKnown_ && clipartKnown_(index); }
  ISXPicture* GetQuickSymbolImage(int32_t symbol) override {
    return symbols_ ? symbols_->GetSymbol(symbolSet_, symbol) : nullptr;
  }

  void SetSymbolSet(int32_t set) { symbolSet_ = set; }
  int32_t GetSymbolSet() const { return symbolSet_; }
  void SetClipartSource(ClipartSource source) { clipart_ = std::move(source); }
  // Answers whether the library has a picture under an index, loaded or not.
  void SetClipartCheck(std::function<bool(int32_t index)> known) {
    clipartKnown_ = std::move(known);
  }

 private:
  CLMQSymbolLibrary* symbols_;
  int32_t symbolSet_ = CLMQSymbolLibrary::kSetModern;
  ClipartSource clipart_;
  std::function<bool(int32_t index)> clipartKnown_;
};
