// Packaged assets: text resources by name and paths of art, sound and video files.
#pragma once
#include <optional>
#include <string>

namespace engine {

/// Access to the packaged assets folder.
class Resources {
 public:
  /// The assets folder: PAILTAP_ASSETS_DIR, else the build's packaged folder, else set by the host.
  static std::string AssetsDir();
  /// Overrides the assets folder (host option, tests).
  static void SetAssetsDir(std::string dir);
  /// Full path of an asset given relative to the assets folder ("scenes/game/cow.svg").
  static std::string Path(const std::string& relative);
  /// The text resource `name` ("AppConfig" reads text/AppConfig.xml, else text/AppConfig.txt);
  /// none when it does not exist or cannot be read.
  static std::optional<std::string> LoadText(const std::string& name);
};

}  // namespace engine
