// Endpoint set-up, credential and request builders of the service wrappers.
#include "BaseService/WebServices/BaseWebService.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/WebServices/MD5Hash.h"

namespace BaseService::WebServices {
namespace {

// Lets std::unique_ptr own a curl URL handle, so that IsAbsoluteUri releases it on every return
// path.
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// An absolute URI has a scheme and a host; curl's parser insists on both without a default scheme.
bool IsAbsoluteUri(const std::string& url) {
  // curl_url gives null when it cannot allocate. That counts as "not absolute" here, so
  // GetNetworkCredentials then reports a bad URL rather than a lack of memory.
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) return false;
  // Any scheme counts here: which ones we actually post to is the transport's business.
  return curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

// Shared body of the credential builders below. Request can be any default-constructible type with
// assignable UserName and PasswordHash; other fields keep their defaults. The password itself is
// not stored, only what GetMD5hashFromString returns for it.
template <class Request>
Request AuthRequest(std::string_view userName, std::string_view password) {
  Request r;
  r.UserName = std::string(userName);
  r.PasswordHash = MD5Hash::GetMD5hashFromString(password);
  return r;
}

}  // namespace

// Initialize has to come before the lookup, which reads CurrentConfig, and ServiceName must
// already be set because the lookup matches on it.
BaseWebService::BaseWebService(std::string serviceName) : ServiceName(std::move(serviceName)) {
  Configuration::AppConfig::Initialize(false);
  SetUptServiceFromConfig();
}

// Takes every setting from the caller and does not consult the configuration; ServiceName is not
// set on this path.
BaseWebService::BaseWebService(std::string serviceUrl, std::string serviceUserName,
                               std::string password, bool useAuthentificatin,
                               AuthType authentificationType)
    : ServiceUrl(std::move(serviceUrl)),
      ServiceUseAuthentification(useAuthentificatin),
      ServiceUserName(std::move(serviceUserName)),
      ServicePassword(std::move(password)),
      ServiceAuthentificationType(authentificationType) {}

BaseWebService::~BaseWebService() = default;

// The first entry whose name equals ServiceName exactly, letter case included, wins, and later
// duplicates are ignored. With no configuration or no match, the members stay as they were.
void BaseWebService::SetUptServiceFromConfig() {
  const auto config = Configuration::AppConfig::CurrentConfig();
  if (!config) return;
  for (const Configuration::Service& entry : config->WebServices.Service) {
    if (Configuration::ToString(entry.Name) != ServiceName) continue;
    // An absent value becomes an empty string. An entry without a URL therefore leaves ServiceUrl
    // empty, and ApplyDefaultsWhenNoUrl will then replace its user and password as well.
    ServiceUrl = entry.Url.value_or(std::string());
    ServiceUserName = entry.User.value_or(std::string());
    ServicePassword = entry.Password.value_or(std::string());
    return;
  }
}

// All or nothing, decided by the URL alone: with a URL present, an empty user or password is not
// filled in. Call it after the configuration lookup, or the lookup may overwrite the defaults.
void BaseWebService::ApplyDefaultsWhenNoUrl(std::string url, std::string userName,
                                            std::string password) {
  if (!ServiceUrl.empty()) return;
  ServiceUrl = std::move(url);
  ServiceUserName = std::move(userName);
  ServicePassword = std::move(password);
  // The configuration lookup sets neither of these two members, so the defaults bring their own
  // authentication type and switch.
  ServiceAuthentificationType = AuthType::Basic;
  ServiceUseAuthentification = true;
}

// An empty result means authentication is off, and in that case the URL is not checked at all.
// Otherwise a URL that fails to parse, or a type other than Basic, throws std::invalid_argument.
std::optional<HttpCredential> BaseWebService::GetNetworkCredentials() const {
  if (!ServiceUseAuthentification) return std::nullopt;
  if (!IsAbsoluteUri(ServiceUrl))
    throw std::invalid_argument("the service URL is not an absolute URI");
  // Basic is the only scheme there is; a value that names none cannot be answered.
  if (std::string_view(Utils::ToString(ServiceAuthentificationType)) != "Basic")
    throw std::invalid_argument("the service's authentication type names no scheme");
  return HttpCredential{ServiceUserName, ServicePassword};
}

// Uses the arguments, not the ServiceUserName and ServicePassword members; the same holds for the
// credential builders that follow.
AuthObject BaseWebService::ReturnAuthObject(std::string_view userName, std::string_view password) {
  return AuthRequest<AuthObject>(userName, password);
}

ClientDetailRequest BaseWebService::ReturnClientDetailRequest(std::string_view userName,
                                                              std::string_view password) {
  return AuthRequest<ClientDetailRequest>(userName, password);
}

ClientFullDetailRequest BaseWebService::ReturnClientFullDetailRequest(std::string_view userName,
                                                                      std::string_view password) {
  return AuthRequest<ClientFullDetailRequest>(userName, password);
}

ClientProductRevenueBaseStatsRequest BaseWebService::ReturnClientProductRevenueBaseStatsRequest(
    std::string_view userName, std::string_view password) {
  return AuthRequest<ClientProductRevenueBaseStatsRequest>(userName, password);
}

CountriesRequest BaseWebService::ReturnCountriesRequest(std::string_view userName,
                                                        std::string_view password) {
  return AuthRequest<CountriesRequest>(userName, password);
}

ClientGroupsRequest BaseWebService::ReturnClientGroupsRequest(std::string_view userName,
                                                              std::string_view password) {
  return AuthRequest<ClientGroupsRequest>(userName, password);
}

TopResultsForProductRequest BaseWebService::ReturnTopResultsForProductRequest(std::string_view pid,
                                                                              std::int32_t top) {
  TopResultsForProductRequest r;
  r.Pid = std::string(pid);
  r.Top = top;
  // Set whatever the number is, so a top of 0 is still marked as given.
  r.TopSpecified = true;
  return r;
}

// top comes before from, and both are 32-bit integers, so swapped arguments would compile
// unnoticed.
PagedResultsForProductRequest BaseWebService::ReturnPagedResultsForProductRequest(
    std::string_view pid, std::int32_t top, std::int32_t from) {
  PagedResultsForProductRequest r;
  r.Pid = std::string(pid);
  r.Top = top;
  r.TopSpecified = true;
  r.From = from;
  r.FromSpecified = true;
  return r;
}

// The client argument cid precedes pid here, and both are plain text, so the compiler cannot catch
// a swap.
TopResultsForProductAndClientRequest BaseWebService::ReturnTopResultsForProductAndClientRequest(
    std::string_view cid, std::string_view pid, std::int32_t top) {
  TopResultsForProductAndClientRequest r;
  r.Cid = std::string(cid);
  r.Pid = std::string(pid);
  r.Top = top;
  r.TopSpecified = true;
  return r;
}

SettingsForProductAndClientRequest BaseWebService::ReturnSettingsForProductAndClientRequest(
    std::string_view cid, std::string_view pid) {
  SettingsForProductAndClientRequest r;
  r.Cid = std::string(cid);
  r.Pid = std::string(pid);
  return r;
}

// endTime comes before startTime in the argument list. The duration is stored as passed, not
// computed from the two times.
SaveResultRequest BaseWebService::ReturnSaveResultRequest(
    std::string_view cid, std::string_view cidE, const Utils::DateTime& endTime,
    const Utils::DateTime& startTime, std::int32_t deviceType, std::string_view deviceDesc,
    const Utils::Decimal& duration, std::string_view did, std::string_view nickname,
    const Utils::Decimal& result, std::string_view pid, std::int32_t top) {
  SaveResultRequest r;
  r.Cid = std::string(cid);
  r.CidE = std::string(cidE);
  r.DateEnd = endTime;
  // Each number and date below gets its flag unconditionally, while text fields have none; a zero
  // duration or result thus still counts as given.
  r.DateEndSpecified = true;
  r.DateStart = startTime;
  r.DateStartSpecified = true;
  r.DeviceType = deviceType;
  r.DeviceTypeSpecified = true;
  r.DeviceDescription = std::string(deviceDesc);
  r.Duration = duration;
  r.DurationSpecified = true;
  r.Did = std::string(did);
  r.NickName = std::string(nickname);
  r.Result = result;
  r.ResultSpecified = true;
  r.Pid = std::string(pid);
  r.Top = top;
  r.TopSpecified = true;
  return r;
}

namespace {
// One message per thread, initially empty, so threads neither overwrite nor see each other's
// failures and no lock is needed.
thread_local std::string tLastFailure;
}  // namespace

// Returns a copy and does not clear the message. Read it on the thread that recorded it; it stays
// until that thread records another.
std::string BaseWebService::LastFailure() { return tLastFailure; }

// Replaces the previous message instead of adding to it; an empty string clears it.
void BaseWebService::RecordFailure(std::string why) { tLastFailure = std::move(why); }

}  // namespace BaseService::WebServices
