// The ClientWebServiceInvoker operations: each is one envelope, one exchange and one typed answer.
#include "BaseService/WebServices/ClientServices/ClientWebServiceInvoker.h"

namespace BaseService::WebServices {
namespace {

// Each operation's name, written once: it ends the SOAP action and names the request element.
constexpr std::string_view kGetListOfClientGroups = "GetListOfClientGroups";
// The views point at string literals, which live as long as the program, so they stay valid for
// calls still running after the method returns.
constexpr std::string_view kGetClientDetail = "GetClientDetail";
constexpr std::string_view kGetCountries = "GetCountries";
constexpr std::string_view kGetClientFullDetail = "GetClientFullDetail";
// This operation shares its request type with GetClientDetail, so the name is what tells the two
// requests apart.
constexpr std::string_view kGetClientContactInfo = "GetClientContactInfo";
constexpr std::string_view kGetClientProductRevenueBaseStats = "GetClientProductRevenueBaseStats";
// Used by PrepareValidateUsernamePassword for both the request element and the action, since that
// operation does not go through Prepare.
constexpr std::string_view kValidateUsernamePassword = "ValidateUsernamePassword";

}  // namespace

// The third argument to SoapClient is true exactly when a credential was given; with std::nullopt
// it is false. The two literals are fixed for this service and cannot be chosen by the caller.
ClientWebServiceInvoker::ClientWebServiceInvoker(std::string url,
                                                 std::optional<HttpCredential> credential)
    : SoapClient(std::move(url), credential, credential.has_value(), "clientservice",
                 "IClientService") {}

// The callbacks below hold a raw this and use the object's events. Calling Shutdown in this body
// runs it while the members of this class still exist; by the time the SoapClient destructor runs,
// they are already gone.
ClientWebServiceInvoker::~ClientWebServiceInvoker() { Shutdown(); }

// Shared by the blocking and the asynchronous form so that both build the same message. It only
// prepares the call and sends nothing.
SoapClient::Call ClientWebServiceInvoker::PrepareValidateUsernamePassword(
    std::optional<std::string> username, std::optional<std::string> password,
    std::optional<std::string> passwordHash) const {
  // The envelope is written by hand because the operation takes three loose values instead of a
  // request record with a RecordMeta table.
  SoapRequestWriter writer(kValidateUsernamePassword, OperationNamespace());
  // All three parameters are handed over on each call, in this order, including those that are
  // std::nullopt. The password and the hash go in as the caller gave them; one is not derived from
  // the other.
  writer.Parameter("username", username)
      .Parameter("password", password)
      .Parameter("passwordHash", passwordHash);
  // Finish comes after the last Parameter, as its result is the body that goes into the envelope.
  return PrepareEnvelope(kValidateUsernamePassword, writer.Finish());
}

std::optional<ClientGroupsResponse> ClientWebServiceInvoker::GetListOfClientGroups(
    const ClientGroupsRequest& request) {
  // Prepare turns the request into a Call first, then Execute carries it out and reads the answer
  // as the type named in the template argument. The result is an optional, so callers must handle
  // an empty one.
  return Execute<ClientGroupsResponse>(Prepare(kGetListOfClientGroups, request));
}

void ClientWebServiceInvoker::GetListOfClientGroupsAsync(const ClientGroupsRequest& request) {
  // Passing two arguments selects the overload with a user state, so this does not call itself.
  GetListOfClientGroupsAsync(request, nullptr);
}

void ClientWebServiceInvoker::GetListOfClientGroupsAsync(const ClientGroupsRequest& request,
                                                         AsyncState userState) {
  // The operation name, result type, OperationCompleted slot and Completed event must all belong
  // to the same operation. Prepare runs on the calling thread, before InvokeAsync is entered.
  InvokeAsync<ClientGroupsResponse>(
      Prepare(kGetListOfClientGroups, request), std::move(userState),
      GetListOfClientGroupsOperationCompleted, [this] {
        // The outer lambda only builds the callback; the inner one raises the event when it is
        // called. Both capture this without owning it, so the object must outlive a pending
        // callback.
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          // The result type is written again here, independently of the one given to InvokeAsync;
          // change both together.
          RaiseCompleted<GetListOfClientGroupsCompletedEventArgs, ClientGroupsResponse>(
              this, GetListOfClientGroupsCompleted, e);
        });
      });
}

std::optional<std::string> ClientWebServiceInvoker::ValidateUsernamePassword(
    std::optional<std::string> username, std::optional<std::string> password,
    std::optional<std::string> passwordHash) {
  // The service's text is returned as it came. Nothing here interprets it, so a filled optional
  // means there was an answer, not that the login was accepted.
  return Execute<std::string>(PrepareValidateUsernamePassword(
      std::move(username), std::move(password), std::move(passwordHash)));
}

void ClientWebServiceInvoker::ValidateUsernamePasswordAsync(
    std::optional<std::string> username, std::optional<std::string> password,
    std::optional<std::string> passwordHash) {
  ValidateUsernamePasswordAsync(std::move(username), std::move(password), std::move(passwordHash),
                                nullptr);
}

void ClientWebServiceInvoker::ValidateUsernamePasswordAsync(std::optional<std::string> username,
                                                            std::optional<std::string> password,
                                                            std::optional<std::string> passwordHash,
                                                            AsyncState userState) {
  // The result is plain text, so std::string stands where the other operations name a response
  // record. The strings are taken by value and moved along, which leaves the caller's own
  // variables untouched unless the caller moved them in.
  InvokeAsync<std::string>(
      PrepareValidateUsernamePassword(std::move(username), std::move(password),
                                      std::move(passwordHash)),
      std::move(userState), ValidateUsernamePasswordOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<ValidateUsernamePasswordCompletedEventArgs, std::string>(
              this, ValidateUsernamePasswordCompleted, e);
        });
      });
}

