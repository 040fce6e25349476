// Both wrappers end to end against loopback HTTPS servers playing the score and the client service:
// what each operation sends (headers, action, authentication, body), how answers of two server
// styles are read, and how every kind of failure becomes no response.
#include <gtest/gtest.h>

#include <functional>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/WebServices/ClientWebService.h"
#include "BaseService/WebServices/ProductWebService.h"
#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/XmlCanonical.h"

namespace BaseService::WebServices {
namespace {

using Configuration::AppConfig;
using pailtap::test::BasicAuthorization;
using pailtap::test::CannedAnswer;
using pailtap::test::LoopbackHttpsServer;
using pailtap::test::ReceivedRequest;
using pailtap::test::ScopedEnv;

// ---- Names on the wire
// ---------------------------------------------------------------------------------------

const std::string kActionBase = "http://actions.test/";
const std::string kScoreNs = kActionBase + "productresultservice.svc";
const std::string kClientNs = kActionBase + "clientservice.svc";
const std::string kScoreAction = kScoreNs + "/IProductResultService/";
const std::string kClientAction = kClientNs + "/IClientService/";
const std::string kDc = "http://schemas.datacontract.org/2004/07/";
// Score answers mix two namespaces: Status and Message belong to kBo, while Data belongs to kBoPr.
// An element placed in the wrong one is a different element to an XML reader.
const std::string kBo = kDc + "WebAdmin.WebService.BussinessObject";
const std::string kBoPr = kDc + "WebAdmin.WebService.BussinessObject.ProductResult";
const std::string kRowNs = kDc + "WebAdmin.DB.Models.ProductResult.Export";
const std::string kParamNs = kDc + "WebAdmin.DB.Models.Param.Export";
const std::string kClientsNs = kDc + "WebAdmin.DB.Models.Clients.Export";
const std::string kCommonNs = kDc + "WebAdmin.DB.Models.Common.Export";
const std::string kCountryNs = kDc + "WebAdmin.DB.Models.Country.Export";
// Key and value pairs, such as KeyValueOfstringstring, live in this namespace instead of one
// belonging to the service.
const std::string kArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";

// The two services have different users and passwords, so a wrapper that took the other service's
// login would be turned away by its server.
constexpr const char* kScoreUser = "gameservice";
constexpr const char* kScorePassword = "1111-2222-3333";
constexpr const char* kClientUser = "clientservice";
constexpr const char* kClientPassword = "4444-5555-6666";

// The account as the player typed it: blanks kept, a character outside ASCII hashed as '?'.
const std::string kUser = " mia ";
// The two bytes C3 A4 are one character, so the hash is taken over the eight characters
// "p?ssword". kPasswordHash must be recomputed whenever this text changes.
const std::string kPassword = "p\xC3\xA4ssword";
constexpr const char* kPasswordHash = "c05eb2ce960eb21c83b1114a46fdd93c";  // MD5 of "p?ssword"

// ---- Answers in WCF style
// --------------------------------------------------------------------------------------

std::string WcfAnswer(const std::string& op, const std::string& ns, const std::string& result) {
  // The result is inserted as it stands, without escaping, so callers must pass well-formed XML.
  // For GetCountries the wrapping element is GetCountriesResponse in the given namespace.
  return pailtap::test::WcfEnvelope("<" + op + "Response xmlns=\"" + ns + "\">" + result + "</" +
                                    op + "Response>");
}

// A row the way WCF writes it: every member, nil ones marked, in the row namespace bound to a
// prefix.
std::string WcfRow(int rank, const std::string& nick, const std::string& result) {
  // The prefixes b and i are used here but not declared, so the enclosing element has to bind
  // them, as WcfRowsResult does. Rank feeds two members: 11 yields Cid "c-11" and RowNum 11.
  return "<b:ProductResultExport><b:Cid>c-" + std::to_string(rank) +
         "</b:Cid><b:Country i:nil=\"true\"/><b:DateCreated>2026-12-20T10:00:00Z</b:DateCreated>"
         "<b:Duration>61234.5</b:Duration><b:NickName>" +
         nick + "</b:NickName><b:Result>" + result + "</b:Result><b:RowNum>" +
         std::to_string(rank) + "</b:RowNum></b:ProductResultExport>";
}

// The answer shared by the score operations that return rows. ExpectTwoRows checks exactly these
// values, ranks 11 and 12 included, so the two functions must change together. Status and Message
// switch the default namespace to kBo on their own elements, while Data takes the prefix bound to
// kBoPr.
std::string WcfRowsResult(const std::string& op) {
  return "<" + op + "Result xmlns:a=\"" + kBoPr + "\" xmlns:i=\"" + kXsi +
         "\"><Message i:nil=\"true\" xmlns=\"" + kBo + "\"/><Status xmlns=\"" + kBo +
         "\">OK</Status><a:Data xmlns:b=\"" + kRowNs + "\">" + WcfRow(11, "Eleven", "938.7655") +
         WcfRow(12, "Twelve", "921") + "</a:Data></" + op + "Result>";
}

// The caller's members go after Message and Status and may use the prefixes a and i bound here.
// Unlike the score results, the client's own members share kBo with Status, so a single prefix
// serves them all.
std::string WcfClientResult(const std::string& op, const std::string& own) {
  return "<" + op + "Result xmlns:a=\"" + kBo + "\" xmlns:i=\"" + kXsi +
         "\"><a:Message i:nil=\"true\"/><a:Status>OK</a:Status>" + own + "</" + op + "Result>";
}

// ---- The servers
// -----------------------------------------------------------------------------------------------

/// Two servers as on the portal, each demanding its own login, and the wrappers' defaults pointing
/// at them.
class ServiceWrappersTest : public ::testing::Test {
 public:  // the failure table arranges the servers from outside
  // Members are built in the order they are declared, and that order matters: the servers must
  // exist before the bundle can read their authority files and before the URL settings can ask for
  // their addresses.
  LoopbackHttpsServer scoreServer;
  LoopbackHttpsServer clientServer;
  // Both authorities in one file, as a system bundle holds many.
  std::string bundle = WriteBundle();
  // Must follow the bundle, whose path it takes. A test that needs another value declares its own
  // ScopedEnv for the same variable, which then holds for the calls made in that test.
  ScopedEnv trust{"PAILTAP_CA_FILE", bundle};
  ScopedEnv actions{"PAILTAP_SOAP_ACTION_BASE", kActionBase};
  // The path given here is the one OperationTest expects to see in the received request, so both
  // places must agree.
  ScopedEnv scoreUrl{"PAILTAP_PRODUCT_SERVICE_URL",
                     scoreServer.Url("/service/ProductResultService.svc")};
  ScopedEnv scorePassword{"PAILTAP_PRODUCT_SERVICE_PASSWORD", kScorePassword};
  ScopedEnv clientUrl{"PAILTAP_CLIENT_SERVICE_URL", clientServer.Url("/service/ClientService.svc")};
  ScopedEnv clientPassword{"PAILTAP_CLIENT_SERVICE_PASSWORD", kClientPassword};

