// The settings panel: the player's nickname on one page, the portal account on the other.
#pragma once
#include <cstdint>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace game {

/// Keeps no state of its own: the connection is the settings store's IsServer and CidE. The
/// account check runs on a worker with copies of the two typed texts; its answer is applied on the
/// main thread.
class SettingsTable : public engine::ComponentT<SettingsTable> {
 public:
  /// Type name in scene dumps.
  static constexpr const char* kTypeName = "SettingsTable";

  // --- Scene references ---------------------------------------------------------------------
  /// Shown while the account is being checked; covers the card so no second attempt starts.
  engine::Ref<engine::SceneObject> _ProgressTabPage;
  /// Player tab background, selected.
  engine::Ref<engine::SceneObject> _BackgroundLocalON;
  /// Player tab background, not selected.
  engine::Ref<engine::SceneObject> _BackgroundLocalOFF;
  /// Account tab background, selected.
  engine::Ref<engine::SceneObject> _BackgroundAppKestroneON;
  /// Account tab background, not selected.
  engine::Ref<engine::SceneObject> _BackgroundAppKestroneOFF;
  /// Caption of the nickname field.
  engine::Ref<engine::Text> _nickNameLabel;
  /// The nickname.
  engine::Ref<engine::InputField> _nickInputField;
  /// Saves the nickname.
  engine::Ref<engine::Button> _saveButton;
  /// Opens the portal's web page.
  engine::Ref<engine::Button> _appKestroneVisitButton;
  /// Shown while no account is connected.
  engine::Ref<engine::Text> _appKestroneLabelText;
  /// Shown while an account is connected.
  engine::Ref<engine::Text> _appKestroneConnectedLabelText;
  /// Portal user name.
  engine::Ref<engine::InputField> _appKestroneUserInputField;
  /// Portal password, masked.
  engine::Ref<engine::InputField> _appKestronePasswordInputField;
  /// Connects the account.
  engine::Ref<engine::Button> _logInButton;
  /// Disconnects the account.
  engine::Ref<engine::Button> _logOutButton;
  /// Click sound.
  engine::Ref<engine::AudioSource> _audioButtonSource;

  // --- Engine handlers ------------------------------------------------------------------------
  /// Shows the stored nickname and the player page.
  void OnEnable() override;
  /// Back to the player page.
  void OnDisable() override;

  // --- Controls -------------------------------------------------------------------------------
  /// The player page.
  void OnButtonLocal();
  /// The account page.
  void OnButtonAppKestrone();
  /// Closes the panel.
  void OnButtonBack();
  /// Opens the portal's web page in the browser.
  void OnButtonVisitKestrone();
  /// Stores the typed nickname.
  void OnButtonSaveNickname();
  /// Publishes under the device identity again.
  void OnButtonDisconnectFromAccount();
  /// Checks the typed account with the client service and connects it.
  void OnButtonConnectToAccount();

  /// Shows the player page (`local`) or the account page in its connected or open state.
  void SetActivePage(bool local);

  /// Shown when the client service cannot be reached.
  static constexpr const char* kUnreachable =
      "Cannot reach the portal. Check your connection and try again.";

 private:
  // Counts attempts; only the latest one's answer hides the progress page.
  uint64_t m_attempt = 0;
};

}  // namespace game
