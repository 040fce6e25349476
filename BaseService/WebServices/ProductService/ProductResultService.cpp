// The ProductResultService operations: each is one envelope, one exchange and one typed answer.
#include "BaseService/WebServices/ProductService/ProductResultService.h"

#include "BuildSettings.h"

namespace BaseService::WebServices {
namespace {

// Each operation's name, written once: it ends the SOAP action and names the request element.
constexpr std::string_view kGetTopResultsForProductAndClient = "GetTopResultsForProductAndClient";
constexpr std::string_view kGetTopResultsForProduct = "GetTopResultsForProduct";
// The text goes out exactly as spelt, double p included; altering it changes both the SOAP action
// and the request element.
constexpr std::string_view kGetTopResultsForProductNotGroupped =
    "GetTopResultsForProductNotGroupped";
// The one operation here answered with TopResultsForProductResponse; the other ranking queries and
// the upload use TopResultsForProductAndClientResponse.
constexpr std::string_view kGetPagedResultsForProduct = "GetPagedResultsForProduct";
constexpr std::string_view kPutResultForProductAndClient = "PutResultForProductAndClient";
constexpr std::string_view kGetSettingsForProductAndClient = "GetSettingsForProductAndClient";

}  // namespace

// Takes the endpoint from the settings and delegates to the constructor below, leaving the
// credential to its default.
ProductResultService::ProductResultService()
    : ProductResultService(pailtap::settings::Get("PAILTAP_PRODUCT_SERVICE_URL",
                                                  pailtap::settings::kProductServiceUrl)) {}

// Everything common to the operations goes to the base once, so the Prepare calls below pass just
// an operation name and a request. Both arguments are taken by value and moved on, so the caller's
// copies stay untouched.
ProductResultService::ProductResultService(std::string url,
                                           std::optional<HttpCredential> credential)
    : SoapClient(std::move(url), std::move(credential), false, "productresultservice",
                 "IProductResultService") {}

// Shutdown has to be called here and not left to the base destructor. The completion callbacks
// capture this and read the event members of this class, and those members are already destroyed
// when the base destructor runs.
ProductResultService::~ProductResultService() { Shutdown(); }

// The pattern for the blocking form of each operation: Prepare combines the name with the request,
// and Execute returns the answer as the type given in angle brackets. That type must be the one
// the server sends for this operation, since the compiler cannot check it against the name.
std::optional<TopResultsForProductAndClientResponse>
ProductResultService::GetTopResultsForProductAndClient(
    const TopResultsForProductAndClientRequest& request) {
  return Execute<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProductAndClient, request));
}

// Starts the call and returns a handle for the matching End method. Prepare is evaluated before
// BeginInvoke is entered, so an exception from building the request reaches the caller directly
// and no call has been started.
std::shared_ptr<AsyncCallResult> ProductResultService::BeginGetTopResultsForProductAndClient(
    const TopResultsForProductAndClientRequest& request, AsyncCallback callback,
    AsyncState asyncState) {
  return BeginInvoke<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProductAndClient, request), std::move(callback),
      std::move(asyncState));
}

// Pass the handle from the Begin method of the same operation. Four operations share this response
// type, so the type argument alone does not tell their handles apart.
std::optional<TopResultsForProductAndClientResponse>
ProductResultService::EndGetTopResultsForProductAndClient(
    const std::shared_ptr<AsyncCallResult>& asyncResult) {
  return EndInvoke<TopResultsForProductAndClientResponse>(asyncResult);
}

// Forwards with a null state. Overlapping calls made this way all carry the same state, so use the
// other overload when completions must be told apart.
void ProductResultService::GetTopResultsForProductAndClientAsync(
    const TopResultsForProductAndClientRequest& request) {
  GetTopResultsForProductAndClientAsync(request, nullptr);
}

// The event-based form: the outcome is delivered through the Completed event instead of a return
// value. The OperationCompleted member belongs to this operation alone, so each Async method must
// pass its own.
void ProductResultService::GetTopResultsForProductAndClientAsync(
    const TopResultsForProductAndClientRequest& request, AsyncState userState) {
  // The last argument is a factory and not the callback itself, so the callback can be made on
  // demand. Both lambdas capture this, which ties them to the lifetime of the service object.
  InvokeAsync<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProductAndClient, request), std::move(userState),
      GetTopResultsForProductAndClientOperationCompleted, [this] {
        // The Completed event is read when this callback runs, not when the call starts, so a
        // handler attached in between is still seen.
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          // The event-args type and the response type must belong together, and the response type
          // must equal the one given to InvokeAsync above.
          RaiseCompleted<GetTopResultsForProductAndClientCompletedEventArgs,
                         TopResultsForProductAndClientResponse>(
              this, GetTopResultsForProductAndClientCompleted, e);
        });
      });
}