  // Starts from a configuration without service entries, so addresses and passwords come from the
  // environment set above. A test body runs after this and may replace the configuration or the
  // demanded login, as the authentication and failure cases do.
  void SetUp() override {
    AppConfig::Initialize(std::string_view("<AppConfig/>"), true);
    scoreServer.RequireBasic(kScoreUser, kScorePassword);
    clientServer.RequireBasic(kClientUser, kClientPassword);
  }
  // The configuration is shared by the whole process, so it is reset here to keep one test's
  // entries from reaching the next.
  void TearDown() override {
    AppConfig::ResetForTesting();
    std::remove(bundle.c_str());
  }

  // Runs as the initializer of the bundle member, so it may only use members declared before it,
  // which are the two servers. It joins both authority files into one, named after the score
  // server's file, and TearDown deletes the result.
  std::string WriteBundle() const {
    std::string path = scoreServer.CaFile() + "-bundle.pem";
    std::string text;
    for (const std::string& f : {scoreServer.CaFile(), clientServer.CaFile()}) {
      std::FILE* in = std::fopen(f.c_str(), "rb");
      // Files are copied in chunks of up to 4096 bytes; the read that returns zero ends the loop,
      // so a file of any length is appended whole.
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
      std::fclose(in);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return path;
  }

  // For cases where both services should misbehave alike. It leaves the login demanded by each
  // server as it was.
  void AnswerBoth(const CannedAnswer& a) {
    scoreServer.Answer(a);
    clientServer.Answer(a);
  }
};

// ---- Every operation: request and answer
// -----------------------------------------------------------------------

enum class Side { Score, Client };

// One row of the table behind OperationTest. The test name and the wire operation are separate
// because PutResultForProductAndClient appears twice, once for each overload, and test names must
// be unique.
struct OperationCase {
  std::string name;       // test name
  std::string operation;  // wire operation
  Side side;
  std::string parameters;  // what the operation element holds, as expected
  std::string answer;      // the whole answer envelope
  // Runs inside the test body, after the server has its answer. An ASSERT that fails in here only
  // leaves this function, so the checks on the received request still run.
  std::function<void()> callAndCheck;
};

// GoogleTest finds this overload through the namespace of the type and prints the name; without it
// a failing case would be shown as raw bytes.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

// The expected request element of the score operations. The members in the table stand in
// alphabetical order, and the prefix i is there for members marked nil.
std::string RequestOf(const std::string& fields) {
  return "<request xmlns:a=\"" + kBoPr + "\" xmlns:i=\"" + kXsi + "\">" + fields + "</request>";
}

// What every client operation in the table except ValidateUsernamePassword sends: the hash in
// place of the password, and the user name with its blanks on both sides.
std::string AuthRequestOf() {
  return "<request xmlns:a=\"" + kBo + "\"><a:PasswordHash>" + kPasswordHash +
         "</a:PasswordHash><a:UserName>" + kUser + "</a:UserName></request>";
}

// A template because each score operation may have its own response type with the same members. It
// returns void, as ASSERT macros require, and a failed ASSERT ends only this helper, not the
// calling test.
template <class Response>
void ExpectTwoRows(const std::optional<Response>& r) {
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Status, EnumsServiceStatus::OK);
  EXPECT_TRUE(r->StatusSpecified);
  EXPECT_EQ(r->Message, std::nullopt);
  // Has to be an ASSERT: the lines below dereference Data and index two rows, which is only valid
  // once both conditions hold.
  ASSERT_TRUE(r->Data.has_value());
  ASSERT_EQ(r->Data->size(), 2u);
  const ProductResultExport& first = (*r->Data)[0];
  EXPECT_EQ(first.RowNum, 11);
  EXPECT_EQ(first.NickName, "Eleven");
  EXPECT_EQ(first.Cid, "c-11");
  // The row carries Country marked nil, which must read as unset and not as an empty text.
  EXPECT_EQ(first.Country, std::nullopt);
  EXPECT_EQ(first.Result.ToString(), "938.7655");
  EXPECT_EQ(first.DateCreated, *DateTime::ParseXml("2026-12-20T10:00:00Z"));
  EXPECT_EQ((*r->Data)[1].RowNum, 12);
  EXPECT_EQ((*r->Data)[1].NickName, "Twelve");
}

// Builds each row from the expected parameters, the answer to play and the call that should
// produce the one and read the other. The calls are only stored here and run later, one for each
// test.
std::vector<OperationCase> OperationCases() {
  // The last two arguments give local time with an offset of 60 minutes, and 1234567 counts
  // ten-millionths of a second. The expected text is therefore 2026-12-22T23:25:10.1234567+01:00.
  // The start time has a zero fraction, which must be left out: 2026-12-22T23:23:40+01:00.
  const DateTime end =
      DateTime::FromParts(2026, 12, 22, 23, 25, 10, 1234567, Utils::DateTimeKind::Local, 60);
  const DateTime start =
      DateTime::FromParts(2026, 12, 22, 23, 23, 40, 0, Utils::DateTimeKind::Local, 60);
  std::vector<OperationCase> cases;

  // The call takes product, count and first row, while the request lists From, Pid and Top. The
  // different numbers 20 and 11 would expose a swap of the two.
  cases.push_back(
      {"GetPagedResultsForProduct", "GetPagedResultsForProduct", Side::Score,
       RequestOf("<a:From>11</a:From><a:Pid>pid-1</a:Pid><a:Top>20</a:Top>"),
       WcfAnswer("GetPagedResultsForProduct", kScoreNs, WcfRowsResult("GetPagedResultsForProduct")),
       [] { ExpectTwoRows(ProductWebService().GetPagedResultsForProduct("pid-1", 20, 11)); }});
  cases.push_back(
      {"GetTopResultsForProduct", "GetTopResultsForProduct", Side::Score,
       RequestOf("<a:Pid>pid-1</a:Pid><a:Top>5</a:Top>"),
       WcfAnswer("GetTopResultsForProduct", kScoreNs, WcfRowsResult("GetTopResultsForProduct")),
       [] { ExpectTwoRows(ProductWebService().GetTopResultsForProduct("pid-1", 5)); }});
  // Client and product are both plain texts, so only their different values, "cid-7" and "pid-1",
  // show that each lands in its own element.
  cases.push_back(
      {"GetTopResultsForProductAndClient", "GetTopResultsForProductAndClient", Side::Score,
       RequestOf("<a:Cid>cid-7</a:Cid><a:Pid>pid-1</a:Pid><a:Top>3</a:Top>"),
       WcfAnswer("GetTopResultsForProductAndClient", kScoreNs,
                 WcfRowsResult("GetTopResultsForProductAndClient")),
       [] {
         ExpectTwoRows(ProductWebService().GetTopResultsForProductAndClient("cid-7", "pid-1", 3));
       }});
  // This result has no Status or Message, only two parameter lists. One holds an entry in the
  // namespace kParamNs and the other is nil, so a filled list and an unset one are read from the
  // same answer.
  cases.push_back(
      {"GetSettingsForProductAndClient", "GetSettingsForProductAndClient", Side::Score,
       RequestOf("<a:Cid>cid-7</a:Cid><a:Pid>pid-1</a:Pid>"),
       WcfAnswer("GetSettingsForProductAndClient", kScoreNs,
                 "<GetSettingsForProductAndClientResult xmlns:a=\"" + kBoPr + "\" xmlns:i=\"" +
                     kXsi + "\"><a:ClientParams xmlns:b=\"" + kParamNs +
                     "\"><b:BaseParamMinimalExport><b:ParamName>speed</"
                     "b:ParamName><b:ParamValue>2</b:ParamValue>"
                     "</b:BaseParamMinimalExport></a:ClientParams><a:GameParams i:nil=\"true\"/>"
                     "</GetSettingsForProductAndClientResult>"),
       [] {
         auto r = ProductWebService().GetSettingsForProductAndClient("cid-7", "pid-1");
         // The response is tested before its list, so an empty response fails here instead of
         // being dereferenced.
         ASSERT_TRUE(r && r->ClientParams);
         ASSERT_EQ(r->ClientParams->size(), 1u);
         EXPECT_EQ((*r->ClientParams)[0].ParamName, "speed");
         EXPECT_EQ((*r->ClientParams)[0].ParamValue, "2");
         EXPECT_EQ(r->GameParams, std::nullopt);
       }});
  // Every value is filled in, so each of the twelve arguments must reach its own element. The
  // result comes from a double, 1000 - 25.5, and must be written as 974.5; the duration is parsed
  // from text and must keep all its digits, 90123.4567.
  cases.push_back(
      {"PutResultForProductAndClientWithTwelveValues", "PutResultForProductAndClient", Side::Score,
       RequestOf(
           "<a:Cid>cid-7</a:Cid><a:CidE>cidE-7</"
           "a:CidE><a:DateEnd>2026-12-22T23:25:10.1234567+01:00</a:DateEnd>"
           "<a:DateStart>2026-12-22T23:23:40+01:00</a:DateStart><a:DeviceDescription>Pixel "
           "9</a:DeviceDescription>"
           "<a:DeviceType>2</a:DeviceType><a:Did>dev-1</a:Did><a:Duration>90123.4567</a:Duration>"
           "<a:NickName>Milkmaid</a:NickName><a:Pid>pid-1</a:Pid><a:Result>974.5</"
           "a:Result><a:Top>10</a:Top>"),
       WcfAnswer("PutResultForProductAndClient", kScoreNs,
                 WcfRowsResult("PutResultForProductAndClient")),
       [end, start] {
         // Both times were captured by value, because this runs long after OperationCases has
         // returned. Note the order of the arguments: the end comes before the start.
         ExpectTwoRows(ProductWebService().PutResultForProductAndClient(
             "cid-7", "cidE-7", end, start, 2, "Pixel 9", *Decimal::Parse("90123.4567"), "dev-1",
             "Milkmaid", Decimal::FromDouble(1000 - 25.5), "pid-1", 10));
       }});
  // Shows how unset members travel. Unset texts such as CidE and NickName are sent and marked nil,
  // while unset dates, DeviceType, Duration and Result are left out of the request altogether.
  cases.push_back(
      {"PutResultForProductAndClientWithARecord", "PutResultForProductAndClient", Side::Score,
       RequestOf(
           "<a:Cid>c</a:Cid><a:CidE i:nil=\"true\"/><a:DeviceDescription i:nil=\"true\"/>"
           "<a:Did i:nil=\"true\"/><a:NickName i:nil=\"true\"/><a:Pid>p</a:Pid><a:Top>5</a:Top>"),
       WcfAnswer("PutResultForProductAndClient", kScoreNs,
                 WcfRowsResult("PutResultForProductAndClient")),
       [] {
         SaveResultRequest record;
         record.Cid = "c";
         record.Pid = "p";
         record.Top = 5;
         // Top is a number and goes with a flag that says it was set; the expected request
         // contains Top with the value 5.
         record.TopSpecified = true;
         ExpectTwoRows(ProductWebService().PutResultForProductAndClient(record));
       }});

  // The contact members sit directly in the result, next to Status, with no Data element around
  // them. Tel is nil and must read as unset, while ClientId is present and must raise its flag.
  cases.push_back(
      {"GetClientContactInfo", "GetClientContactInfo", Side::Client, AuthRequestOf(),
       WcfAnswer("GetClientContactInfo", kClientNs,
                 WcfClientResult(
                     "GetClientContactInfo",
                     "<a:ClientId>4711</a:ClientId><a:Country>SK</a:Country><a:Email>mia@farm."
                     "test</a:Email><a:FirstName>Mia</a:FirstName><a:LastName>Milk</"
                     "a:LastName><a:Tel i:nil=\"true\"/>")),
       [] {
         auto r = ClientWebService().GetClientContactInfo(kUser, kPassword);
         ASSERT_TRUE(r.has_value());
         EXPECT_EQ(r->Status, EnumsServiceStatus::OK);
         EXPECT_EQ(r->ClientId, 4711);
         EXPECT_TRUE(r->ClientIdSpecified);
         EXPECT_EQ(r->Email, "mia@farm.test");
         EXPECT_EQ(r->Tel, std::nullopt);
       }});
  // The members of Data are in the namespace kClientsNs although Data itself is in kBo.
  // LegalPerson is marked nil and must read as not set.
  cases.push_back(
      {"GetClientDetail", "GetClientDetail", Side::Client, AuthRequestOf(),
       WcfAnswer("GetClientDetail", kClientNs,
                 WcfClientResult("GetClientDetail",
                                 "<a:Data xmlns:b=\"" + kClientsNs +
                                     "\"><b:Id>4711</b:Id><b:LegalPerson i:nil=\"true\"/>"
                                     "<b:Username>mia</b:Username></a:Data>")),
       [] {
         auto r = ClientWebService().GetClientDetail(kUser, kPassword);
         ASSERT_TRUE(r && r->Data);
         EXPECT_EQ(r->Data->Id, 4711);
         EXPECT_EQ(r->Data->Username, "mia");
         EXPECT_FALSE(r->Data->LegalPerson);
       }});
  // Goes one level deeper than GetClientDetail: the entries inside OtherText belong to a third
  // namespace, kCommonNs, so the reader has to change namespace twice on the way down.
  cases.push_back(
      {"GetClientFullDetail", "GetClientFullDetail", Side::Client, AuthRequestOf(),
       WcfAnswer("GetClientFullDetail", kClientNs,
                 WcfClientResult(
                     "GetClientFullDetail",
                     "<a:Data xmlns:b=\"" + kClientsNs +
                         "\"><b:Id>4711</b:Id><b:OtherText xmlns:c=\"" + kCommonNs +
                         "\"><c:TextInfoExport><c:ShortText>note</c:ShortText></c:TextInfoExport>"
                         "</b:OtherText></a:Data>")),
       [] {
         auto r = ClientWebService().GetClientFullDetail(kUser, kPassword);
         ASSERT_TRUE(r && r->Data && r->Data->OtherText);
         EXPECT_EQ(r->Data->Id, 4711);
         ASSERT_EQ(r->Data->OtherText->size(), 1u);
         EXPECT_EQ((*r->Data->OtherText)[0].ShortText, "note");
       }});
  // Covers decimals and a list of pairs of date and amount. The balance must keep its trailing
  // zero, "12.50". Revenue1Day is in the answer and TotalRevenue is not, so only the first may be
  // flagged as present.
  cases.push_back(
      {"GetClientProductRevenueBaseStats", "GetClientProductRevenueBaseStats", Side::Client,
       AuthRequestOf(),
       WcfAnswer(
           "GetClientProductRevenueBaseStats", kClientNs,
           WcfClientResult(
               "GetClientProductRevenueBaseStats",
               "<a:DisposibleBalance>12.50</a:DisposibleBalance><a:Last30DaysMiningHistory "
               "xmlns:b=\"" +
                   kArrays +
                   "\"><b:KeyValueOfdateTimedecimal><b:Key>2026-12-01T00:00:00</b:Key><b:Value>1.25"
                   "</b:Value></b:KeyValueOfdateTimedecimal></a:Last30DaysMiningHistory>"
                   "<a:Revenue1Day>0.5</a:Revenue1Day>")),
       [] {
         auto r = ClientWebService().GetClientProductRevenueBaseStats(kUser, kPassword);
         ASSERT_TRUE(r && r->Last30DaysMiningHistory);
         EXPECT_EQ(r->DisposibleBalance.ToString(), "12.50");
         EXPECT_TRUE(r->Revenue1DaySpecified);
         EXPECT_FALSE(r->TotalRevenueSpecified);
         ASSERT_EQ(r->Last30DaysMiningHistory->size(), 1u);
         EXPECT_EQ((*r->Last30DaysMiningHistory)[0].Value.ToString(), "1.25");
       }});
  // Two entries with different values, each checked by its position, show that the order of the
  // answer is kept.
  cases.push_back(
      {"GetCountries", "GetCountries", Side::Client, AuthRequestOf(),
       WcfAnswer("GetCountries", kClientNs,
                 WcfClientResult("GetCountries",
                                 "<a:Data xmlns:b=\"" + kCountryNs +
                                     "\"><b:CountryExport><b:Id>1</b:Id><b:IsoCode>SK</"
                                     "b:IsoCode></b:CountryExport><b:CountryExport><b:Id>2<"
                                     "/b:Id><b:IsoCode>CZ</b:IsoCode></b:CountryExport></"
                                     "a:Data>")),
       [] {
         auto r = ClientWebService().GetCountries(kUser, kPassword);
         ASSERT_TRUE(r && r->Data);
         ASSERT_EQ(r->Data->size(), 2u);
         EXPECT_EQ((*r->Data)[0].IsoCode, "SK");
         EXPECT_EQ((*r->Data)[1].Id, 2);
       }});
  // The pairs are named KeyValueOfstringstring and lie in kArrays, not in a namespace of the
  // client service.
  cases.push_back(
      {"GetListOfClientGroups", "GetListOfClientGroups", Side::Client, AuthRequestOf(),
       WcfAnswer(
           "GetListOfClientGroups", kClientNs,
           WcfClientResult("GetListOfClientGroups",
                           "<a:Data xmlns:b=\"" + kArrays +
                               "\"><b:KeyValueOfstringstring><b:Key>1</b:Key><b:Value>Farmers</"
                               "b:Value></b:KeyValueOfstringstring></a:Data>")),
       [] {
         auto r = ClientWebService().GetListOfClientGroups(kUser, kPassword);
         ASSERT_TRUE(r && r->Data);
         ASSERT_EQ(r->Data->size(), 1u);
         EXPECT_EQ((*r->Data)[0].Value, "Farmers");
       }});
  // The odd one out: the three texts stand directly in the operation element without a request
  // element, and the result is bare text that the wrapper hands back, here "VALID".
  cases.push_back(
      {"ValidateUsernamePassword", "ValidateUsernamePassword", Side::Client,
       // The three texts go out unchanged: no hashing, blanks kept.
       "<username>" + kUser + "</username><password>" + kPassword +
           "</password><passwordHash>ABC123</passwordHash>",
       WcfAnswer("ValidateUsernamePassword", kClientNs,
                 "<ValidateUsernamePasswordResult>VALID</ValidateUsernamePasswordResult>"),
       [] {
         EXPECT_EQ(ClientWebService().ValidateUsernamePassword(kUser, kPassword, "ABC123"),
                   "VALID");
       }});
  return cases;
}

// The fixture already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OperationTest : public ServiceWrappersTest,
                      public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTest, SendsTheOperationAndReadsItsAnswer) {
  const OperationCase& c = GetParam();
  const bool score = c.side == Side::Score;
  LoopbackHttpsServer& server = score ? scoreServer : clientServer;
  // Only the server of the service under test gets an answer, so a call sent to the other one
  // could not pass the checks.
  server.Answer({200, c.answer});

  c.callAndCheck();

  // A copy taken right after the call. The score side shows two requests, a bare one that is
  // challenged and a repeat with the login; the client side shows one that carries the login from
  // the start.
  const auto requests = server.Requests();
  // The score proxy waits for the challenge; the client proxy authenticates at once.
  ASSERT_EQ(requests.size(), score ? 2u : 1u);
  if (score) {
    EXPECT_EQ(requests[0].authorization, "");
  }
  // The last request is the one that got the answer, so on both sides it must hold the login and
  // the complete body.
  const ReceivedRequest& r = requests.back();
  EXPECT_EQ(r.authorization, score ? BasicAuthorization(kScoreUser, kScorePassword)
                                   : BasicAuthorization(kClientUser, kClientPassword));
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, score ? "/service/ProductResultService.svc" : "/service/ClientService.svc");
  EXPECT_EQ(r.contentType, "text/xml; charset=utf-8");
  // The action is sent inside double quotes, which are part of the header value.
  EXPECT_EQ(r.soapAction, "\"" + (score ? kScoreAction : kClientAction) + c.operation + "\"");
  const std::string expected =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + c.operation +
      " xmlns=\"" + (score ? kScoreNs : kClientNs) + "\">" + c.parameters + "</" + c.operation +
      "></s:Body></s:Envelope>";
  // Compares the bodies as XML and not byte by byte. The expected text therefore serves as a
  // readable model of the request.
  EXPECT_TRUE(pailtap::test::XmlEquivalent(expected, r.body));
  EXPECT_EQ(server.Requests().size(), requests.size()) << "no retry";
}

