// SOAP proxy of the score service: six operations, each blocking, as Begin/End, and event-based.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseService/WebServices/ProductService/ProductResultRecords.h"
#include "BaseService/WebServices/soap/SoapClient.h"

namespace BaseService::WebServices {

class ProductResultService;

/// Completion record of GetTopResultsForProductAndClientAsync; Result() raises the call's error or
/// cancellation first.
class GetTopResultsForProductAndClientCompletedEventArgs final
    : public CompletedEventArgs<TopResultsForProductAndClientResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ProductResultService::GetTopResultsForProductAndClientCompleted; the sender is the
/// proxy.
using GetTopResultsForProductAndClientCompletedEventHandler = std::function<void(
    ProductResultService* sender, const GetTopResultsForProductAndClientCompletedEventArgs& e)>;

/// Completion record of GetTopResultsForProductAsync; Result() raises the call's error or
/// cancellation first.
class GetTopResultsForProductCompletedEventArgs final
    : public CompletedEventArgs<TopResultsForProductAndClientResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ProductResultService::GetTopResultsForProductCompleted; the sender is the proxy.
using GetTopResultsForProductCompletedEventHandler = std::function<void(
    ProductResultService* sender, const GetTopResultsForProductCompletedEventArgs& e)>;

/// Completion record of GetTopResultsForProductNotGrouppedAsync; Result() raises the call's error
/// or cancellation first.
class GetTopResultsForProductNotGrouppedCompletedEventArgs final
    : public CompletedEventArgs<TopResultsForProductAndClientResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ProductResultService::GetTopResultsForProductNotGrouppedCompleted; the sender is the
/// proxy.
using GetTopResultsForProductNotGrouppedCompletedEventHandler = std::function<void(
    ProductResultService* sender, const GetTopResultsForProductNotGrouppedCompletedEventArgs& e)>;

/// Completion record of GetPagedResultsForProductAsync; Result() raises the call's error or
/// cancellation first.
class GetPagedResultsForProductCompletedEventArgs final
    : public CompletedEventArgs<TopResultsForProductResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ProductResultService::GetPagedResultsForProductCompleted; the sender is the proxy.
using GetPagedResultsForProductCompletedEventHandler = std::function<void(
    ProductResultService* sender, const GetPagedResultsForProductCompletedEventArgs& e)>;

/// Completion record of PutResultForProductAndClientAsync; Result() raises the call's error or
/// cancellation first.
class PutResultForProductAndClientCompletedEventArgs final
    : public CompletedEventArgs<TopResultsForProductAndClientResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ProductResultService::PutResultForProductAndClientCompleted; the sender is the proxy.
using PutResultForProductAndClientCompletedEventHandler = std::function<void(
    ProductResultService* sender, const PutResultForProductAndClientCompletedEventArgs& e)>;

/// Completion record of GetSettingsForProductAndClientAsync; Result() raises the call's error or
/// cancellation first.
class GetSettingsForProductAndClientCompletedEventArgs final
    : public CompletedEventArgs<SettingsForProductAndClientResponse> {
 public:
  using CompletedEventArgs::CompletedEventArgs;
};
/// Handler of ProductResultService::GetSettingsForProductAndClientCompleted; the sender is the
/// proxy.
using GetSettingsForProductAndClientCompletedEventHandler = std::function<void(
    ProductResultService* sender, const GetSettingsForProductAndClientCompletedEventArgs& e)>;

/// The score service's SOAP proxy. Pre-authentication stays off: the credential answers a 401
/// challenge only.
///
/// Usage (the wrapper's way, blocking on a worker thread):
///   ProductResultService proxy(serviceUrl, credential);  // credential: none, or {user, password}
///   std::optional<TopResultsForProductResponse> page = proxy.GetPagedResultsForProduct(request);
///   // throws on failure
/// Event-based:
///   proxy.GetPagedResultsForProductCompleted.Add(
///       [](ProductResultService*, const GetPagedResultsForProductCompletedEventArgs& e) {
///         if (!e.Cancelled() && !e.Error()) Use(e.Result());  // Result() would throw either
///       });
///   proxy.GetPagedResultsForProductAsync(request, state);  // proxy.CancelAsync(state) ends it
///   early
class ProductResultService final : public SoapClient {
 public:
  /// Posts to the built-in score endpoint, no credential.
  ProductResultService();
  /// Posts to `url` with `credential`, sent only after a 401 challenge.
  explicit ProductResultService(std::string url,
                                std::optional<HttpCredential> credential = std::nullopt);
  ~ProductResultService() override;

