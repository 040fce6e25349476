// Audio: a beep every second through the SDL_mixer backend (silent headless), printing whether
// the source reports itself playing.
#include "engine/Audio.h"

#include "ExampleMain.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {
class Beeper : public engine::ComponentT<Beeper> {
 public:
  static constexpr const char* kTypeName = "Beeper";
  void Update() override {
    auto* a = gameObject()->GetComponent<engine::AudioSource>();
    if (engine::Time::time() >= m_next) {
      a->Play();
      m_next += 1;
    }
    if (a->isPlaying() != m_was) engine::Debug::Log(a->isPlaying() ? "playing" : "stopped");
    m_was = a->isPlaying();
  }

 private:
  float m_next = 0;
  bool m_was = false;
};
}  // namespace

int main(int argc, char** argv) {
  return RunExample(argc, argv, "audio", [] {
    auto* o = engine::GameObject::Create("Speaker");
    o->AddComponent<engine::AudioSource>()->clip = "common/demo-beep.wav";
    o->AddComponent<Beeper>();
  });
}
