// SOAP proxy of the client service: seven operations, each blocking and event-based.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseService/WebServices/ClientServices/ClientServiceRecords.h"
#include "BaseService/WebServices/soap/SoapClient.h"

namespace BaseService::WebServices {

class ClientWebServiceInvoker;

/// Completion record of GetListOfClientGroupsAsync; Result() raises the call's error or
/// cancellation first.
class GetListOfClientGroupsCompletedEventArgs final
    : public CompletedEventArgs<ClientGroupsResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ClientWebServiceInvoker::GetListOfClientGroupsCompleted; the sender is the proxy.
using GetListOfClientGroupsCompletedEventHandler = std::function<void(
    ClientWebServiceInvoker* sender, const GetListOfClientGroupsCompletedEventArgs& e)>;

/// Completion record of ValidateUsernamePasswordAsync; Result() raises the call's error or
/// cancellation first.
class ValidateUsernamePasswordCompletedEventArgs final : public CompletedEventArgs<std::string> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ClientWebServiceInvoker::ValidateUsernamePasswordCompleted; the sender is the proxy.
using ValidateUsernamePasswordCompletedEventHandler = std::function<void(
    ClientWebServiceInvoker* sender, const ValidateUsernamePasswordCompletedEventArgs& e)>;

/// Completion record of GetClientDetailAsync; Result() raises the call's error or cancellation
/// first.
class GetClientDetailCompletedEventArgs final : public CompletedEventArgs<ClientDetailResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ClientWebServiceInvoker::GetClientDetailCompleted; the sender is the proxy.
using GetClientDetailCompletedEventHandler = std::function<void(
    ClientWebServiceInvoker* sender, const GetClientDetailCompletedEventArgs& e)>;

/// Completion record of GetCountriesAsync; Result() raises the call's error or cancellation first.
class GetCountriesCompletedEventArgs final : public CompletedEventArgs<CountriesResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ClientWebServiceInvoker::GetCountriesCompleted; the sender is the proxy.
using GetCountriesCompletedEventHandler =
    std::function<void(ClientWebServiceInvoker* sender, const GetCountriesCompletedEventArgs& e)>;

/// Completion record of GetClientFullDetailAsync; Result() raises the call's error or cancellation
/// first.
class GetClientFullDetailCompletedEventArgs final
    : public CompletedEventArgs<ClientFullDetailResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ClientWebServiceInvoker::GetClientFullDetailCompleted; the sender is the proxy.
using GetClientFullDetailCompletedEventHandler = std::function<void(
    ClientWebServiceInvoker* sender, const GetClientFullDetailCompletedEventArgs& e)>;

/// Completion record of GetClientContactInfoAsync; Result() raises the call's error or cancellation
/// first.
class GetClientContactInfoCompletedEventArgs final
    : public CompletedEventArgs<ClientContactInfoResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ClientWebServiceInvoker::GetClientContactInfoCompleted; the sender is the proxy.
using GetClientContactInfoCompletedEventHandler = std::function<void(
    ClientWebServiceInvoker* sender, const GetClientContactInfoCompletedEventArgs& e)>;

/// Completion record of GetClientProductRevenueBaseStatsAsync; Result() raises the call's error or
/// cancellation first.
class GetClientProductRevenueBaseStatsCompletedEventArgs final
    : public CompletedEventArgs<ClientProductRevenueBaseStatsResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ClientWebServiceInvoker::GetClientProductRevenueBaseStatsCompleted; the sender is the
/// proxy.
using GetClientProductRevenueBaseStatsCompletedEventHandler = std::function<void(
    ClientWebServiceInvoker* sender, const GetClientProductRevenueBaseStatsCompletedEventArgs& e)>;

/// The client service's SOAP proxy. With a credential, pre-authentication is on: Basic goes with
/// the first request.
///
/// Usage (the wrapper's way, blocking on a worker thread):
///   ClientWebServiceInvoker proxy(serviceUrl, credential);  // credential: none, or {user,
///   password} std::optional<ClientContactInfoResponse> info = proxy.GetClientContactInfo(request);
///   // throws on failure std::optional<std::string> text = proxy.ValidateUsernamePassword(user,
///   password, hash);  // none: nil answer
/// Event-based calls work as in ProductResultService: handler on …Completed, then …Async(request,
/// state).
class ClientWebServiceInvoker final : public SoapClient {
 public:
  /// Posts to `url`; with a credential, Basic authentication goes with the first request.
  explicit ClientWebServiceInvoker(std::string url,
                                   const std::optional<HttpCredential>& credential = std::nullopt);
  ~ClientWebServiceInvoker() override;

  /// Whether Basic authentication goes with the first request instead of after a 401 challenge.
  [[nodiscard]] bool PreAuthenticate() const { return PreAuthenticateValue(); }
  void SetPreAuthenticate(bool preAuthenticate) { SetPreAuthenticateValue(preAuthenticate); }

  // GetListOfClientGroups
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<ClientGroupsResponse> GetListOfClientGroups(const ClientGroupsRequest& request);
  /// Event-based call without user state; ends in GetListOfClientGroupsCompleted.
  void GetListOfClientGroupsAsync(const ClientGroupsRequest& request);
  /// Event-based call; ends in GetListOfClientGroupsCompleted on a worker thread.
  void GetListOfClientGroupsAsync(const ClientGroupsRequest& request, AsyncState userState);
  /// Raised when an event-based GetListOfClientGroups call ends.
  Event<GetListOfClientGroupsCompletedEventHandler> GetListOfClientGroupsCompleted;

