#pragma once
// Plays one of the program's sounds by its resource id without waiting for it to end.

#include <cstdint>

class ILMSoundPlayer {
 public:
  virtual ~ILMSoundPlayer() = default;
  virtual void Play(int32_t soundId) = 0;
};