// Answered with the AndClient response although the request names no client;
// TopResultsForProductResponse would be the wrong type here.
std::optional<TopResultsForProductAndClientResponse> ProductResultService::GetTopResultsForProduct(
    const TopResultsForProductRequest& request) {
  return Execute<TopResultsForProductAndClientResponse>(Prepare(kGetTopResultsForProduct, request));
}

// The callback and state are moved into the call, while the request is only read by Prepare.
std::shared_ptr<AsyncCallResult> ProductResultService::BeginGetTopResultsForProduct(
    const TopResultsForProductRequest& request, AsyncCallback callback, AsyncState asyncState) {
  return BeginInvoke<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProduct, request), std::move(callback), std::move(asyncState));
}

std::optional<TopResultsForProductAndClientResponse>
ProductResultService::EndGetTopResultsForProduct(
    const std::shared_ptr<AsyncCallResult>& asyncResult) {
  return EndInvoke<TopResultsForProductAndClientResponse>(asyncResult);
}

void ProductResultService::GetTopResultsForProductAsync(
    const TopResultsForProductRequest& request) {
  GetTopResultsForProductAsync(request, nullptr);
}

void ProductResultService::GetTopResultsForProductAsync(const TopResultsForProductRequest& request,
                                                        AsyncState userState) {
  // The operation name, the OperationCompleted member, the event-args type and the Completed event
  // all have to name the same operation. Since the response type is shared, a mix-up with a
  // neighbouring operation could raise the wrong event.
  InvokeAsync<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProduct, request), std::move(userState),
      GetTopResultsForProductOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetTopResultsForProductCompletedEventArgs,
                         TopResultsForProductAndClientResponse>(
              this, GetTopResultsForProductCompleted, e);
        });
      });
}

// Takes and returns the same types as GetTopResultsForProduct, so the name constant is the only
// thing that selects this operation; using the other constant would compile and run the other
// query.
std::optional<TopResultsForProductAndClientResponse>
ProductResultService::GetTopResultsForProductNotGroupped(
    const TopResultsForProductRequest& request) {
  return Execute<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProductNotGroupped, request));
}

std::shared_ptr<AsyncCallResult> ProductResultService::BeginGetTopResultsForProductNotGroupped(
    const TopResultsForProductRequest& request, AsyncCallback callback, AsyncState asyncState) {
  return BeginInvoke<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProductNotGroupped, request), std::move(callback),
      std::move(asyncState));
}

// Has the same signature as the End method of GetTopResultsForProduct, so the compiler accepts a
// handle from either Begin.
std::optional<TopResultsForProductAndClientResponse>
ProductResultService::EndGetTopResultsForProductNotGroupped(
    const std::shared_ptr<AsyncCallResult>& asyncResult) {
  return EndInvoke<TopResultsForProductAndClientResponse>(asyncResult);
}

void ProductResultService::GetTopResultsForProductNotGrouppedAsync(
    const TopResultsForProductRequest& request) {
  GetTopResultsForProductNotGrouppedAsync(request, nullptr);
}

void ProductResultService::GetTopResultsForProductNotGrouppedAsync(
    const TopResultsForProductRequest& request, AsyncState userState) {
  InvokeAsync<TopResultsForProductAndClientResponse>(
      Prepare(kGetTopResultsForProductNotGroupped, request), std::move(userState),
      GetTopResultsForProductNotGrouppedOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetTopResultsForProductNotGrouppedCompletedEventArgs,
                         TopResultsForProductAndClientResponse>(
              this, GetTopResultsForProductNotGrouppedCompleted, e);
        });
      });
}

// The request carries ranks: for the second ten rows, From is 11 and Top is 20, with both
// Specified flags true.
std::optional<TopResultsForProductResponse> ProductResultService::GetPagedResultsForProduct(
    const PagedResultsForProductRequest& request) {
  return Execute<TopResultsForProductResponse>(Prepare(kGetPagedResultsForProduct, request));
}

std::shared_ptr<AsyncCallResult> ProductResultService::BeginGetPagedResultsForProduct(
    const PagedResultsForProductRequest& request, AsyncCallback callback, AsyncState asyncState) {
  return BeginInvoke<TopResultsForProductResponse>(Prepare(kGetPagedResultsForProduct, request),
                                                   std::move(callback), std::move(asyncState));
}

// The response type differs from that of the other ranking queries and has to match the one given
// in the Begin method above.
std::optional<TopResultsForProductResponse> ProductResultService::EndGetPagedResultsForProduct(
    const std::shared_ptr<AsyncCallResult>& asyncResult) {
  return EndInvoke<TopResultsForProductResponse>(asyncResult);
}

