// Time and chance as plain state: the frame clock, the wall clock and the random generator that a
// runtime owns and advances once per frame. Nothing here knows of scenes or of the runtime.
#pragma once
#include <chrono>
#include <cstdint>

namespace engine {

/// Local wall-clock time: 100 ns ticks since 0001-01-01T00:00 local time, with the UTC offset in
/// force.
struct LocalDateTime {
  int64_t ticks = 0;
  int32_t utcOffsetMinutes = 0;
  /// Seconds from `earlier` to this, in double precision.
  double SecondsSince(const LocalDateTime& earlier) const {
    return static_cast<double>(ticks - earlier.ticks) / 1e7;
  }
  bool operator==(const LocalDateTime&) const = default;
  /// The system's local time at `when`.
  static LocalDateTime FromSystem(std::chrono::system_clock::time_point when);
};

/// How the clocks advance.
enum class ClockMode {
  RealTime,  ///< frame clock and wall clock follow the system clocks
  FixedStep  ///< every clock advances by the fixed step per frame, so a scripted run is
             ///< deterministic
};

/// The frame clock, the frame duration and the wall clock of one runtime.
class Clocks {
 public:
  Clocks();
  /// Chooses how the clocks advance; `step` is the frame duration for FixedStep.
  void SetMode(ClockMode mode, double step);
  /// Starts a frame: the first one lasts 0 s, later ones the step or the time really passed.
  void Advance(bool firstFrame);
  /// Seconds since start-up at the beginning of this frame.
  double time() const { return m_time; }
  /// Duration of the last frame in seconds.
  double frameDelta() const { return m_delta; }
  /// Seconds really passed since start-up, whatever the mode.
  double SecondsSinceStart() const;
  /// Local time now; in fixed-step runs it advances with the frames.
  LocalDateTime WallNow() const;

 private:
  ClockMode m_mode = ClockMode::RealTime;
  double m_step = 1.0 / 60.0;
  double m_time = 0;
  double m_delta = 0;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastFrame;
  LocalDateTime m_wallAtStart;
};

/// Uniform random numbers (xorshift64*: small, fast and plenty for decoration).
class RandomSource {
 public:
  /// Restarts the sequence; 0 picks the fixed default seed.
  void Seed(uint64_t seed) { m_state = seed ? seed : kDefaultSeed; }
  /// The next 64 random bits.
  uint64_t Next() {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return m_state * 2685821657736338717ull;
  }

 private:
  static constexpr uint64_t kDefaultSeed = 0x9E3779B97F4A7C15ull;
  uint64_t m_state = kDefaultSeed;
};

}  // namespace engine
