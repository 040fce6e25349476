// The portal over HTTPS: every operation of our own wrappers against it, the 401 challenge, the
// descriptions, and hostile requests — each a SOAP fault or a 401, and the server still serving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "BaseService/WebServices/ClientWebService.h"
#include "BaseService/WebServices/MD5Hash.h"
#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "BaseService/WebServices/ProductWebService.h"
#include "BaseService/WebServices/soap/SoapEnvelope.h"
#include "server/PortalServer.h"
#include "tests/server/PortalTestServer.h"

namespace {

namespace ws = BaseService::WebServices;
using pailtap::test::kTestClientPassword;
using pailtap::test::kTestScorePassword;
using pailtap::test::PortalTestServer;
using ws::EnumsServiceStatus;

// Both directions use this namespace: the request builders put it on the operation element, and
// FaultCode hands it to the response reader. The server compares it too, since the same operation
// under "urn:x" is expected to fault below.
const std::string kScoreNs = "http://services.pailtap-portal.example/productresultservice.svc";

// A raw HTTPS client for what our wrappers would never send.
class RawClient {
 public:
  explicit RawClient(const PortalTestServer& portal) : m_http("127.0.0.1", portal.Port()) {
    m_http.set_ca_cert_path(portal.certFile.c_str());
    m_http.enable_server_certificate_verification(true);
    m_http.set_read_timeout(10, 0);
    m_http.set_tcp_nodelay(true);
  }
  // A false Result means that no HTTP answer came at all, so callers assert on it before reading
  // the status. Basic credentials stay set on the underlying client: passing a null user after an
  // earlier call with a user does not take them away. An empty action sends no SOAPAction header.
  httplib::Result Post(const std::string& path, const std::string& body,
                       const std::string& contentType = "text/xml; charset=utf-8",
                       const char* user = "gameservice", const char* password = kTestScorePassword,
                       const std::string& action = "") {
    httplib::Headers headers;
    if (!action.empty()) headers.emplace("SOAPAction", "\"" + action + "\"");
    if (user) m_http.set_basic_auth(user, password);
    return m_http.Post(path.c_str(), headers, body, contentType.c_str());
  }
  httplib::Result Get(const std::string& path) { return m_http.Get(path.c_str()); }

 private:
  httplib::SSLClient m_http;
};

// The fault code of a SOAP fault envelope; empty when `body` is anything else.
std::string FaultCode(const std::string& body) {
  // The reader is built just for what its constructor throws. A fault without a code becomes "?",
  // so that an empty return keeps the single meaning "not a fault". The fault handler has to come
  // first, because the SoapError handler below it swallows what it catches and leads to the empty
  // return.
  try {
    ws::SoapResponseReader probe(body, "X", kScoreNs);
  } catch (const ws::SoapFaultError& e) {
    return e.faultCode.empty() ? "?" : e.faultCode;
  } catch (const ws::SoapError&) {
  }
  return {};
}

// The body is pasted in without escaping or checking, which lets the tests place broken markup,
// stray entities and invalid bytes inside an otherwise good envelope.
std::string Envelope(const std::string& body) {
  return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)" + body +
         "</s:Body></s:Envelope>";
}

// A well-formed ranking request for the product "pail". The operation element is in the service
// namespace, but the record's fields are in the data contract namespace bound to the prefix a, and
// the two must not be mixed up.
std::string TopRequest(int top) {
  return Envelope("<GetTopResultsForProduct xmlns=\"" + kScoreNs +
                  "\"><request xmlns:a=\"http://schemas.datacontract.org/2004/07/"
                  "WebAdmin.WebService.BussinessObject.ProductResult\"><a:Pid>pail</a:Pid><a:Top>" +
                  std::to_string(top) + "</a:Top></request></GetTopResultsForProduct>");
}