// The generator's result becomes part of the test name, so it must be unique and hold only
// letters, digits and underscores. An example is
// EveryOperation/OperationTest.SendsTheOperationAndReadsItsAnswer/GetCountries.
INSTANTIATE_TEST_SUITE_P(EveryOperation, OperationTest, ::testing::ValuesIn(OperationCases()),
                         [](const auto& info) { return info.param.name; });

// ---- The second server style
// -----------------------------------------------------------------------------------

TEST_F(ServiceWrappersTest, ReadsAnswersWithOtherPrefixesMembersOutOfOrderAndUnknownElements) {
  // Data comes before Status and Message, line breaks stand between elements, and the rows list
  // their members in different orders. The element Extra is unknown and must be skipped without
  // losing the NickName after it. Nothing here declares the prefix xsi, so the envelope has to.
  scoreServer.Answer(
      {200,
       pailtap::test::OtherStyleEnvelope(
           "<ns1:GetPagedResultsForProductResponse xmlns:ns1=\"" + kScoreNs +
           "\">\n  <ns1:GetPagedResultsForProductResult>\n    <pr:Data xmlns:pr=\"" + kBoPr +
           "\">\n      <ex:ProductResultExport xmlns:ex=\"" + kRowNs +
           "\"><ex:RowNum>3</ex:RowNum><ex:Extra>skipped</ex:Extra><ex:NickName>Third</ex:NickName>"
           "<ex:Country xsi:nil=\"true\"/></ex:ProductResultExport>\n      <ex:ProductResultExport "
           "xmlns:ex=\"" +
           kRowNs +
           "\"><ex:NickName>Fourth</ex:NickName><ex:RowNum>4</ex:RowNum></ex:ProductResultExport>\n"
           "    </pr:Data>\n    <bo:Status xmlns:bo=\"" +
           kBo + "\">ERR</bo:Status>\n    <bo:Message xmlns:bo=\"" + kBo +
           "\">busy</bo:Message>\n  </ns1:GetPagedResultsForProductResult>\n"
           "</ns1:GetPagedResultsForProductResponse>")});
  // Message uses the prefix x and Status the prefix bo, both bound to kBo. A reader that compared
  // prefixes instead of namespaces would miss one of them.
  clientServer.Answer({200, pailtap::test::OtherStyleEnvelope(
                                "<cs:GetClientContactInfoResponse xmlns:cs=\"" + kClientNs +
                                "\"><cs:GetClientContactInfoResult><bo:ClientId xmlns:bo=\"" + kBo +
                                "\">99</bo:ClientId><bo:Status xmlns:bo=\"" + kBo +
                                "\">LOGIN_FAILED</bo:Status><x:Message xmlns:x=\"" + kBo +
                                "\">wrong "
                                "password</x:Message></cs:GetClientContactInfoResult></"
                                "cs:GetClientContactInfoResponse>")});

  auto page = ProductWebService().GetPagedResultsForProduct("pid-1", 4, 3);
  ASSERT_TRUE(page && page->Data);
  // An answer with an error status is still a response: it comes back with its status and message.
  // Only an answer that cannot be obtained or read becomes nullopt, as FailureTest shows.
  EXPECT_EQ(page->Status, EnumsServiceStatus::ERR);
  EXPECT_EQ(page->Message, "busy");
  ASSERT_EQ(page->Data->size(), 2u);
  EXPECT_EQ((*page->Data)[0].RowNum, 3);
  EXPECT_EQ((*page->Data)[0].NickName, "Third");
  EXPECT_EQ((*page->Data)[0].Country, std::nullopt);
  // The row has no Result element, so the flag must stay down; the number alone could not tell a
  // missing result from zero.
  EXPECT_FALSE((*page->Data)[0].ResultSpecified);
  EXPECT_EQ((*page->Data)[1].RowNum, 4);

  auto contact = ClientWebService().GetClientContactInfo(kUser, kPassword);
  ASSERT_TRUE(contact.has_value());
  EXPECT_EQ(contact->Status, EnumsServiceStatus::LOGIN_FAILED);
  EXPECT_EQ(contact->Message, "wrong password");
  EXPECT_EQ(contact->ClientId, 99);

  // Replaces the contact answer on the same server, so it must come after the contact call above.
  clientServer.Answer(
      {200, pailtap::test::OtherStyleEnvelope(
                "<v:ValidateUsernamePasswordResponse xmlns:v=\"" + kClientNs +
                "\"><v:ValidateUsernamePasswordResult>ok</v:ValidateUsernamePasswordResult>"
                "</v:ValidateUsernamePasswordResponse>")});
  EXPECT_EQ(ClientWebService().ValidateUsernamePassword("u", "p", "h"), "ok");
}

