// One test ad on the desktop: the kept-across-scenes UI object that draws it over the game, and
// the stand-in network's answers to its requests, each due a frame or more after the request.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads_adapter/AdMobAdsBase.h"
#include "ads_adapter/IAdMobAds.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Canvas;
class SceneObject;
class Text;
}  // namespace engine

namespace ads_adapter::desktop {

/// The three kinds of ad the SDK makes.
enum class TestAdKind { Banner, Interstitial, Rewarded };

/// "banner", "interstitial" or "rewarded", as the scene dump writes the kind.
const char* TestAdKindName(TestAdKind kind);

/// The ad's own component, on the root of its UI object ("TestBanner", "TestInterstitial" or
/// "TestRewarded"). The SDK's ad object drives it; it lays itself out for the screen each frame
/// and raises the answers that have come due.
class TestAdView : public engine::ComponentT<TestAdView> {
 public:
  static constexpr const char* kTypeName = "TestAdView";
  /// Draw order of the ads' canvases: above every canvas of the game.
  static constexpr int kDrawOrder = 1 << 30;

  /// Where the ad is in its life.
  enum class Phase { Created, Loading, Loaded, Showing, Closed, Failed };

  /// Builds the ad's UI object in the running scene, kept across scene loads; null (logged)
  /// without a running scene. Events go out through `events`.
  static TestAdView* Create(TestAdKind kind, std::string adUnitId, std::int32_t position,
                            std::optional<std::string> appId, AdEventSink events);

  /// What kind of ad this is.
  TestAdKind kind() const { return m_kind; }
  /// The ad unit id it was made for.
  const std::string& adUnitId() const { return m_adUnitId; }
  /// The banner's position code (banners only; -1 for the others).
  std::int32_t position() const { return m_position; }
  /// The adapter's key for this ad ("" until told).
  const std::string& instanceKey() const { return m_instanceKey; }
  /// The application id of the SDK that made it.
  const std::optional<std::string>& appId() const { return m_appId; }
  /// Where the ad is in its life.
  Phase phase() const { return m_phase; }
  /// Every request it was loaded with, in order, test devices included.
  const std::vector<AdRequest>& requests() const { return m_requests; }
  /// Whether it is drawn now.
  bool IsOnScreen() const;
  /// What it covers on screen in pixels (origin bottom-left): the banner's strip or the whole
  /// screen; an empty rectangle while it is not drawn.
  engine::Rect ScreenRect() const;

  /// Names the ad by the adapter's key.
  void SetInstanceKey(std::string key) { m_instanceKey = std::move(key); }
  /// Starts a load answered the settings' `answerFrames` frames from now: loaded (a banner then
  /// shows), or failed with `sdkError` when the SDK itself refuses, or with the settings' message
  /// for a failing ad unit.
  void Load(const AdRequest& request, std::optional<std::string> sdkError);
  /// Shows a loaded interstitial or rewarded ad at once (opening follows); anything else fails
  /// to show. A banner shows by itself and ignores it.
  void Show();
  /// The player's close: the overlay goes at once, the reward (rewarded ads) and the close
  /// follow. Ignored unless the ad is showing.
  void Close();
  /// The player follows the ad: opening (banners) and leaving the application follow.
  void Follow();
  /// Gone for good: nothing more is raised, the UI object goes at the end of the frame.
  void Retire();

  void OnFrame() override;
  void Describe(engine::DumpFields& fields) const override;

 private:
  struct Pending {
    std::int64_t due = 0;
    std::function<void(TestAdView&)> apply;  // state change, made when due
    std::function<void(const AdEventSink&)> raise;
  };

  void Build();
  void Layout();
  void Schedule(int frames, std::function<void(TestAdView&)> apply,
                std::function<void(const AdEventSink&)> raise);
  void SetDrawn(bool drawn);

  TestAdKind m_kind = TestAdKind::Banner;
  std::string m_adUnitId;
  std::int32_t m_position = -1;
  std::string m_instanceKey;
  std::optional<std::string> m_appId;
  AdEventSink m_events;
  Phase m_phase = Phase::Created;
  std::vector<AdRequest> m_requests;
  std::vector<Pending> m_pending;
  Reward m_reward;
  bool m_retired = false;

  engine::Ref<engine::Canvas> m_canvas;
  engine::Ref<engine::SceneObject> m_face;  // the banner strip or the full-screen overlay
  engine::Ref<engine::SceneObject> m_card;
  engine::Ref<engine::SceneObject> m_badge;
  engine::Ref<engine::SceneObject> m_edge;
  engine::Ref<engine::SceneObject> m_close;
  engine::Ref<engine::Text> m_label;
  engine::Ref<engine::Text> m_unit;
  engine::Ref<engine::Text> m_detail;
  engine::Ref<engine::Text> m_closeText;
};

}  // namespace ads_adapter::desktop
