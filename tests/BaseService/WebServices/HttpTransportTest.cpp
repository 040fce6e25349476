// The HTTPS POST under every SOAP call: headers, the two Basic flows, what counts as an answer, and
// the limits.
#include <gtest/gtest.h>

#include <thread>

#include "BaseService/WebServices/HttpTransport.h"
#include "tests/support/LoopbackHttpsServer.h"

namespace BaseService::WebServices {
namespace {

using pailtap::test::CannedAnswer;
using pailtap::test::LoopbackHttpsServer;
using pailtap::test::ScopedEnv;

// Posted unchanged and compared byte for byte with what the server received, so any rewriting by
// the transport shows.
constexpr const char* kEnvelope =
    R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><Ping xmlns="urn:t"/></s:Body></s:Envelope>)";
const std::string kOk = pailtap::test::WcfEnvelope(R"(<PingResponse xmlns="urn:t"/>)");

// The member order matters: trust takes the certificate file from server, so server must be
// constructed first.
class HttpTransportTest : public ::testing::Test {
 protected:
  LoopbackHttpsServer server;
  ScopedEnv trust{"PAILTAP_CA_FILE", server.CaFile()};

  void SetUp() override { server.Answer({200, kOk}); }

  // Builds a valid request to the test server; a test then alters the one field it is about.
  // Without arguments it carries no credential.
  SoapPost Post(std::optional<HttpCredential> credential = std::nullopt,
                bool preAuthenticate = false) const {
    SoapPost p;
    p.url = server.Url("/service/ProductResultService.svc");
    p.soapAction = "http://act.example/ping";
    p.credential = std::move(credential);
    p.preAuthenticate = preAuthenticate;
    return p;
  }

  // Returns the status carried by the TransportError: the HTTP status if the server answered, 0 if
  // the call failed before any answer. Other exception types pass through and fail the test.
  long FailureStatus(const SoapPost& post) const {
    try {
      PostSoap(post, kEnvelope);
    } catch (const TransportError& e) {
      return e.httpStatus;
    }
    // A post that succeeds is recorded as a failure here, and -1 matches no status the tests
    // expect.
    ADD_FAILURE() << "the post did not fail";
    return -1;
  }
};

TEST_F(HttpTransportTest, PostsTheEnvelopeWithSoapHeadersAndNoAuthorizationWithoutCredential) {
  SoapReply reply = PostSoap(Post(), kEnvelope);
  EXPECT_EQ(reply.httpStatus, 200);
  EXPECT_EQ(reply.body, kOk);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/service/ProductResultService.svc");
  EXPECT_EQ(r.contentType, "text/xml; charset=utf-8");
  // The caller gives the action without quotes; the transport adds them for the header.
  EXPECT_EQ(r.soapAction, "\"http://act.example/ping\"");
  EXPECT_EQ(r.authorization, "");
  EXPECT_EQ(r.body, kEnvelope);
  // An Expect header would make the client wait for an interim answer before sending the body.
  for (const auto& [name, value] : r.headers) EXPECT_NE(name, "Expect") << value;
}

TEST_F(HttpTransportTest, PreAuthenticationSendsBasicWithTheFirstRequest) {
  server.RequireBasic("clientservice", "1111-2222-3333");
  PostSoap(Post(HttpCredential{"clientservice", "1111-2222-3333"}, true), kEnvelope);
  auto requests = server.Requests();
  // A single request shows that the credential went out at once, without a 401 round trip first.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].authorization,
            pailtap::test::BasicAuthorization("clientservice", "1111-2222-3333"));
}

TEST_F(HttpTransportTest, WithoutPreAuthenticationBasicFollowsOnlyAChallenge) {
  server.RequireBasic("gameservice", "4444-5555-6666");
  SoapReply reply = PostSoap(Post(HttpCredential{"gameservice", "4444-5555-6666"}), kEnvelope);
  EXPECT_EQ(reply.body, kOk);
  auto requests = server.Requests();
  // The first request goes out bare and draws the challenge; the second repeats it with the
  // credential.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].authorization, "");
  EXPECT_EQ(requests[1].authorization,
            pailtap::test::BasicAuthorization("gameservice", "4444-5555-6666"));
  // The body has to be sent again in full, as the first request has already used it up.
  EXPECT_EQ(requests[1].body, kEnvelope);
}

TEST_F(HttpTransportTest, NoChallengeMeansNoCredentialIsSent) {
  PostSoap(Post(HttpCredential{"gameservice", "secret"}), kEnvelope);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].authorization, "");
}