std::optional<ClientDetailResponse> ClientWebServiceInvoker::GetClientDetail(
    const ClientDetailRequest& request) {
  return Execute<ClientDetailResponse>(Prepare(kGetClientDetail, request));
}

void ClientWebServiceInvoker::GetClientDetailAsync(const ClientDetailRequest& request) {
  GetClientDetailAsync(request, nullptr);
}

void ClientWebServiceInvoker::GetClientDetailAsync(const ClientDetailRequest& request,
                                                   AsyncState userState) {
  // Works like GetListOfClientGroupsAsync; userState is moved because this method has no further
  // use for it.
  InvokeAsync<ClientDetailResponse>(
      Prepare(kGetClientDetail, request), std::move(userState), GetClientDetailOperationCompleted,
      [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetClientDetailCompletedEventArgs, ClientDetailResponse>(
              this, GetClientDetailCompleted, e);
        });
      });
}

std::optional<CountriesResponse> ClientWebServiceInvoker::GetCountries(
    const CountriesRequest& request) {
  return Execute<CountriesResponse>(Prepare(kGetCountries, request));
}

void ClientWebServiceInvoker::GetCountriesAsync(const CountriesRequest& request) {
  GetCountriesAsync(request, nullptr);
}

void ClientWebServiceInvoker::GetCountriesAsync(const CountriesRequest& request,
                                                AsyncState userState) {
  // The answer arrives through GetCountriesCompleted; this method returns nothing, so a caller
  // should attach its handler before starting the call.
  InvokeAsync<CountriesResponse>(
      Prepare(kGetCountries, request), std::move(userState), GetCountriesOperationCompleted,
      [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetCountriesCompletedEventArgs, CountriesResponse>(
              this, GetCountriesCompleted, e);
        });
      });
}

std::optional<ClientFullDetailResponse> ClientWebServiceInvoker::GetClientFullDetail(
    const ClientFullDetailRequest& request) {
  // Differs from GetClientDetail in operation name and in both record types, so the two answers
  // are not interchangeable.
  return Execute<ClientFullDetailResponse>(Prepare(kGetClientFullDetail, request));
}

void ClientWebServiceInvoker::GetClientFullDetailAsync(const ClientFullDetailRequest& request) {
  GetClientFullDetailAsync(request, nullptr);
}

void ClientWebServiceInvoker::GetClientFullDetailAsync(const ClientFullDetailRequest& request,
                                                       AsyncState userState) {
  InvokeAsync<ClientFullDetailResponse>(
      Prepare(kGetClientFullDetail, request), std::move(userState),
      GetClientFullDetailOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetClientFullDetailCompletedEventArgs, ClientFullDetailResponse>(
              this, GetClientFullDetailCompleted, e);
        });
      });
}

std::optional<ClientContactInfoResponse> ClientWebServiceInvoker::GetClientContactInfo(
    const ClientDetailRequest& request) {
  // Takes a ClientDetailRequest but reads a ClientContactInfoResponse, whose fields sit directly
  // in the response instead of under Data.
  return Execute<ClientContactInfoResponse>(Prepare(kGetClientContactInfo, request));
}

void ClientWebServiceInvoker::GetClientContactInfoAsync(const ClientDetailRequest& request) {
  GetClientContactInfoAsync(request, nullptr);
}

void ClientWebServiceInvoker::GetClientContactInfoAsync(const ClientDetailRequest& request,
                                                        AsyncState userState) {
  // The request type does not identify the operation here: using kGetClientDetail by mistake would
  // compile, yet ask for a different answer than the one being read.
  InvokeAsync<ClientContactInfoResponse>(
      Prepare(kGetClientContactInfo, request), std::move(userState),
      GetClientContactInfoOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetClientContactInfoCompletedEventArgs, ClientContactInfoResponse>(
              this, GetClientContactInfoCompleted, e);
        });
      });
}

std::optional<ClientProductRevenueBaseStatsResponse>
ClientWebServiceInvoker::GetClientProductRevenueBaseStats(
    const ClientProductRevenueBaseStatsRequest& request) {
  // In the returned record, check each Specified flag before using its amount, and test the
  // history before walking it.
  return Execute<ClientProductRevenueBaseStatsResponse>(
      Prepare(kGetClientProductRevenueBaseStats, request));
}

void ClientWebServiceInvoker::GetClientProductRevenueBaseStatsAsync(
    const ClientProductRevenueBaseStatsRequest& request) {
  GetClientProductRevenueBaseStatsAsync(request, nullptr);
}

void ClientWebServiceInvoker::GetClientProductRevenueBaseStatsAsync(
    const ClientProductRevenueBaseStatsRequest& request, AsyncState userState) {
  InvokeAsync<ClientProductRevenueBaseStatsResponse>(
      Prepare(kGetClientProductRevenueBaseStats, request), std::move(userState),
      GetClientProductRevenueBaseStatsOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          // Raises the event with this as sender, so one handler attached to several invokers can
          // tell which of them finished.
          RaiseCompleted<GetClientProductRevenueBaseStatsCompletedEventArgs,
                         ClientProductRevenueBaseStatsResponse>(
              this, GetClientProductRevenueBaseStatsCompleted, e);
        });
      });
}

}  // namespace BaseService::WebServices