// GoogleTest builds a new fixture for every test, so each starts with its own portal, port and
// empty store, and results uploaded in one test cannot shift the rankings of another.
class PortalServerTest : public ::testing::Test {
 protected:
  // The limit of 65536 bytes sits between two requests of the hostile test: the body of 100 * 1024
  // spaces must exceed it and get 413, while the nested one, about 56000 bytes, must pass it and
  // reach the parser.
  PortalTestServer portal{[](server::PortalServerOptions& o) { o.maxRequestBytes = 64 * 1024; }};
};

// Three uploads build up the data that the later reads count on: client 7 with 150.5, client 8
// with 200, then client 7 again with 90. Reads grouped by client therefore see two rows and
// ungrouped ones three. Changing an upload changes the numbers expected further down.
TEST_F(PortalServerTest, EveryScoreWrapperOperationWorksAgainstTheServer) {
  // No address or password is given here; PortalTestServer has already put them, and the CA file,
  // into the environment.
  ws::ProductWebService scores;
  const auto t0 =
      ws::DateTime::FromParts(2026, 5, 1, 10, 0, 0, 0, BaseService::Utils::DateTimeKind::Utc);
  // The end time is one minute after the start, and the 60000 sent beside them is read back as
  // Duration from the ranking below.
  const auto first = scores.PutResultForProductAndClient(
      "7", "pub", t0.AddTicks(ws::DateTime::kTicksPerMinute), t0, 2, "desk",
      ws::Decimal::FromInt64(60000), "dev-1", "Ann", *ws::Decimal::Parse("150.5"), "pail", 10);
  ASSERT_TRUE(first.has_value()) << "upload through the 401 challenge";
  EXPECT_EQ(first->Status, EnumsServiceStatus::OK);
  ASSERT_EQ(first->Data->size(), 1u);

  // The overload that takes a ready record. Its reply has to list two rows where the first
  // upload's had one, as a second client now has a result.
  ws::SaveResultRequest record;
  record.Cid = "8";
  record.Pid = "pail";
  record.NickName = "Bob";
  record.Result = ws::Decimal::FromInt64(200);
  record.ResultSpecified = true;
  record.Top = 10;
  record.TopSpecified = true;
  const auto second = scores.PutResultForProductAndClient(record);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->Data->size(), 2u);
  ASSERT_TRUE(scores.PutResultForProductAndClient("7", "", t0, t0, 0, "", ws::Decimal(), "", "Ann",
                                                  ws::Decimal::FromInt64(90), "pail", 0));

  // Client 7's later 90 must not replace its better 150.5, nor add a row: the ranking is Bob with
  // 200, then Ann with 150.5.
  const auto top = scores.GetTopResultsForProduct("pail", 10);
  ASSERT_TRUE(top.has_value());
  ASSERT_EQ(top->Data->size(), 2u);
  EXPECT_EQ((*top->Data)[0].NickName, "Bob");
  EXPECT_EQ((*top->Data)[1].Result, *ws::Decimal::Parse("150.5"));
  EXPECT_EQ((*top->Data)[1].Duration, ws::Decimal::FromInt64(60000));

  // RowNum counts through the whole ranking and does not restart with the page: the single row
  // returned here carries 2, not 1.
  const auto page = scores.GetPagedResultsForProduct("pail", 2, 2);
  ASSERT_TRUE(page.has_value());
  ASSERT_EQ(page->Data->size(), 1u);
  EXPECT_EQ((*page->Data)[0].RowNum, 2);
  EXPECT_EQ((*page->Data)[0].Cid, "7");

  const auto own = scores.GetTopResultsForProductAndClient("7", "pail", 10);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->Data->size(), 2u);

  // The parameter is stored with an empty client id, so it belongs to the product as a whole, and
  // a query for client 7 must still find it.
  portal.store->SetParam("pail", "", "Speed", "3");
  const auto settings = scores.GetSettingsForProductAndClient("7", "pail");
  ASSERT_TRUE(settings.has_value());
  ASSERT_TRUE(settings->GameParams.has_value());
  EXPECT_EQ(settings->GameParams->at(0).ParamValue, "3");

  // The one operation without a wrapper method, through the proxy.
  ws::ProductResultService proxy(portal.Url(server::kScorePath),
                                 ws::HttpCredential{"gameservice", kTestScorePassword});
  ws::TopResultsForProductRequest all;
  all.Pid = "pail";
  all.Top = 10;
  all.TopSpecified = true;
  // Without grouping, client 7's 90 counts as well, which makes three rows: 200, 150.5 and 90.
  const auto every = proxy.GetTopResultsForProductNotGroupped(all);
  ASSERT_TRUE(every.has_value());
  EXPECT_EQ(every->Data->size(), 3u);
}

