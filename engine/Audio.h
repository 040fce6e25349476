// Audio sources over clips the project ships; the mixer behind them is a seam (silent headless).
#pragma once
#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {

/// The sound device behind the sources; the desktop host installs one over SDL_mixer.
class IAudioBackend {
 public:
  virtual ~IAudioBackend() = default;
  /// Starts `clip` (relative to the assets folder) from its beginning; returns a voice id or -1.
  virtual int Play(const std::string& clip, bool loop, float volume) = 0;
  virtual void Stop(int voice) = 0;
  virtual void Pause(int voice) = 0;
  virtual void Resume(int voice) = 0;
  /// Whether the voice is still sounding (false once a one-shot clip ended).
  virtual bool IsActive(int voice) = 0;
};

/// Installs the process-wide audio backend (null: silent).
void SetAudioBackend(std::shared_ptr<IAudioBackend> backend);
/// The installed backend or null.
IAudioBackend* GetAudioBackend();

/// A sound source on a scene object.
class AudioSource : public ComponentT<AudioSource> {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  AudioSource() = default;
  AudioSource(const AudioSource& o)
      : ComponentT(o), clip(o.clip), loop(o.loop), volume(o.volume), playOnCreate(o.playOnCreate) {}
  ~AudioSource() override;

  std::string clip;  ///< relative to the assets folder, e.g. "audio/fx/click.wav"
  bool loop = false;
  float volume = 1;
  bool playOnCreate = false;

  /// Plays the clip from its start.
  void Play();
  /// Stops; the next Play starts from the beginning.
  void Stop();
  /// Pauses where it is.
  void Pause();
  /// Continues a paused clip.
  void Resume();
  /// True while playing (not paused, not finished).
  bool IsPlaying() const;
  /// Number of Play calls so far (tests and the headless host read it).
  int PlayCount() const { return m_playCount; }

  void OnCreate() override;
  void OnDisable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  State m_state = State::Stopped;
  int m_voice = -1;
  int m_playCount = 0;
};

}  // namespace engine
