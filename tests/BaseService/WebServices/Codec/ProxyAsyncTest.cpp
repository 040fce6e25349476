// The asynchronous forms of the proxies: Begin/End, completion events, cancellation, and proxies
// dropped mid-call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "BaseService/WebServices/ClientServices/ClientWebServiceInvoker.h"
#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "tests/BaseService/WebServices/Codec/FakeTransport.h"

namespace BaseService::WebServices {
namespace {

using namespace std::chrono_literals;
using codectest::Envelope;
using codectest::FakeTransport;

constexpr const char* kUrl = "https://scores.test/service/ProductResultService.svc";

// The wrapper elements are in the service namespace, while Status is in that of the data contract.
// The op has to match the operation being called. The status goes in as given, so a test can also
// pass text that names no known status.
std::string TopAnswer(const std::string& op, const std::string& status) {
  return Envelope(
      "<" + op + "Response xmlns=\"" + codectest::ScoreNamespace() + "\"><" + op +
      "Result><Status "
      "xmlns=\"http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject\">" +
      status + "</Status></" + op + "Result></" + op + "Response>");
}

// Holds every exchange until Open(); lets a test keep a call pending for as long as it needs.
class Gate {
 public:
  // The flag is set under the mutex, so a waiter cannot miss the change between testing it and
  // going to sleep. The gate never closes again, and later calls of Wait return at once.
  void Open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_changed.notify_all();
  }
  void Wait() {
    std::unique_lock lock(m_mutex);
    // The predicate covers a gate opened before the wait began, as well as spurious wakeups.
    m_changed.wait(lock, [&] { return m_open; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
};

// True once every other holder of the state (the worker, the pending table) has let go of it.
bool Released(const std::weak_ptr<void>& state) {
  // The limit turns a leaked reference into a failed check instead of a hang. The caller must give
  // up its own shared_ptr first, or the state can never expire.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!state.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  return state.expired();
}

class ProxyAsyncTest : public ::testing::Test {
 protected:
  // Default member initializers run before this body, so the proxy already exists here.
  ProxyAsyncTest() { proxy->SetTransport(transport.Transport()); }

  FakeTransport transport;
  // Held by pointer so that a test can destroy the proxy in the middle of a call.
  std::unique_ptr<ProductResultService> proxy = std::make_unique<ProductResultService>(kUrl);
};

TEST_F(ProxyAsyncTest, BeginEndReturnsTheAnswerAndRunsTheCallbackWithTheState) {
  transport.Reply(200, TopAnswer("GetTopResultsForProduct", "ERR"));
  auto state = std::make_shared<int>(7);
  // The promise makes the test wait for the callback, whether that runs before or after End
  // returns.
  std::promise<AsyncState> seen;
  auto handle = proxy->BeginGetTopResultsForProduct(
      {}, [&](const std::shared_ptr<AsyncCallResult>& r) { seen.set_value(r->AsyncStateValue()); },
      state);
  const auto answer = proxy->EndGetTopResultsForProduct(handle);
  ASSERT_TRUE(answer.has_value());
  // An ERR status is an ordinary answer that End returns; it does not become an exception.
  EXPECT_EQ(answer->Status, EnumsServiceStatus::ERR);
  EXPECT_TRUE(handle->IsCompleted());
  EXPECT_EQ(seen.get_future().get(), state);
  // A handle of another operation's answer type is refused.
  EXPECT_THROW(proxy->EndGetSettingsForProductAndClient(handle), std::invalid_argument);
}

TEST_F(ProxyAsyncTest, EndRethrowsTheCallsError) {
  transport.Reply(503, "busy");
  // Callback and state may both be null. Begin does not throw for the 503; the error is kept for
  // the matching End.
  auto handle = proxy->BeginPutResultForProductAndClient({}, nullptr, nullptr);
  EXPECT_THROW(proxy->EndPutResultForProductAndClient(handle), SoapError);
}

TEST_F(ProxyAsyncTest, CompletedEventCarriesSenderStateAndAnswer) {
  transport.Reply(200, TopAnswer("GetTopResultsForProductNotGroupped", "LOGIN_FAILED"));
  // The handler may run on another thread and writes plain locals. It fulfils the promise last, so
  // once the future is ready those writes are visible to the checks below.
  std::promise<void> done;
  ProductResultService* sender = nullptr;
  AsyncState userState;
  std::optional<TopResultsForProductAndClientResponse> result;
  proxy->GetTopResultsForProductNotGrouppedCompleted.Add(
      [&](ProductResultService* s, const GetTopResultsForProductNotGrouppedCompletedEventArgs& e) {
        sender = s;
        userState = e.UserState();
        EXPECT_FALSE(e.Cancelled());
        EXPECT_FALSE(e.Error());
        result = e.Result();
        done.set_value();
      });
  auto state = std::make_shared<int>(1);
  proxy->GetTopResultsForProductNotGrouppedAsync({}, state);
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(sender, proxy.get());
  EXPECT_EQ(userState, state);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Status, EnumsServiceStatus::LOGIN_FAILED);
}

TEST_F(ProxyAsyncTest, FailedCallDeliversTheErrorAndResultRaisesIt) {
  // The reply is HTTP 200 and well formed, but its Status text matches no known status, which
  // makes the call fail while the answer is read.
  transport.Reply(200, TopAnswer("GetTopResultsForProduct", "BROKEN"));
  std::promise<void> done;
  proxy->GetTopResultsForProductCompleted.Add(
      [&](ProductResultService*, const GetTopResultsForProductCompletedEventArgs& e) {
        EXPECT_TRUE(e.Error());
        // After a failure Result throws the error, so a handler that skips the Error check cannot
        // mistake it for an empty answer.
        EXPECT_THROW((void)e.Result(), SoapError);
        done.set_value();
      });
  proxy->GetTopResultsForProductAsync({});
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

TEST_F(ProxyAsyncTest, CancelAsyncReportsCancellationOnceAndDropsTheLateAnswer) {
  Gate gate;
  // The lambda holds the gate by reference, so the worker must be past Wait before this test
  // returns. Waiting for Released at the end sees to that.
  transport.SetAnswer([&](const SoapPost&, std::string_view) {
    gate.Wait();
    return SoapReply{200, TopAnswer("GetPagedResultsForProduct", "OK")};
  });
  std::atomic<int> events{0};
  std::atomic<bool> cancelled{false};
  proxy->GetPagedResultsForProductCompleted.Add(
      [&](ProductResultService*, const GetPagedResultsForProductCompletedEventArgs& e) {
        ++events;
        cancelled = e.Cancelled();
        EXPECT_THROW((void)e.Result(), SoapCancelledError);
      });
  auto state = std::make_shared<int>(3);
  // The weak reference lets the test notice when the last holder drops the state without keeping
  // it alive itself.
  const std::weak_ptr<void> watch = state;
  proxy->GetPagedResultsForProductAsync({}, state);
  // A second call under the same pending state is refused; another state is fine.
  EXPECT_THROW(proxy->GetPagedResultsForProductAsync({}, state), std::invalid_argument);

  proxy->CancelAsync(state);
  // The count is read without any waiting, so the event has to be delivered before CancelAsync
  // returns.
  EXPECT_EQ(events.load(), 1);
  EXPECT_TRUE(cancelled.load());
  proxy->CancelAsync(state);  // nothing pending any more
  EXPECT_EQ(events.load(), 1);

  // The test's own reference goes first; otherwise the state could not expire and Released would
  // run into its time limit.
  state.reset();
  gate.Open();
  ASSERT_TRUE(Released(watch));  // the worker has finished with the call
  // A late answer that still raised the event would have made this 2.
  EXPECT_EQ(events.load(), 1);
}

TEST_F(ProxyAsyncTest, ProxyDestroyedWhileACallIsPendingDeliversNothing) {
  Gate gate;
  transport.SetAnswer([&](const SoapPost&, std::string_view) {
    gate.Wait();
    return SoapReply{200, TopAnswer("PutResultForProductAndClient", "OK")};
  });
  std::atomic<int> events{0};
  proxy->PutResultForProductAndClientCompleted.Add(
      [&](ProductResultService*, const PutResultForProductAndClientCompletedEventArgs&) {
        ++events;
      });
  auto state = std::make_shared<int>(4);
  const std::weak_ptr<void> watch = state;
  // Moving the state in leaves the test with just the weak reference, so its expiry shows that the
  // call has been let go.
  proxy->PutResultForProductAndClientAsync({}, std::move(state));
  // The gate is still shut here, so a destructor that waited for the pending call would block
  // forever. The answer arrives after the proxy is gone and must reach no handler.
  proxy.reset();
  gate.Open();
  ASSERT_TRUE(Released(watch));
  EXPECT_EQ(events.load(), 0);
}

TEST_F(ProxyAsyncTest, AHandlerMayDestroyItsOwnProxy) {
  transport.Reply(200, TopAnswer("GetSettingsForProductAndClient", "OK"));
  std::promise<void> done;
  proxy->GetSettingsForProductAndClientCompleted.Add(
      [&](ProductResultService*, const GetSettingsForProductAndClientCompletedEventArgs&) {
        // This also destroys the event that stores the running handler. The next line still reads
        // a capture from the closure, so whoever raises the event must keep its own copy of the
        // handler alive.
        proxy.reset();  // must not wait for itself
        done.set_value();
      });
  proxy->GetSettingsForProductAndClientAsync({});
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

TEST(ClientProxyAsyncTest, EventBasedCallOfTheClientProxy) {
  FakeTransport transport;
  ClientWebServiceInvoker proxy("https://clients.test/service/ClientService.svc");
  proxy.SetTransport(transport.Transport());
  transport.Reply(
      200, Envelope("<ValidateUsernamePasswordResponse xmlns=\"" + codectest::ClientNamespace() +
                    "\"><ValidateUsernamePasswordResult>yes</ValidateUsernamePasswordResult>"
                    "</ValidateUsernamePasswordResponse>"));
  std::promise<std::optional<std::string>> result;
  proxy.ValidateUsernamePasswordCompleted.Add(
      [&](ClientWebServiceInvoker*, const ValidateUsernamePasswordCompletedEventArgs& e) {
        result.set_value(e.Result());
      });
  // The user state is left out here, as it is optional in the event-based form.
  proxy.ValidateUsernamePasswordAsync("u", "p", "h");
  auto future = result.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), "yes");
}

TEST(EventTest, HandlersAddedAndRemovedFromManyThreadsAreAllAccountedFor) {
  // The int& argument works as a counter: each handler adds one, so raising the event counts the
  // handlers registered at that moment.
  Event<std::function<void(int&)>> event;
  constexpr int kThreads = 8, kPerThread = 200;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<Event<std::function<void(int&)>>::Token> mine;
      mine.reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) mine.push_back(event.Add([](int& n) { ++n; }));
      // Every second token is removed, 100 of the 200 in each thread. The handlers are identical,
      // so the token alone decides which one goes.
      for (int i = 0; i < kPerThread; i += 2)
        EXPECT_TRUE(event.Remove(mine[static_cast<std::size_t>(i)]));
      // Token 0 was removed in the loop above, and a second removal has to report false.
      EXPECT_FALSE(event.Remove(mine[0]));
    });
  }
  // Raising meanwhile works on snapshots.
  for (int i = 0; i < 50; ++i) {
    // The total depends on how far the threads have got, so it is not checked; these raises are
    // there to overlap with adding and removing.
    int ignored = 0;
    event.Raise(ignored);
  }
  // The final count holds only after every thread has finished: 8 × 200 handlers added and half
  // removed leaves 800.
  for (auto& t : threads) t.join();
  int count = 0;
  event.Raise(count);
  EXPECT_EQ(count, kThreads * kPerThread / 2);
}

}  // namespace
}  // namespace BaseService::WebServices
