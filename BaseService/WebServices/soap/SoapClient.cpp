// Endpoint settings, the status rules of one exchange, and the hand-over between proxies and their
// worker threads.
#include "BaseService/WebServices/soap/SoapClient.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "BuildSettings.h"

namespace BaseService::WebServices {

// State a worker may reach after the proxy is gone. `alive` and the pending table decide whether a
// completion is still delivered; `runningCallbacks` lets the proxy's destructor wait for handlers
// running on other threads.
struct SoapClient::Shared {
  // Guards the settings, the pending table and the counters. It is released before a transport or
  // a completion handler runs, so a handler can read settings or call CancelAsync without
  // deadlock.
  mutable std::mutex mutex;
  std::condition_variable callbacksDone;
  bool alive = true;
  // Completions claimed but not yet finished. It is raised in the same locked section that erases
  // the pending entry, so Shutdown cannot miss a handler that is claimed but has not started.
  int runningCallbacks = 0;

  // One event-based call that has not ended. Erasing the entry is the claim on its outcome:
  // whichever of the worker, CancelAsync and Shutdown removes it first decides, so a call
  // completes at most once.
  struct Pending {
    // The worker finds its entry by id, not by user state, because after a cancellation a new call
    // may reuse that state while the old worker still runs.
    std::uint64_t id;
    AsyncState userState;
    SendOrPostCallback callback;
  };
  std::vector<Pending> pending;
  std::uint64_t nextId = 1;

  std::string url;
  std::optional<HttpCredential> credential;
  bool preAuthenticate = false;
  SoapTransport transport = PostSoap;
};

namespace {

// Completion handlers running on this thread, per proxy, so a handler that destroys its own proxy
// does not wait for itself.
thread_local std::vector<const void*> tRunningHandlers;

// Marks a handler as running on this thread for the length of a scope. Deliveries may nest, as
// when a handler cancels another call, so the same address can be listed twice; strict nesting is
// what makes pop_back remove the right one.
struct RunningHandler {
  explicit RunningHandler(const void* shared) { tRunningHandlers.push_back(shared); }
  ~RunningHandler() { tRunningHandlers.pop_back(); }
  RunningHandler(const RunningHandler&) = delete;
  RunningHandler& operator=(const RunningHandler&) = delete;
};

std::string ActionBase() {
  return pailtap::settings::Get("PAILTAP_SOAP_ACTION_BASE", pailtap::settings::kSoapActionBase);
}

}  // namespace

// The namespace and action prefix are set once here and have no setter, so they are read without
// the mutex, unlike the settings in Shared.
SoapClient::SoapClient(std::string url, std::optional<HttpCredential> credential,
                       bool preAuthenticate, std::string_view service, std::string_view contract)
    : m_shared(std::make_shared<Shared>()) {
  m_shared->url = std::move(url);
  m_shared->credential = std::move(credential);
  m_shared->preAuthenticate = preAuthenticate;
  const std::string base = ActionBase();
  m_operationNamespace = base + std::string(service) + ".svc";
  m_actionPrefix = m_operationNamespace + "/" + std::string(contract) + "/";
}

SoapClient::~SoapClient() { Shutdown(); }

// A second call returns at once, so a derived destructor can call this before the base destructor
// does. Workers still waiting for an answer are not waited for; they find no pending entry later
// and drop the answer.
void SoapClient::Shutdown() {
  std::unique_lock lock(m_shared->mutex);
  if (!m_shared->alive) return;
  m_shared->alive = false;
  m_shared->pending.clear();
  // Handlers on this thread cannot finish until this call returns, so they are left out of the
  // wait. With two handlers running, one of them here, `own` is 1 and the wait ends when the count
  // falls from 2 to 1.
  const auto own = static_cast<int>(
      std::count(tRunningHandlers.begin(), tRunningHandlers.end(), m_shared.get()));
  m_shared->callbacksDone.wait(lock, [&] { return m_shared->runningCallbacks <= own; });
}

// Returned by value, so the copy is made under the lock and a concurrent SetUrl cannot change it.
std::string SoapClient::Url() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->url;
}

void SoapClient::SetUrl(std::string url) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->url = std::move(url);
}

std::optional<HttpCredential> SoapClient::Credential() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->credential;
}

void SoapClient::SetCredential(std::optional<HttpCredential> credential) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->credential = std::move(credential);
}

bool SoapClient::PreAuthenticateValue() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->preAuthenticate;
}

void SoapClient::SetPreAuthenticateValue(bool preAuthenticate) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->preAuthenticate = preAuthenticate;
}

void SoapClient::SetTransport(SoapTransport transport) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->transport = std::move(transport);
}

// Takes the four mutable settings under one lock; a setter called later affects only calls
// prepared after it.
SoapClient::Call SoapClient::PrepareEnvelope(std::string_view operation,
                                             std::string envelope) const {
  Call call;
  {
    std::lock_guard lock(m_shared->mutex);
    call.post.url = m_shared->url;
    call.post.credential = m_shared->credential;
    call.post.preAuthenticate = m_shared->preAuthenticate;
    call.transport = m_shared->transport;
  }
  call.post.soapAction = m_actionPrefix + std::string(operation);
  call.envelope = std::move(envelope);
  call.operation = operation;
  call.operationNamespace = m_operationNamespace;
  return call;
}

