// Frame routines as C++20 coroutines: `co_yield Wait::Seconds(1.5f)` or `co_yield
// Wait::NextFrame()`.
#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

/// What a routine waits for before it runs again.
struct Wait {
  enum class Kind { NextFrame, Seconds, Until };
  Kind kind = Kind::NextFrame;
  float seconds = 0;
  std::function<bool()> until;
  /// Resume in the next frame.
  static Wait NextFrame() { return {}; }
  /// Resume once this many seconds of frame time have passed.
  static Wait Seconds(float s) { return {Kind::Seconds, s, {}}; }
  /// Resume in the first frame in which `condition` holds.
  static Wait Until(std::function<bool()> condition) {
    return {Kind::Until, 0, std::move(condition)};
  }
};

/// A coroutine owned by a component and advanced by the engine once per frame.
class Routine {
 public:
  struct promise_type {
    Wait current;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(Wait w) {
      current = std::move(w);
      return {};
    }
    void return_void() {}
    void unhandled_exception() { throw; }
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : m_handle(h) {}
  Routine(Routine&& o) noexcept
      : m_handle(std::exchange(o.m_handle, {})),
        m_resumeAt(o.m_resumeAt),
        m_suspendFrame(o.m_suspendFrame) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      m_handle = std::exchange(o.m_handle, {});
      m_resumeAt = o.m_resumeAt;
      m_suspendFrame = o.m_suspendFrame;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  /// True once the coroutine has returned.
  bool Done() const { return !m_handle || m_handle.done(); }
  /// Records that the routine just suspended in frame `frame` at frame time `now`: whatever it
  /// waits for, it resumes in a later frame, never in the one that asked.
  void MarkSuspended(double now, int64_t frame) {
    m_suspendFrame = frame;
    m_resumeAt = -1;
    if (!Done() && m_handle.promise().current.kind == Wait::Kind::Seconds)
      m_resumeAt = now + m_handle.promise().current.seconds;
  }
  /// Advances the routine if what it waits for has come; `now` is the frame clock.
  void Step(double now, int64_t frame) {
    if (Done() || frame <= m_suspendFrame) return;
    Wait& w = m_handle.promise().current;
    if (w.kind == Wait::Kind::Seconds) {
      if (now + 1e-9 < m_resumeAt) return;
    } else if (w.kind == Wait::Kind::Until) {
      if (w.until && !w.until()) return;
    }
    m_handle.resume();
    MarkSuspended(now, frame);
  }

 private:
  void Destroy() {
    if (m_handle) m_handle.destroy();
    m_handle = {};
  }
  std::coroutine_handle<promise_type> m_handle;
  double m_resumeAt = -1;
  int64_t m_suspendFrame = -1;
};

}  // namespace engine