  // GetTopResultsForProductAndClient
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<TopResultsForProductAndClientResponse> GetTopResultsForProductAndClient(
      const TopResultsForProductAndClientRequest& request);
  /// Starts the call on a worker; `callback` (may be empty) runs there when it ends.
  std::shared_ptr<AsyncCallResult> BeginGetTopResultsForProductAndClient(
      const TopResultsForProductAndClientRequest& request, AsyncCallback callback,
      AsyncState asyncState);
  /// Waits for a BeginGetTopResultsForProductAndClient call; returns its answer or rethrows its
  /// error.
  std::optional<TopResultsForProductAndClientResponse> EndGetTopResultsForProductAndClient(
      const std::shared_ptr<AsyncCallResult>& asyncResult);
  /// Event-based call without user state; ends in GetTopResultsForProductAndClientCompleted.
  void GetTopResultsForProductAndClientAsync(const TopResultsForProductAndClientRequest& request);
  /// Event-based call; ends in GetTopResultsForProductAndClientCompleted on a worker thread.
  void GetTopResultsForProductAndClientAsync(const TopResultsForProductAndClientRequest& request,
                                             AsyncState userState);
  /// Raised when an event-based GetTopResultsForProductAndClient call ends.
  Event<GetTopResultsForProductAndClientCompletedEventHandler>
      GetTopResultsForProductAndClientCompleted;

  // GetTopResultsForProduct
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<TopResultsForProductAndClientResponse> GetTopResultsForProduct(
      const TopResultsForProductRequest& request);
  /// Starts the call on a worker; `callback` (may be empty) runs there when it ends.
  std::shared_ptr<AsyncCallResult> BeginGetTopResultsForProduct(
      const TopResultsForProductRequest& request, AsyncCallback callback, AsyncState asyncState);
  /// Waits for a BeginGetTopResultsForProduct call; returns its answer or rethrows its error.
  std::optional<TopResultsForProductAndClientResponse> EndGetTopResultsForProduct(
      const std::shared_ptr<AsyncCallResult>& asyncResult);
  /// Event-based call without user state; ends in GetTopResultsForProductCompleted.
  void GetTopResultsForProductAsync(const TopResultsForProductRequest& request);
  /// Event-based call; ends in GetTopResultsForProductCompleted on a worker thread.
  void GetTopResultsForProductAsync(const TopResultsForProductRequest& request,
                                    AsyncState userState);
  /// Raised when an event-based GetTopResultsForProduct call ends.
  Event<GetTopResultsForProductCompletedEventHandler> GetTopResultsForProductCompleted;

  // GetTopResultsForProductNotGroupped
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<TopResultsForProductAndClientResponse> GetTopResultsForProductNotGroupped(
      const TopResultsForProductRequest& request);
  /// Starts the call on a worker; `callback` (may be empty) runs there when it ends.
  std::shared_ptr<AsyncCallResult> BeginGetTopResultsForProductNotGroupped(
      const TopResultsForProductRequest& request, AsyncCallback callback, AsyncState asyncState);
  /// Waits for a BeginGetTopResultsForProductNotGroupped call; returns its answer or rethrows its
  /// error.
  std::optional<TopResultsForProductAndClientResponse> EndGetTopResultsForProductNotGroupped(
      const std::shared_ptr<AsyncCallResult>& asyncResult);
  /// Event-based call without user state; ends in GetTopResultsForProductNotGrouppedCompleted.
  void GetTopResultsForProductNotGrouppedAsync(const TopResultsForProductRequest& request);
  /// Event-based call; ends in GetTopResultsForProductNotGrouppedCompleted on a worker thread.
  void GetTopResultsForProductNotGrouppedAsync(const TopResultsForProductRequest& request,
                                               AsyncState userState);
  /// Raised when an event-based GetTopResultsForProductNotGroupped call ends.
  Event<GetTopResultsForProductNotGrouppedCompletedEventHandler>
      GetTopResultsForProductNotGrouppedCompleted;

