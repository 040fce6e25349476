// The device's native question dialog: a title, a text, a confirming and a refusing button, and
// the portal's address handed along.
#pragma once
#include <functional>
#include <string>

namespace game {

/// A two-button dialog. Nothing in the game opens one yet; it is kept ready for a question.
class NativeDialog {
 public:
  /// Shows a dialog on the platform's popup plugin; installed by a phone build.
  using Plugin = std::function<void(const NativeDialog&)>;

  /// A dialog with the buttons "Yes" and "No".
  NativeDialog(std::string title, std::string message);
  /// A dialog with the given button labels.
  NativeDialog(std::string title, std::string message, std::string yesButtonText,
               std::string noButtonText);

  /// Replaces the address handed to the dialog.
  void SetUrlString(std::string url) { urlString = std::move(url); }
  /// Asks the popup plugin to show the dialog; the answer is not observed. Without a plugin (the
  /// desktop) the engine's one-button popup shows the question with the confirming label.
  void init() const;

  /// Installs the platform's plugin (empty: the engine's popup).
  static void SetPlugin(Plugin plugin);

  /// Dialog title.
  const std::string& Title() const { return title; }
  /// Dialog text.
  const std::string& Message() const { return message; }
  /// Label of the confirming button.
  const std::string& YesButton() const { return yesButton; }
  /// Label of the refusing button.
  const std::string& NoButton() const { return noButton; }

  /// The address handed to the dialog: the portal's web page unless replaced.
  std::string urlString;

 private:
  std::string title;
  std::string message;
  std::string yesButton;
  std::string noButton;
};

}  // namespace game
