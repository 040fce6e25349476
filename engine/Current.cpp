// The static conveniences over the current runtime's services; with no runtime each answers as
// an empty world would (no touches, time 0, nothing hit).
#include "engine/Current.h"

#include "engine/Dispatcher.h"
#include "engine/PhysicsWorld.h"
#include "engine/Runtime.h"

namespace engine {
namespace {
// These live as long as the program, so Touches and TypedText can return a reference even when
// there is no runtime to own one.
const std::vector<Touch> kNoTouches;
const std::string kNoText;
Runtime* Rt() { return Runtime::Current(); }
}  // namespace

// The runtime keeps time as a double; the float loses detail as it grows. Past 131,072 s
// neighbouring floats are 1/64 s apart, so long waits should use NowPrecise, as
// Component::StartRoutine does.
float FrameClock::Now() { return Rt() ? static_cast<float>(Rt()->time()) : 0.0f; }
double FrameClock::NowPrecise() { return Rt() ? Rt()->time() : 0.0; }
float FrameClock::Delta() { return Rt() ? static_cast<float>(Rt()->frameDelta()) : 0.0f; }
int64_t FrameClock::FrameCount() { return Rt() ? Rt()->frameCount() : 0; }

// Without a runtime this falls back to the system's time and not to zero.
LocalDateTime WallClock::Now() { return Rt() ? Rt()->WallNow() : SystemNow(); }
LocalDateTime WallClock::SystemNow() {
  return LocalDateTime::FromSystem(std::chrono::system_clock::now());
}

int Screen::Width() { return Rt() ? Rt()->screenWidth() : 0; }
int Screen::Height() { return Rt() ? Rt()->screenHeight() : 0; }
float Screen::Dpi() { return Rt() ? Rt()->screenDpi() : 0.0f; }

float Random::Unit() {
  const uint64_t r = Rt() ? Rt()->NextRandom() : 0;
  // The top 24 bits give 0 to 16,777,215, and dividing by that largest value makes both 0 and 1
  // reachable. Without a runtime the result is 0.
  return static_cast<float>(static_cast<double>(r >> 40) / static_cast<double>((1ull << 24) - 1));
}
float Random::Range(float min, float max) { return min + (max - min) * Unit(); }
int Random::Range(int min, int max) {
  // Also keeps the modulo below from dividing by zero. For Range(3, 7) the remainder is 0 to 3, so
  // the result is 3 to 6.
  if (max <= min) return min;
  const uint64_t r = Rt() ? Rt()->NextRandom() : 0;
  return min + static_cast<int>(r % static_cast<uint64_t>(max - min));
}
Vector3 Random::InUnitSphere() {
  // Rejection sampling keeps the distribution uniform in volume.
  for (int i = 0; i < 64; ++i) {
    // Braces evaluate left to right, so x, y and z take their numbers in a fixed order and a
    // seeded run repeats.
    const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
  // A point of the cube lands in the sphere about 52% of the time, so 64 misses in a row
  // practically need a missing runtime: then each draw is (-1, -1, -1), whose squared length is 3,
  // and the origin is returned.
  return {};
}

int Input::TouchCount() { return Rt() ? static_cast<int>(Rt()->input().touches().size()) : 0; }
Touch Input::TouchAt(int index) {
  if (!Rt()) return {};
  const auto& t = Rt()->input().touches();
  // Tested while still signed, since a negative index cast to size_t would become huge.
  if (index < 0 || index >= static_cast<int>(t.size())) return {};
  return t[static_cast<size_t>(index)];
}
const std::vector<Touch>& Input::Touches() { return Rt() ? Rt()->input().touches() : kNoTouches; }
bool Input::PrimaryPressed() { return Rt() && Rt()->input().buttonDown(); }
bool Input::PrimaryHeld() { return Rt() && Rt()->input().buttonHeld(); }
bool Input::PrimaryReleased() { return Rt() && Rt()->input().buttonUp(); }
Vector3 Input::PointerPosition() {
  if (!Rt()) return {};
  const Vector2 p = Rt()->input().pointer();
  return {p.x, p.y, 0};
}
bool Input::KeyPressed(Key key) { return Rt() && Rt()->input().KeyDown(key); }
const std::string& Input::TypedText() { return Rt() ? Rt()->input().typedText() : kNoText; }

PointHit Physics::PointQuery(Vector2 origin, Vector2 direction, float distance) {
  return Rt() ? Rt()->physics().PointQuery(origin, direction, distance) : PointHit{};
}
Collider* Physics::ColliderAt(Vector2 point) { return PointQuery(point, {0, 0}, 0).collider; }

void Scenes::Register(const std::string& name, SceneDefinition definition) {
  SceneRegistry::Register(name, std::move(definition));
}
void Scenes::Register(const std::string& name, std::function<void()> build) {
  SceneRegistry::Register(name, SceneDefinition{std::move(build), {}});
}
std::vector<std::string> Scenes::Names() { return SceneRegistry::Names(); }
bool Scenes::Exists(const std::string& name) { return SceneRegistry::Lookup(name).has_value(); }
void Scenes::Load(const std::string& name) {
  if (Rt()) Rt()->scenes().Load(name, Rt()->frameCount());
}
std::shared_ptr<SceneLoad> Scenes::LoadAsync(const std::string& name) {
  if (!Rt()) return std::make_shared<SceneLoad>();  // never completes without a runtime
  return Rt()->scenes().LoadAsync(name, Rt()->frameCount());
}
std::string Scenes::ActiveName() { return Rt() ? Rt()->scenes().ActiveName() : std::string(); }

void PostToMainThread(std::function<void()> fn) {
  if (Rt()) Rt()->mainQueue().Post(std::move(fn));
}

// The queue is looked up here, on the calling thread, and handed over as a weak pointer, so the
// worker's handle alone does not keep it alive. Without a runtime that pointer is empty, but the
// worker is still started.
void RunInBackground(std::function<void()> work, std::function<void()> continuation) {
  std::weak_ptr<MainThreadQueue> queue;
  if (Rt()) queue = Rt()->mainQueuePtr();
  StartWorker(std::move(work), std::move(continuation), std::move(queue));
}

}  // namespace engine