// ---- Answers at the edges
// --------------------------------------------------------------------------------------

TEST_F(ServiceWrappersTest, MissingStatusReadsOkUnflaggedAndMissingOrNilDataIsUnset) {
  // In rows, nullopt means that Data must be unset, and 0 means that it must be there without any
  // entry. The two are kept apart because callers can tell them apart as well.
  struct Case {
    const char* name;
    std::string result;
    bool statusSpecified;
    std::optional<size_t> rows;
  };
  const std::string open =
      "<GetTopResultsForProductResult xmlns:a=\"" + kBoPr + "\" xmlns:i=\"" + kXsi + "\">";
  const std::string close = "</GetTopResultsForProductResult>";
  const std::string ok = "<Status xmlns=\"" + kBo + "\">OK</Status>";
  // The first row drops Status but keeps an empty Data, so the default status is tested separately
  // from missing data. The self-closing form there and the open and close pair in the last row
  // must both read as an empty list.
  const Case cases[] = {
      {"no Status element", open + "<a:Data/>" + close, false, 0},
      {"no Data element", open + ok + close, true, std::nullopt},
      {"Data marked nil", open + ok + "<a:Data i:nil=\"true\"/>" + close, true, std::nullopt},
      {"empty Data", open + ok + "<a:Data></a:Data>" + close, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scoreServer.Answer({200, WcfAnswer("GetTopResultsForProduct", kScoreNs, c.result)});
    auto r = ProductWebService().GetTopResultsForProduct("pid-1", 5);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Status, EnumsServiceStatus::OK);
    EXPECT_EQ(r->StatusSpecified, c.statusSpecified);
    // Compares whether each side has a value at all. It has to be an ASSERT because the size check
    // below dereferences Data whenever rows are expected.
    ASSERT_EQ(r->Data.has_value(), c.rows.has_value());
    if (c.rows) {
      EXPECT_EQ(r->Data->size(), *c.rows);
    }
  }
}

