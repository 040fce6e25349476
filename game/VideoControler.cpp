// Both roads lead to the game: a broken or missing clip must never keep the player in the intro.
#include "game/VideoControler.h"

#include "engine/Current.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"

namespace game {

namespace {
constexpr const char* kGameScene = "GameScene";
}

void VideoControler::OnEnable() {
  engine::VideoPlayer* player = videoPlayer.get();
  if (!player) {
    engine::Log::Warning("VideoControler: no video player; going to the game");
    engine::Scenes::Load(kGameScene);
    return;
  }
  m_endToken = player->ended.Subscribe([this](engine::VideoPlayer& p) { EndReached(p); });
  m_errorToken = player->failed.Subscribe(
      [this](engine::VideoPlayer& p, const std::string& m) { ErrorReceived(p, m); });
}

void VideoControler::OnDisable() {
  // The handlers capture this component; a player that outlives it must not call into it.
  if (engine::VideoPlayer* player = videoPlayer.get()) {
    player->ended.Unsubscribe(m_endToken);
    player->failed.Unsubscribe(m_errorToken);
  }
  m_endToken = m_errorToken = 0;
}

void VideoControler::EndReached(engine::VideoPlayer&) { engine::Scenes::Load(kGameScene); }

void VideoControler::ErrorReceived(engine::VideoPlayer& player, const std::string&) {
  player.failed.Unsubscribe(m_errorToken);
  m_errorToken = 0;
  engine::Scenes::Load(kGameScene);
}

}  // namespace game
