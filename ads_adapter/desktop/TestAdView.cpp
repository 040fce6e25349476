// The ad draws itself in screen pixels: its canvas's reference size follows the screen each
// frame, so one canvas unit is one pixel and the banner's rectangle is exactly the one the
// phone SDK would give it.
#include "ads_adapter/desktop/TestAdView.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "ads_adapter/desktop/DesktopAdsSettings.h"
#include "ads_adapter/desktop/SmartBanner.h"
#include "engine/Current.h"
#include "engine/DumpFields.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace ads_adapter::desktop {
namespace {

using engine::Color;
using engine::Rect;
using engine::SceneObject;

// Draws one test ad as a UI object over the game and plays the ad network's part in answering it.
// Create builds the object hidden; Load, Show, Close and Follow then check the current state,
// change it at once where they can, and queue the rest in m_pending through Schedule. OnFrame lays
// the ad out for the current screen, then takes the entries that have come due and runs each one's
// state change before its event. m_phase decides what Show and Close accept, and m_retired shuts
// the view down for good. Build must run before Layout, which places the objects Build made.
constexpr const char* kLabel = "Test ad";
constexpr Color kBannerBack{0.97f, 0.97f, 0.95f, 1};
constexpr Color kBadge{0.98f, 0.74f, 0.18f, 1};
constexpr Color kInk{0.13f, 0.13f, 0.13f, 1};
constexpr Color kMuted{0.33f, 0.35f, 0.38f, 1};
// The only colour here below full alpha: the game stays faintly visible behind the card.
constexpr Color kShade{0.06f, 0.07f, 0.09f, 0.92f};
constexpr Color kCard{1, 1, 1, 1};
constexpr Color kCloseBack{0.96f, 0.96f, 0.96f, 1};
constexpr Color kEdge{0.78f, 0.78f, 0.75f, 1};

// Every kind has its own root name, so the ads can be told apart in the scene tree; the last
// return only serves a value outside the enum.
const char* RootName(TestAdKind kind) {
  switch (kind) {
    case TestAdKind::Banner:
      return "TestBanner";
    case TestAdKind::Interstitial:
      return "TestInterstitial";
    case TestAdKind::Rewarded:
      return "TestRewarded";
  }
  return "TestAd";
}

// The text Describe writes for the phase. A value outside the enum gives an empty text.
const char* PhaseName(TestAdView::Phase phase) {
  switch (phase) {
    case TestAdView::Phase::Created:
      return "created";
    case TestAdView::Phase::Loading:
      return "loading";
    case TestAdView::Phase::Loaded:
      return "loaded";
    case TestAdView::Phase::Showing:
      return "showing";
    case TestAdView::Phase::Closed:
      return "closed";
    case TestAdView::Phase::Failed:
      return "failed";
  }
  return "";
}

// Falls back to 160 dpi when the screen reports none, as SmartBanner does, so both size things
// alike. At 320 dpi 16 dp become 32 px; at an unknown dpi they stay 16.
float DpToPx(float dp) {
  const float dpi = engine::Screen::Dpi();
  return dp * (dpi > 0 ? dpi : 160) / 160;
}

// Places `object` at `r`, in pixels from its parent's lower-left corner.
void Place(SceneObject* object, Rect r) {
  if (!object) return;
  engine::RectLayout& l = object->transform()->rect;
  // With both anchors and the pivot in the lower-left corner, the position is a plain offset from
  // that corner and extraSize is the whole size. Spread anchors would add the parent's size to it.
  l.anchorMin = l.anchorMax = l.pivot = {0, 0};
  // Whole pixels keep edges sharp; Layout can therefore pass fractions such as 415.8, which lands
  // on 416.
  l.anchoredPosition = {std::round(r.x), std::round(r.y)};
  l.extraSize = {std::round(r.width), std::round(r.height)};
}

// The parent must not be null. The child is placed relative to it, so moving the parent carries it
// along.
SceneObject* Child(SceneObject* parent, const char* name) {
  return SceneObject::Create(name, parent->transform());
}

// Sets the style only. Build fills in most of the texts, and Layout sets the font sizes, since
// these depend on the screen.
engine::Text* AddText(SceneObject* object, Color color, engine::Align align, bool bold) {
  auto* t = object->AddComponent<engine::Text>();
  t->color = color;
  t->alignment = align;
  t->bold = bold;
  return t;
}

// A font size in pixels that keeps `text` on one line of `width` pixels.
int FitFont(float wanted, const std::string& text, float width) {
  const float perChar = 0.56f;  // a typical glyph's advance per pixel of font size
  // An empty text would divide by zero, so it takes the wanted size. A 38-character unit id in 691
  // px fits at 691 / (0.56 x 38) = 32.47, so a wanted 61.2 comes out as 32.
  const float fits = text.empty() ? wanted : width / (perChar * static_cast<float>(text.size()));
  // The cast rounds down, towards the size that fits. The floor of 6 wins over the fit, so a very
  // long text in a narrow space can still run past the width.
  return std::max(6, static_cast<int>(std::min(wanted, fits)));
}

Rect FullScreen() {
  return {0, 0, static_cast<float>(engine::Screen::Width()),
          static_cast<float>(engine::Screen::Height())};
}

}  // namespace

