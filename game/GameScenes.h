// The game's scenes: the intro clip, the loading bar and the farm itself.
#pragma once

namespace game {

/// Registers "IntroScene", "LoadingScene" and "GameScene" with the scene manager.
void RegisterGameScenes();

/// Builds the farm: camera, scenery, the cow and its udders, the pail, hints, texts, buttons,
/// panels.
void BuildGameScene();
/// Builds the intro: a black camera and the player of the intro clip.
void BuildIntroScene();
/// Builds the loading screen: logo, progress bar and text, loading "GameScene".
void BuildLoadingScene();

}  // namespace game
