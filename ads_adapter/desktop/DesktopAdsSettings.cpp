// The environment is read only when asked (once, by the app's start-up), so a test that sets a
// variable later cannot change a running game behind its back.
#include "ads_adapter/desktop/DesktopAdsSettings.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "engine/Log.h"

namespace ads_adapter::desktop {
namespace {

// Turns three environment variables into a settings value and keeps the current settings behind a
// mutex. FromEnvironment starts from the defaults, and each variable that is set goes through its
// own parser. A parser writes only what has passed its checks, so malformed text leaves the
// earlier value in place. Current and SetCurrent pass whole copies, so no caller holds a reference
// into the shared slot.
constexpr const char* kFailVariable = "PAILTAP_TEST_AD_FAIL";
constexpr const char* kRewardVariable = "PAILTAP_TEST_AD_REWARD";
constexpr const char* kFramesVariable = "PAILTAP_TEST_AD_FRAMES";
constexpr const char* kDefaultFailure = "No fill";

struct Slot {
  std::mutex mutex;
  DesktopAdsSettings settings;
};

Slot& TheSlot() {
  static Slot slot;
  return slot;
}

// Returns a view into the same characters, so the result is valid only as long as the source text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void Malformed(const char* variable, std::string_view part) {
  engine::Log::Warning(std::string(variable) + ": ignoring malformed '" + std::string(part) + "'");
}

// For "a:Timeout; b" this stores "Timeout" for a and the default message for b. A bad entry is
// skipped with a warning and the rest are still read.
void ReadFailures(std::string_view text, DesktopAdsSettings& out) {
  while (!text.empty()) {
    const size_t end = text.find(';');
    const std::string_view entry = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Doubled or trailing semicolons are accepted silently.
    if (entry.empty()) continue;
    // Ad unit ids hold no colon, messages may: the first colon ends the id.
    const size_t colon = entry.find(':');
    const std::string_view unit = Trim(entry.substr(0, colon));
    if (unit.empty()) {
      Malformed(kFailVariable, entry);
      continue;
    }
    std::string_view message =
        colon == std::string_view::npos ? std::string_view() : Trim(entry.substr(colon + 1));
    // When a unit is listed twice, the later entry wins.
    out.failingUnits[std::string(unit)] =
        message.empty() ? std::string(kDefaultFailure) : std::string(message);
  }
}

void ReadReward(std::string_view text, DesktopAdsSettings& out) {
  // The last colon splits, so the type may hold colons itself: "gem:blue:5" gives "gem:blue" and
  // 5.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return Malformed(kRewardVariable, text);
  const std::string_view type = Trim(text.substr(0, colon));
  const std::string_view amount = Trim(text.substr(colon + 1));
  double value = 0;
  // from_chars reads the C format whatever the process locale is.
  const auto [end, error] = std::from_chars(amount.data(), amount.data() + amount.size(), value);
  // The number must use up the whole amount; "10x" stops at the x and is rejected.
  if (type.empty() || error != std::errc() || end != amount.data() + amount.size())
    return Malformed(kRewardVariable, text);
  out.reward = Reward{std::string(type), value};
}

void ReadFrames(std::string_view text, DesktopAdsSettings& out) {
  text = Trim(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects "2.5" for its leftover text, numbers too large for an int, and anything below 1.
  if (error != std::errc() || end != text.data() + text.size() || value < 1)
    return Malformed(kFramesVariable, text);
  out.answerFrames = value;
}

}  // namespace

// An unset variable keeps its default. One set to empty text is still parsed: the failure list
// stays empty, while the other two warn.
DesktopAdsSettings DesktopAdsSettings::FromEnvironment() {
  DesktopAdsSettings settings;
  if (const char* v = std::getenv(kFailVariable)) ReadFailures(v, settings);
  if (const char* v = std::getenv(kRewardVariable)) ReadReward(v, settings);
  if (const char* v = std::getenv(kFramesVariable)) ReadFrames(v, settings);
  return settings;
}

DesktopAdsSettings DesktopAdsSettings::Current() {
  Slot& s = TheSlot();
  std::lock_guard lock(s.mutex);
  return s.settings;
}

void DesktopAdsSettings::SetCurrent(DesktopAdsSettings settings) {
  // Keeps the minimum for callers that bypass the parser: 0 or -3 becomes 1.
  if (settings.answerFrames < 1) settings.answerFrames = 1;
  Slot& s = TheSlot();
  std::lock_guard lock(s.mutex);
  s.settings = std::move(settings);
}

}  // namespace ads_adapter::desktop