// The answer holds only Message and Status. ClientId falls back to 0, so a caller has to look at
// ClientIdSpecified to know whether the server sent an id.
TEST_F(ServiceWrappersTest, AContactAnswerWithoutClientIdReadsZeroUnflagged) {
  clientServer.Answer({200, WcfAnswer("GetClientContactInfo", kClientNs,
                                      WcfClientResult("GetClientContactInfo", ""))});
  auto r = ClientWebService().GetClientContactInfo(kUser, kPassword);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->ClientId, 0);
  EXPECT_FALSE(r->ClientIdSpecified);
}

// ---- Authentication
// --------------------------------------------------------------------------------------------

TEST_F(ServiceWrappersTest, TheScoreProxySendsNoCredentialWhenNobodyAsks) {
  // A separate server, since both servers of the fixture demand a login from SetUp on. It is
  // declared before the two settings that use its address and authority file.
  LoopbackHttpsServer open;  // asks for no login at all
  ScopedEnv url("PAILTAP_PRODUCT_SERVICE_URL", open.Url("/service/ProductResultService.svc"));
  // The fixture's bundle holds only the authorities of its own two servers, so trust has to be
  // pointed at this server's file for the connection to succeed.
  ScopedEnv ca("PAILTAP_CA_FILE", open.CaFile());
  open.Answer({200, WcfAnswer("GetTopResultsForProduct", kScoreNs,
                              WcfRowsResult("GetTopResultsForProduct"))});
  ExpectTwoRows(ProductWebService().GetTopResultsForProduct("pid-1", 5));
  // One request is enough here, against two in OperationTest: without a challenge there is no
  // repeat, and so the login never leaves the wrapper.
  ASSERT_EQ(open.Requests().size(), 1u);
  EXPECT_EQ(open.Requests()[0].authorization, "");
}

