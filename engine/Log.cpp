// Debug log sink with a lock so lines from worker threads never interleave.
#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
// A function-local static is created on first use, so logging works even during static
// initialisation.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
// Access only with LogMutex held. An empty sink means stderr.
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
// The sink runs with the lock held, so it must not log or call SetSink itself: the mutex is not
// recursive.
void Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(LogMutex());
  if (CurrentSink()) {
    CurrentSink()(level, line);
    return;
  }
  const char* prefix = level == LogLevel::Warning ? "warning: "
                       : level == LogLevel::Error ? "error: "
                                                  : "";
  // The explicit length is needed because a string_view may lack a terminating zero.
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}
}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }
Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard lock(LogMutex());
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

}  // namespace engine
