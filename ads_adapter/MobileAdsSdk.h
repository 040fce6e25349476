// The app's choice of ads SDK, made once at start-up and used by every adapter built later.
#pragma once
#include <functional>
#include <memory>

#include "ads_adapter/IMobileAds.h"
#include "ads_adapter/MainThreadPoster.h"

namespace ads_adapter {

/// Process-wide slot for the SDK implementation. The app installs one (the phone SDK behind
/// JNI or Objective-C++, the desktop stand-in, a test fake); without one, adapters make no ads.
class MobileAdsSdk {
 public:
  /// Makes one SDK instance whose ad objects post their events through `poster`.
  using Factory = std::function<std::unique_ptr<IMobileAds>(MainThreadPoster poster)>;

  MobileAdsSdk() = delete;

  /// Installs `factory` and the main-thread `poster` its ad objects post events through.
  static void Install(Factory factory, MainThreadPoster poster);
  /// Forgets the installed SDK.
  static void Uninstall();
  /// A new SDK instance from the installed factory; null when none is installed.
  static std::unique_ptr<IMobileAds> Create();
};

}  // namespace ads_adapter
