// Log-in checks (throttled, timing the same for unknown names) and the answers built from an
// account's own fields.
#include "server/ClientAccountService.h"

#include <cstdio>
#include <set>

#include "BaseService/WebServices/MD5Hash.h"

namespace server {
namespace {

using ws::EnumsServiceStatus;

// Answers the client operations of the portal from the account that the caller logs in to. The
// constructor registers a handler for each operation with m_soap. The record operations all go
// through Authenticate, which hands back either the account or a finished refusal in the
// operation's own response type. ValidateUsernamePassword calls LogIn directly, because it answers
// with text. LogIn is the one place where the throttle, the store and the hasher meet, and their
// order there matters. Responses start from Status, and the account's fields are added only after
// a good log-in.
template <class Response>
Response Status(EnumsServiceStatus status, const std::optional<std::string>& message) {
  Response r;
  r.Status = status;
  r.StatusSpecified = true;
  r.Message = message;
  return r;
}

std::optional<std::string> DateText(const DateTime& d) { return d.ToXmlString(); }

// A user name or an MD5 text longer than this is no log-in of ours; it is not even looked up.
constexpr std::size_t kMaxCredentialBytes = 256;

// What both client exports say of an account; the two records share these member names.
template <class Export>
void FillClientExport(Export& d, const Account& a) {
  // The number and its IdSpecified flag are set together. Members that only one of the two records
  // has are left to the caller.
  d.Id = a.clientId;
  d.IdSpecified = true;
  d.Username = a.userName;
  d.Firstname = a.firstName;
  d.Lastname = a.lastName;
  d.Email = a.email;
  d.Tel = a.tel;
  d.CountryDesc = a.country;
  d.Datecreated = DateText(a.dateCreated);
}

}  // namespace

// The handlers capture this, so the object must stay at its address for as long as m_soap can be
// called.
ClientAccountService::ClientAccountService(PortalStore& store, const PasswordHasher& hasher,
                                           LoginThrottle& throttle)
    : m_store(store),
      m_hasher(hasher),
      m_throttle(throttle),
      m_soap("ClientService", "IClientService", "clientservice") {
  using namespace ws;
  m_soap.AddOperation<ClientGroupsRequest, ClientGroupsResponse>(
      "GetListOfClientGroups",
      [this](const auto& r, const CallContext& c) { return GetListOfClientGroups(r, c); });
  // The handler reads its values by position, in the order of the names listed here: v[0] is the
  // username, v[1] the password and v[2] the hash. A change of order must be made in both places.
  m_soap.AddTextOperation(
      "ValidateUsernamePassword", {"username", "password", "passwordHash"},
      [this](const std::vector<std::optional<std::string>>& v, const CallContext& c) {
        return std::optional<std::string>(ValidateUsernamePassword(v[0], v[1], v[2], c));
      });
  m_soap.AddOperation<ClientDetailRequest, ClientDetailResponse>(
      "GetClientDetail",
      [this](const auto& r, const CallContext& c) { return GetClientDetail(r, c); });
  m_soap.AddOperation<CountriesRequest, CountriesResponse>(
      "GetCountries", [this](const auto& r, const CallContext& c) { return GetCountries(r, c); });
  m_soap.AddOperation<ClientFullDetailRequest, ClientFullDetailResponse>(
      "GetClientFullDetail",
      [this](const auto& r, const CallContext& c) { return GetClientFullDetail(r, c); });
  m_soap.AddOperation<ClientDetailRequest, ClientContactInfoResponse>(
      "GetClientContactInfo",
      [this](const auto& r, const CallContext& c) { return GetClientContactInfo(r, c); });
  m_soap.AddOperation<ClientProductRevenueBaseStatsRequest, ClientProductRevenueBaseStatsResponse>(
      "GetClientProductRevenueBaseStats", [this](const auto& r, const CallContext& c) {
        return GetClientProductRevenueBaseStats(r, c);
      });
}

// Runs the cheap checks first and the slow hash last. Input that is missing or too long, and names
// or addresses that are blocked, return before the store is read. Only a hash that was compared
// and found wrong counts as a failure.
std::variant<Account, ClientAccountService::Refusal> ClientAccountService::LogIn(
    const std::optional<std::string>& userName, const std::optional<std::string>& md5Text,
    const CallContext& ctx) {
  if (!userName || !md5Text || userName->empty())
    return Refusal{EnumsServiceStatus::LOGIN_FAILED, "User name and password are needed."};
  // Gives the same message as a wrong password, but leaves the throttle alone, so overlong names
  // never become keys in its tables.
  if (userName->size() > kMaxCredentialBytes || md5Text->size() > kMaxCredentialBytes)
    return Refusal{EnumsServiceStatus::LOGIN_FAILED, kLoginFailed};
  // Must come before the hash, or a blocked caller could still make the server spend its memory
  // and time. A refusal here adds no failure, so trying again does not lengthen the block.
  if (m_throttle.Blocked(*userName, ctx.remoteAddress))
    return Refusal{EnumsServiceStatus::LOGIN_FAILED, kTooManyFailures};
  // Hex digits may arrive in either case: "AB12" is checked as "ab12".
  const std::string secret = PasswordHasher::Normalized(*md5Text);
  std::optional<Account> account;
  try {
    account = m_store.FindAccount(*userName);
  } catch (const StoreError& e) {
    // The cause goes to the log and the client gets a fixed sentence. No failure is counted, so an
    // unreadable store does not lock accounts out.
    std::fprintf(stderr, "warning: client service: %s\n", e.what());
    return Refusal{EnumsServiceStatus::ERR, "The accounts cannot be read right now."};
  }
  // Both branches run one hash check. The comma expression discards nothing but the decoy's result
  // and yields false, so an unknown name fails just as a wrong password does.
  const bool good = account ? m_hasher.Verify(account->passwordHash, secret)
                            : (m_hasher.VerifyNothing(secret), false);
  if (!good) {
    // Unknown names are counted too, so a name being throttled does not show that it has an
    // account.
    m_throttle.Failed(*userName, ctx.remoteAddress);
    return Refusal{EnumsServiceStatus::LOGIN_FAILED, kLoginFailed};
  }
  // Reached only with a matching hash, when account is known to hold a value.
  m_throttle.Succeeded(*userName);
  return *account;
}

// Turns a refusal from LogIn into the Response type of the calling operation, so each operation
// can return it unchanged. Request needs the members UserName and PasswordHash. An absent request
// is refused here, before anything is read from it.
template <class Response, class Request>
std::variant<Account, Response> ClientAccountService::Authenticate(
    const std::optional<Request>& request, const CallContext& ctx) {
  if (!request)
    return Status<Response>(EnumsServiceStatus::LOGIN_FAILED, "User name and password are needed.");
  auto outcome = LogIn(request->UserName, request->PasswordHash, ctx);
  if (auto* refusal = std::get_if<Refusal>(&outcome))
    return Status<Response>(refusal->status, refusal->message);
  return std::get<Account>(std::move(outcome));
}

ws::ClientContactInfoResponse ClientAccountService::GetClientContactInfo(
    const std::optional<ws::ClientDetailRequest>& request, const CallContext& ctx) {
  using R = ws::ClientContactInfoResponse;
  auto who = Authenticate<R>(request, ctx);
  // Every record operation tests for the refusal first; std::get<Account> below would throw if the
  // variant held a response.
  if (auto* refused = std::get_if<R>(&who)) return *refused;
  const Account& a = std::get<Account>(who);
  R r = Status<R>(EnumsServiceStatus::OK, std::nullopt);
  r.ClientId = a.clientId;
  r.ClientIdSpecified = true;
  r.Country = a.country;
  r.Email = a.email;
  r.FirstName = a.firstName;
  r.LastName = a.lastName;
  r.Tel = a.tel;
  return r;
}

ws::ClientDetailResponse ClientAccountService::GetClientDetail(
    const std::optional<ws::ClientDetailRequest>& request, const CallContext& ctx) {
  using R = ws::ClientDetailResponse;
  auto who = Authenticate<R>(request, ctx);
  if (auto* refused = std::get_if<R>(&who)) return *refused;
  const Account& a = std::get<Account>(who);
  R r = Status<R>(EnumsServiceStatus::OK, std::nullopt);
  // d refers to the record inside r, so filling it fills the answer.
  ws::ClientsExport& d = r.Data.Emplace();
  FillClientExport(d, a);
  // The password member stays nil: nothing that could stand for a password ever leaves the server.
  return r;
}

ws::ClientFullDetailResponse ClientAccountService::GetClientFullDetail(
    const std::optional<ws::ClientFullDetailRequest>& request, const CallContext& ctx) {
  using R = ws::ClientFullDetailResponse;
  auto who = Authenticate<R>(request, ctx);
  if (auto* refused = std::get_if<R>(&who)) return *refused;
  const Account& a = std::get<Account>(who);
  R r = Status<R>(EnumsServiceStatus::OK, std::nullopt);
  ws::ClientsFullDetailExport& d = r.Data.Emplace();
  FillClientExport(d, a);
  // The account holds one address and one telephone number, so each appears both as the plain and
  // as the primary value.
  d.PrimaryEmail = a.email;
  d.PrimaryTel = a.tel;
  d.ClientType = ws::EnumsClientsGroups::CLIENT;
  d.ClientTypeSpecified = true;
  return r;
}

ws::ClientProductRevenueBaseStatsResponse ClientAccountService::GetClientProductRevenueBaseStats(
    const std::optional<ws::ClientProductRevenueBaseStatsRequest>& request,
    const CallContext& ctx) {
  using R = ws::ClientProductRevenueBaseStatsResponse;
  auto who = Authenticate<R>(request, ctx);
  if (auto* refused = std::get_if<R>(&who)) return *refused;
  // The portal keeps no revenue: the figures stay absent rather than a made-up zero.
  return Status<R>(EnumsServiceStatus::OK, std::nullopt);
}

// Any account may ask, and the answer is drawn from all accounts. The set drops duplicates and
// sorts: accounts in "DE", "AT", "DE" and one without a country give "AT", "DE".
ws::CountriesResponse ClientAccountService::GetCountries(
    const std::optional<ws::CountriesRequest>& request, const CallContext& ctx) {
  using R = ws::CountriesResponse;
  auto who = Authenticate<R>(request, ctx);
  if (auto* refused = std::get_if<R>(&who)) return *refused;
  // The countries the portal knows are those its accounts are in.
  std::set<std::string> codes;
  // The log-in has already read the store once, but this second read can still fail, and then no
  // partial list is sent.
  try {
    for (const Account& a : m_store.Accounts())
      if (a.country && !a.country->empty()) codes.insert(*a.country);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "warning: client service: %s\n", e.what());
    return Status<R>(EnumsServiceStatus::ERR, "The accounts cannot be read right now.");
  }
  R r = Status<R>(EnumsServiceStatus::OK, std::nullopt);
  // The list is created even when no account names a country, so the answer is then an empty list
  // and not an absent one.
  auto& data = r.Data.emplace();
  for (const std::string& code : codes) {
    ws::CountryExport c;
    c.IsoCode = code;
    data.push_back(std::move(c));
  }
  return r;
}

