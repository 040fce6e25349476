// The end-of-game panel for a new best score.
#pragma once
#include "engine/Component.h"
#include "game/GameEndTableBase.h"

namespace game {

/// Opened after a game whose score is the best of the local table (a tie included).
class GameEndTableRecord : public engine::ComponentT<GameEndTableRecord, GameEndTableBase> {
 public:
  /// Type name in scene dumps.
  static constexpr const char* kTypeName = "GameEndTableRecord";
  GameEndTableRecord() = default;
  /// Template copies keep their references.
  GameEndTableRecord(const GameEndTableRecord&) = default;
};

}  // namespace game