std::string SoapClient::Exchange(const Call& call) {
  // An empty std::function would throw std::bad_function_call, which callers catching SoapError
  // would miss.
  if (!call.transport) throw SoapError("no HTTP transport");
  SoapReply reply = call.transport(call.post, call.envelope);
  // The body is a member of a local, which a plain return would copy; the move avoids that.
  if (reply.httpStatus == 200) return std::move(reply.body);
  if (reply.httpStatus == 500) {
    // A server error usually carries a SOAP fault; report its text when it does.
    try {
      // Built only for what its constructor throws. A fault leaves with its own text; any other
      // SoapError, or a body that parses as a normal response, falls through to the HTTP status
      // error. SoapFaultError derives from SoapError, so its handler has to come first.
      SoapResponseReader probe(reply.body, call.operation, call.operationNamespace);
    } catch (const SoapFaultError&) {
      throw;
    } catch (const SoapError&) {
    }
  }
  throw SoapError("HTTP status " + std::to_string(reply.httpStatus));
}

// The thread is never joined, so `work` must own all it uses. Starting a thread can itself throw,
// which StartAsync undoes.
void SoapClient::StartDetached(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

void SoapClient::RunGuarded(const std::function<void()>& fn) {
  // A handler's exception has nowhere to go on a worker thread; it must not end the process.
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "warning: a SOAP completion handler raised: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "warning: a SOAP completion handler raised\n");
  }
}

// Fills the slot once even when first calls race. `make` runs with the mutex held, so it must not
// call a member that locks it again.
SendOrPostCallback SoapClient::EnsureCallback(SendOrPostCallback& slot,
                                              const std::function<SendOrPostCallback()>& make) {
  std::lock_guard lock(m_shared->mutex);
  if (!slot) slot = make();
  return slot;
}

void SoapClient::StartAsync(Call call, AsyncState userState, SendOrPostCallback callback,
                            std::function<std::any(const Call&)> work) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(m_shared->mutex);
    // Unique user states are what let CancelAsync pick out exactly one call.
    for (const auto& p : m_shared->pending)
      if (p.userState == userState)
        throw std::invalid_argument("an asynchronous call with this user state is already pending");
    id = m_shared->nextId++;
    // Registered before the thread starts, otherwise a fast worker would find no entry and drop
    // its answer as cancelled.
    m_shared->pending.push_back({id, userState, std::move(callback)});
  }
  // The worker holds this pointer instead of the proxy, keeping the mutex and the table alive
  // after the proxy is destroyed.
  std::shared_ptr<Shared> shared = m_shared;
  try {
    StartDetached(
        [shared, id, call = std::move(call), work = std::move(work), userState]() mutable {
          InvokeCompletedEventArgs outcome;
          outcome.userState = std::move(userState);
          try {
            // Runs unlocked, since the exchange may take long. An exception of any type is kept in
            // `error`, leaving the result empty.
            outcome.result = work(call);
          } catch (...) {
            outcome.error = std::current_exception();
          }
          SendOrPostCallback cb;
          {
            std::lock_guard lock(shared->mutex);
            auto it = std::find_if(shared->pending.begin(), shared->pending.end(),
                                   [&](const Shared::Pending& p) { return p.id == id; });
            if (it == shared->pending.end()) return;  // cancelled, or the proxy is gone
            cb = std::move(it->callback);
            shared->pending.erase(it);
            if (!shared->alive) return;
            // Counted under the lock that checked `alive`: Shutdown either ran earlier and cleared
            // the table, or sees this handler and waits.
            ++shared->runningCallbacks;
          }
          Deliver(shared, cb, outcome);
        });
  } catch (...) {
    // The thread did not start, so nothing else would remove the entry and its user state would
    // stay blocked.
    std::lock_guard lock(m_shared->mutex);
    std::erase_if(m_shared->pending, [&](const Shared::Pending& p) { return p.id == id; });
    throw;
  }
}

// The handler runs on the calling thread before this returns. The exchange itself is not
// interrupted.
void SoapClient::CancelAsync(const AsyncState& userState) {
  SendOrPostCallback cb;
  {
    std::lock_guard lock(m_shared->mutex);
    auto it = std::find_if(m_shared->pending.begin(), m_shared->pending.end(),
                           [&](const Shared::Pending& p) { return p.userState == userState; });
    if (it == m_shared->pending.end()) return;
    cb = std::move(it->callback);
    m_shared->pending.erase(it);
    ++m_shared->runningCallbacks;
  }
  InvokeCompletedEventArgs outcome;
  outcome.cancelled = true;
  outcome.userState = userState;
  Deliver(m_shared, cb, outcome);
}

// Expects runningCallbacks to have been raised already and lowers it once the handler ends.
// RunGuarded swallows exceptions, so a throwing handler cannot leave the count too high and block
// Shutdown.
void SoapClient::Deliver(const std::shared_ptr<Shared>& shared, const SendOrPostCallback& callback,
                         const InvokeCompletedEventArgs& outcome) {
  {
    RunningHandler mark(shared.get());
    RunGuarded([&] {
      if (callback) callback(outcome);
    });
  }
  {
    // Changed under the lock so that a waiting Shutdown cannot test the count and then sleep
    // through the notification.
    std::lock_guard lock(shared->mutex);
    --shared->runningCallbacks;
  }
  shared->callbacksDone.notify_all();
}

}  // namespace BaseService::WebServices
