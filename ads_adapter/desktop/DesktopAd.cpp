// An ad whose scene could not be made (no running scene) still answers: its loads fail, so the
// adapter forgets it instead of waiting for a banner that never comes.
#include "ads_adapter/desktop/DesktopAd.h"

#include <utility>

namespace ads_adapter::desktop {
namespace {
constexpr const char* kNoScene = "No scene to show the test ad in";
}

DesktopAd::DesktopAd(MainThreadPoster poster, TestAdKind kind, std::string adUnitId,
                     std::int32_t position, std::optional<std::string> appId,
                     std::optional<std::string> sdkError)
    : AdMobAdsBase(std::move(poster)), m_sdkError(std::move(sdkError)) {
  m_view = TestAdView::Create(kind, std::move(adUnitId), position, std::move(appId), Events());
}

DesktopAd::~DesktopAd() { Destroy(); }

void DesktopAd::LoadAd(const AdRequest& request) {
  if (m_destroyed) return;
  if (TestAdView* v = m_view.get()) {
    v->Load(request, m_sdkError);
  } else {
    // Raising posts, so the failure still arrives after this call has returned.
    Events().RaiseAdFailedToLoad({m_sdkError.value_or(kNoScene)});
  }
}

void DesktopAd::Show() {
  if (m_destroyed) return;
  if (TestAdView* v = m_view.get()) {
    v->Show();
  } else {
    Events().RaiseAdFailedToShow({kNoScene});
  }
}

void DesktopAd::Destroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  if (TestAdView* v = m_view.get()) v->Retire();
  m_view.Reset();
  DetachEvents();
}

void DesktopAd::SetInstanceKey(const std::string& key) {
  if (TestAdView* v = m_view.get()) v->SetInstanceKey(key);
}

}  // namespace ads_adapter::desktop
