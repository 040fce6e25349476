// The desktop SDK's ad object: the seam's event half from AdMobAdsBase, and a test ad drawn
// through the engine.
#pragma once
#include <optional>
#include <string>

#include "ads_adapter/AdMobAdsBase.h"
#include "ads_adapter/desktop/TestAdView.h"
#include "engine/Object.h"

namespace ads_adapter::desktop {

/// A banner view, interstitial or rewarded ad of the desktop SDK. Main thread only.
class DesktopAd : public AdMobAdsBase {
 public:
  /// Makes the ad's UI object in the running scene. `sdkError`, when set, is what every load
  /// fails with (the SDK was not started, or without an application id).
  DesktopAd(MainThreadPoster poster, TestAdKind kind, std::string adUnitId, std::int32_t position,
            std::optional<std::string> appId, std::optional<std::string> sdkError);
  /// Takes the ad off the screen, as Destroy does.
  ~DesktopAd() override;

  /// Loads with `request`; the answer comes a frame or more later.
  void LoadAd(const AdRequest& request) override;
  /// Shows a loaded interstitial or rewarded ad.
  void Show() override;
  /// Removes the ad's UI object; no event follows.
  void Destroy() override;
  /// Shown in the scene dump.
  void SetInstanceKey(const std::string& key) override;

  /// The ad's component, null once destroyed (or when there was no scene to draw in).
  TestAdView* view() const { return m_view.get(); }

 private:
  engine::Ref<TestAdView> m_view;
  std::optional<std::string> m_sdkError;
  bool m_destroyed = false;
};

}  // namespace ads_adapter::desktop
