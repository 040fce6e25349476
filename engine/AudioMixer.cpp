// Voices are mixer channels tagged with a generation, so a stale voice id never stops or
// reports on the sound that later reused its channel.
#include "engine/AudioMixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {
// Also the base of the voice ids: id = generation * 32 + channel, so the first sound on channel 5
// gets 1 * 32 + 5 = 37.
constexpr int kChannels = 32;
}

struct AudioMixer::Impl {
  std::map<std::string, Mix_Chunk*> chunks;
  std::vector<int> generation = std::vector<int>(kChannels, 0);

  Mix_Chunk* Chunk(const std::string& clip) {
    auto it = chunks.find(clip);
    if (it != chunks.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(Resources::Path(clip).c_str());
    if (!c) Log::Warning("sound '" + clip + "' cannot be loaded: " + Mix_GetError());
    // A failed load is stored as null too, so a missing clip is warned about once and not read
    // from disk again.
    chunks[clip] = c;
    return c;
  }
  // The channel of a live voice id, or -1.
  int Channel(int voice) const {
    // Play's -1 must stop here: -1 % 32 is -1, which would index before the vector.
    if (voice < 0) return -1;
    const int ch = voice % kChannels, gen = voice / kChannels;
    return generation[static_cast<size_t>(ch)] == gen ? ch : -1;
  }
};

AudioMixer::AudioMixer() : m_impl(std::make_unique<Impl>()) {}

std::shared_ptr<AudioMixer> AudioMixer::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info(std::string("no sound device: ") + SDL_GetError());
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Info(std::string("no sound device: ") + Mix_GetError());
    // Undoes the earlier steps by hand, since no AudioMixer exists yet whose destructor would.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  // The constructor is private, so make_shared cannot reach it.
  return std::shared_ptr<AudioMixer>(new AudioMixer());
}

AudioMixer::~AudioMixer() {
  // Channels stop before their chunks are freed, and chunks go before the device closes.
  Mix_HaltChannel(-1);
  for (auto& [k, c] : m_impl->chunks)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int AudioMixer::Play(const std::string& clip, bool loop, float volume) {
  Mix_Chunk* c = m_impl->Chunk(clip);
  if (!c) return -1;
  // Takes the first free channel, giving -1 when all 32 are busy; a loop count of -1 repeats
  // without end.
  const int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0 || ch >= kChannels) return -1;
  // A channel keeps its last volume, so each Play sets it anew; 0.5 becomes 64 of 128.
  Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  const int gen = ++m_impl->generation[static_cast<size_t>(ch)];
  return gen * kChannels + ch;
}

void AudioMixer::Stop(int voice) {
  const int ch = m_impl->Channel(voice);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  // Retires the id at once: after voice 37 stops, channel 5 is at generation 2 and 37 no longer
  // matches.
  ++m_impl->generation[static_cast<size_t>(ch)];
}

void AudioMixer::Pause(int voice) {
  if (const int ch = m_impl->Channel(voice); ch >= 0) Mix_Pause(ch);
}

void AudioMixer::Resume(int voice) {
  if (const int ch = m_impl->Channel(voice); ch >= 0) Mix_Resume(ch);
}

bool AudioMixer::IsActive(int voice) {
  const int ch = m_impl->Channel(voice);
  // A clip that ended by itself keeps its generation, so the mixer is asked; a paused channel
  // still counts as playing there.
  return ch >= 0 && Mix_Playing(ch) != 0;
}

}  // namespace engine