const char* TestAdKindName(TestAdKind kind) {
  switch (kind) {
    case TestAdKind::Banner:
      return "banner";
    case TestAdKind::Interstitial:
      return "interstitial";
    case TestAdKind::Rewarded:
      return "rewarded";
  }
  return "";
}

// The fields are filled in after AddComponent, so Build and Layout have to come last: Build
// branches on m_kind and copies m_adUnitId, and Layout reads m_position. The returned view belongs
// to its scene object and goes with it; Retire is the way to end it.
TestAdView* TestAdView::Create(TestAdKind kind, std::string adUnitId, std::int32_t position,
                               std::optional<std::string> appId, AdEventSink events) {
  if (!engine::Runtime::Current()) {
    engine::Log::Warning("test ads: no running scene to draw a test ad in");
    return nullptr;
  }
  SceneObject* root = SceneObject::Create(RootName(kind));
  SceneObject::KeepAcrossScenes(root);
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->drawOrder = kDrawOrder;
  canvas->fitCameraViewport = false;
  canvas->widthOrHeight = 0;
  auto* view = root->AddComponent<TestAdView>();
  view->m_kind = kind;
  view->m_adUnitId = std::move(adUnitId);
  // Overlays cover the whole screen and have no place to choose, so whatever position was passed
  // is replaced by -1.
  view->m_position = kind == TestAdKind::Banner ? position : -1;
  view->m_appId = std::move(appId);
  view->m_events = std::move(events);
  view->m_canvas = canvas;
  view->Build();
  view->Layout();
  return view;
}