TEST_F(ServiceWrappersTest, AConfigurationEntryWithAUrlSendsNoCredentialEvenWhenChallenged) {
  // Replaces the empty configuration from SetUp. The entries name the right users and passwords,
  // so if the wrappers used them, the requests would carry a login. The paths below /cfg/ differ
  // from those in the environment and show which address was taken.
  AppConfig::Initialize(
      std::string_view("<AppConfig><Services><S name=\"ProductResultService\" url=\"" +
                       scoreServer.Url("/cfg/score.svc") + "\" user=\"" + kScoreUser +
                       "\" password=\"" + kScorePassword + "\"/><S name=\"ClientService\" url=\"" +
                       clientServer.Url("/cfg/client.svc") + "\" user=\"" + kClientUser +
                       "\" password=\"" + kClientPassword + "\"/></Services></AppConfig>"),
      true);
  AnswerBoth({200, "unused"});
  // No response by itself does not say why the call failed, so the loop below looks at what
  // reached each server.
  EXPECT_EQ(ProductWebService().GetTopResultsForProduct("pid-1", 5), std::nullopt);
  EXPECT_EQ(ClientWebService().GetClientContactInfo(kUser, kPassword), std::nullopt);
  for (const auto* server : {&scoreServer, &clientServer}) {
    const auto requests = server->Requests();
    // Exactly one request: the challenge is not answered with a second attempt, on either side.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_TRUE(requests[0].path.starts_with("/cfg/"));
  }
}

