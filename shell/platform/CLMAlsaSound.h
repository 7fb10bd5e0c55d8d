#pragma once
// The program's sounds through ALSA: short tones we synthesise (a tick, and a falling chime
// when time is up), played on a worker thread so the caller never waits. A new sound replaces
// one that has not started yet. Tests use ALSA's "null" device.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/format/ILMSoundPlayer.h"

class CLMAlsaSound : public ILMSoundPlayer {
 public:
  static constexpr int32_t kRate = 22050;

  explicit CLMAlsaSound(std::string device = "default");
  ~CLMAlsaSound() override;
  CLMAlsaSound(const CLMAlsaSound&) = delete;
  CLMAlsaSound& operator=(const CLMAlsaSound&) = delete;

  void Play(int32_t soundId) override;
  // Mono 16-bit samples of a sound; empty for an unknown id.
  static std::vector<int16_t> Samples(int32_t soundId);

  // Blocks until nothing is queued or playing (tests).
  void WaitIdle();
  int32_t PlayedCount() const { return played_.load(); }
  int32_t FailedCount() const { return failed_.load(); }

 private:
  void Run();
  bool Output(const std::vector<int16_t>& samples);

  std::string device_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::thread worker_;
  int32_t pending_ = 0;  // 0: nothing queued
  bool busy_ = false;
  bool stop_ = false;
  std::atomic<int32_t> played_{0};
  std::atomic<int32_t> failed_{0};
};
