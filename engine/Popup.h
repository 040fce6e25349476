// Message popups: one button, returns at once. Desktop draws them as a modal overlay; Android and
// iOS install a native backend behind the same seam.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// A popup waiting for the player.
struct PopupMessage {
  std::string title;
  std::string text;
  std::string button = "Ok";
  std::function<void()> onClose;
};

/// Native dialog seam.
class IPopupBackend {
 public:
  virtual ~IPopupBackend() = default;
  /// Shows the popup; must return at once and call `onClose` when dismissed.
  virtual void Show(const PopupMessage& message) = 0;
};

/// Shows message popups. Without a native backend the engine keeps a queue that the renderer
/// draws on top of everything and that a click (or Return/Escape) dismisses.
class MessagePopup {
 public:
  /// Shows a message with a title, a text and one "Ok" button; returns at once.
  static void Show(const std::string& title, const std::string& text,
                   std::function<void()> onClose = {});
  /// Installs a native backend (null: the engine's overlay).
  static void SetBackend(std::shared_ptr<IPopupBackend> backend);
  /// The overlay popup on top, or null.
  static const PopupMessage* Top();
  /// Dismisses the overlay popup on top.
  static void DismissTop();
  /// All overlay popups waiting, oldest first.
  static std::vector<PopupMessage> Pending();
  /// Clears every overlay popup (tests).
  static void Clear();
};

}  // namespace engine
