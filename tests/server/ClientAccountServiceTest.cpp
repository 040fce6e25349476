// The client operations over real accounts: what a good and a bad log-in get, what the stored
// hash is, what the answers hold, and the throttle on guessing.
#include <gtest/gtest.h>

#include "BaseService/WebServices/MD5Hash.h"
#include "server/ClientAccountService.h"
#include "server/SqlitePortalStore.h"
#include "tests/server/PortalTestServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace ws = BaseService::WebServices;
using ws::EnumsServiceStatus;
using ws::MD5Hash;

// All tests share this fixture: a real store in a temporary folder, a cheap hasher, a throttle
// with a hand-moved clock, and the service over the three. Members are built in the order written
// and destroyed in reverse, so what the service refers to must stay declared above it. Each test
// gets its own fixture, so accounts and failure counts never pass from one test to the next.
class ClientAccountServiceTest : public ::testing::Test {
 protected:
  pailtap::test::TempDir dir{"accounts"};
  server::SqlitePortalStore store{(dir / "p.sqlite3").string(), 2};
  server::PasswordHasher hasher{pailtap::test::CheapHashCost()};
  // Starts at the real time and then stands still; only the lock test moves it forward.
  server::LoginThrottle::Clock::time_point now = server::LoginThrottle::Clock::now();
  // The throttle reads the time through the lambda, so a test can step past the 60-second window
  // without sleeping. The limit of three failures is what the lock test counts on.
  server::LoginThrottle throttle{{3, std::chrono::seconds(60), 1000}, [this] { return now; }};
  server::ClientAccountService service{store, hasher, throttle};
  server::CallContext from{"10.0.0.1"};
  std::int32_t annId = 0;

  void SetUp() override {
    server::Account a;
    a.userName = "ann";
    // The slow hash is taken over the MD5 text, not the password itself, because the MD5 text is
    // what a log-in request carries. Hashing "meadow" directly would make every good log-in here
    // fail.
    a.passwordHash = hasher.Hash(MD5Hash::GetMD5hashFromString("meadow"));
    a.email = "ann@example.test";
    a.firstName = "Ann";
    a.country = "SK";
    // The last name and telephone number are left unset on purpose: later tests check that such
    // fields come back without a value.
    annId = store.AddAccount(a);
  }

  // Builds the request as a client would, with the password present only as its MD5 text. Nothing
  // is checked here, so it serves for wrong names and passwords too.
  static ws::ClientDetailRequest Login(const std::string& user, const std::string& password) {
    ws::ClientDetailRequest r;
    r.UserName = user;
    r.PasswordHash = MD5Hash::GetMD5hashFromString(password);
    return r;
  }
};

TEST_F(ClientAccountServiceTest, GoodLogInGetsTheClientNumberAndTheAccountsContactData) {
  const auto r = service.GetClientContactInfo(Login("ann", "meadow"), from);
  EXPECT_EQ(r.Status, EnumsServiceStatus::OK);
  EXPECT_TRUE(r.StatusSpecified);
  EXPECT_TRUE(r.ClientIdSpecified);
  EXPECT_EQ(r.ClientId, annId);
  EXPECT_EQ(r.Email, "ann@example.test");
  EXPECT_EQ(r.FirstName, "Ann");
  EXPECT_EQ(r.Country, "SK");
  EXPECT_FALSE(r.LastName.has_value()) << "a field the account does not hold stays nil";
  EXPECT_FALSE(r.Tel.has_value());
  // Hex digits are the same number in either case.
  auto upper = Login("ann", "meadow");
  // The stored hash is over text, so a change of letter case would break the match unless the
  // service evens it out before verifying.
  for (char& c : *upper.PasswordHash) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(service.GetClientContactInfo(upper, from).Status, EnumsServiceStatus::OK);
}

