// The running scene as JSON, for debugging and for tests that check what a scripted run did.
#pragma once
#include <string>

namespace engine {

/// Scene dumps.
///
/// Shape: { "frame", "scene", "screen": {width, height},
///          "camera": null | {path, position[3], rotation[4], orthographic, halfHeight,
///                            fieldOfView, aspect, viewport{x, y, width, height},
///                            backgroundColor[4]},
///          "objects": [ {name, path, active, activeInTree, position[3], rotation[4] (x y z w),
///                        scale[3], screenRect? {x, y, width, height} (UI objects, pixels, origin
///                        bottom-left), components: [ {type, enabled, ...} ]} ] }
/// Component extras: colliders "bounds" (world units); Text / WorldText "text"; InputField "text"
/// (what it shows) and "focused"; Sprite / Image "picture" and "color" (Sprite also
/// "drawOrder"); Line "positions" (world); Toggle "on"; Slider "value"; Button "interactable";
/// Camera its settings; AudioSource "clip", "playing"; VideoPlayer "clip", "playing", "frame".
/// After these come the fields a component adds itself through Component::Describe.
class SceneDump {
 public:
  /// The current runtime's scene as JSON text (compact, or indented by `indent` spaces).
  static std::string ToJson(int indent = -1);
  /// Writes the dump to a file (pretty-printed); false (logged) on failure.
  static bool Write(const std::string& file);
};

}  // namespace engine