  // ValidateUsernamePassword
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<std::string> ValidateUsernamePassword(
      const std::optional<std::string>& username, const std::optional<std::string>& password,
      const std::optional<std::string>& passwordHash);
  /// Event-based call without user state; ends in ValidateUsernamePasswordCompleted.
  void ValidateUsernamePasswordAsync(const std::optional<std::string>& username,
                                     const std::optional<std::string>& password,
                                     const std::optional<std::string>& passwordHash);
  /// Event-based call; ends in ValidateUsernamePasswordCompleted on a worker thread.
  void ValidateUsernamePasswordAsync(const std::optional<std::string>& username,
                                     const std::optional<std::string>& password,
                                     const std::optional<std::string>& passwordHash,
                                     AsyncState userState);
  /// Raised when an event-based ValidateUsernamePassword call ends.
  Event<ValidateUsernamePasswordCompletedEventHandler> ValidateUsernamePasswordCompleted;

  // GetClientDetail
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<ClientDetailResponse> GetClientDetail(const ClientDetailRequest& request);
  /// Event-based call without user state; ends in GetClientDetailCompleted.
  void GetClientDetailAsync(const ClientDetailRequest& request);
  /// Event-based call; ends in GetClientDetailCompleted on a worker thread.
  void GetClientDetailAsync(const ClientDetailRequest& request, AsyncState userState);
  /// Raised when an event-based GetClientDetail call ends.
  Event<GetClientDetailCompletedEventHandler> GetClientDetailCompleted;

  // GetCountries
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<CountriesResponse> GetCountries(const CountriesRequest& request);
  /// Event-based call without user state; ends in GetCountriesCompleted.
  void GetCountriesAsync(const CountriesRequest& request);
  /// Event-based call; ends in GetCountriesCompleted on a worker thread.
  void GetCountriesAsync(const CountriesRequest& request, AsyncState userState);
  /// Raised when an event-based GetCountries call ends.
  Event<GetCountriesCompletedEventHandler> GetCountriesCompleted;

  // GetClientFullDetail
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<ClientFullDetailResponse> GetClientFullDetail(
      const ClientFullDetailRequest& request);
  /// Event-based call without user state; ends in GetClientFullDetailCompleted.
  void GetClientFullDetailAsync(const ClientFullDetailRequest& request);
  /// Event-based call; ends in GetClientFullDetailCompleted on a worker thread.
  void GetClientFullDetailAsync(const ClientFullDetailRequest& request, AsyncState userState);
  /// Raised when an event-based GetClientFullDetail call ends.
  Event<GetClientFullDetailCompletedEventHandler> GetClientFullDetailCompleted;

  // GetClientContactInfo
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<ClientContactInfoResponse> GetClientContactInfo(const ClientDetailRequest& request);
  /// Event-based call without user state; ends in GetClientContactInfoCompleted.
  void GetClientContactInfoAsync(const ClientDetailRequest& request);
  /// Event-based call; ends in GetClientContactInfoCompleted on a worker thread.
  void GetClientContactInfoAsync(const ClientDetailRequest& request, AsyncState userState);
  /// Raised when an event-based GetClientContactInfo call ends.
  Event<GetClientContactInfoCompletedEventHandler> GetClientContactInfoCompleted;

  // GetClientProductRevenueBaseStats
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<ClientProductRevenueBaseStatsResponse> GetClientProductRevenueBaseStats(
      const ClientProductRevenueBaseStatsRequest& request);
  /// Event-based call without user state; ends in GetClientProductRevenueBaseStatsCompleted.
  void GetClientProductRevenueBaseStatsAsync(const ClientProductRevenueBaseStatsRequest& request);
  /// Event-based call; ends in GetClientProductRevenueBaseStatsCompleted on a worker thread.
  void GetClientProductRevenueBaseStatsAsync(const ClientProductRevenueBaseStatsRequest& request,
                                             AsyncState userState);
  /// Raised when an event-based GetClientProductRevenueBaseStats call ends.
  Event<GetClientProductRevenueBaseStatsCompletedEventHandler>
      GetClientProductRevenueBaseStatsCompleted;

 private:
  Call PrepareValidateUsernamePassword(const std::optional<std::string>& username,
                                       const std::optional<std::string>& password,
                                       const std::optional<std::string>& passwordHash) const;
  // Completion callbacks, one per operation, made on the first event-based call of that operation.
  SendOrPostCallback GetListOfClientGroupsOperationCompleted;
  SendOrPostCallback ValidateUsernamePasswordOperationCompleted;
  SendOrPostCallback GetClientDetailOperationCompleted;
  SendOrPostCallback GetCountriesOperationCompleted;
  SendOrPostCallback GetClientFullDetailOperationCompleted;
  SendOrPostCallback GetClientContactInfoOperationCompleted;
  SendOrPostCallback GetClientProductRevenueBaseStatsOperationCompleted;
};

}  // namespace BaseService::WebServices
