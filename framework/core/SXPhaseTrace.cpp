/*
 * Holds one process-wide recorder, built on first use, and keeps the on flag true exactly while
 * that recorder is non-empty.
 */
#include "framework/core/SXPhaseTrace.h"

#include <utility>

namespace {
SXPhaseTrace::Recorder& Current() {
  static SXPhaseTrace::Recorder recorder;
  return recorder;
}
}  // namespace

void SXPhaseTrace::SetRecorder(Recorder recorder) {
  Current() = std::move(recorder);
  on_ = static_cast<bool>(Current());
}

void SXPhaseTrace::Record(std::string_view phase) {
  if (const Recorder& recorder = Current()) recorder(phase);
}
