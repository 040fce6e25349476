// Each operation posts the envelope, action and credential the services expect; envelopes compared
// canonically.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BaseService/WebServices/ClientServices/ClientWebServiceInvoker.h"
#include "BaseService/WebServices/ProductService/ProductResultService.h"
#include "tests/BaseService/WebServices/Codec/FakeTransport.h"
#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/XmlCanonical.h"

namespace BaseService::WebServices {
namespace {

using codectest::FakeTransport;
using Utils::DateTimeKind;

// The two addresses differ, so the URL check in the test also shows which of the two proxies sent
// the request.
constexpr const char* kScoreUrl = "https://scores.test/service/ProductResultService.svc";
constexpr const char* kClientUrl = "https://clients.test/service/ClientService.svc";

// Namespace declarations of the expected bodies; their prefixes differ from what the writer picks
// on purpose.
constexpr const char* kXsiDecl = R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")";
// Bound to pr: in the expected bodies, the namespace of the members of the score service's
// requests.
constexpr const char* kProductResultDecl =
    R"(xmlns:pr="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject.ProductResult")";
// Bound to bo:, the namespace of the user name and password hash in the client service's requests.
constexpr const char* kBusinessDecl =
    R"(xmlns:bo="http://schemas.datacontract.org/2004/07/WebAdmin.WebService.BussinessObject")";

// Takes the text by value as its working copy and replaces from left to right. The search text
// must not be empty: find would then match at every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The position moves past the inserted text, so a replacement is not searched again. With
  // "a{NS}b{NS}" and "urn:x" the first match is at 1, the search goes on at 6, and the second
  // match is at 7.
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// Gives a case access to the proxies of the running test. It holds references only, so it must not
// outlive the test body that owns both objects.
struct Proxies {
  ProductResultService& score;
  ClientWebServiceInvoker& client;
};

// One row of the table: a call on a proxy and the request it must produce. Rows are built before
// any proxy exists, so the call receives the proxies as an argument.
struct EnvelopeCase {
  // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
  // failure would show the bytes of the struct instead of the case name.
  friend void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.name; }
  // Becomes the suffix of the test name, so it must be unique in the table and made of letters,
  // digits and underscores only.
  std::string name;
  // Selects the expected address, namespace, contract and pre-authentication together; true stands
  // for the client proxy.
  bool clientService;
  // Kept apart from the name because two cases may use one operation, as the two for
  // GetTopResultsForProduct do.
  std::string operation;
  // A std::function, because several cases capture the credentials and a plain function pointer
  // could not hold such a lambda.
  std::function<void(Proxies&)> call;
  std::string body;  // the Body's content; {NS} is the operation namespace, {XSI}/{PR}/{BO} the
                     // declarations above
};

ClientDetailRequest Auth(std::string user, std::string hash) {
  ClientDetailRequest r;
  r.UserName = std::move(user);
  r.PasswordHash = std::move(hash);
  return r;
}

// Carries the credentials over to another request type. Both types must derive from AuthObject;
// whatever else T holds keeps its default.
template <class T>
T AuthAs(const ClientDetailRequest& base) {
  T r;
  // The cast must be to a reference. A cast to the plain type would assign to a temporary copy and
  // leave r without credentials.
  static_cast<AuthObject&>(r) = base;
  return r;
}

// Must hold the same user name and hash as the auth record in Cases(). The hash stands first
// because that is the order the envelope is expected to have.
const std::string kAuthBody =
    R"(<bo:PasswordHash>5f4dcc3b5aa765d61d8327deb882cf99</bo:PasswordHash><bo:UserName>milker</bo:UserName>)";

// Builds the table for the parameterised test. Bodies keep their placeholders here; the test fills
// them in once it knows which service the case belongs to.
std::vector<EnvelopeCase> Cases() {
  // The lambdas below copy this record. They run after this function has returned, so a capture by
  // reference would dangle.
  const ClientDetailRequest auth = Auth("milker", "5f4dcc3b5aa765d61d8327deb882cf99");
  std::vector<EnvelopeCase> cases = {
      {"GetTopResultsForProductAndClient", false, "GetTopResultsForProductAndClient",
       [](Proxies& p) {
         TopResultsForProductAndClientRequest r;
         r.Cid = "c-42";
         r.Pid = "pailtap";
         r.Top = 5;
         // A number goes out only when its flag is set. Without this line the Top element would be
         // missing although Top is 5.
         r.TopSpecified = true;
         p.score.GetTopResultsForProductAndClient(r);
       },
       R"(<GetTopResultsForProductAndClient xmlns="{NS}"><request {PR} {XSI}>
            <pr:Cid>c-42</pr:Cid><pr:Pid>pailtap</pr:Pid><pr:Top>5</pr:Top></request></GetTopResultsForProductAndClient>)"},
      {"GetTopResultsForProduct", false, "GetTopResultsForProduct",
       [](Proxies& p) {
         TopResultsForProductRequest r;
         r.Pid = "pailtap";
         r.Top = 10;
         r.TopSpecified = true;
         p.score.GetTopResultsForProduct(r);
       },
       R"(<GetTopResultsForProduct xmlns="{NS}"><request {PR}><pr:Pid>pailtap</pr:Pid><pr:Top>10</pr:Top></request>
          </GetTopResultsForProduct>)"},
      {"GetTopResultsForProductNotGroupped", false, "GetTopResultsForProductNotGroupped",
       [](Proxies& p) {
         // Takes the same request type and values as the case before, so only the wrapper element
         // and the action tell the two operations apart.
         TopResultsForProductRequest r;
         r.Pid = "pailtap";
         r.Top = 10;
         r.TopSpecified = true;
         p.score.GetTopResultsForProductNotGroupped(r);
       },
       R"(<GetTopResultsForProductNotGroupped xmlns="{NS}"><request {PR}><pr:Pid>pailtap</pr:Pid><pr:Top>10</pr:Top>
          </request></GetTopResultsForProductNotGroupped>)"},
      {"UnsetFlagLeavesTheValueOutAndUnsetTextIsNil", false, "GetTopResultsForProduct",
       [](Proxies& p) {
         // Shows the two ways of being unset: text without a value is written as an element with
         // xsi:nil, while a number without its flag is left out altogether.
         TopResultsForProductRequest r;
         r.Top = 10;  // flag not set: not written
         p.score.GetTopResultsForProduct(r);
       },
       R"(<GetTopResultsForProduct xmlns="{NS}"><request {PR} {XSI}><pr:Pid xsi:nil="true"/></request>
          </GetTopResultsForProduct>)"},
      {"GetPagedResultsForProductInTheOrderFromPidTop", false, "GetPagedResultsForProduct",
       [](Proxies& p) {
         // The members are assigned as Pid, Top, From but expected as From, Pid, Top: the order in
         // the envelope is fixed and does not follow the assignments.
         PagedResultsForProductRequest r;
         r.Pid = "pailtap";
         r.Top = 20;
         r.TopSpecified = true;
         r.From = 11;
         r.FromSpecified = true;
         p.score.GetPagedResultsForProduct(r);
       },
       R"(<GetPagedResultsForProduct xmlns="{NS}"><request {PR}>
            <pr:From>11</pr:From><pr:Pid>pailtap</pr:Pid><pr:Top>20</pr:Top></request></GetPagedResultsForProduct>)"},
      {"PutResultForProductAndClientWithAllTwelveElements", false, "PutResultForProductAndClient",
       [](Proxies& p) {
         SaveResultRequest r;
         r.Cid = "c-42";
         r.CidE = "c-42";
         // The seventh argument counts units of 100 nanoseconds and the last is the offset in
         // minutes, so 1234567 and 60 must come out as .1234567 and +01:00.
         r.DateEnd =
             DateTime::FromParts(2026, 12, 22, 23, 25, 10, 1234567, DateTimeKind::Local, 60);
         r.DateEndSpecified = true;
         r.DateStart =
             DateTime::FromParts(2026, 12, 22, 23, 24, 44, 6234567, DateTimeKind::Local, 60);
         r.DateStartSpecified = true;
         // The angle brackets here and the ampersand in NickName must be escaped, or the envelope
         // would not be well-formed.
         r.DeviceDescription = "Pixel 7 <test>";
         r.DeviceType = 2;
         r.DeviceTypeSpecified = true;
         r.Did = "device-9";
         // 255000000 with four decimals is 25500.0000. The expected body keeps the four zeros, so
         // the scale has to survive the writing.
         r.Duration = Decimal::FromScaled(255000000, 4);
         r.DurationSpecified = true;
         r.NickName = "Milky & Co";
         r.Pid = "pailtap";
         // 974.5 has an exact binary form, so the conversion from double adds no stray digits to
         // the expected text.
         r.Result = Decimal::FromDouble(1000 - 25.5);
         r.ResultSpecified = true;
         r.Top = 10;
         r.TopSpecified = true;
         p.score.PutResultForProductAndClient(r);
       },
       R"(<PutResultForProductAndClient xmlns="{NS}"><request {PR}>
            <pr:Cid>c-42</pr:Cid><pr:CidE>c-42</pr:CidE>
            <pr:DateEnd>2026-12-22T23:25:10.1234567+01:00</pr:DateEnd>
            <pr:DateStart>2026-12-22T23:24:44.6234567+01:00</pr:DateStart>
            <pr:DeviceDescription>Pixel 7 &lt;test&gt;</pr:DeviceDescription><pr:DeviceType>2</pr:DeviceType>
            <pr:Did>device-9</pr:Did><pr:Duration>25500.0000</pr:Duration><pr:NickName>Milky &amp; Co</pr:NickName>
            <pr:Pid>pailtap</pr:Pid><pr:Result>974.5</pr:Result><pr:Top>10</pr:Top>
          </request></PutResultForProductAndClient>)"},
      {"GetSettingsForProductAndClient", false, "GetSettingsForProductAndClient",
       [](Proxies& p) {
         SettingsForProductAndClientRequest r;
         r.Pid = "pailtap";
         p.score.GetSettingsForProductAndClient(r);
       },
       R"(<GetSettingsForProductAndClient xmlns="{NS}"><request {PR} {XSI}>
            <pr:Cid xsi:nil="true"/><pr:Pid>pailtap</pr:Pid></request></GetSettingsForProductAndClient>)"},
      {"GetClientContactInfoWithHashBeforeUserName", true, "GetClientContactInfo",
       [](Proxies& p) {
         // The blanks around the user name are part of the value and must be sent as they are, not
         // trimmed.
         p.client.GetClientContactInfo(Auth("  milker  ", "d41d8cd98f00b204e9800998ecf8427e"));
       },
       R"(<GetClientContactInfo xmlns="{NS}"><request {BO}>
            <bo:PasswordHash>d41d8cd98f00b204e9800998ecf8427e</bo:PasswordHash><bo:UserName>  milker  </bo:UserName>
          </request></GetClientContactInfo>)"},
      {"GetClientDetail", true, "GetClientDetail",
       [auth](Proxies& p) { p.client.GetClientDetail(auth); },
       "<GetClientDetail xmlns=\"{NS}\"><request {BO}>" + kAuthBody +
           "</request></GetClientDetail>"},
      {"GetClientFullDetail", true, "GetClientFullDetail",
       [auth](Proxies& p) { p.client.GetClientFullDetail(AuthAs<ClientFullDetailRequest>(auth)); },
       "<GetClientFullDetail xmlns=\"{NS}\"><request {BO}>" + kAuthBody +
           "</request></GetClientFullDetail>"},
      {"GetCountries", true, "GetCountries",
       [auth](Proxies& p) { p.client.GetCountries(AuthAs<CountriesRequest>(auth)); },
       "<GetCountries xmlns=\"{NS}\"><request {BO}>" + kAuthBody + "</request></GetCountries>"},
      {"GetListOfClientGroups", true, "GetListOfClientGroups",
       [auth](Proxies& p) { p.client.GetListOfClientGroups(AuthAs<ClientGroupsRequest>(auth)); },
       "<GetListOfClientGroups xmlns=\"{NS}\"><request {BO}>" + kAuthBody +
           "</request></GetListOfClientGroups>"},
      {"GetClientProductRevenueBaseStats", true, "GetClientProductRevenueBaseStats",
       [auth](Proxies& p) {
         p.client.GetClientProductRevenueBaseStats(
             AuthAs<ClientProductRevenueBaseStatsRequest>(auth));
       },
       "<GetClientProductRevenueBaseStats xmlns=\"{NS}\"><request {BO}>" + kAuthBody +
           "</request></GetClientProductRevenueBaseStats>"},
      {"ValidateUsernamePasswordWithThreeTextsOneNil", true, "ValidateUsernamePassword",
       [](Proxies& p) { p.client.ValidateUsernamePassword("milker", std::nullopt, "abc"); },
       R"(<ValidateUsernamePassword xmlns="{NS}" {XSI}><username>milker</username><password xsi:nil="true"/>
            <passwordHash>abc</passwordHash></ValidateUsernamePassword>)"},
  };
  return cases;
}

// Holds no state of its own: the test body builds a new transport and new proxies, so the
// exchanges it reads come from its own case.
class RequestEnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(RequestEnvelopeTest, PostsTheExpectedEnvelopeUnderTheOperationsAction) {
  const EnvelopeCase& c = GetParam();
  // Declared before the proxies and therefore destroyed after them, since both are given a
  // transport taken from it.
  FakeTransport transport;
  ProductResultService score(kScoreUrl, HttpCredential{"gameservice", "pw1"});
  ClientWebServiceInvoker client(kClientUrl, HttpCredential{"clientservice", "pw2"});
  score.SetTransport(transport.Transport());
  client.SetTransport(transport.Transport());
  Proxies proxies{score, client};

