/*
 * Synthesises short tones and plays them through ALSA on one worker thread. Play puts a sound id
 * into the single slot pending_ and wakes Run, which takes the id, makes the samples and writes
 * them to a device opened for that sound. mutex_ guards pending_, busy_ and stop_, and is released
 * during output so that Play can queue the next sound meanwhile.
 */
#include "shell/platform/CLMAlsaSound.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <numbers>

#include "shell/format/CLMCountdown.h"

namespace {
void Tone(std::vector<int16_t>& out, double hz, double seconds, double volume) {
  const int n = static_cast<int>(seconds * CLMAlsaSound::kRate);
  // The fade is 5 ms, or a quarter of a very short tone, and avoids clicks at the ends: 0.07 s
  // gives 1543 samples and a fade of 110.
  const int fade = std::min(n / 4, CLMAlsaSound::kRate / 200);
  for (int i = 0; i < n; ++i) {
    double envelope = 1.0;
    if (i < fade) envelope = static_cast<double>(i) / fade;
    if (n - i < fade) envelope = static_cast<double>(n - i) / fade;
    const double v = std::sin(2.0 * std::numbers::pi * hz * i / CLMAlsaSound::kRate);
    out.push_back(static_cast<int16_t>(v * envelope * volume * 32767.0));
  }
}
}  // namespace

CLMAlsaSound::CLMAlsaSound(std::string device) : device_(std::move(device)) {}

CLMAlsaSound::~CLMAlsaSound() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Drops a queued sound; one already playing is finished, because join waits for Output to
    // return.
    pending_ = 0;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::vector<int16_t> CLMAlsaSound::Samples(int32_t soundId) {
  std::vector<int16_t> out;
  if (soundId == CLMCountdown::kShortSound) {
    Tone(out, 1320.0, 0.07, 0.35);
  } else if (soundId == CLMCountdown::kFinalSound) {
    Tone(out, 988.0, 0.18, 0.4);
    Tone(out, 784.0, 0.18, 0.4);
    Tone(out, 659.0, 0.36, 0.4);
  }
  return out;
}

void CLMAlsaSound::Play(int32_t soundId) {
  if (Samples(soundId).empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    pending_ = soundId;
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

void CLMAlsaSound::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return pending_ == 0 && !busy_; });
}

void CLMAlsaSound::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || pending_ != 0; });
    if (stop_) break;
    const int32_t id = pending_;
    pending_ = 0;
    // Set under the same lock that clears pending_, so WaitIdle cannot see an idle moment between
    // the two.
    busy_ = true;
    lock.unlock();
    const bool ok = Output(Samples(id));
    (ok ? played_ : failed_).fetch_add(1);
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

bool CLMAlsaSound::Output(const std::vector<int16_t>& samples) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  bool ok = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate,
                               1, 100000) >= 0;
  size_t done = 0;
  int recoveries = 0;
  while (ok && done < samples.size()) {
    const snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
    if (n < 0) {
      // An underrun is recovered a few times; anything else ends the sound.
      ok = ++recoveries <= 3 && snd_pcm_recover(pcm, static_cast<int>(n), 1) >= 0;
      continue;
    }
    // A write may take fewer frames than offered; in mono one frame is one sample.
    done += static_cast<size_t>(n);
  }
  // Closing without draining would cut off what is still in the buffer.
  if (ok) snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  return ok;
}