void ProductResultService::GetPagedResultsForProductAsync(
    const PagedResultsForProductRequest& request) {
  GetPagedResultsForProductAsync(request, nullptr);
}

void ProductResultService::GetPagedResultsForProductAsync(
    const PagedResultsForProductRequest& request, AsyncState userState) {
  // TopResultsForProductResponse appears twice, here and in RaiseCompleted below; change both
  // together, along with the blocking and Begin/End forms.
  InvokeAsync<TopResultsForProductResponse>(
      Prepare(kGetPagedResultsForProduct, request), std::move(userState),
      GetPagedResultsForProductOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetPagedResultsForProductCompletedEventArgs, TopResultsForProductResponse>(
              this, GetPagedResultsForProductCompleted, e);
        });
      });
}

// Unlike the queries, this call stores something. After a time-out the caller cannot tell whether
// the server received the game, so repeating the call may upload it a second time.
std::optional<TopResultsForProductAndClientResponse>
ProductResultService::PutResultForProductAndClient(const SaveResultRequest& request) {
  return Execute<TopResultsForProductAndClientResponse>(
      Prepare(kPutResultForProductAndClient, request));
}

// The game is stored as a result of this call, not of the End method, which just fetches the
// answer.
std::shared_ptr<AsyncCallResult> ProductResultService::BeginPutResultForProductAndClient(
    const SaveResultRequest& request, AsyncCallback callback, AsyncState asyncState) {
  return BeginInvoke<TopResultsForProductAndClientResponse>(
      Prepare(kPutResultForProductAndClient, request), std::move(callback), std::move(asyncState));
}

std::optional<TopResultsForProductAndClientResponse>
ProductResultService::EndPutResultForProductAndClient(
    const std::shared_ptr<AsyncCallResult>& asyncResult) {
  return EndInvoke<TopResultsForProductAndClientResponse>(asyncResult);
}

void ProductResultService::PutResultForProductAndClientAsync(const SaveResultRequest& request) {
  PutResultForProductAndClientAsync(request, nullptr);
}

// The answer delivered to the event holds ranking rows, the same record type as for the top
// queries.
void ProductResultService::PutResultForProductAndClientAsync(const SaveResultRequest& request,
                                                             AsyncState userState) {
  InvokeAsync<TopResultsForProductAndClientResponse>(
      Prepare(kPutResultForProductAndClient, request), std::move(userState),
      PutResultForProductAndClientOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<PutResultForProductAndClientCompletedEventArgs,
                         TopResultsForProductAndClientResponse>(
              this, PutResultForProductAndClientCompleted, e);
        });
      });
}

// The answer has no status member, so the caller judges it by whether a record came back and which
// of its two lists are present.
std::optional<SettingsForProductAndClientResponse>
ProductResultService::GetSettingsForProductAndClient(
    const SettingsForProductAndClientRequest& request) {
  return Execute<SettingsForProductAndClientResponse>(
      Prepare(kGetSettingsForProductAndClient, request));
}

std::shared_ptr<AsyncCallResult> ProductResultService::BeginGetSettingsForProductAndClient(
    const SettingsForProductAndClientRequest& request, AsyncCallback callback,
    AsyncState asyncState) {
  return BeginInvoke<SettingsForProductAndClientResponse>(
      Prepare(kGetSettingsForProductAndClient, request), std::move(callback),
      std::move(asyncState));
}

// The one End method for this response type, so its handle can come only from the Begin method
// above.
std::optional<SettingsForProductAndClientResponse>
ProductResultService::EndGetSettingsForProductAndClient(
    const std::shared_ptr<AsyncCallResult>& asyncResult) {
  return EndInvoke<SettingsForProductAndClientResponse>(asyncResult);
}

void ProductResultService::GetSettingsForProductAndClientAsync(
    const SettingsForProductAndClientRequest& request) {
  GetSettingsForProductAndClientAsync(request, nullptr);
}

void ProductResultService::GetSettingsForProductAndClientAsync(
    const SettingsForProductAndClientRequest& request, AsyncState userState) {
  // Follows the same steps as the other Async methods, with the settings response as the type in
  // both templates.
  InvokeAsync<SettingsForProductAndClientResponse>(
      Prepare(kGetSettingsForProductAndClient, request), std::move(userState),
      GetSettingsForProductAndClientOperationCompleted, [this] {
        return SendOrPostCallback([this](const InvokeCompletedEventArgs& e) {
          RaiseCompleted<GetSettingsForProductAndClientCompletedEventArgs,
                         SettingsForProductAndClientResponse>(
              this, GetSettingsForProductAndClientCompleted, e);
        });
      });
}

}  // namespace BaseService::WebServices
