// JSON rendering of the configuration model through nlohmann-json.
#include "BaseService/Configuration/ConfigJson.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace BaseService::Configuration {
namespace {

// Ordered, so the output lists members in the model's own order.
using json = nlohmann::ordered_json;

json Text(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

template <class E>
json Enumeration(E value) {
  if (auto name = EnumeratorName(value)) return json(std::string(*name));
  return json(static_cast<std::int32_t>(value));
}

json Masked(const std::optional<std::string>& password) {
  if (!password) return json(nullptr);
  return json(password->empty() ? std::string() : std::string(kMaskedPassword));
}

// The user-info of a URL (user:password@) is a login like the Password member, so it is masked
// whole; the rest of the address stays readable.
json MaskedUrl(const std::optional<std::string>& url) {
  if (!url) return json(nullptr);
  const size_t scheme = url->find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = std::min(url->find_first_of("/?#", start), url->size());
  const size_t at = url->rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < start || at >= end) return json(*url);
  return json(url->substr(0, start) + kMaskedPassword + url->substr(at));
}

}  // namespace

std::string ConfigJson(const Config& config, int indent) {
  const GameInfo& game = config.GameInfo;
  json gameInfo = json::object();
  gameInfo["Pid"] = Text(game.Pid);
  gameInfo["GlobalSound"] = game.GlobalSound;
  gameInfo["Sound"] = game.Sound;
  gameInfo["Music"] = game.Music;
  gameInfo["ResetSettings"] = game.ResetSettings;
  gameInfo["Nickname"] = Text(game.Nickname);
  gameInfo["HighScoresType"] = Enumeration(game.HighScoresType);
  gameInfo["MaxHighScores"] = game.MaxHighScores;
  gameInfo["ShowAds"] = game.ShowAds;

  json appIds = json::array();
  for (const AppID& appId : config.MonetizationProvider.AppID) {
    appIds.push_back({{"Platform", Enumeration(appId.Platform)}, {"ID", Text(appId.ID)}});
  }
  json banners = json::array();
  for (const Banner& banner : config.MonetizationProvider.Banner) {
    banners.push_back({{"Platform", Enumeration(banner.Platform)},
                       {"Type", Enumeration(banner.Type)},
                       {"Position", Enumeration(banner.Position)},
                       {"Event", Enumeration(banner.Event)},
                       {"BannerID", Text(banner.BannerID)}});
  }
  json services = json::array();
  for (const Service& service : config.WebServices.Service) {
    services.push_back({{"Name", Enumeration(service.Name)},
                        {"Url", MaskedUrl(service.Url)},
                        {"User", Text(service.User)},
                        {"Password", Masked(service.Password)}});
  }

  json root = json::object();
  root["GameInfo"] = std::move(gameInfo);
  root["AdsInfo"] = {{"AdProvider", Enumeration(config.AdsInfo.AdProvider)}};
  root["MonetizationProvider"] = {{"AppID", std::move(appIds)}, {"Banner", std::move(banners)}};
  root["WebServices"] = {{"Service", std::move(services)}};
  // A model built in code may hold bytes that are not UTF-8; show them replaced, never throw.
  return root.dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace BaseService::Configuration
