// Source state is kept here so headless runs report the same isPlaying as a real mixer would,
// except that a one-shot clip only ends when a backend says so.
#include "engine/Audio.h"

#include <mutex>

namespace engine {
namespace {
std::shared_ptr<IAudioBackend>& Backend() {
  static std::shared_ptr<IAudioBackend> b;
  return b;
}
}  // namespace

void SetAudioBackend(std::shared_ptr<IAudioBackend> backend) { Backend() = std::move(backend); }
IAudioBackend* GetAudioBackend() { return Backend().get(); }

AudioSource::~AudioSource() {
  if (m_voice >= 0)
    if (auto* b = GetAudioBackend()) b->Stop(m_voice);
}

void AudioSource::Play() {
  IAudioBackend* b = GetAudioBackend();
  if (b && m_voice >= 0) b->Stop(m_voice);
  m_voice = b ? b->Play(clip, loop, volume) : -1;
  m_state = State::Playing;
  ++m_playCount;
}

void AudioSource::Stop() {
  if (auto* b = GetAudioBackend(); b && m_voice >= 0) b->Stop(m_voice);
  m_voice = -1;
  m_state = State::Stopped;
}

void AudioSource::Pause() {
  if (m_state != State::Playing) return;
  if (auto* b = GetAudioBackend(); b && m_voice >= 0) b->Pause(m_voice);
  m_state = State::Paused;
}

void AudioSource::Resume() {
  if (m_state != State::Paused) return;
  if (auto* b = GetAudioBackend(); b && m_voice >= 0) b->Resume(m_voice);
  m_state = State::Playing;
}

bool AudioSource::IsPlaying() const {
  if (m_state != State::Playing) return false;
  if (auto* b = GetAudioBackend(); b && m_voice >= 0) return b->IsActive(m_voice);
  return true;
}

void AudioSource::OnCreate() {
  if (playOnCreate) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
