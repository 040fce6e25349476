// Audio: a beep every second through the SDL_mixer backend (silent headless), printing whether
// the source reports itself playing.
#include "engine/Audio.h"

#include "ExampleMain.h"
#include "engine/Current.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {
class Beeper : public engine::ComponentT<Beeper> {
 public:
  static constexpr const char* kTypeName = "Beeper";
  void OnFrame() override {
    auto* a = object()->GetComponent<engine::AudioSource>();
    if (engine::FrameClock::Now() >= m_next) {
      a->Play();
      m_next += 1;
    }
    if (a->IsPlaying() != m_was) engine::Log::Info(a->IsPlaying() ? "playing" : "stopped");
    m_was = a->IsPlaying();
  }

 private:
  float m_next = 0;
  bool m_was = false;
};
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "audio", [] {
    auto* o = engine::SceneObject::Create("Speaker");
    o->AddComponent<engine::AudioSource>()->clip = "common/demo-beep.wav";
    o->AddComponent<Beeper>();
  });
}