void TestAdView::Build() {
  SceneObject* root = object();
  // The click handlers outlive this call, so they capture a Ref and test it before use instead of
  // holding a bare pointer to the view.
  engine::Ref<TestAdView> self(this);
  if (m_kind == TestAdKind::Banner) {
    SceneObject* face = Child(root, "Banner");
    face->AddComponent<engine::Image>()->color = kBannerBack;
    face->AddComponent<engine::Button>()->onClick = [self] {
      if (self) self->Follow();
    };
    SceneObject* badge = Child(face, "Label");
    auto* badgeImage = badge->AddComponent<engine::Image>();
    badgeImage->color = kBadge;
    // The badge lies over the face. With its click blocking off, a click on the badge still
    // reaches the face's button and follows the ad.
    badgeImage->blocksClicks = false;
    m_label = AddText(badge, kInk, engine::Align::Center, true);
    m_unit = AddText(Child(face, "AdUnit"), kMuted, engine::Align::Left, false);
    // A hairline on the side that faces the game, so a light banner never melts into the scene.
    SceneObject* edge = Child(face, "Edge");
    auto* edgeImage = edge->AddComponent<engine::Image>();
    edgeImage->color = kEdge;
    edgeImage->blocksClicks = false;
    m_edge = edge;
    m_face = face;
    m_badge = badge;
  } else {
    SceneObject* face = Child(root, "Overlay");
    // The overlay itself has no button, so a click beside the card neither follows nor closes the
    // ad.
    face->AddComponent<engine::Image>()->color = kShade;
    SceneObject* card = Child(face, "Card");
    auto* cardImage = card->AddComponent<engine::Image>();
    cardImage->color = kCard;
    card->AddComponent<engine::Button>()->onClick = [self] {
      if (self) self->Follow();
    };
    SceneObject* badge = Child(card, "Label");
    auto* badgeImage = badge->AddComponent<engine::Image>();
    badgeImage->color = kBadge;
    badgeImage->blocksClicks = false;
    m_label = AddText(badge, kInk, engine::Align::Center, true);
    m_detail = AddText(Child(card, "Kind"), kInk, engine::Align::Center, true);
    m_unit = AddText(Child(card, "AdUnit"), kMuted, engine::Align::Center, false);
    // A child of the overlay and not of the card, so Layout places it in screen pixels and a click
    // on it is no click on the card.
    SceneObject* close = Child(face, "CloseAdButton");
    close->AddComponent<engine::Image>()->color = kCloseBack;
    close->AddComponent<engine::Button>()->onClick = [self] {
      if (self) self->Close();
    };
    m_closeText = AddText(close, kInk, engine::Align::Center, true);
    m_closeText->text = "Close";
    m_face = face;
    m_card = card;
    m_badge = badge;
    m_close = close;
  }
  m_label->text = kLabel;
  m_unit->text = m_adUnitId;
  // Nothing shows until SetDrawn(true): for a banner when its load is answered, for the other
  // kinds in Show.
  m_face->SetActive(false);
}

bool TestAdView::IsOnScreen() const {
  // m_retired is tested first because a retired object lives on until the end of the frame and may
  // still be active.
  return !m_retired && m_face && m_face->IsActiveSelf() && object()->IsActiveInTree();
}

// Works the rectangle out from the current screen with the same call as Layout, so the two agree
// even if the screen has changed since the last frame.
Rect TestAdView::ScreenRect() const {
  if (!IsOnScreen()) return {};
  if (m_kind != TestAdKind::Banner) return FullScreen();
  return SmartBanner::Place(m_position, engine::Screen::Width(), engine::Screen::Height(),
                            engine::Screen::Dpi());
}

