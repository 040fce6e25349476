// World-space drawing components: sprites, lines and text, drawn by the main camera.
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

/// A picture from the packaged art (SVG or PNG), placed in world units.
struct Picture {
  std::string path;           ///< relative to the assets folder, e.g. "scenes/game/cow.svg"
  float pixelsPerUnit = 100;  ///< art pixels per world unit (SVG: user units per world unit)
  Vector2 pivot{0.5f, 0.5f};  ///< the point of the picture placed at the object's position
  /// True when no picture is set.
  bool empty() const { return path.empty(); }
  bool operator==(const Picture&) const = default;
};

/// Draws a sprite at its object's transform.
class Sprite : public ComponentT<Sprite> {
 public:
  static constexpr const char* kTypeName = "Sprite";
  Picture picture;
  Color color = Color::White();  ///< tint
  int drawOrder = 0;             ///< higher draws on top
  bool flipX = false, flipY = false;
  /// When non-zero, the picture is drawn at this size in world units instead of its own.
  Vector2 drawSize{};
};

/// A polyline with a width and a colour; switch it with `SetEnabled`.
class Line : public ComponentT<Line> {
 public:
  static constexpr const char* kTypeName = "Line";
  std::vector<Vector3> positions;
  bool worldSpace = false;  ///< false: positions are in the object's local space
  float width = 0.1f;       ///< world units
  Color color = Color::White();
  int drawOrder = 0;
  bool roundCaps = true;
};

/// Horizontal and vertical placement of text in its box.
enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

/// Text drawn in world space at its object's position.
class WorldText : public ComponentT<WorldText> {
 public:
  static constexpr const char* kTypeName = "WorldText";
  std::string text;
  std::string font;         ///< font file relative to the assets folder; empty: the default font
  float lineHeight = 0.5f;  ///< height of a line in world units
  Color color = Color::White();
  Align anchor = Align::Center;
  int drawOrder = 100;
  bool bold = false;
};

}  // namespace engine
