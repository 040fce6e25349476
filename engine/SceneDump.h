// The running scene as JSON, for debugging and for tests that check what a scripted run did.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

/// Scene dumps.
///
/// Shape: { "frame", "scene", "screen": {width, height},
///          "camera": null | {path, position[3], rotation[4], orthographic, orthographicSize,
///                            fieldOfView, aspect, viewport{x, y, width, height},
///                            backgroundColor[4]},
///          "objects": [ {name, path, activeSelf, activeInHierarchy, position[3], rotation[4] (x y
///          z w),
///                        scale[3], screenRect? {x, y, width, height} (UI objects, pixels, origin
///                        bottom-left), components: [ {type, enabled, ...} ]} ] }
/// Component extras: colliders "bounds" (world units); Text / TextMesh "text"; InputField "text"
/// (what it shows) and "focused"; SpriteRenderer / Image "sprite" and "color"; LineRenderer
/// "positions" (world); Toggle "isOn"; Slider "value"; Button "interactable"; Camera its settings;
/// AudioSource "clip", "playing"; VideoPlayer "clip", "playing", "frame".
class SceneDump {
 public:
  /// The current runtime's scene.
  static nlohmann::json ToJson();
  /// Writes the dump to a file (pretty-printed); false (logged) on failure.
  static bool Write(const std::string& file);
};

}  // namespace engine
