// The process-wide configuration: built once on the main thread, then read from any thread.
#pragma once
#include <memory>
#include <optional>
#include <string_view>

#include "BaseService/Configuration/Config.h"

namespace BaseService::Configuration {

/// The static entry point to the current configuration. Publication is atomic: a reader on
/// any thread sees either no configuration or a completely built one. A published model is
/// never freed while the process runs, so a pointer read once stays valid even after a
/// replacement.
class AppConfig {
 public:
  AppConfig() = delete;

  /// The current configuration; null until the first initialization.
  static const Config* CurrentConfig();
  /// Replaces the current configuration (null allowed).
  static void SetCurrentConfig(std::unique_ptr<const Config> config);

  /// Reads "AppConfig.xml" from the working directory into a new current configuration, unless
  /// one is already current and `reinitialize` is false. The first initialization wins, also
  /// when two threads race.
  static void Initialize(bool reinitialize);
  /// The same guard, then a configuration read from `xmlText` (the file when unset).
  static void Initialize(std::optional<std::string_view> xmlText, bool reinitialize);

  /// Test-only: forgets the current configuration so the next initialization reads again.
  static void ResetForTesting();
};

}  // namespace BaseService::Configuration
