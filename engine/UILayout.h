// Screen rectangles of UI objects: anchors, pivot, anchored position and size, scaled from the
// canvas's reference resolution. Shared by the renderer, the event system and scripted presses,
// so what is drawn is exactly what is clicked.
#pragma once
#include <optional>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Canvas;
class Transform;

/// One laid-out UI object.
struct UINode {
  Transform* transform = nullptr;
  Canvas* canvas = nullptr;  ///< the root canvas it belongs to
  Rect pixels;               ///< on-screen rectangle in pixels, origin bottom-left
  float scale = 1;           ///< pixels per reference unit, local scales included
};

/// The popup overlay's parts in pixels (origin bottom-left), shared by drawing and clicking.
struct PopupLayout {
  Rect box, title, text, button;
  float fontPixels = 16;  ///< text size in pixels
};

/// Lays out screen-space UI.
class UILayout {
 public:
  /// The pixel area a canvas covers: the main camera's viewport when it asks for that, else the
  /// screen.
  static Rect CanvasArea(const Canvas& canvas);
  /// Pixels per reference unit for a canvas laid over `area` (width/height matched
  /// logarithmically).
  static float CanvasScale(const Canvas& canvas, Rect area);
  /// A child rectangle inside its parent's; `unitScale` converts the child's reference units
  /// (anchored position, size delta) to the parent's units.
  static Rect ChildRect(const Rect& parent, const Transform& child, Vector2 unitScale = {1, 1});
  /// Every drawable UI object in draw order: canvases by drawOrder (ties in creation order),
  /// each subtree depth first, parents before children. Inactive objects are left out, and so is
  /// a toggle's "Checkmark" child while the toggle is off.
  static std::vector<UINode> Layout();
  /// The on-screen rectangle of one object under an active canvas, or none.
  static std::optional<Rect> ScreenRect(const Transform* transform);
  /// Where the popup overlay's parts sit on a screen of this size.
  static PopupLayout Popup(int screenWidth, int screenHeight);
};

}  // namespace engine