  // GetPagedResultsForProduct
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<TopResultsForProductResponse> GetPagedResultsForProduct(
      const PagedResultsForProductRequest& request);
  /// Starts the call on a worker; `callback` (may be empty) runs there when it ends.
  std::shared_ptr<AsyncCallResult> BeginGetPagedResultsForProduct(
      const PagedResultsForProductRequest& request, AsyncCallback callback, AsyncState asyncState);
  /// Waits for a BeginGetPagedResultsForProduct call; returns its answer or rethrows its error.
  std::optional<TopResultsForProductResponse> EndGetPagedResultsForProduct(
      const std::shared_ptr<AsyncCallResult>& asyncResult);
  /// Event-based call without user state; ends in GetPagedResultsForProductCompleted.
  void GetPagedResultsForProductAsync(const PagedResultsForProductRequest& request);
  /// Event-based call; ends in GetPagedResultsForProductCompleted on a worker thread.
  void GetPagedResultsForProductAsync(const PagedResultsForProductRequest& request,
                                      AsyncState userState);
  /// Raised when an event-based GetPagedResultsForProduct call ends.
  Event<GetPagedResultsForProductCompletedEventHandler> GetPagedResultsForProductCompleted;

  // PutResultForProductAndClient
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<TopResultsForProductAndClientResponse> PutResultForProductAndClient(
      const SaveResultRequest& request);
  /// Starts the call on a worker; `callback` (may be empty) runs there when it ends.
  std::shared_ptr<AsyncCallResult> BeginPutResultForProductAndClient(
      const SaveResultRequest& request, AsyncCallback callback, AsyncState asyncState);
  /// Waits for a BeginPutResultForProductAndClient call; returns its answer or rethrows its error.
  std::optional<TopResultsForProductAndClientResponse> EndPutResultForProductAndClient(
      const std::shared_ptr<AsyncCallResult>& asyncResult);
  /// Event-based call without user state; ends in PutResultForProductAndClientCompleted.
  void PutResultForProductAndClientAsync(const SaveResultRequest& request);
  /// Event-based call; ends in PutResultForProductAndClientCompleted on a worker thread.
  void PutResultForProductAndClientAsync(const SaveResultRequest& request, AsyncState userState);
  /// Raised when an event-based PutResultForProductAndClient call ends.
  Event<PutResultForProductAndClientCompletedEventHandler> PutResultForProductAndClientCompleted;

  // GetSettingsForProductAndClient
  /// Blocking call; throws on transport error, SOAP fault or an unreadable answer; none when no
  /// result came.
  std::optional<SettingsForProductAndClientResponse> GetSettingsForProductAndClient(
      const SettingsForProductAndClientRequest& request);
  /// Starts the call on a worker; `callback` (may be empty) runs there when it ends.
  std::shared_ptr<AsyncCallResult> BeginGetSettingsForProductAndClient(
      const SettingsForProductAndClientRequest& request, AsyncCallback callback,
      AsyncState asyncState);
  /// Waits for a BeginGetSettingsForProductAndClient call; returns its answer or rethrows its
  /// error.
  std::optional<SettingsForProductAndClientResponse> EndGetSettingsForProductAndClient(
      const std::shared_ptr<AsyncCallResult>& asyncResult);
  /// Event-based call without user state; ends in GetSettingsForProductAndClientCompleted.
  void GetSettingsForProductAndClientAsync(const SettingsForProductAndClientRequest& request);
  /// Event-based call; ends in GetSettingsForProductAndClientCompleted on a worker thread.
  void GetSettingsForProductAndClientAsync(const SettingsForProductAndClientRequest& request,
                                           AsyncState userState);
  /// Raised when an event-based GetSettingsForProductAndClient call ends.
  Event<GetSettingsForProductAndClientCompletedEventHandler>
      GetSettingsForProductAndClientCompleted;

 private:
  // Completion callbacks, one per operation, made on the first event-based call of that operation.
  SendOrPostCallback GetTopResultsForProductAndClientOperationCompleted;
  SendOrPostCallback GetTopResultsForProductOperationCompleted;
  SendOrPostCallback GetTopResultsForProductNotGrouppedOperationCompleted;
  SendOrPostCallback GetPagedResultsForProductOperationCompleted;
  SendOrPostCallback PutResultForProductAndClientOperationCompleted;
  SendOrPostCallback GetSettingsForProductAndClientOperationCompleted;
};

}  // namespace BaseService::WebServices