// ---- Every failure is no response
// ------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  // Gets the fixture to set up its servers and a list to which it can add settings. The settings
  // have to live in that list because a ScopedEnv local to the function would end before the calls
  // are made.
  std::function<void(ServiceWrappersTest&, std::vector<std::unique_ptr<ScopedEnv>>&)> arrange;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The smallest result that carries a status, for tests in which the status text or the element
// name is what matters.
std::string StatusAnswer(const std::string& op, const std::string& ns, const std::string& status) {
  return WcfAnswer(op, ns,
                   "<" + op + "Result xmlns:a=\"" + kBo + "\"><a:Status>" + status +
                       "</a:Status></" + op + "Result>");
}

class FailureTest : public ServiceWrappersTest,
                    public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, GivesNoResponseAndErrorForValidate) {
  // Declared in the test body, so these settings are gone before the fixture's own settings for
  // the same variables are taken down.
  std::vector<std::unique_ptr<ScopedEnv>> env;
  GetParam().arrange(*this, env);
  // A silent server's cases end through the short time-out their arrangement sets; a call that
  // never ended would hit the test's own time-out.
  EXPECT_EQ(ProductWebService().GetPagedResultsForProduct("pid-1", 10, 1), std::nullopt);
  // An empty record is enough, since every arrangement makes the call fail whatever is sent.
  EXPECT_EQ(ProductWebService().PutResultForProductAndClient(SaveResultRequest{}), std::nullopt);
  EXPECT_EQ(ClientWebService().GetClientContactInfo(kUser, kPassword), std::nullopt);
  // This operation returns plain text and has no empty response to give, so failure is reported as
  // the word "ERROR".
  EXPECT_EQ(ClientWebService().ValidateUsernamePassword(kUser, kPassword, "h"), "ERROR");
}

