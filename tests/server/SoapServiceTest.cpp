// Dispatch without the network: a store that fails gives ERR answers or a server fault that names
// nothing of ours, and answers come back in the shape the clients read.
#include <gtest/gtest.h>

#include "BaseService/WebServices/soap/SoapEnvelope.h"
#include "server/ScoreService.h"
#include "server/SoapService.h"

namespace {

namespace ws = BaseService::WebServices;

// Every call fails the way a broken disk or a dropped database connection would.
class FailingStore final : public server::PortalStore {
 public:
  // The path in the message is a marker: the tests search the answers for it to see that the
  // store's error text does not reach a client. Being noreturn, it lets the overrides that return
  // a value end without a return statement.
  [[noreturn]] static void Fail() { throw server::StoreError("disk failure in /srv/secret/db"); }
  std::int64_t AddResult(const server::NewResult&) override { Fail(); }
  std::vector<server::RankedRow> BestPerClient(const std::string&, std::int64_t,
                                               std::int32_t) override {
    Fail();
  }
  std::vector<server::RankedRow> AllResults(const std::string&, std::int32_t) override { Fail(); }
  std::vector<server::RankedRow> ClientResults(const std::string&, const std::string&,
                                               std::int32_t) override {
    Fail();
  }
  std::int64_t ClientCount(const std::string&) override { Fail(); }
  std::vector<server::StoredParam> Params(const std::string&, const std::string&) override {
    Fail();
  }
  void SetParam(const std::string&, const std::string&, const std::string&,
                const std::optional<std::string>&) override {
    Fail();
  }
  std::int32_t AddAccount(const server::Account&) override { Fail(); }
  bool RemoveAccount(const std::string&) override { Fail(); }
  std::optional<server::Account> FindAccount(const std::string&) override { Fail(); }
  std::optional<server::Account> FindAccountById(std::int32_t) override { Fail(); }
  std::vector<server::Account> Accounts() override { Fail(); }
};

// Builds the envelope a client would send. The operation element is in the service's own
// namespace, while the fields are in the data contract namespace bound to the prefix "a", so
// content must write its elements as <a:...>. It is inserted as it stands and must be well-formed
// XML.
std::string Request(const server::SoapService& soap, const std::string& op,
                    const std::string& content) {
  return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><)" + op +
         " xmlns=\"" + soap.OperationNamespace() +
         "\"><request xmlns:a=\"http://schemas.datacontract.org/2004/07/"
         "WebAdmin.WebService.BussinessObject.ProductResult\">" +
         content + "</request></" + op + "></s:Body></s:Envelope>";
}

TEST(SoapServiceTest, AFailingStoreGivesErrAnswersOrAServerFaultThatNamesNothingOfOurs) {
  FailingStore store;
  server::ScoreService score(store);
  const server::SoapService& soap = score.Soap();
  // Has the product, client and result that an upload must carry, so the upload is not turned away
  // for a missing field before the store can fail.
  const std::string content = "<a:Cid>1</a:Cid><a:Pid>p</a:Pid><a:Result>1</a:Result>";
  for (const char* op :
       {"PutResultForProductAndClient", "GetTopResultsForProduct",
        "GetTopResultsForProductNotGroupped", "GetTopResultsForProductAndClient"}) {
    SCOPED_TRACE(op);
    const server::SoapAnswer answer = soap.Handle(Request(soap, op, content), "", {});
    // These four operations report failure inside a normal answer: the HTTP status stays 200 and
    // the Status field says ERR.
    ASSERT_EQ(answer.status, 200);
    // Read with the clients' own reader, so the test also shows that they can parse a failure
    // answer.
    ws::SoapResponseReader reader(answer.body, op, soap.OperationNamespace());
    const auto r = reader.Result<ws::TopResultsForProductAndClientResponse>();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Status, ws::EnumsServiceStatus::ERR);
    EXPECT_EQ(answer.body.find("/srv/secret"), std::string::npos);
  }
  // The settings answer has no status to say ERR with, so it is a fault.
  const server::SoapAnswer settings =
      soap.Handle(Request(soap, "GetSettingsForProductAndClient", content), "", {});
  // SOAP 1.1 over HTTP sends a fault with status 500.
  EXPECT_EQ(settings.status, 500);
  try {
    // Constructing the reader is enough to raise the fault, so the line after it runs only when
    // the body holds no fault.
    ws::SoapResponseReader reader(settings.body, "GetSettingsForProductAndClient",
                                  soap.OperationNamespace());
    ADD_FAILURE() << "no fault";
  } catch (const ws::SoapFaultError& e) {
    // The code is compared with its prefix, so the "s" of the envelope is part of what is checked.
    EXPECT_EQ(e.faultCode, "s:Server");
    EXPECT_EQ(e.faultString.find("/srv/secret"), std::string::npos);
  }
}

// The request names no product and is therefore refused before the store is used. That is why a
// store that fails on each call can serve here, and the exact message checked at the end tells
// this refusal from a store failure.
TEST(SoapServiceTest, AnswersAreTheWcfShapeTheClientsRead) {
  FailingStore store;
  server::ScoreService score(store);
  const server::SoapService& soap = score.Soap();
  // The action is passed in double quotes, the form the SOAPAction header has in SOAP 1.1.
  const server::SoapAnswer answer =
      soap.Handle(Request(soap, "GetTopResultsForProduct", "<a:Top>1</a:Top>"),
                  "\"" + soap.Action("GetTopResultsForProduct") + "\"", {});
  ASSERT_EQ(answer.status, 200);
  // Envelope and body with the "s" prefix, the result's schema-instance prefix "i", and a nil
  // message before the status, as WCF writes them.
  EXPECT_EQ(answer.body.rfind("<?xml", 0), 0u);
  // Compared as raw text, since a parser would accept another prefix for the same namespace and
  // hide the difference.
  EXPECT_NE(answer.body.find("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                             "<s:Body>"),
            std::string::npos);
  EXPECT_NE(answer.body.find("i:nil=\"true\""), std::string::npos);
  // Data contract members follow a fixed order, alphabetical by default, and a reader that relies
  // on it can miss a member that comes too early or too late.
  EXPECT_LT(answer.body.find("Message"), answer.body.find("Status"));
  ws::SoapResponseReader reader(answer.body, "GetTopResultsForProduct", soap.OperationNamespace());
  const auto r = reader.Result<ws::TopResultsForProductAndClientResponse>();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Message, "Pid is missing.");
  // A refusal has no table at all, unlike a successful query without rows, which has an empty one.
  EXPECT_FALSE(r->Data.has_value());
}

}  // namespace