  c.call(proxies);

  const auto exchanges = transport.Exchanges();
  // Stops the test here on failure, because the lines below index the first exchange. It also
  // catches an operation that posts twice.
  ASSERT_EQ(exchanges.size(), 1u);
  const SoapPost& post = exchanges[0].post;
  const std::string ns =
      c.clientService ? codectest::ClientNamespace() : codectest::ScoreNamespace();
  const std::string contract = c.clientService ? "/IClientService/" : "/IProductResultService/";
  // For GetCountries this is the client namespace followed by /IClientService/GetCountries, so the
  // action and the body share one namespace.
  EXPECT_EQ(post.soapAction, ns + contract + c.operation);
  EXPECT_EQ(post.url, c.clientService ? kClientUrl : kScoreUrl);
  ASSERT_TRUE(post.credential.has_value());
  // The client proxy sends Basic with the first request; the score proxy waits for a challenge.
  EXPECT_EQ(post.preAuthenticate, c.clientService);

  std::string body = Replace(c.body, "{NS}", ns);
  body = Replace(body, "{XSI}", kXsiDecl);
  body = Replace(body, "{PR}", kProductResultDecl);
  body = Replace(body, "{BO}", kBusinessDecl);
  // The literal contains line breaks and prefixes of its own, so a plain string comparison with
  // the posted envelope would fail.
  const std::string expected = R"(<?xml version="1.0" encoding="utf-8"?>
      <soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)" +
                               body + "</soap:Body></soap:Envelope>";
  EXPECT_TRUE(pailtap::test::XmlEquivalent(expected, exchanges[0].envelope));
}