// The request count tells the paths apart. Two means a bare request and one retry with the
// credential; one means that it was already sent or that the challenge could not be answered. Two
// for "Negotiate, Basic" shows Basic being picked from the list.
TEST_F(HttpTransportTest, UnsatisfiedOrUnanswerableChallengesFailWithStatus401) {
  struct Case {
    const char* name;
    std::optional<HttpCredential> credential;
    bool preAuthenticate;
    std::string challenge;
    size_t requests;
  };
  const Case cases[] = {
      {"wrong password after challenge", HttpCredential{"gameservice", "wrong"}, false,
       "Basic realm=\"x\"", 2},
      {"wrong password pre-authenticated", HttpCredential{"gameservice", "wrong"}, true,
       "Basic realm=\"x\"", 1},
      {"no credential", std::nullopt, false, "Basic realm=\"x\"", 1},
      {"challenge without Basic", HttpCredential{"gameservice", "right"}, false, "Negotiate", 1},
      {"Basic among several schemes", HttpCredential{"gameservice", "wrong"}, false,
       "Negotiate, Basic realm=\"x\"", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server keeps its record between rows, so the count of one row would otherwise include
    // those before it.
    server.ClearRequests();
    server.RequireBasic("gameservice", "right", c.challenge);
    EXPECT_EQ(FailureStatus(Post(c.credential, c.preAuthenticate)), 401);
    EXPECT_EQ(server.Requests().size(), c.requests);
  }
}

TEST_F(HttpTransportTest, A500CarryingASoapFaultIsHandedBackForTheCallerToRead) {
  const std::string fault = pailtap::test::SoapFaultEnvelope("Object reference not set");
  // Unlike other error statuses, this one returns normally, so a caller must look at httpStatus or
  // the body to notice the fault.
  server.Answer({500, fault});
  SoapReply reply = PostSoap(Post(), kEnvelope);
  EXPECT_EQ(reply.httpStatus, 500);
  EXPECT_EQ(reply.body, fault);
}

TEST_F(HttpTransportTest, OtherStatusesAndPlain500PagesAreErrors) {
  // The first three rows are 500 answers without a readable fault: a web page, broken XML, and a
  // sound envelope holding an ordinary response. The 302 row shows that a redirect is reported,
  // not followed.
  const CannedAnswer answers[] = {
      {500, "<html><body><h1>Server Error in '/' Application.</h1></body></html>", "text/html",
       false},
      {500, "<not xml", "text/xml", false},
      {500, pailtap::test::WcfEnvelope("<PingResponse xmlns=\"urn:t\"/>"), "text/xml", false},
      {404, "not here", "text/plain", false},
      {302, "", "text/plain", false},
      {503, "busy", "text/plain", false},
  };
  for (const CannedAnswer& a : answers) {
    SCOPED_TRACE(std::to_string(a.status) + " " + a.body);
    server.Answer(a);
    EXPECT_EQ(FailureStatus(Post()), a.status);
  }
}

TEST_F(HttpTransportTest, AnAnswerOverTheSizeLimitIsAnError) {
  ScopedEnv limit("PAILTAP_HTTP_MAX_RESPONSE_BYTES", "1000");
  // The limit is inclusive: 1001 bytes fail against 1000, exactly 1000 pass. The body of a 200
  // answer need not be XML at this level.
  server.Answer({200, std::string(1001, 'x')});
  EXPECT_THROW(PostSoap(Post(), kEnvelope), TransportError);
  server.Answer({200, std::string(1000, 'x')});
  EXPECT_EQ(PostSoap(Post(), kEnvelope).body.size(), 1000u);
}

TEST_F(HttpTransportTest, ASilentServerEndsInAnErrorAtTheTimeOut) {
  ScopedEnv timeout("PAILTAP_HTTP_TIMEOUT_MS", "300");
  // The last field makes the server accept the request and send nothing back, so the 300 ms limit
  // has to end the call.
  server.Answer({200, "", "text/xml", true});
  // The reason shows that the time-out ended the call, not some other failure on the way.
  try {
    PostSoap(Post(), kEnvelope);
    ADD_FAILURE() << "a silent server gave an answer";
  } catch (const TransportError& e) {
    EXPECT_STREQ(e.what(), "time-out waiting for the server");
  }
}

TEST_F(HttpTransportTest, RefusedConnectionsUntrustedCertificatesAndPlainHttpAreErrors) {
  // All three failures here give status 0, since none gets as far as an HTTP answer.
  SoapPost refused = Post();
  refused.url = "https://127.0.0.1:" + std::to_string(pailtap::test::ClosedLoopbackPort()) + "/x";
  EXPECT_EQ(FailureStatus(refused), 0);

  SoapPost plain = Post();
  plain.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/x";
  EXPECT_EQ(FailureStatus(plain), 0);

  // A kept-alive connection made under the old trust must not carry a call made under the new one.
  PostSoap(Post(), kEnvelope);
  // Drops the request just made under the old trust, so the final check concerns the distrusted
  // call alone. An empty record then proves that the envelope was not sent before the certificate
  // was rejected.
  server.ClearRequests();
  pailtap::test::UnrelatedCaFile other;
  ScopedEnv distrust("PAILTAP_CA_FILE", other.Path());
  EXPECT_EQ(FailureStatus(Post()), 0);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpTransportTest, TheCertificateNameIsCheckedAgainstTheHost) {
  SoapPost byName = Post();
  byName.url = server.LocalhostUrl("/x");
  // The fixture's trust file is still in force, so success needs both a trusted certificate and
  // one that covers the name in LocalhostUrl.
  EXPECT_EQ(PostSoap(byName, kEnvelope).httpStatus, 200);
}

TEST_F(HttpTransportTest, SuccessiveCallsReuseOneConnection) {
  PostSoap(Post(), kEnvelope);
  PostSoap(Post(), kEnvelope);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The remote port is the client's end of the connection as the server sees it. Equal ports mean
  // that the second call opened no new connection.
  EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
}

// The threads share the fixture but only read it through the const Post. An exception escaping one
// of them would terminate the whole test program.
TEST_F(HttpTransportTest, ConcurrentCallsFromSeveralThreadsAllSucceed) {
  constexpr int kThreads = 6, kCalls = 5;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i)
        if (PostSoap(Post(), kEnvelope).body == kOk) ++ok;
    });
  // Joining first makes the total final: 6 threads with 5 calls each must give 30.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), kThreads * kCalls);
}

}  // namespace
}  // namespace BaseService::WebServices
