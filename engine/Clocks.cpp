// Wall time from the system's zone database; fixed-step runs derive it from the frame clock.
#include "engine/Clocks.h"

#include <cmath>
#include <ctime>

namespace engine {
namespace {
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar, in ticks.
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000LL;
}  // namespace

// Shifts UTC nanoseconds since 1970 to local ticks since year 1. localtime_r is asked about this
// very instant, so the offset is the one in force then, summer time included. An offset of 120
// minutes adds 120 * 60 * 10,000,000 = 72,000,000,000 ticks.
LocalDateTime LocalDateTime::FromSystem(std::chrono::system_clock::time_point when) {
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(sinceEpoch / 1000000000LL);
  std::tm local{};
  localtime_r(&secs, &local);
  const int32_t offsetMinutes = static_cast<int32_t>(local.tm_gmtoff / 60);
  LocalDateTime r;
  r.utcOffsetMinutes = offsetMinutes;
  r.ticks =
      kTicksAtUnixEpoch + sinceEpoch / 100 + static_cast<int64_t>(offsetMinutes) * 60 * 10000000LL;
  return r;
}

Clocks::Clocks() {
  m_start = m_lastFrame = std::chrono::steady_clock::now();
  m_wallAtStart = LocalDateTime::FromSystem(std::chrono::system_clock::now());
}

// A zero, negative or NaN step fails the test and becomes 1/60 s. The time already counted in
// m_time is kept.
void Clocks::SetMode(ClockMode mode, double step) {
  m_mode = mode;
  m_step = step > 0 ? step : 1.0 / 60.0;
}

void Clocks::Advance(bool firstFrame) {
  if (m_mode == ClockMode::FixedStep) {
    m_delta = firstFrame ? 0.0 : m_step;
  } else {
    const auto now = std::chrono::steady_clock::now();
    m_delta = firstFrame ? 0.0 : std::chrono::duration<double>(now - m_lastFrame).count();
    // Stamped on the first frame too, so the second frame measures from the first and time spent
    // before it stays out of m_time.
    m_lastFrame = now;
  }
  m_time += m_delta;
}

double Clocks::SecondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

LocalDateTime Clocks::WallNow() const {
  if (m_mode == ClockMode::FixedStep) {
    LocalDateTime r = m_wallAtStart;
    // Start-up time plus frame time: m_time 1.5 adds 15,000,000 ticks. The UTC offset stays that
    // of start-up.
    r.ticks += static_cast<int64_t>(std::llround(m_time * 1e7));
    return r;
  }
  return LocalDateTime::FromSystem(std::chrono::system_clock::now());
}

}  // namespace engine
