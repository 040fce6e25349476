// Where the game keeps its files on this machine.
#pragma once
#include <filesystem>

namespace engine {

/// Folders the platform gives the application.
class Paths {
 public:
  /// The application's data folder: the one set by SetDataDir, else PAILTAP_DATA_DIR, else
  /// $XDG_DATA_HOME/pailtap, else ~/.local/share/pailtap. It may not exist yet.
  static std::filesystem::path DataDir();
  /// Makes `dir` the data folder (the host's --data-dir); an empty path goes back to the default.
  static void SetDataDir(const std::filesystem::path& dir);
  /// The data folder as the environment gives it, ignoring SetDataDir.
  static std::filesystem::path DefaultDataDir();
};

}  // namespace engine
