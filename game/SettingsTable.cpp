// The settings panel's pages and the account connection. The service call is the only work off
// the main thread; it sees copies of the typed texts and never a scene object or the store.
#include "game/SettingsTable.h"

#include <memory>
#include <optional>
#include <string>

#include "BaseService/Services/ClientService.h"
#include "BaseService/WebServices/ClientWebService.h"
#include "BuildSettings.h"
#include "engine/Browser.h"
#include "engine/Current.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "game/NativeMessage.h"
#include "game/PanelSound.h"
#include "game/persistence/SettingsStorage.h"

namespace game {

using BaseService::WebServices::ClientContactInfoResponse;
using BaseService::WebServices::EnumsServiceStatus;

namespace {

// Switches a whole object, whether the reference names the object itself or a component on it. The
// untaken branch is not instantiated, so a component type needs no SetActive of its own. Empty
// references are skipped, so a panel may lack some of its widgets.
template <class T>
void SetActive(const engine::Ref<T>& ref, bool state) {
  if constexpr (std::is_same_v<T, engine::SceneObject>) {
    if (ref) ref->SetActive(state);
  } else {
    if (ref) ref->object()->SetActive(state);
  }
}

// Switches just the component; its object stays as active as it was.
template <class T>
void EnableComponent(const engine::Ref<T>& ref, bool state) {
  if (ref) ref->SetEnabled(state);
}

void Message(const std::string& text) { NativeMessage("Pailtap", text); }

}  // namespace

// The name is reloaded from the store at each opening, so typing that was not saved is dropped,
// and the panel starts on the local page.
void SettingsTable::OnEnable() {
  if (SettingsStorage* settings = SettingsStorage::_instance())
    if (_nickInputField) _nickInputField->SetText(settings->NickName());
  PlayClick(_audioButtonSource);
  SetActivePage(true);
}

void SettingsTable::OnDisable() {
  // A typed password stays no longer than the panel is open.
  if (_appKestronePasswordInputField) _appKestronePasswordInputField->SetText("");
  PlayClick(_audioButtonSource);
  SetActivePage(true);
}

void SettingsTable::OnButtonLocal() {
  PlayClick(_audioButtonSource);
  SetActivePage(true);
}

void SettingsTable::OnButtonAppKestrone() {
  PlayClick(_audioButtonSource);
  SetActivePage(false);
}

void SettingsTable::OnButtonBack() {
  PlayClick(_audioButtonSource);
  object()->SetActive(false);
}

void SettingsTable::OnButtonVisitKestrone() {
  PlayClick(_audioButtonSource);
  engine::Browser::Open(
      pailtap::settings::Get("PAILTAP_PORTAL_URL", pailtap::settings::kPortalUrl));
}

void SettingsTable::OnButtonSaveNickname() {
  PlayClick(_audioButtonSource);
  // Without an input field an empty name is stored.
  if (SettingsStorage* settings = SettingsStorage::_instance())
    settings->SetNickName(_nickInputField ? _nickInputField->text() : std::string());
  Message("Data saved.");
  engine::Log::Info("OnSaveNickname");
}

void SettingsTable::OnButtonDisconnectFromAccount() {
  if (SettingsStorage* settings = SettingsStorage::_instance()) {
    // The store changes before SetActivePage runs below, because that call reads IsServer to
    // choose between the log-in and the connected view.
    settings->SetIsServer(0);
    settings->SetCidE(settings->Cid());
  }
  PlayClick(_audioButtonSource);
  Message("Account disconnected.");
  SetActivePage(false);
}

// Works in two passes: the first sets every widget by the chosen tab, the second narrows the
// account page by the connection state. Call it again after changing that state, since nothing
// here watches the store.
void SettingsTable::SetActivePage(bool local) {
  SetActive(_BackgroundLocalON, local);
  SetActive(_BackgroundLocalOFF, !local);
  SetActive(_BackgroundAppKestroneON, !local);
  SetActive(_BackgroundAppKestroneOFF, local);

  EnableComponent(_nickNameLabel, local);
  SetActive(_nickInputField, local);
  SetActive(_saveButton, local);

  // Both label components go on here; which of the two is seen is decided below by switching their
  // objects. Each branch sets both objects, because they keep their state from the previous call.
  EnableComponent(_appKestroneLabelText, !local);
  EnableComponent(_appKestroneConnectedLabelText, !local);
  SetActive(_appKestroneUserInputField, !local);
  SetActive(_appKestronePasswordInputField, !local);
  SetActive(_logInButton, !local);
  SetActive(_logOutButton, !local);
  SetActive(_appKestroneVisitButton, !local);
  if (local) return;

  SettingsStorage* settings = SettingsStorage::_instance();
  // Connected: the entry fields and the log-in button go, and the log-out button stays on from the
  // first pass unless IsMaster holds.
  if (settings && settings->IsServer() != 0) {
    SetActive(_appKestroneLabelText, false);
    SetActive(_appKestroneConnectedLabelText, true);
    SetActive(_appKestroneUserInputField, false);
    SetActive(_appKestronePasswordInputField, false);
    SetActive(_logInButton, false);
    if (settings->IsMaster()) SetActive(_logOutButton, false);
  } else {
    // A missing store counts as not connected; the entry fields and log-in button stay on from the
    // first pass.
    SetActive(_appKestroneLabelText, true);
    SetActive(_appKestroneConnectedLabelText, false);
    SetActive(_logOutButton, false);
  }
}

void SettingsTable::OnButtonConnectToAccount() {
  // The texts are copied here, on the main thread, because the background work must not touch the
  // input fields.
  const std::string user = _appKestroneUserInputField ? _appKestroneUserInputField->text() : "";
  const std::string password =
      _appKestronePasswordInputField ? _appKestronePasswordInputField->text() : "";
  PlayClick(_audioButtonSource);
  if (user.empty() || password.empty()) {
    Message("User and password must be filled.");
    engine::Log::Info("OnConnectToAccount");
    return;
  }

  // Shared by both functions below: the worker fills it, the completion reads it. It is still
  // empty there if the worker never assigned a result.
  auto answer = std::make_shared<std::optional<ClientContactInfoResponse>>();
  // Numbers the request so that an older answer cannot hide the progress page of a newer one: with
  // attempts 1 and 2 under way, answer 1 leaves the page up and answer 2 closes it.
  const uint64_t attempt = ++m_attempt;
  // A reference instead of a bare pointer, since the panel may be gone when the answer arrives;
  // the completion tests it before each use.
  engine::Ref<SettingsTable> self(this);
  engine::RunInBackground(
      [answer, user, password] {
        // Built inside the worker, so the service object is not shared with the main thread.
        BaseService::Services::ClientService service(
            std::make_shared<BaseService::WebServices::ClientWebService>());
        *answer = service.GetClientContactInfo(user, password);
      },
      [answer, self, attempt] {
        SettingsTable* table = self.get();
        if (table && table->m_attempt == attempt) SetActive(table->_ProgressTabPage, false);
        if (!*answer) {
          // The player asked for something and waited; silence would look like a hang.
          Message(kUnreachable);
          return;
        }
        const ClientContactInfoResponse& r = **answer;
        switch (r.Status) {
          case EnumsServiceStatus::OK:
            if (SettingsStorage* settings = SettingsStorage::_instance()) {
              // Stored even if the panel is gone, and before SetActivePage, which needs the new
              // state to show the connected view.
              settings->SetIsServer(1);
              // An id of 42 is kept as "42"; a response without one is kept as "0".
              settings->SetCidE(std::to_string(r.ClientIdSpecified ? r.ClientId : 0));
            }
            if (table) table->SetActivePage(false);
            Message("Connected successfully.");
            break;
          case EnumsServiceStatus::ERR:
            Message("Connect error.");
            break;
          case EnumsServiceStatus::LOGIN_FAILED:
            // The service's own text is shown; if it sent none, the dialog's text is empty.
            Message(r.Message.value_or(""));
            break;
        }
        engine::Log::Info("OnConnectToAccount");
      });
  // Relies on the completion running later than this line: it is what hides the page again.
  SetActive(_ProgressTabPage, true);
}

}  // namespace game
