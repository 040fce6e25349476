// The facades forward to whatever wrapper they hold, arguments and answers unchanged; Service
// bundles real ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Services/Service.h"
#include "tests/support/LoopbackHttpsServer.h"

namespace BaseService::Services {
namespace {

using namespace WebServices;
using ::testing::Return;
using ::testing::Throw;

// Checks that ProductService and ClientService hand each call to the wrapper they were built with
// and return its answer, and that Service supplies working facades. Two gMock classes stand in for
// the wrappers: a test sets expectations on the mock, then calls the facade that shares it through
// a shared_ptr. The last test uses no mock at first; it points the configuration at a loopback
// HTTPS server, so the configuration has to be initialised before Service is constructed.
// Afterwards it swaps a mock into the same Service object.
class MockProductWebService : public IProductWebService {
 public:
  MOCK_METHOD(std::optional<TopResultsForProductResponse>, GetPagedResultsForProduct,
              (const std::string&, std::int32_t, std::int32_t), (override));
  MOCK_METHOD(std::optional<TopResultsForProductAndClientResponse>, GetTopResultsForProduct,
              (const std::string&, std::int32_t), (override));
  MOCK_METHOD(std::optional<TopResultsForProductAndClientResponse>,
              GetTopResultsForProductAndClient,
              (const std::string&, const std::string&, std::int32_t), (override));
  MOCK_METHOD(std::optional<SettingsForProductAndClientResponse>, GetSettingsForProductAndClient,
              (const std::string&, const std::string&), (override));
  MOCK_METHOD(std::optional<TopResultsForProductAndClientResponse>, PutResultForProductAndClient,
              (const std::string&, const std::string&, const DateTime&, const DateTime&,
               std::int32_t, const std::string&, const Decimal&, const std::string&,
               const std::string&, const Decimal&, const std::string&, std::int32_t),
              (override));
  // Overload of the twelve-argument method above; an EXPECT_CALL picks between the two by its
  // argument list.
  MOCK_METHOD(std::optional<TopResultsForProductAndClientResponse>, PutResultForProductAndClient,
              (const SaveResultRequest&), (override));
};

class MockClientWebService : public IClientWebService {
 public:
  MOCK_METHOD(std::optional<ClientContactInfoResponse>, GetClientContactInfo,
              (const std::string&, const std::string&), (override));
  MOCK_METHOD(std::optional<ClientDetailResponse>, GetClientDetail,
              (const std::string&, const std::string&), (override));
  MOCK_METHOD(std::optional<ClientFullDetailResponse>, GetClientFullDetail,
              (const std::string&, const std::string&), (override));
  MOCK_METHOD(std::optional<ClientProductRevenueBaseStatsResponse>,
              GetClientProductRevenueBaseStats, (const std::string&, const std::string&),
              (override));
  MOCK_METHOD(std::optional<CountriesResponse>, GetCountries,
              (const std::string&, const std::string&), (override));
  MOCK_METHOD(std::optional<ClientGroupsResponse>, GetListOfClientGroups,
              (const std::string&, const std::string&), (override));
  // Returns a plain string where the other operations return an optional, so a failure has to be
  // told by the text itself, such as "ERROR".
  MOCK_METHOD(std::string, ValidateUsernamePassword,
              (const std::string&, const std::string&, const std::string&), (override));
};

// Checked at compile time: dropping IService from one of these classes stops the build instead of
// failing a test.
static_assert(std::is_base_of_v<IService, ProductService> &&
              std::is_base_of_v<IService, ClientService> && std::is_base_of_v<IService, Service>);

// Builds an OK answer with a single row. Only the rank varies, so Rows(7) and Rows(8) compare
// unequal and an answer delivered by the wrong operation is noticed.
TopResultsForProductAndClientResponse Rows(std::int64_t rank) {
  TopResultsForProductAndClientResponse r;
  r.Status = EnumsServiceStatus::OK;
  r.StatusSpecified = true;
  ProductResultExport row;
  row.RowNum = rank;
  row.RowNumSpecified = true;
  r.Data = std::vector<ProductResultExport>{row};
  return r;
}

TEST(ProductServiceTest, ForwardsEveryOperationWithItsArgumentsAndReturnsTheAnswerUnchanged) {
  auto mock = std::make_shared<MockProductWebService>();
  // The facade and the test share the mock, so expectations can still be set after the facade has
  // been built.
  ProductService facade(mock);
  // End and start differ by 65 seconds, which matches the duration of 65000 in milliseconds.
  // Because the two times are unequal, a facade that swapped these neighbouring arguments of the
  // same type would miss the expectation.
  const DateTime end = DateTime::FromParts(2026, 1, 2, 3, 4, 5);
  const DateTime start = DateTime::FromParts(2026, 1, 2, 3, 3, 0);
  const Decimal duration = *Decimal::Parse("65000"), result = *Decimal::Parse("935");
  TopResultsForProductResponse page;
  page.Message = "page";
  SettingsForProductAndClientResponse settings;
  settings.GameParams = std::vector<BaseParamMinimalExport>{};
  SaveResultRequest record;
  record.Cid = "rec";

  // Literal arguments are matched by equality, and WillOnce without Times demands exactly one
  // call. A changed argument, a missing call or a second call therefore fails the test.
  EXPECT_CALL(*mock, GetPagedResultsForProduct("pid", 20, 11)).WillOnce(Return(page));
  EXPECT_CALL(*mock, GetTopResultsForProduct("pid", 5)).WillOnce(Return(Rows(1)));
  // An absent answer has to stay absent and not turn into an empty response.
  EXPECT_CALL(*mock, GetTopResultsForProductAndClient("cid", "pid", 3))
      .WillOnce(Return(std::nullopt));
  EXPECT_CALL(*mock, GetSettingsForProductAndClient("cid", "pid")).WillOnce(Return(settings));
  EXPECT_CALL(*mock, PutResultForProductAndClient("cid", "cidE", end, start, 2, "desc", duration,
                                                  "did", "nick", result, "pid", 10))
      .WillOnce(Return(Rows(7)));
  // One argument selects the request overload; the match compares the whole record, here told
  // apart by its Cid.
  EXPECT_CALL(*mock, PutResultForProductAndClient(record)).WillOnce(Return(Rows(8)));

  EXPECT_EQ(facade.GetPagedResultsForProduct("pid", 20, 11), page);
  EXPECT_EQ(facade.GetTopResultsForProduct("pid", 5), Rows(1));
  EXPECT_EQ(facade.GetTopResultsForProductAndClient("cid", "pid", 3), std::nullopt);
  EXPECT_EQ(facade.GetSettingsForProductAndClient("cid", "pid"), settings);
  EXPECT_EQ(facade.PutResultForProductAndClient("cid", "cidE", end, start, 2, "desc", duration,
                                                "did", "nick", result, "pid", 10),
            Rows(7));
  EXPECT_EQ(facade.PutResultForProductAndClient(record), Rows(8));
}

TEST(ClientServiceTest, ForwardsEveryOperationWithThePasswordAsTypedAndReturnsTheAnswerUnchanged) {
  auto mock = std::make_shared<MockClientWebService>();
  ClientService facade(mock);
  // The spaces around the user name and the two UTF-8 bytes C3 A4 in the password would expose a
  // facade that trims, re-encodes or otherwise tidies its input.
  const std::string user = " mia ", password = "p\xC3\xA4ss";
  ClientContactInfoResponse contact;
  contact.ClientId = 4711;
  contact.ClientIdSpecified = true;
  CountriesResponse countries;
  // A failed login is an ordinary answer at this level: the facade returns the status and does not
  // turn it into an exception or an absent value.
  countries.Status = EnumsServiceStatus::LOGIN_FAILED;

  EXPECT_CALL(*mock, GetClientContactInfo(user, password)).WillOnce(Return(contact));
  EXPECT_CALL(*mock, GetClientDetail(user, password)).WillOnce(Return(std::nullopt));
  EXPECT_CALL(*mock, GetClientFullDetail(user, password))
      .WillOnce(Return(ClientFullDetailResponse{}));
  EXPECT_CALL(*mock, GetClientProductRevenueBaseStats(user, password))
      .WillOnce(Return(std::nullopt));
  EXPECT_CALL(*mock, GetCountries(user, password)).WillOnce(Return(countries));
  EXPECT_CALL(*mock, GetListOfClientGroups(user, password))
      .WillOnce(Return(ClientGroupsResponse{}));
  // Three strings in a row have the same type, so distinct values are needed to show that their
  // order is kept.
  EXPECT_CALL(*mock, ValidateUsernamePassword(user, password, "hash")).WillOnce(Return("ERROR"));

  EXPECT_EQ(facade.GetClientContactInfo(user, password), contact);
  EXPECT_EQ(facade.GetClientDetail(user, password), std::nullopt);
  EXPECT_EQ(facade.GetClientFullDetail(user, password), ClientFullDetailResponse{});
  EXPECT_EQ(facade.GetClientProductRevenueBaseStats(user, password), std::nullopt);
  EXPECT_EQ(facade.GetCountries(user, password), countries);
  EXPECT_EQ(facade.GetListOfClientGroups(user, password), ClientGroupsResponse{});
  EXPECT_EQ(facade.ValidateUsernamePassword(user, password, "hash"), "ERROR");
}

TEST(ClientServiceTest, AnErrorOfAReplacedWrapperReachesTheCallerUnchanged) {
  auto mock = std::make_shared<MockClientWebService>();
  ClientService facade(mock);
  // Without an argument list the expectation accepts any arguments. gMock allows this form only
  // for methods that are not overloaded.
  EXPECT_CALL(*mock, GetClientContactInfo)
      .WillOnce(Throw(std::logic_error("from the replacement")));
  EXPECT_THROW(facade.GetClientContactInfo("u", "p"), std::logic_error);
  // A null wrapper is refused at construction, so the error appears where the facade is made and
  // not at its first call.
  EXPECT_THROW(ClientService(nullptr), std::invalid_argument);
  EXPECT_THROW(ProductService(nullptr), std::invalid_argument);
}

TEST(ServiceTest, BundlesFacadesOverRealWrappersThatReachTheirEndpoints) {
  pailtap::test::LoopbackHttpsServer server;
  // Set after the server exists, because the path comes from it, and before the first request,
  // whose TLS connection has to accept the server's certificate.
  pailtap::test::ScopedEnv ca("PAILTAP_CA_FILE", server.CaFile());
  // The view refers to a temporary string that lives until the end of this full expression, so it
  // is valid for the duration of the call.
  Configuration::AppConfig::Initialize(
      std::string_view("<AppConfig><Services><S name=\"ProductResultService\" url=\"" +
                       server.Url("/score") + "\"/><S name=\"ClientService\" url=\"" +
                       server.Url("/client") + "\"/></Services></AppConfig>"),
      true);
  // Both operations below get this 404, and each reports it in its own way: the product side as
  // nullopt, the client side as "ERROR".
  server.Answer({404, "none"});
  Service service;
  EXPECT_EQ(service.ProductService.GetTopResultsForProduct("pid", 5), std::nullopt);
  EXPECT_EQ(service.ClientService.ValidateUsernamePassword("u", "p", "h"), "ERROR");
  const auto requests = server.Requests();
  // Fatal, since the lines below index both entries. The order of the requests follows the order
  // of the two calls above.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/score");
  EXPECT_EQ(requests[1].path, "/client");

  // Both properties can be replaced.
  auto mock = std::make_shared<MockProductWebService>();
  EXPECT_CALL(*mock, GetTopResultsForProduct("pid", 5)).WillOnce(Return(Rows(3)));
  // Assigning a new facade replaces the real wrapper, so the next call is answered by the mock and
  // not by the server.
  service.ProductService = ProductService(mock);
  EXPECT_EQ(service.ProductService.GetTopResultsForProduct("pid", 5), Rows(3));
  // Initialize is a static call whose configuration would otherwise outlast this test and reach
  // later ones in the process.
  Configuration::AppConfig::ResetForTesting();
}

}  // namespace
}  // namespace BaseService::Services