TEST_F(PortalServerTest, EveryClientWrapperOperationWorksAgainstTheServer) {
  // The account goes straight into the store, without a web call. The returned id is what the
  // replies below must carry.
  const std::int32_t id = portal.AddAccount("ann", "meadow", "ann@example.test", "SK");
  ws::ClientWebService clients;
  const auto contact = clients.GetClientContactInfo("ann", "meadow");
  ASSERT_TRUE(contact.has_value());
  EXPECT_EQ(contact->Status, EnumsServiceStatus::OK);
  EXPECT_EQ(contact->ClientId, id);
  EXPECT_EQ(contact->Email, "ann@example.test");

  // A wrong account password is an ordinary reply with a status and a message, so the optional is
  // filled. That differs from wrong service credentials, which end in a 401 and an exception.
  const auto refused = clients.GetClientContactInfo("ann", "wrong");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->Status, EnumsServiceStatus::LOGIN_FAILED);
  EXPECT_TRUE(refused->Message.has_value());

  const auto detail = clients.GetClientDetail("ann", "meadow");
  ASSERT_TRUE(detail && detail->Data);
  EXPECT_EQ(detail->Data->Username, "ann");
  const auto full = clients.GetClientFullDetail("ann", "meadow");
  ASSERT_TRUE(full && full->Data);
  EXPECT_EQ(full->Data->Id, id);
  const auto revenue = clients.GetClientProductRevenueBaseStats("ann", "meadow");
  ASSERT_TRUE(revenue.has_value());
  EXPECT_EQ(revenue->Status, EnumsServiceStatus::OK);
  const auto countries = clients.GetCountries("ann", "meadow");
  ASSERT_TRUE(countries && countries->Data);
  EXPECT_EQ(countries->Data->at(0).IsoCode, "SK");
  const auto groups = clients.GetListOfClientGroups("ann", "meadow");
  ASSERT_TRUE(groups && groups->Data);
  EXPECT_EQ(groups->Data->at(0).Value, "CLIENT");
  // The plain password is left empty and its MD5 hash given instead. This can match because
  // AddAccount hashes the MD5 text of the password rather than the password itself.
  EXPECT_EQ(
      clients.ValidateUsernamePassword("ann", "", ws::MD5Hash::GetMD5hashFromString("meadow")),
      "OK:" + std::to_string(id));
}