ws::ClientGroupsResponse ClientAccountService::GetListOfClientGroups(
    const std::optional<ws::ClientGroupsRequest>& request, const CallContext& ctx) {
  using R = ws::ClientGroupsResponse;
  auto who = Authenticate<R>(request, ctx);
  if (auto* refused = std::get_if<R>(&who)) return *refused;
  // Every account of this portal is in the plain client group.
  R r = Status<R>(EnumsServiceStatus::OK, std::nullopt);
  // The name is used without a test, so CLIENT must keep a name that EnumToName can find.
  const auto name = ws::EnumToName(ws::EnumsClientsGroups::CLIENT);
  r.Data.emplace().push_back(
      {std::to_string(static_cast<int>(ws::EnumsClientsGroups::CLIENT)), std::string(*name)});
  return r;
}

std::string ClientAccountService::ValidateUsernamePassword(
    const std::optional<std::string>& username, const std::optional<std::string>& password,
    const std::optional<std::string>& passwordHash, const CallContext& ctx) {
  // A hash that was sent wins over the password, which is used only when the hash is absent or
  // empty. An empty hash without a password stays present and therefore fails in LogIn as a wrong
  // password, not here as missing input.
  std::optional<std::string> md5 = passwordHash;
  if ((!md5 || md5->empty()) && password) md5 = ws::MD5Hash::GetMD5hashFromString(*password);
  if (!username || !md5) return "ERR:User name and password are needed.";
  auto outcome = LogIn(username, md5, ctx);
  if (auto* refusal = std::get_if<Refusal>(&outcome)) {
    const auto status = ws::EnumToName(refusal->status);
    // A status without a name is written as "ERR", so there is always a word before the colon.
    return std::string(status ? *status : "ERR") + ":" + refusal->message;
  }
  // Client number 7 gives "OK:7".
  return "OK:" + std::to_string(std::get<Account>(outcome).clientId);
}

}  // namespace server
