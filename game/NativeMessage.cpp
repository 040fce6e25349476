// Messages go through the engine's popup seam, which a phone build backs with its own dialog.
#include "game/NativeMessage.h"

#include "engine/Popup.h"

namespace game {

NativeMessage::NativeMessage(const std::string& title, const std::string& message) {
  engine::MessagePopup::Show(title, message);
}

}  // namespace game
