// The question dialog and its plugin seam. The portal's address is a build setting.
#include "game/NativeDialog.h"

#include "BuildSettings.h"
#include "engine/Popup.h"

namespace game {

namespace {
// Holds the one plugin that SetPlugin writes and init reads. Being a function-local static, it
// exists from first use, whatever the order of static initialisation, and starts out empty.
NativeDialog::Plugin& InstalledPlugin() {
  static NativeDialog::Plugin plugin;
  return plugin;
}
}  // namespace

NativeDialog::NativeDialog(std::string title, std::string message)
    : NativeDialog(std::move(title), std::move(message), "Yes", "No") {}

NativeDialog::NativeDialog(std::string title, std::string message, std::string yesButtonText,
                           std::string noButtonText)
    : urlString(pailtap::settings::Get("PAILTAP_PORTAL_URL", pailtap::settings::kPortalUrl)),
      title(std::move(title)),
      message(std::move(message)),
      yesButton(std::move(yesButtonText)),
      noButton(std::move(noButtonText)) {}

void NativeDialog::init() const {
  // An empty std::function tests false, which leads to the engine's popup below.
  if (const Plugin& plugin = InstalledPlugin()) {
    // The plugin receives a reference, so it must copy whatever it needs beyond the dialog's
    // lifetime.
    plugin(*this);
    return;
  }
  engine::MessagePopup::Show(title, message);
}

void NativeDialog::SetPlugin(Plugin plugin) { InstalledPlugin() = std::move(plugin); }

}  // namespace game
