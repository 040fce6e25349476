// A small scene that shows every drawing and input piece of the engine at once: sprites (SVG and
// PNG), a line, world text, UI controls and a touchable sprite. Screenshot tests and the frame
// benchmark run it; `pailtap --scene DemoScene` shows it.
#pragma once
#include <string>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

/// Name under which the demonstration scene is registered.
inline constexpr const char* kDemoSceneName = "DemoScene";

/// Registers the demonstration scene under "DemoScene".
void RegisterDemoScene();

/// Keeps its camera's picture at 9:16 and paints the bars black (the game's own screen fitting
/// does the same; the demo carries a copy so the engine can be checked on its own).
class DemoLetterbox : public ComponentT<DemoLetterbox> {
 public:
  static constexpr const char* kTypeName = "DemoLetterbox";
  void OnStart() override { Fit(); }
  void OnFrame() override { Fit(); }
  void OnBeforeCull() override;

 private:
  void Fit();
  int m_w = 0, m_h = 0;
};

/// Flips its sprite's tint each time a touch begins on its collider.
class DemoTouchTint : public ComponentT<DemoTouchTint> {
 public:
  static constexpr const char* kTypeName = "DemoTouchTint";
  Color normal = Color::White();
  Color touched{0.35f, 0.9f, 0.45f, 1};
  /// Touches that hit so far.
  int hits = 0;
  void OnFrame() override;
};

/// Animates the demo's progress bar so a running demo visibly moves.
class DemoProgress : public ComponentT<DemoProgress> {
 public:
  static constexpr const char* kTypeName = "DemoProgress";
  void OnFrame() override;
};

}  // namespace engine
