// Marks the objects of the hand hint; the game controller shows and hides them.
#pragma once
#include "engine/Component.h"

namespace game {

/// Marker of the hand hint and its circle. It has no behaviour of its own.
class HandIcon : public engine::ComponentT<HandIcon> {
 public:
  static constexpr const char* kTypeName = "HandIcon";
};

}  // namespace game
