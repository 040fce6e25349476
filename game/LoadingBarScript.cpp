// The load routine. The engine swaps in a loaded scene at the end of a frame, at the earliest the
// one after the request, and this scene goes with it; so the bar first looks at the load two
// frames on. A load that is ready by then never flashes a number, while a longer one shows its
// progress from that frame until the swap.
#include "game/LoadingBarScript.h"

#include <algorithm>

#include "BaseService/Utils/Culture.h"
#include "engine/Current.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace game {

namespace {
engine::Wait UntilFrame(int64_t frame) {
  return engine::Wait::Until([frame] { return engine::FrameClock::FrameCount() >= frame; });
}
}  // namespace

void LoadingBarScript::OnStart() {
  if (sliderBar) sliderBar->object()->SetActive(false);
}

void LoadingBarScript::OnFrame() {
  if (loadScene) return;
  loadScene = true;
  if (sliderBar) sliderBar->object()->SetActive(true);
  if (loadingText) loadingText->text = "Loading...";
  StartRoutine(LoadNewScene(LoadingSceneName));
}

engine::Routine LoadingBarScript::LoadNewScene(std::string sceneName) {
  m_operation = engine::Scenes::LoadAsync(sceneName);
  const std::shared_ptr<engine::SceneLoad> op = m_operation;
  int64_t frame = engine::FrameClock::FrameCount() + 2;
  for (;;) {
    co_yield UntilFrame(frame++);
    if (op->IsDone()) break;
    const float p = std::clamp(op->Progress() / 0.9f, 0.0f, 1.0f);
    if (sliderBar) sliderBar->SetValue(p);
    if (loadingText)
      loadingText->text = BaseService::Utils::Culture::FormatPattern(p * 100.0f, 2) + "%";
  }
}

}  // namespace game
