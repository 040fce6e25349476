// The debug log: plain lines on stderr, warnings marked, so a player-facing build can route them.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// Severity of a debug-log line.
enum class LogLevel { Info, Warning, Error };

/// The platform's debug log. Thread-safe; lines are written whole.
class Log {
 public:
  /// An ordinary line.
  static void Info(std::string_view line);
  /// A warning line, written as "warning: " + line.
  static void Warning(std::string_view line);
  /// An error line, written as "error: " + line.
  static void Error(std::string_view line);
  /// Tests capture the log through this; the default sink writes to stderr. Returns the previous
  /// sink.
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static Sink SetSink(Sink sink);
};

}  // namespace engine