void TestAdView::Layout() {
  const Rect screen = FullScreen();
  // At least 1 on each side, so a window with no area never gives the canvas a zero reference
  // size.
  if (m_canvas)
    m_canvas->referenceSize = {std::max(1.0f, screen.width), std::max(1.0f, screen.height)};
  if (m_kind == TestAdKind::Banner) {
    const Rect r = SmartBanner::Place(m_position, engine::Screen::Width(), engine::Screen::Height(),
                                      engine::Screen::Dpi());
    Place(m_face.get(), r);
    // Everything in the strip scales with its height. A 1080 x 1920 screen at 320 dpi gives a 180
    // px banner: pad 36, badge 281 x 108, and the unit id starts at 72 + 281 = 353 with 691 px
    // left.
    const float pad = std::round(r.height * 0.2f);
    const float badgeH = r.height - 2 * pad;
    const float badgeW = std::round(badgeH * 2.6f);
    Place(m_badge.get(), {pad, pad, badgeW, badgeH});
    if (m_label) m_label->fontSize = std::max(6, static_cast<int>(badgeH * 0.55f));
    const float hairline = std::max(1.0f, std::round(DpToPx(1)));
    // The hairline runs along the banner's top edge, or its bottom edge for a banner at the top.
    const bool atTop = r.y + r.height >= static_cast<float>(engine::Screen::Height());
    Place(m_edge.get(), {0, atTop ? 0 : r.height - hairline, r.width, hairline});
    const float unitX = pad * 2 + badgeW;
    // A strip too narrow for the badge leaves no room; the width stops at 0 instead of turning
    // negative.
    const float unitW = std::max(0.0f, r.width - unitX - pad);
    if (m_unit) {
      Place(m_unit->object(), {unitX, 0, unitW, r.height});
      m_unit->fontSize = FitFont(r.height * 0.34f, m_adUnitId, unitW);
    }
    return;
  }
  Place(m_face.get(), screen);
  const float margin = DpToPx(16);
  const float closeW = DpToPx(88), closeH = DpToPx(40);
  Place(m_close.get(),
        {screen.width - margin - closeW, screen.height - margin - closeH, closeW, closeH});
  if (m_closeText) m_closeText->fontSize = std::max(6, static_cast<int>(closeH * 0.45f));

  const float cardW = std::min(screen.width * 0.84f, DpToPx(420));
  // Leaves the close button and a margin on either side of it free at the top, and as much at the
  // bottom, since the card is centred. On 1080 x 1920 at 320 dpi the limit is 1920 - 2 x (64 + 80)
  // = 1632, so the card keeps 840 x 924.
  const float cardH = std::min(screen.height - 2 * (margin * 2 + closeH), cardW * 1.1f);
  const Rect card{(screen.width - cardW) * 0.5f, (screen.height - cardH) * 0.5f, cardW,
                  std::max(0.0f, cardH)};
  Place(m_card.get(), card);
  const float pad = DpToPx(16);
  const float badgeH = DpToPx(28), badgeW = DpToPx(96);
  Place(m_badge.get(), {pad, card.height - pad - badgeH, badgeW, badgeH});
  if (m_label) m_label->fontSize = std::max(6, static_cast<int>(badgeH * 0.55f));
  if (m_detail) {
    m_detail->text = m_kind == TestAdKind::Rewarded ? "Rewarded ad" : "Interstitial ad";
    Place(m_detail->object(), {pad, card.height * 0.45f, card.width - 2 * pad, card.height * 0.2f});
    m_detail->fontSize = FitFont(DpToPx(26), m_detail->text, card.width - 2 * pad);
  }
  if (m_unit) {
    Place(m_unit->object(), {pad, card.height * 0.3f, card.width - 2 * pad, card.height * 0.12f});
    m_unit->fontSize = FitFont(DpToPx(15), m_adUnitId, card.width - 2 * pad);
  }
}

// Switches the face alone. The root stays active, so OnFrame goes on delivering answers while the
// ad is hidden.
void TestAdView::SetDrawn(bool drawn) {
  if (m_face) m_face->SetActive(drawn);
}

// Queues work for a later frame, at least one away, so the caller has returned before its answer
// comes. In frame 100, 3 frames give 103, and 0 or less gives 101. Either function may be empty;
// OnFrame tests both.
void TestAdView::Schedule(int frames, std::function<void(TestAdView&)> apply,
                          std::function<void(const AdEventSink&)> raise) {
  m_pending.push_back(
      {engine::FrameClock::FrameCount() + std::max(1, frames), std::move(apply), std::move(raise)});
}

void TestAdView::Load(const AdRequest& request, std::optional<std::string> sdkError) {
  if (m_retired) return;
  const DesktopAdsSettings settings = DesktopAdsSettings::Current();
  m_requests.push_back(request);
  // Fixed at load time, so a later change of the settings does not alter the reward of an ad
  // already requested.
  m_reward = settings.reward;
  m_pending.clear();  // a new request supersedes what the last one was waiting for
  m_phase = Phase::Loading;
  // A banner loaded again disappears until the new answer arrives, and stays hidden if that answer
  // is a failure.
  SetDrawn(false);
  std::optional<std::string> error = std::move(sdkError);
  // A refusal by the SDK comes first; the failing units are looked up only without one.
  if (!error) {
    if (auto it = settings.failingUnits.find(m_adUnitId); it != settings.failingUnits.end())
      error = it->second;
  }
  if (error) {
    Schedule(
        settings.answerFrames, [](TestAdView& v) { v.m_phase = Phase::Failed; },
        [message = *error](const AdEventSink& sink) { sink.RaiseAdFailedToLoad({message}); });
    return;
  }
  Schedule(
      settings.answerFrames,
      [](TestAdView& v) {
        v.m_phase = Phase::Loaded;
        if (v.m_kind == TestAdKind::Banner) v.SetDrawn(true);
      },
      [](const AdEventSink& sink) { sink.RaiseAdLoaded(); });
}

