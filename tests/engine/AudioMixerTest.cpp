// The SDL_mixer backend on SDL's silent "dummy" device, which plays in real time without hardware.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/AudioMixer.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace engine {
namespace {

// Each test opens its own mixer, or is skipped when none can be opened. TearDown runs after a skip
// as well, so it has to cope with a null mixer.
class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before Open, because SDL reads the variable when it starts its audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    mixer = AudioMixer::Open();
    if (!mixer) GTEST_SKIP() << "SDL's dummy audio driver is not available";
  }
  void TearDown() override {
    // The backend is unset before the test drops its own reference, so the mixer does not stay
    // registered for later tests.
    SetAudioBackend(nullptr);
    mixer.reset();
    unsetenv("SDL_AUDIODRIVER");
  }
  std::shared_ptr<AudioMixer> mixer;
};

TEST_F(AudioMixerTest, OneShotVoiceEndsByItselfAndStaleIdsAreInert) {
  const int voice = mixer->Play("common/demo-beep.wav", false, 0.5f);
  ASSERT_GE(voice, 0);
  EXPECT_TRUE(mixer->IsActive(voice));
  // The clip lasts a quarter of a second.
  for (int i = 0; i < 200 && mixer->IsActive(voice); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop gives up after 200 waits of 10 ms, about 2 s, so a voice that never ends fails here
  // instead of hanging the test.
  EXPECT_FALSE(mixer->IsActive(voice));

  const int looped = mixer->Play("common/demo-beep.wav", true, 1);
  ASSERT_GE(looped, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(mixer->IsActive(looped)) << "a looping clip keeps sounding past its length";
  mixer->Stop(looped);
  EXPECT_FALSE(mixer->IsActive(looped));
  mixer->Stop(voice);  // long gone: must not touch whatever uses its channel now
  EXPECT_EQ(mixer->Play("common/no-such.wav", false, 1), -1);
}

TEST_F(AudioMixerTest, SourceReportsPlayingPausedAndStoppedThroughTheBackend) {
  SetAudioBackend(mixer);
  Runtime rt;
  auto* src = SceneObject::Create("Music")->AddComponent<AudioSource>();
  src->clip = "common/demo-beep.wav";
  // Looping keeps the short clip from running out between checks, so a false from IsPlaying comes
  // from Pause or Stop.
  src->loop = true;
  src->Play();
  EXPECT_TRUE(src->IsPlaying());
  src->Pause();
  EXPECT_FALSE(src->IsPlaying());
  src->Resume();
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  // Resume carries on the same play, so it does not raise the count.
  EXPECT_EQ(src->PlayCount(), 1);
}

}  // namespace
}  // namespace engine
