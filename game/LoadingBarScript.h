// The loading scene's bar: loads another scene in the background and shows how far it has got.
#pragma once
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneLoader.h"
#include "engine/UI.h"

namespace game {

/// Starts loading `LoadingSceneName` in its first frame and shows the progress on `sliderBar`
/// and as a percentage in `loadingText`.
class LoadingBarScript : public engine::ComponentT<LoadingBarScript> {
 public:
  static constexpr const char* kTypeName = "LoadingBarScript";

  /// Name of the scene to load.
  std::string LoadingSceneName = "GameScene";
  /// Progress text.
  engine::Ref<engine::Text> loadingText;
  /// Progress bar, 0 to 1.
  engine::Ref<engine::Slider> sliderBar;

  void OnStart() override;
  void OnFrame() override;

  /// Whether the load has been started.
  bool LoadStarted() const { return loadScene; }
  /// The running load, or null before it started.
  std::shared_ptr<engine::SceneLoad> Operation() const { return m_operation; }

 private:
  engine::Routine LoadNewScene(std::string sceneName);
  bool loadScene = false;
  std::shared_ptr<engine::SceneLoad> m_operation;
};

}  // namespace game
