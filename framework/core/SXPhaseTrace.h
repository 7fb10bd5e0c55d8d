#pragma once
// Named marks along a long operation (opening a document: each file item read, finished, the
// step committed), so that a benchmark can tell where the time and memory go. Without a
// recorder a mark costs one load and a test.

#include <functional>
#include <string_view>

class SXPhaseTrace {
 public:
  using Recorder = std::function<void(std::string_view phase)>;
  // The recorder hears every mark until replaced; an empty one switches the marks off.
  static void SetRecorder(Recorder recorder);
  static bool IsOn() { return on_; }
  static void Mark(std::string_view phase) {
    if (on_) Record(phase);
  }

 private:
  static void Record(std::string_view phase);
  static inline bool on_ = false;
};
