// World-space drawing components: sprites, lines and text, drawn by the main camera.
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

/// A picture from the packaged art (SVG or PNG), placed in world units.
struct Sprite {
  std::string path;           ///< relative to the assets folder, e.g. "scenes/game/cow.svg"
  float pixelsPerUnit = 100;  ///< art pixels per world unit (SVG: user units per world unit)
  Vector2 pivot{0.5f, 0.5f};  ///< the point of the picture placed at the object's position
  /// True when no picture is set.
  bool empty() const { return path.empty(); }
  bool operator==(const Sprite&) const = default;
};

/// Draws a sprite at its object's transform.
class SpriteRenderer : public ComponentT<SpriteRenderer> {
 public:
  static constexpr const char* kTypeName = "SpriteRenderer";
  Sprite sprite;
  Color color = Color::White();  ///< tint
  int sortingOrder = 0;          ///< higher draws on top
  bool flipX = false, flipY = false;
  /// When non-zero, the picture is drawn at this size in world units instead of its own.
  Vector2 drawSize{};
};

/// A polyline with a width and a colour; switch it with `set_enabled`.
class LineRenderer : public ComponentT<LineRenderer> {
 public:
  static constexpr const char* kTypeName = "LineRenderer";
  std::vector<Vector3> positions;
  bool useWorldSpace = false;  ///< false: positions are in the object's local space
  float width = 0.1f;          ///< world units
  Color color = Color::White();
  int sortingOrder = 0;
  bool roundCaps = true;
};

/// Horizontal and vertical placement of text in its box.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

/// Text drawn in world space at its object's position.
class TextMesh : public ComponentT<TextMesh> {
 public:
  static constexpr const char* kTypeName = "TextMesh";
  std::string text;
  std::string font;            ///< font file relative to the assets folder; empty: the default font
  float characterSize = 0.5f;  ///< height of a line in world units
  Color color = Color::White();
  TextAnchor anchor = TextAnchor::MiddleCenter;
  int sortingOrder = 100;
  bool bold = false;
};

}  // namespace engine
