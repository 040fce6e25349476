// The desktop sound device: an audio backend over SDL_mixer, installed by the windowed host.
#pragma once
#include <memory>

#include "engine/Audio.h"

namespace engine {

/// Plays the project's clips through SDL_mixer, one mixer channel per voice.
class AudioMixer : public IAudioBackend {
 public:
  /// Opens the sound device; null (logged) when there is none, and the game stays silent.
  static std::shared_ptr<AudioMixer> Open();
  ~AudioMixer() override;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int Play(const std::string& clip, bool loop, float volume) override;
  void Stop(int voice) override;
  void Pause(int voice) override;
  void Resume(int voice) override;
  bool IsActive(int voice) override;

  struct Impl;

 private:
  AudioMixer();
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
