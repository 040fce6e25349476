// The intro: leaves for the game scene when the clip has played to its end or cannot be played.
#pragma once
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Video.h"

namespace game {

/// Listens to the intro's video player and loads "GameScene" at its end or on its error.
class VideoControler : public engine::ComponentT<VideoControler> {
 public:
  static constexpr const char* kTypeName = "VideoControler";
  VideoControler() = default;
  VideoControler(const VideoControler& o) : ComponentT(o), videoPlayer(o.videoPlayer) {}

  /// The player of the intro clip.
  engine::Ref<engine::VideoPlayer> videoPlayer;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void EndReached(engine::VideoPlayer& player);
  void ErrorReceived(engine::VideoPlayer& player, const std::string& message);
  int m_endToken = 0;
  int m_errorToken = 0;
};

}  // namespace game