TEST_F(PortalServerTest, WrongOrMissingCredentialsGetA401Challenge) {
  RawClient raw(portal);
  // Besides missing and wrong credentials, the table tries a login that is valid for the other
  // service and the right pair with user and password swapped, so a check that looks at just one
  // half would show up.
  struct Case {
    const char* what;
    const char* user;
    const char* password;
  } cases[] = {{"none", nullptr, nullptr},
               {"wrong password", "gameservice", "0000-0000-0000"},
               {"the other service's login", "clientservice", kTestClientPassword},
               {"password as user", kTestScorePassword, "gameservice"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new client for each case, because credentials set by one Post would otherwise stay in
    // place for the next.
    RawClient fresh(portal);
    auto res = fresh.Post(server::kScorePath, TopRequest(1), "text/xml", c.user, c.password);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    // rfind with start position 0 can match just at the beginning, so this tests that the header
    // starts with "Basic ".
    EXPECT_EQ(res->get_header_value("WWW-Authenticate").rfind("Basic ", 0), 0u);
  }
  // Through the proxy a refusal surfaces as TransportError, not as an empty result. The good
  // request that follows shows that the refusals have not locked the service.
  ws::ProductResultService wrong(portal.Url(server::kScorePath),
                                 ws::HttpCredential{"gameservice", "nope"});
  ws::TopResultsForProductRequest r;
  EXPECT_THROW(wrong.GetTopResultsForProduct(r), ws::TransportError);
  auto ok = raw.Post(server::kScorePath, TopRequest(1));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(PortalServerTest, DescriptionsNameEveryOperationAndTheBindings) {
  RawClient raw(portal);
  // The service is held by reference, so the operation names and actions come from the very
  // objects the running portal serves.
  const struct {
    const char* path;
    const char* binding;
    const server::SoapService& service;
  } services[] = {
      {server::kScorePath, "BasicHttpsBinding_IProductResultService", portal.score->Soap()},
      {server::kClientPath, "BasicHttpsBinding_IClientService", portal.client->Soap()}};
  for (const auto& s : services) {
    SCOPED_TRACE(s.path);
    auto res = raw.Get(std::string(s.path) + "?wsdl");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(res->body.c_str()));
    EXPECT_NE(res->body.find(s.binding), std::string::npos);
    EXPECT_NE(res->body.find(portal.Url(s.path)), std::string::npos) << "the address is ours";
    // The list comes from the service, so a newly added operation is checked here without touching
    // the test. An empty list would pass unnoticed, which is why the sizes are pinned after the
    // loop.
    for (const std::string& op : s.service.Operations()) {
      EXPECT_NE(res->body.find("<wsdl:operation name=\"" + op + "\""), std::string::npos) << op;
      EXPECT_NE(res->body.find("soapAction=\"" + s.service.Action(op) + "\""), std::string::npos)
          << op;
    }
  }
  EXPECT_EQ(portal.score->Soap().Operations().size(), 6u);
  EXPECT_EQ(portal.client->Soap().Operations().size(), 7u);
}

TEST_F(PortalServerTest, HostileRequestsAreFaultsAndTheServerGoesOnServing) {
  // Expanded, lol2 would be ten times "lol", a mere 30 characters. Sheer size is therefore not
  // what brings the fault expected here.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>" +
      Envelope("<GetTopResultsForProduct xmlns=\"" + kScoreNs +
               "\"><request>&lol2;</request></GetTopResultsForProduct>");
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
      Envelope("<GetTopResultsForProduct xmlns=\"" + kScoreNs +
               "\"><request>&x;</request></GetTopResultsForProduct>");
  // The 8000 opening tags of 3 bytes and 8000 closing tags of 4 make 56000 bytes, under the
  // fixture's limit, so the answer comes from the parsing and not from the size check.
  const std::string deep = Envelope("<GetTopResultsForProduct xmlns=\"" + kScoreNs + "\">" + [] {
    std::string s;
    for (int i = 0; i < 8000; ++i) s += "<r>";
    for (int i = 0; i < 8000; ++i) s += "</r>";
    return s;
  }() + "</GetTopResultsForProduct>");
  // The action is sent as the SOAPAction header when it is not empty. One case uses it to name a
  // different operation from the one in the body, and that disagreement must be a fault.
  struct Case {
    const char* what;
    std::string body;
    std::string contentType;
    int status;
    std::string action;
  } cases[] = {
      {"not XML", "hello", "text/xml", 500, ""},
      {"truncated", TopRequest(3).substr(0, 90), "text/xml", 500, ""},
      {"two roots", TopRequest(3) + "<x/>", "text/xml", 500, ""},
      {"undeclared entity", Envelope("&nope;"), "text/xml", 500, ""},
      {"entity expansion", laughs, "text/xml", 500, ""},
      {"external entity", external, "text/xml", 500, ""},
      {"SOAP 1.2",
       R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body/></e:Envelope>)",
       "text/xml", 500, ""},
      {"no envelope", "<Body/>", "text/xml", 500, ""},
      {"empty body", Envelope(""), "text/xml", 500, ""},
      {"unknown operation", Envelope("<DropTables xmlns=\"" + kScoreNs + "\"/>"), "text/xml", 500,
       ""},
      {"operation in another namespace", Envelope("<GetTopResultsForProduct xmlns=\"urn:x\"/>"),
       "text/xml", 500, ""},
      {"action of another operation", TopRequest(3), "text/xml", 500,
       portal.score->Soap().Action("PutResultForProductAndClient")},
      {"value that is no number",
       Envelope("<GetTopResultsForProduct xmlns=\"" + kScoreNs +
                "\"><request xmlns:a=\"http://schemas.datacontract.org/2004/07/"
                "WebAdmin.WebService.BussinessObject.ProductResult\"><a:Top>many</a:Top></request>"
                "</GetTopResultsForProduct>"),
       "text/xml", 500, ""},
      {"undeclared prefix", Envelope("<q:GetTopResultsForProduct/>"), "text/xml", 500, ""},
      {"bad UTF-8",
       Envelope("<GetTopResultsForProduct xmlns=\"" + kScoreNs +
                "\">\xff\xfe</GetTopResultsForProduct>"),
       "text/xml", 500, ""},
      {"not text/xml", TopRequest(3), "application/json", 415, ""},
      {"oversized", Envelope(std::string(100 * 1024, ' ')), "text/xml", 413, ""},
  };
  // One client sends the whole table, so each case also shows that the server survived the one
  // before it.
  RawClient raw(portal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto res = raw.Post(server::kScorePath, c.body, c.contentType, "gameservice",
                        kTestScorePassword, c.action);
    ASSERT_TRUE(res) << "the server answered";
    EXPECT_EQ(res->status, c.status);
    // This holds for the 413 and 415 rows too: a request turned away before its XML matters still
    // gets a fault envelope as its body.
    EXPECT_FALSE(FaultCode(res->body).empty()) << res->body.substr(0, 300);
  }
  // Elements nested thousands deep where no record is expected are skipped, not walked.
  auto nested = raw.Post(server::kScorePath, deep);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->status, 200);
  EXPECT_NE(nested->body.find(">ERR<"), std::string::npos) << "no request record was sent";
  auto ok = raw.Post(server::kScorePath, TopRequest(3));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_TRUE(FaultCode(ok->body).empty());
}