// Names each test after its case instead of a running number, so a case can be selected by name in
// a filter.
INSTANTIATE_TEST_SUITE_P(AllOperations, RequestEnvelopeTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(RequestSettingsTest, ClientProxyWithoutCredentialSendsNoneAndTheActionBaseIsASetting) {
  // Set before either proxy is built, so the outcome does not depend on when they read the
  // setting. It needs a variable name: an unnamed object would end at once and take the value
  // away.
  pailtap::test::ScopedEnv base("PAILTAP_SOAP_ACTION_BASE", "urn:other-base/");
  FakeTransport transport;
  ClientWebServiceInvoker client(kClientUrl);
  client.SetTransport(transport.Transport());
  EXPECT_FALSE(client.PreAuthenticate());
  client.GetClientContactInfo(Auth("u", "h"));
  // Built without an address or a credential, so the address has to come from the settings.
  ProductResultService score;
  score.SetTransport(transport.Transport());
  score.GetTopResultsForProduct({});

  const auto exchanges = transport.Exchanges();
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_FALSE(exchanges[0].post.credential.has_value());
  EXPECT_FALSE(exchanges[0].post.preAuthenticate);
  EXPECT_EQ(exchanges[0].post.soapAction,
            "urn:other-base/clientservice.svc/IClientService/GetClientContactInfo");
  // The quotes in the search text make this match a whole attribute value: the changed base must
  // reach the operation namespace in the body as well as the action.
  EXPECT_NE(exchanges[0].envelope.find("\"urn:other-base/clientservice.svc\""), std::string::npos);
  // The expected address comes from the same lookup with the same default, so the check also holds
  // where the environment sets another address.
  EXPECT_EQ(exchanges[1].post.url, pailtap::settings::Get("PAILTAP_PRODUCT_SERVICE_URL",
                                                          pailtap::settings::kProductServiceUrl));
  EXPECT_EQ(
      exchanges[1].post.soapAction,
      "urn:other-base/productresultservice.svc/IProductResultService/GetTopResultsForProduct");
}

}  // namespace
}  // namespace BaseService::WebServices