TEST_F(ClientAccountServiceTest, WrongNameOrPasswordIsLoginFailedWithAMessage) {
  // The case "ann " shows that a name is not trimmed to fit an account. In the case without a
  // password the braces fill the hash first and the name second.
  struct Case {
    const char* what;
    std::optional<ws::ClientDetailRequest> request;
  } cases[] = {
      {"wrong password", Login("ann", "Meadow")},
      {"unknown user", Login("bob", "meadow")},
      {"name with a blank", Login("ann ", "meadow")},
      {"no password", ws::ClientDetailRequest{{std::nullopt, "ann"}}},
      {"no request", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Five failures from one address would pass the limit of three, and a throttled call is also
    // answered LOGIN_FAILED, so the later cases would no longer show their own reason. The account
    // "ann" itself fails only twice here, which stays below the limit.
    server::CallContext fresh{std::string("10.1.0.") + c.what};  // no throttle in the way
    const auto r = service.GetClientContactInfo(c.request, fresh);
    EXPECT_EQ(r.Status, EnumsServiceStatus::LOGIN_FAILED);
    EXPECT_TRUE(r.Message && !r.Message->empty());
    EXPECT_FALSE(r.ClientIdSpecified);
  }
}

TEST_F(ClientAccountServiceTest, StoredHashIsArgon2idOfTheMd5TextWithItsOwnSalt) {
  const std::string md5 = MD5Hash::GetMD5hashFromString("meadow");
  const std::string stored = store.FindAccount("ann")->passwordHash;
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this prefix.
  EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(stored.find(md5), std::string::npos);
  EXPECT_NE(hasher.Hash(md5), hasher.Hash(md5)) << "each hash gets a fresh salt";
  // Because salts differ, two hashes of one password cannot be compared as strings. Verification
  // takes the salt and cost from the stored text and computes the hash again.
  EXPECT_TRUE(hasher.Verify(stored, md5));
}

TEST_F(ClientAccountServiceTest, EveryOperationRefusesABadLogInAndAnswersAGoodOne) {
  const ws::AuthObject good{MD5Hash::GetMD5hashFromString("meadow"), "ann"};
  const ws::AuthObject bad{MD5Hash::GetMD5hashFromString("nope"), "ann"};
  // Runs the five operations with one identity from one address and collects their statuses in
  // call order, so a whole run compares with a vector of five equal values.
  const auto statuses = [&](const ws::AuthObject& who) {
    server::CallContext ctx{"10.2.0.1"};
    std::vector<EnumsServiceStatus> s;
    s.push_back(service.GetClientDetail(ws::ClientDetailRequest{who}, ctx).Status);
    s.push_back(service.GetClientFullDetail(ws::ClientFullDetailRequest{who}, ctx).Status);
    s.push_back(
        service.GetClientProductRevenueBaseStats(ws::ClientProductRevenueBaseStatsRequest{who}, ctx)
            .Status);
    s.push_back(service.GetCountries(ws::CountriesRequest{who}, ctx).Status);
    s.push_back(service.GetListOfClientGroups(ws::ClientGroupsRequest{who}, ctx).Status);
    return s;
  };
  // The good run has to come first: the bad run makes more than three failures, which locks both
  // "ann" and this address.
  EXPECT_EQ(statuses(good), std::vector<EnumsServiceStatus>(5, EnumsServiceStatus::OK));
  throttle.Succeeded("ann");
  const auto refused = statuses(bad);
  // The first three calls fail on the password and reach the limit. The last two meet the lock,
  // which gives the same status, so all five still match.
  EXPECT_EQ(refused, std::vector<EnumsServiceStatus>(5, EnumsServiceStatus::LOGIN_FAILED));
}

TEST_F(ClientAccountServiceTest, DetailAnswersHoldTheAccountAndNeverAPassword) {
  const ws::AuthObject who{MD5Hash::GetMD5hashFromString("meadow"), "ann"};
  const auto detail = service.GetClientDetail(ws::ClientDetailRequest{who}, from);
  // An assertion that ends the test is needed here, since the next lines dereference the optional.
  ASSERT_TRUE(detail.Data);
  EXPECT_EQ(detail.Data->Id, annId);
  EXPECT_EQ(detail.Data->Username, "ann");
  EXPECT_EQ(detail.Data->Email, "ann@example.test");
  EXPECT_FALSE(detail.Data->Password.has_value());
  EXPECT_FALSE(detail.Data->Tel.has_value());
  const auto full = service.GetClientFullDetail(ws::ClientFullDetailRequest{who}, from);
  ASSERT_TRUE(full.Data);
  EXPECT_FALSE(full.Data->Password.has_value());
  EXPECT_EQ(full.Data->Firstname, "Ann");
  const auto revenue =
      service.GetClientProductRevenueBaseStats(ws::ClientProductRevenueBaseStatsRequest{who}, from);
  EXPECT_FALSE(revenue.TotalRevenueSpecified) << "no revenue is held, so none is made up";
  EXPECT_FALSE(revenue.Last30DaysMiningHistory.has_value());
  const auto countries = service.GetCountries(ws::CountriesRequest{who}, from);
  ASSERT_TRUE(countries.Data);
  // The only account in the store has the country SK, and the list is expected to hold just that
  // one.
  ASSERT_EQ(countries.Data->size(), 1u);
  EXPECT_EQ((*countries.Data)[0].IsoCode, "SK");
}

TEST_F(ClientAccountServiceTest, ValidateUsernamePasswordTakesTheHashOrThePassword) {
  const std::string md5 = MD5Hash::GetMD5hashFromString("meadow");
  // For an account numbered 1 the expected answer is "OK:1".
  const std::string ok = "OK:" + std::to_string(annId);
  // The plain password is the second argument and the MD5 text the third; either one alone is
  // enough.
  EXPECT_EQ(service.ValidateUsernamePassword("ann", std::nullopt, md5, from), ok);
  EXPECT_EQ(service.ValidateUsernamePassword("ann", "meadow", std::nullopt, from), ok);
  // An empty hash counts as none given, so the plain password decides.
  EXPECT_EQ(service.ValidateUsernamePassword("ann", "meadow", "", from), ok);
  EXPECT_EQ(
      service.ValidateUsernamePassword("ann", "x", std::nullopt, from).rfind("LOGIN_FAILED:", 0),
      0u);
  // With no name and no secret at all the answer is an error, kept apart from a failed log-in.
  EXPECT_EQ(service.ValidateUsernamePassword(std::nullopt, std::nullopt, std::nullopt, from)
                .rfind("ERR:", 0),
            0u);
}

TEST_F(ClientAccountServiceTest, RepeatedFailuresLockTheAccountAndTheAddressUntilTheWindowEnds) {
  // Three wrong guesses reach the limit twice over: once for the account "ann" and once for the
  // address 10.0.0.1. The checks below separate the two by changing one at a time.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(service.GetClientContactInfo(Login("ann", "guess"), from).Status,
              EnumsServiceStatus::LOGIN_FAILED);
  // The right password no longer helps, from here or from elsewhere.
  const auto locked = service.GetClientContactInfo(Login("ann", "meadow"), {"10.9.9.9"});
  EXPECT_EQ(locked.Status, EnumsServiceStatus::LOGIN_FAILED);
  EXPECT_EQ(locked.Message, server::ClientAccountService::kTooManyFailures);
  // The guessing address is locked for other accounts too.
  server::Account b;
  b.userName = "bob";
  b.passwordHash = hasher.Hash(MD5Hash::GetMD5hashFromString("pw"));
  store.AddAccount(b);
  EXPECT_EQ(service.GetClientContactInfo(Login("bob", "pw"), from).Message,
            server::ClientAccountService::kTooManyFailures);
  EXPECT_EQ(service.GetClientContactInfo(Login("bob", "pw"), {"10.9.9.9"}).Status,
            EnumsServiceStatus::OK);
  // One second past the 60-second window, so the failures no longer count for the account or the
  // address.
  now += std::chrono::seconds(61);
  EXPECT_EQ(service.GetClientContactInfo(Login("ann", "meadow"), from).Status,
            EnumsServiceStatus::OK);
}

}  // namespace
