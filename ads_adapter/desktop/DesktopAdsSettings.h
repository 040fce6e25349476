// How the desktop stand-in SDK answers: how long a request takes, which ad units fail and what a
// rewarded ad pays. Tests set it directly; a scripted run sets it through the environment.
#pragma once
#include <map>
#include <string>

#include "ads_adapter/IAdMobAds.h"

namespace ads_adapter::desktop {

/// The stand-in network's behaviour. Read by the SDK at each request, so a change applies to the
/// next load.
struct DesktopAdsSettings {
  /// Frames between a request (load, show, close) and its answer; at least 1.
  int answerFrames = 2;
  /// Ad unit ids whose every load fails, each with the error message it fails with.
  std::map<std::string, std::string> failingUnits;
  /// What closing a rewarded ad pays.
  Reward reward{"coins", 10};

  /// The defaults, overridden by PAILTAP_TEST_AD_FAIL ("unit-id:message", several separated by
  /// ';'), PAILTAP_TEST_AD_REWARD ("type:amount") and PAILTAP_TEST_AD_FRAMES (a whole number).
  /// A malformed value is reported as a warning and ignored.
  static DesktopAdsSettings FromEnvironment();

  /// The settings every desktop SDK instance reads.
  static DesktopAdsSettings Current();
  /// Replaces the settings every desktop SDK instance reads.
  static void SetCurrent(DesktopAdsSettings settings);
};

}  // namespace ads_adapter::desktop