TEST_F(PortalServerTest, MangledEnvelopesNeverCrashTheServer) {
  // A short fuzz loop: random byte edits of a good upload. Every answer is an answer or a fault.
  std::string good =
      Envelope("<PutResultForProductAndClient xmlns=\"" + kScoreNs +
               "\"><request xmlns:a=\"http://schemas.datacontract.org/2004/07/"
               "WebAdmin.WebService.BussinessObject.ProductResult\" "
               "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:Cid>1</a:Cid>"
               "<a:CidE i:nil=\"true\"/><a:NickName>Ann</a:NickName><a:Pid>pail</a:Pid>"
               "<a:Result>12.5</a:Result><a:Top>3</a:Top></request>"
               "</PutResultForProductAndClient>");
  // The seed is fixed and the standard defines this generator's output, so each run makes the same
  // edits and the request number in a failure message is enough to find the body again.
  std::mt19937 rng(20261225);
  // The literal is split because a hex escape takes every hex digit that follows: \xa9 directly
  // before the letter a would be read as one longer escape. It also contains a zero byte, so its
  // length comes from sizeof less the terminator; strlen would stop in the middle.
  const char alphabet[] =
      "<>/&;:=\"' \x00\xff\xc3\xa9"
      "axmlns!?[]";
  RawClient raw(portal);
  int answered = 0, faults = 0;
  for (int i = 0; i < 300; ++i) {
    std::string body = good;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // The remainder needs a size above zero, which is why an emptied body is refilled with "<"
      // after each edit.
      const std::size_t at = rng() % body.size();
      switch (rng() % 3) {
        case 0:
          body[at] = alphabet[rng() % (sizeof alphabet - 1)];
          break;
        case 1:
          // Removes one to eight bytes; near the end, erase simply stops at the last one.
          body.erase(at, 1 + rng() % 8);
          break;
        default:
          body.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
      }
      if (body.empty()) body = "<";
    }
    auto res = raw.Post(server::kScorePath, body);
    ASSERT_TRUE(res) << "request " << i << " got no answer";
    // No other status is possible for a good reason: four edits can add at most four bytes, far
    // from the size limit, and the path, credentials and content type stay correct.
    ASSERT_TRUE(res->status == 200 || res->status == 500) << res->status;
    if (res->status == 200) {
      ++answered;
    } else {
      ++faults;
      EXPECT_FALSE(FaultCode(res->body).empty());
    }
  }
  // Guards the test itself: if no edit ever broke an envelope, the loop would prove nothing about
  // faults.
  EXPECT_GT(faults, 0);
  auto ok = raw.Post(server::kScorePath, good);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST(PortalServerDeadlineTest, AClientThatTricklesARequestIsCutOffAtTheDeadline) {
  // The read time-out alone would let this client go on for ever: each byte comes well within it.
  PortalTestServer portal([](server::PortalServerOptions& o) {
    // Bytes arrive about 100 ms apart, so the five-second read time-out does not fire and just the
    // one-second deadline can end the request.
    o.requestDeadlineSeconds = 1;
    o.readTimeoutSeconds = 5;
  });
  // The TLS connection is driven by hand because an HTTP client library would send the request at
  // its own pace, not byte by byte.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(portal.Port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  ASSERT_EQ(SSL_connect(ssl), 1);
  // Reads must not wait: after the handshake the server may send session tickets and nothing else.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // The headers promise 100 bytes of body that are not sent, so the request would stay incomplete
  // even if every byte here got through.
  const std::string request =
      "POST /service/ProductResultService.svc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
      "text/xml\r\nContent-Length: 100\r\n\r\n";
  std::size_t sent = 0;
  bool closed = false;
  for (; sent < request.size() && !closed; ++sent) {
    // One byte per write. A failed write means the connection is gone, and the break keeps that
    // byte out of the count.
    if (SSL_write(ssl, &request[sent], 1) != 1) {
      closed = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    // The wait doubles as the pacing: with nothing to read, poll returns after its 100 ms and the
    // next byte goes out.
    if (::poll(&p, 1, 100) > 0) {
      char buf[256];
      // Session tickets are consumed inside SSL_read and leave it wanting more, which is no sign
      // of closing. Data, an orderly close or an error all count as the server giving up.
      const int n = SSL_read(ssl, buf, sizeof buf);
      // Any answer before the request is complete means the server gave up on it too.
      closed = n > 0 || SSL_get_error(ssl, n) != SSL_ERROR_WANT_READ;
      // Poll came back early for a ticket, so the pause is made up here; without it the bytes
      // would go out faster than intended.
      if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_TRUE(closed) << "the server waited through " << sent << " bytes at 100 ms each";
  // At 100 ms each, 40 bytes take about four seconds, and the deadline of one second should fall
  // near the tenth. The request line alone is longer than 40 bytes, so the cut comes before even
  // that is complete.
  EXPECT_LT(sent, 40u) << "cut off within a few seconds of the one-second deadline";
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ::close(fd);
}

}  // namespace
