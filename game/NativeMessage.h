// The device's native message dialog: a title, a text and one "Ok" button.
#pragma once
#include <string>

namespace game {

/// Constructing one shows the dialog and returns at once; nothing waits for or reacts to the
/// button. Main thread only, like every other scene change.
class NativeMessage {
 public:
  /// Shows `message` under `title` with a single "Ok" button.
  NativeMessage(const std::string& title, const std::string& message);
};

}  // namespace game