// The phase changes at once, so a second Show before the opening event is already refused. Each
// load allows one showing: only Load leads back to Loaded.
void TestAdView::Show() {
  if (m_retired || m_kind == TestAdKind::Banner) return;
  if (m_phase == Phase::Loaded) {
    m_phase = Phase::Showing;
    SetDrawn(true);
    Schedule(1, {}, [](const AdEventSink& sink) { sink.RaiseAdOpening(); });
    return;
  }
  // The remaining phases, Created, Loading and Failed, all count as not ready.
  const std::string why = m_phase == Phase::Showing || m_phase == Phase::Closed
                              ? "The ad has already been shown"
                              : "The ad is not ready";
  Schedule(1, {}, [why](const AdEventSink& sink) { sink.RaiseAdFailedToShow({why}); });
}

void TestAdView::Close() {
  if (m_retired || m_phase != Phase::Showing) return;
  m_phase = Phase::Closed;
  SetDrawn(false);
  const bool rewarded = m_kind == TestAdKind::Rewarded;
  // One entry raises both events, so the reward always comes before the close. The reward is
  // captured by value and no longer depends on m_reward.
  Schedule(1, {}, [rewarded, reward = m_reward](const AdEventSink& sink) {
    if (rewarded) sink.RaiseUserEarnedReward(reward);
    sink.RaiseAdClosed();
  });
}

// Tests visibility and not the phase, because a banner on screen stays Loaded and never becomes
// Showing.
void TestAdView::Follow() {
  if (!IsOnScreen()) return;
  const bool banner = m_kind == TestAdKind::Banner;
  Schedule(1, {}, [banner](const AdEventSink& sink) {
    if (banner) sink.RaiseAdOpening();
    sink.RaiseAdLeavingApplication();
  });
}

// Safe to repeat. Once the flag is set, Load, Show, Close and OnFrame return early, and Follow
// stops because IsOnScreen is false.
void TestAdView::Retire() {
  if (m_retired) return;
  m_retired = true;
  m_pending.clear();
  m_events = AdEventSink();
  SceneObject::Destroy(object());
}

void TestAdView::OnFrame() {
  if (m_retired) return;
  // Repeated each frame so that a resized window or a changed dpi takes effect without a notice.
  Layout();
  const std::int64_t now = engine::FrameClock::FrameCount();
  std::vector<Pending> due;
  // Moves what is due behind what must wait, keeping the order of scheduling in both. In frame 10,
  // dues 10, 12, 10 become 12 | 10, 10. The due entries leave m_pending before any of them runs,
  // so a callback that changes the queue cannot upset the loop.
  auto split = std::stable_partition(m_pending.begin(), m_pending.end(),
                                     [now](const Pending& p) { return p.due > now; });
  std::move(split, m_pending.end(), std::back_inserter(due));
  m_pending.erase(split, m_pending.end());
  for (Pending& p : due) {
    // State first, event second: by the time a subscriber hears of a load, phase() already says
    // so.
    if (p.apply) p.apply(*this);
    // Raising posts: the subscribers hear of it on the main queue, after this frame's handlers.
    if (p.raise) p.raise(m_events);
  }
}

void TestAdView::Describe(engine::DumpFields& fields) const {
  fields.SetText("instanceKey", m_instanceKey);
  fields.SetText("kind", TestAdKindName(m_kind));
  fields.SetInteger("position", m_position);
  fields.SetText("adUnitId", m_adUnitId);
  fields.SetText("appId", m_appId.value_or(std::string()));
  fields.SetText("phase", PhaseName(m_phase));
  fields.SetFlag("onScreen", IsOnScreen());
  fields.SetRect("rect", ScreenRect());
  fields.SetInteger("requests", static_cast<std::int64_t>(m_requests.size()));
  // Lists the devices of the latest request only, while the count above covers all of them.
  fields.SetTextList("testDevices", m_requests.empty() ? std::vector<std::string>()
                                                       : m_requests.back().TestDevices);
}

}  // namespace ads_adapter::desktop
