// The shared half of the two SOAP proxies: endpoint settings, one blocking exchange, and the
// asynchronous forms (Begin/End handles and event-based calls with cancellation) run on worker
// threads.
#pragma once
#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "BaseService/WebServices/HttpTransport.h"
#include "BaseService/WebServices/soap/AsyncCompletion.h"
#include "BaseService/WebServices/soap/Event.h"
#include "BaseService/WebServices/soap/SoapEnvelope.h"

namespace BaseService::WebServices {

/// Hands one envelope to the HTTP layer. The default is PostSoap; tests give canned answers through
/// this seam.
using SoapTransport = std::function<SoapReply(const SoapPost& post, std::string_view envelope)>;

/// How an event-based call ended, as handed to the operation's completion callback.
struct InvokeCompletedEventArgs {
  std::any result;  ///< std::optional<Response> of the operation; empty when the call failed or was
                    ///< cancelled
  std::exception_ptr error;
  bool cancelled = false;
  AsyncState userState;
};

/// An operation's completion callback.
using SendOrPostCallback = std::function<void(const InvokeCompletedEventArgs&)>;

/// Base of ProductResultService and ClientWebServiceInvoker. Blocking calls throw TransportError
/// (connection, time-out, HTTP status), SoapFaultError or SoapError (unreadable answer).
/// Asynchronous calls run on a detached worker thread that owns copies of everything it needs; a
/// proxy may be destroyed while calls are pending, after which their completions are dropped. A
/// completion handler may destroy its own proxy, but then handlers after it on the same event still
/// receive the (dangling) sender, so such a handler should be the only one.
class SoapClient {
 public:
  SoapClient(const SoapClient&) = delete;
  SoapClient& operator=(const SoapClient&) = delete;
  virtual ~SoapClient();

  /// The endpoint every operation posts to.
  [[nodiscard]] std::string Url() const;
  void SetUrl(std::string url);
  /// The HTTP credential; none sends no Authorization header.
  [[nodiscard]] std::optional<HttpCredential> Credential() const;
  void SetCredential(std::optional<HttpCredential> credential);
  /// Replaces the HTTP layer (tests); calls already started keep the transport they started with.
  void SetTransport(SoapTransport transport);
  /// The operation namespace, "<action base><service>.svc".
  [[nodiscard]] const std::string& OperationNamespace() const { return m_operationNamespace; }

  /// Cancels the pending event-based call started with `userState` (compared by identity): its
  /// completion is reported at once, cancelled, and its answer is dropped when it arrives. Nothing
  /// happens when none is pending.
  void CancelAsync(const AsyncState& userState);

 protected:
  /// `service` is "productresultservice" or "clientservice", `contract` the interface name in the
  /// action.
  SoapClient(std::string url, std::optional<HttpCredential> credential, bool preAuthenticate,
             std::string_view service, std::string_view contract);

  [[nodiscard]] bool PreAuthenticateValue() const;
  void SetPreAuthenticateValue(bool preAuthenticate);

  /// Stops event delivery and waits for completion handlers running on other threads. Derived
  /// destructors call it first, while their events still exist.
  void Shutdown();

  /// Everything one exchange needs, copied from the proxy when the call starts.
  struct Call {
    SoapPost post;
    std::string envelope;
    std::string operation;
    std::string operationNamespace;
    SoapTransport transport;
  };

  /// A call whose only parameter is the record "request".
  template <Record Request>
  Call Prepare(std::string_view operation, const Request& request) const {
    SoapRequestWriter writer(operation, m_operationNamespace);
    writer.Parameter("request", request);
    return PrepareEnvelope(operation, writer.Finish());
  }
  /// A call with an envelope written by the caller.
  Call PrepareEnvelope(std::string_view operation, std::string envelope) const;

  /// One exchange, blocking; the answer's result element as Response (std::string for a text
  /// result).
  template <class Response>
  static std::optional<Response> Execute(const Call& call) {
    SoapResponseReader reader(Exchange(call), call.operation, call.operationNamespace);
    if constexpr (std::is_same_v<Response, std::string>) {
      return reader.TextResult();
    } else {
      return reader.template Result<Response>();
    }
  }

  /// Starts a Begin… call; `callback` runs on the worker when it ends.
  template <class Response>
  std::shared_ptr<AsyncCallResult> BeginInvoke(Call call, AsyncCallback callback,
                                               AsyncState asyncState) {
    auto handle = std::make_shared<AsyncCall<Response>>(std::move(asyncState));
    StartDetached([handle, call = std::move(call), callback = std::move(callback)] {
      try {
        handle->Complete(Execute<Response>(call), nullptr);
      } catch (...) {
        handle->Complete(std::nullopt, std::current_exception());
      }
      if (callback) RunGuarded([&] { callback(handle); });
    });
    return handle;
  }

  /// Waits for a Begin… call and returns its answer or rethrows its error; std::invalid_argument
  /// for a handle of another operation's type.
  template <class Response>
  static std::optional<Response> EndInvoke(const std::shared_ptr<AsyncCallResult>& asyncResult) {
    auto typed = std::dynamic_pointer_cast<AsyncCall<Response>>(asyncResult);
    if (!typed) throw std::invalid_argument("asynchronous handle of another operation");
    return typed->Get();
  }

  /// Starts an event-based call. `slot` is the operation's completion-callback field, filled by
  /// `make` on first use. Throws std::invalid_argument when a call with the same user state is
  /// still pending.
  template <class Response, class MakeCallback>
  void InvokeAsync(Call call, AsyncState userState, SendOrPostCallback& slot, MakeCallback&& make) {
    // Named first so that the StartAsync call does not depend on the template arguments: in a
    // dependent call clang-tidy 14 takes the two moves below for const uses.
    SendOrPostCallback callback = EnsureCallback(slot, std::forward<MakeCallback>(make));
    std::function<std::any(const Call&)> work = [](const Call& c) {
      return std::any(Execute<Response>(c));
    };
    StartAsync(std::move(call), std::move(userState), std::move(callback), std::move(work));
  }

  /// Builds the operation's completion record from `e` and raises `event` with `sender`, unless it
  /// has no handlers.
  template <class Args, class Response, class Sender, class Ev>
  void RaiseCompleted(Sender* sender, Ev& event, const InvokeCompletedEventArgs& e) {
    if (!event.HasHandlers()) return;
    std::optional<Response> result;
    if (const auto* r = std::any_cast<std::optional<Response>>(&e.result)) result = *r;
    const Args args(std::move(result), e.error, e.cancelled, e.userState);
    event.Raise(sender, args);
  }

 private:
  struct Shared;

  static std::string Exchange(const Call& call);
  static void StartDetached(std::function<void()> work);
  static void RunGuarded(const std::function<void()>& fn);
  // Runs an event-based call's completion callback; the caller has counted it in runningCallbacks.
  static void Deliver(const std::shared_ptr<Shared>& shared, const SendOrPostCallback& callback,
                      const InvokeCompletedEventArgs& outcome);
  SendOrPostCallback EnsureCallback(SendOrPostCallback& slot,
                                    const std::function<SendOrPostCallback()>& make);
  void StartAsync(Call call, AsyncState userState, SendOrPostCallback callback,
                  std::function<std::any(const Call&)> work);

  std::shared_ptr<Shared> m_shared;
  std::string m_actionPrefix;  // "<action base><service>.svc/<contract>/"
  std::string m_operationNamespace;
};

}  // namespace BaseService::WebServices
