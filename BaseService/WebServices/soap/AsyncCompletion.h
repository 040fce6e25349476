// What the asynchronous forms of the proxies hand back: completion records for events, handles for
// Begin/End.
#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "BaseService/WebServices/soap/SoapError.h"

namespace BaseService::WebServices {

/// The caller's token for an asynchronous call: handed back unchanged and compared by identity
/// (CancelAsync).
using AsyncState = std::shared_ptr<void>;

/// How an event-based call ended: error, cancellation and the caller's user state.
class AsyncCompletedEventArgs {
 public:
  AsyncCompletedEventArgs(std::exception_ptr error, bool cancelled, AsyncState userState)
      : m_error(std::move(error)), m_cancelled(cancelled), m_userState(std::move(userState)) {}

  /// The call's error, or null.
  [[nodiscard]] const std::exception_ptr& Error() const { return m_error; }
  /// True when CancelAsync ended the call.
  [[nodiscard]] bool Cancelled() const { return m_cancelled; }
  /// The user state given when the call started.
  [[nodiscard]] const AsyncState& UserState() const { return m_userState; }

 protected:
  /// Rethrows the stored error; a cancelled call throws SoapCancelledError.
  void RaiseExceptionIfNecessary() const {
    if (m_error) std::rethrow_exception(m_error);
    if (m_cancelled) throw SoapCancelledError();
  }

 private:
  std::exception_ptr m_error;
  bool m_cancelled;
  AsyncState m_userState;
};

/// Completion record of one operation: Result() raises the stored error or cancellation first.
template <class TResult>
class CompletedEventArgs : public AsyncCompletedEventArgs {
 public:
  CompletedEventArgs(std::optional<TResult> result, std::exception_ptr error, bool cancelled,
                     AsyncState userState)
      : AsyncCompletedEventArgs(std::move(error), cancelled, std::move(userState)),
        m_result(std::move(result)) {}

  /// The operation's answer (none when the server sent no result); throws the call's error or
  /// SoapCancelledError.
  [[nodiscard]] const std::optional<TResult>& Result() const {
    RaiseExceptionIfNecessary();
    return m_result;
  }

 private:
  std::optional<TResult> m_result;
};

/// Handle of a Begin… call, passed to its callback and to End….
class AsyncCallResult {
 public:
  explicit AsyncCallResult(AsyncState asyncState) : m_asyncState(std::move(asyncState)) {}
  virtual ~AsyncCallResult() = default;
  AsyncCallResult(const AsyncCallResult&) = delete;
  AsyncCallResult& operator=(const AsyncCallResult&) = delete;

  /// The state given to Begin….
  [[nodiscard]] const AsyncState& AsyncStateValue() const { return m_asyncState; }
  /// True once the call has ended.
  [[nodiscard]] bool IsCompleted() const {
    std::lock_guard lock(m_mutex);
    return m_done;
  }
  /// Blocks until the call has ended.
  void Wait() const {
    std::unique_lock lock(m_mutex);
    m_doneChanged.wait(lock, [&] { return m_done; });
  }

 protected:
  void MarkDone() {
    {
      std::lock_guard lock(m_mutex);
      m_done = true;
    }
    m_doneChanged.notify_all();
  }
  mutable std::mutex m_mutex;

 private:
  mutable std::condition_variable m_doneChanged;
  bool m_done = false;
  AsyncState m_asyncState;
};

/// Called on the worker thread when a Begin… call has ended.
using AsyncCallback = std::function<void(const std::shared_ptr<AsyncCallResult>&)>;

/// The typed handle of a Begin… call; the proxy's End… reads it.
template <class TResult>
class AsyncCall final : public AsyncCallResult {
 public:
  using AsyncCallResult::AsyncCallResult;

  /// Stores the outcome and wakes waiters; called once by the worker.
  void Complete(std::optional<TResult> result, std::exception_ptr error) {
    {
      std::lock_guard lock(m_mutex);
      m_result = std::move(result);
      m_error = std::move(error);
    }
    MarkDone();
  }
  /// Waits, then returns the answer or rethrows the call's error.
  std::optional<TResult> Get() const {
    Wait();
    std::lock_guard lock(m_mutex);
    if (m_error) std::rethrow_exception(m_error);
    return m_result;
  }

 private:
  std::optional<TResult> m_result;
  std::exception_ptr m_error;
};

}  // namespace BaseService::WebServices