// Each entry arranges one kind of failure, and FailureTest then makes the same four calls. An
// arrangement therefore has to affect both services, through the servers or through the
// environment.
const FailureCase kFailures[] = {
    {"UnknownStatusText",
     [](ServiceWrappersTest& t, auto&) {
       // A handler instead of a fixed answer, because two score operations are called and each
       // needs its own result element. With the right element in place, the unknown status "MAYBE"
       // is what is left to make the call fail.
       t.scoreServer.Respond([](const ReceivedRequest& r) {
         const std::string op = r.soapAction.find("Paged") != std::string::npos
                                    ? "GetPagedResultsForProduct"
                                    : "PutResultForProductAndClient";
         return CannedAnswer{200, StatusAnswer(op, kScoreNs, "MAYBE")};
       });
       // Validate has no status to get wrong; its answer here is for another operation.
       t.clientServer.Respond([](const ReceivedRequest&) {
         // "Ok" is not "OK": the contact call must reject the status because of its letter case.
         // The same answer fails ValidateUsernamePassword for another reason, as it holds no
         // result element of that operation.
         return CannedAnswer{200, StatusAnswer("GetClientContactInfo", kClientNs, "Ok")};
       });
     }},
    {"SoapFault",
     [](ServiceWrappersTest& t, auto&) {
       t.AnswerBoth({500, pailtap::test::SoapFaultEnvelope("Boom")});
     }},
    {"SoapFaultWithStatus200",
     [](ServiceWrappersTest& t, auto&) {
       // The same fault with a success code: the wrappers must recognise it by the body and cannot
       // rely on the HTTP status.
       t.AnswerBoth({200, pailtap::test::SoapFaultEnvelope("Boom")});
     }},
    {"Http500Page",
     [](ServiceWrappersTest& t, auto&) {
       // An error page in HTML instead of a SOAP fault, so there is no envelope to read a reason
       // from.
       t.AnswerBoth({500, "<html><body>Runtime Error</body></html>", "text/html", false});
     }},
    {"MalformedXml",
     [](ServiceWrappersTest& t, auto&) {
       // The text breaks off inside a start tag, as when an answer is cut short.
       t.AnswerBoth(
           {200, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Get"});
     }},
    {"NotAnEnvelope",
     [](ServiceWrappersTest& t, auto&) {
       // Well-formed XML with the wrong root element, which separates this case from a parsing
       // error.
       t.AnswerBoth({200, "<html/>"});
     }},
    {"UnsatisfiedChallenge",
     [](ServiceWrappersTest& t, auto&) {
       // Changes the password the servers demand while the wrappers keep sending the one from the
       // environment, so the login is refused.
       t.scoreServer.RequireBasic(kScoreUser, "another");
       t.clientServer.RequireBasic(kClientUser, "another");
       t.AnswerBoth({200, "unused"});
     }},
    {"RefusedConnection",
     [](ServiceWrappersTest&, auto& env) {
       // Both services point at one port on which nothing listens, so the calls fail while
       // connecting, before any TLS or HTTP exchange.
       const std::string port = std::to_string(pailtap::test::ClosedLoopbackPort());
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_PRODUCT_SERVICE_URL",
                                                 "https://127.0.0.1:" + port + "/p"));
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_CLIENT_SERVICE_URL",
                                                 "https://127.0.0.1:" + port + "/c"));
     }},
    {"ServerNeverAnswers",
     [](ServiceWrappersTest& t, auto& env) {
       // Shortens the wait to 250 milliseconds. Each of the four calls has to run into it, so the
       // case takes about a second.
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_HTTP_TIMEOUT_MS", "250"));
       t.AnswerBoth({200, "", "text/xml", true});
     }},
    {"UntrustedCertificate",
     [](ServiceWrappersTest& t, auto& env) {
       // Static, so the file is made once and outlives the setting that names it. The servers'
       // certificates were not issued by this authority, and the calls must fail before an answer
       // is read.
       static pailtap::test::UnrelatedCaFile other;
       env.push_back(std::make_unique<ScopedEnv>("PAILTAP_CA_FILE", other.Path()));
       t.AnswerBoth({200, "unused"});
     }},
    {"UnparsableUrl",
     [](ServiceWrappersTest&, auto& env) {
       // Without a scheme there is nothing to connect to. The call must still end as no response
       // and not as an exception reaching the caller.
       env.push_back(
           std::make_unique<ScopedEnv>("PAILTAP_PRODUCT_SERVICE_URL", "scores without scheme"));
       env.push_back(
           std::make_unique<ScopedEnv>("PAILTAP_CLIENT_SERVICE_URL", "clients without scheme"));
     }},
};

// The names are C strings here, while the generator must return std::string, hence the explicit
// conversion.
INSTANTIATE_TEST_SUITE_P(EveryFailure, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace BaseService::WebServices
