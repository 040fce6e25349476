// The ordinary end-of-game panel.
#pragma once
#include "engine/Component.h"
#include "game/GameEndTableBase.h"

namespace game {

/// Opened after a game that set no new best score.
class GameEndTable : public engine::ComponentT<GameEndTable, GameEndTableBase> {
 public:
  /// Type name in scene dumps.
  static constexpr const char* kTypeName = "GameEndTable";
  GameEndTable() = default;
  /// Template copies keep their references.
  GameEndTable(const GameEndTable&) = default;
};

}  // namespace game
