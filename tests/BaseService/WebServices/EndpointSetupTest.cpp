// Where a wrapper's endpoint and login come from: the first configuration entry of its name with a
// URL, else the built-in defaults with Basic authentication.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "BaseService/Configuration/AppConfig.h"
#include "BaseService/Utils/Constants.h"
#include "BaseService/WebServices/ClientWebService.h"
#include "BaseService/WebServices/ProductWebService.h"
#include "tests/support/LoopbackHttpsServer.h"
#include "tests/support/TempDir.h"

namespace BaseService::WebServices {
namespace {

using Configuration::AppConfig;
using pailtap::test::ScopedEnv;
using AuthType = Utils::Constants::NetworkCredentialAuthentificationType;

// These addresses and passwords reach the code through environment variables set in the fixture,
// so the tests can name exact defaults without repeating the built-in ones.
constexpr const char* kScoreDefault = "https://scores.test/service/ProductResultService.svc";
constexpr const char* kScorePassword = "1111-2222-3333";
constexpr const char* kClientDefault = "https://clients.test/service/ClientService.svc";
constexpr const char* kClientPassword = "4444-5555-6666";

// The state expected of a wrapper after construction. Where authentication is off the rows give
// AuthType{}, the zero value, for which ToString yields an empty string.
struct Endpoint {
  std::string url, user, password;
  bool useAuthentication;
  AuthType type;
};

// Both default endpoints must stay above kCases. They hold strings that are initialised at run
// time in order of definition, and kCases copies them.
const Endpoint kScoreDefaults{kScoreDefault, "gameservice", kScorePassword, true, AuthType::Basic};
const Endpoint kClientDefaults{kClientDefault, "clientservice", kClientPassword, true,
                               AuthType::Basic};

struct EndpointCase {
  const char* name;
  const char* services;  // the content of the "Services" section
  Endpoint score;
  Endpoint client;
};

const EndpointCase kCases[] = {
    {"no entries: built-in defaults", "", kScoreDefaults, kClientDefaults},
    {"entry with a URL: that URL and login, authentication off",
     R"(<S name="ProductResultService" url="https://cfg.test/p.svc" user="u1" password="p1"/>)",
     {"https://cfg.test/p.svc", "u1", "p1", false, AuthType{}},
     kClientDefaults},
    {"entry with a URL but no login: empty login, authentication off",
     R"(<S name="ClientService" url="https://cfg.test/c.svc"/>)",
     kScoreDefaults,
     {"https://cfg.test/c.svc", "", "", false, AuthType{}}},
    {"empty URL: the defaults replace the entry's login",
     R"(<S name="ProductResultService" url="" user="u1" password="p1"/><S name="ClientService" url="" user="u2" password="p2"/>)",
     kScoreDefaults, kClientDefaults},
    {"no url attribute: the defaults",
     R"(<S name="ProductResultService" user="u1" password="p1"/>)", kScoreDefaults,
     kClientDefaults},
    {"two entries with the same name: the first one",
     R"(<S name="ProductResultService" url="https://first.test/p.svc" user="a" password="1"/>)"
     R"(<S name="ProductResultService" url="https://second.test/p.svc" user="b" password="2"/>)",
     {"https://first.test/p.svc", "a", "1", false, AuthType{}},
     kClientDefaults},
    {"first of the same name has an empty URL: still the first, so the defaults",
     R"(<S name="ClientService" url=""/><S name="ClientService" url="https://second.test/c.svc"/>)",
     kScoreDefaults, kClientDefaults},
    {"an unreadable name placed first counts as ClientService",
     R"(<S name="clientservice" url="https://unreadable.test/c.svc" user="x" password="y"/>)"
     R"(<S name="ClientService" url="https://real.test/c.svc" user="r" password="s"/>)"
     R"(<S name="ProductResultService" url="https://real.test/p.svc"/>)",
     {"https://real.test/p.svc", "", "", false, AuthType{}},
     {"https://unreadable.test/c.svc", "x", "y", false, AuthType{}}},
    {"a name given as a number that is a member",
     R"(<S name="1" url="https://number.test/p.svc"/>)",
     {"https://number.test/p.svc", "", "", false, AuthType{}},
     kClientDefaults},
};

// The defaults are read from the environment when a wrapper is built, so these variables have to
// be set before a test constructs one. As members they are set before the test body runs.
class EndpointSetupTest : public ::testing::Test {
 protected:
  ScopedEnv scoreUrl{"PAILTAP_PRODUCT_SERVICE_URL", kScoreDefault};
  ScopedEnv scorePassword{"PAILTAP_PRODUCT_SERVICE_PASSWORD", kScorePassword};
  ScopedEnv clientUrl{"PAILTAP_CLIENT_SERVICE_URL", kClientDefault};
  ScopedEnv clientPassword{"PAILTAP_CLIENT_SERVICE_PASSWORD", kClientPassword};

  // The current configuration is static state that outlives a test. Without the reset, a later
  // test that relies on having none would find the entries of this one.
  void TearDown() override { AppConfig::ResetForTesting(); }

  // The table test calls this once per row with no reset between, so Initialize has to replace the
  // configuration of the row before.
  static void Use(const std::string& services) {
    AppConfig::Initialize(
        std::string_view("<AppConfig><Services>" + services + "</Services></AppConfig>"), true);
  }

  // Checks the stored fields and then the credential derived from them. With authentication on,
  // the URL must be absolute and the scheme a named one, or GetNetworkCredentials throws.
  static void Expect(const BaseWebService& w, const Endpoint& e) {
    EXPECT_EQ(w.ServiceUrl, e.url);
    EXPECT_EQ(w.ServiceUserName, e.user);
    EXPECT_EQ(w.ServicePassword, e.password);
    EXPECT_EQ(w.ServiceUseAuthentification, e.useAuthentication);
    EXPECT_EQ(w.ServiceAuthentificationType, e.type);
    const auto credential = w.GetNetworkCredentials();
    // A failed ASSERT leaves just this helper, not the calling test. When no credential is
    // expected and none is given, the check passes and the block below is skipped.
    ASSERT_EQ(credential.has_value(), e.useAuthentication);
    if (credential) {
      EXPECT_EQ(credential->userName, e.user);
      EXPECT_EQ(credential->password, e.password);
    }
  }
};

TEST_F(EndpointSetupTest, FollowsTheConfigurationRulesForBothWrappers) {
  for (const EndpointCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The configuration must be in place before the wrappers are built, because the constructor
    // looks up the endpoint.
    Use(c.services);
    ProductWebService score;
    EXPECT_EQ(score.ServiceName, "ProductResultService");
    Expect(score, c.score);
    ClientWebService client;
    EXPECT_EQ(client.ServiceName, "ClientService");
    Expect(client, c.client);
  }
}

TEST_F(EndpointSetupTest, WithoutAnyConfigurationTheFileIsReadAndItsAbsenceGivesTheDefaults) {
  pailtap::test::TempDir dir("endpoint");
  const auto previous = std::filesystem::current_path();
  // The configuration file is looked for relative to the current directory, so a fresh directory
  // makes it absent. The reset that follows makes the first constructor attempt the load.
  std::filesystem::current_path(dir.path());
  AppConfig::ResetForTesting();
  ProductWebService score;
  ClientWebService client;
  // Restored before the assertions, so that a failing ASSERT cannot leave the process in the
  // temporary directory, and before that directory object is destroyed.
  std::filesystem::current_path(previous);
  // A missing file still leaves a configuration object behind; it just has no entry to offer.
  ASSERT_NE(AppConfig::CurrentConfig(), nullptr);
  Expect(score, kScoreDefaults);
  Expect(client, kClientDefaults);
}

TEST_F(EndpointSetupTest, AnExistingConfigurationIsNotReplaced) {
  Use(R"(<S name="ProductResultService" url="https://kept.test/p.svc"/>)");
  // Comparing the pointers shows that the constructor kept the same object, which equal content
  // alone would not prove.
  const auto before = AppConfig::CurrentConfig();
  ProductWebService score;
  EXPECT_EQ(AppConfig::CurrentConfig(), before);
  EXPECT_EQ(score.ServiceUrl, "https://kept.test/p.svc");
}

TEST_F(EndpointSetupTest, DefaultsAreReadWhenTheWrapperIsBuiltNotAtStartUp) {
  Use("");
  // Set after the fixture's own value for this variable, so a default captured earlier would still
  // show the scores.test address.
  ScopedEnv moved("PAILTAP_PRODUCT_SERVICE_URL",
                  "https://moved.test/service/ProductResultService.svc");
  EXPECT_EQ(ProductWebService().ServiceUrl, "https://moved.test/service/ProductResultService.svc");
  EXPECT_EQ(Utils::Constants::ProductResulServiceUrl(),
            "https://moved.test/service/ProductResultService.svc");
}

/// The explicit constructor is only reachable from a derived class.
struct ExplicitService : BaseWebService {
  using BaseWebService::BaseWebService;
};

TEST_F(EndpointSetupTest, TheExplicitConstructorStoresItsValuesWithoutLookingAnythingUp) {
  AppConfig::ResetForTesting();
  ExplicitService s("https://explicit.test/x.svc", "me", "pw", true, AuthType::Basic);
  // Still null after construction, whereas building a ProductWebService in the same state loads a
  // configuration.
  EXPECT_EQ(AppConfig::CurrentConfig(), nullptr);
  EXPECT_EQ(s.ServiceName, "");
  Expect(s, {"https://explicit.test/x.svc", "me", "pw", true, AuthType::Basic});
}

// The first three rows turn authentication on and break one condition each. The last keeps a
// relative URL but turns authentication off, which yields no credential before the URL is looked
// at.
TEST_F(EndpointSetupTest, TheCredentialNeedsAnAbsoluteUrlAndANamedScheme) {
  struct Case {
    const char* name;
    const char* url;
    bool useAuthentication;
    AuthType type;
    bool throws;
  };
  const Case cases[] = {
      {"relative URL with authentication on", "/service/ProductResultService.svc", true,
       AuthType::Basic, true},
      {"empty URL with authentication on", "", true, AuthType::Basic, true},
      {"scheme that names no member", "https://x.test/s.svc", true, AuthType{}, true},
      {"relative URL with authentication off: no credential, no check", "relative", false,
       AuthType::Basic, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExplicitService s(c.url, "u", "p", c.useAuthentication, c.type);
    if (c.throws) {
      EXPECT_THROW((void)s.GetNetworkCredentials(), std::invalid_argument);
    } else {
      EXPECT_EQ(s.GetNetworkCredentials(), std::nullopt);
    }
  }
}

// The zero value of the scheme has no name, and ToString answers it with an empty string, not a
// null pointer.
TEST(ConstantsTest, UsersAreFixedAndTheSchemeIsBasicTen) {
  EXPECT_EQ(Utils::Constants::ClientWebServiceUserName(), "clientservice");
  EXPECT_EQ(Utils::Constants::UserProductServiceAuthentication(), "gameservice");
  EXPECT_EQ(static_cast<int>(AuthType::Basic), 10);
  EXPECT_STREQ(Utils::ToString(AuthType::Basic), "Basic");
  EXPECT_STREQ(Utils::ToString(AuthType{}), "");
}

// Uses no fixture, since the fixture would put its own addresses and passwords in place of the
// built-in ones. The nullopt values leave the four variables without an override.
TEST(ConstantsTest, BuiltInEndpointsAndPasswordsHaveTheirForm) {
  ScopedEnv a("PAILTAP_CLIENT_SERVICE_URL", std::nullopt),
      b("PAILTAP_PRODUCT_SERVICE_URL", std::nullopt);
  ScopedEnv c("PAILTAP_CLIENT_SERVICE_PASSWORD", std::nullopt),
      d("PAILTAP_PRODUCT_SERVICE_PASSWORD", std::nullopt);
  const std::string clientUrl = Utils::Constants::ClientWebServiceUrl();
  const std::string scoreUrl = Utils::Constants::ProductResulServiceUrl();
  EXPECT_TRUE(clientUrl.starts_with("https://")) << clientUrl;
  EXPECT_TRUE(clientUrl.ends_with("/service/ClientService.svc")) << clientUrl;
  EXPECT_TRUE(scoreUrl.starts_with("https://")) << scoreUrl;
  EXPECT_TRUE(scoreUrl.ends_with("/service/ProductResultService.svc")) << scoreUrl;
  const auto host = [](const std::string& url) { return url.substr(8, url.find('/', 8) - 8); };
  EXPECT_NE(host(clientUrl), host(scoreUrl));
  // regex_match has to match the whole string, so extra characters before or after the three
  // groups of digits fail without anchors.
  const std::regex form("[0-9]{4}-[0-9]{4}-[0-9]{4}");
  EXPECT_TRUE(std::regex_match(Utils::Constants::ClientWebServicePassword(), form));
  EXPECT_TRUE(std::regex_match(Utils::Constants::PasswordProductServiceAuthentication(), form));
  EXPECT_NE(Utils::Constants::ClientWebServicePassword(),
            Utils::Constants::PasswordProductServiceAuthentication());
}

}  // namespace
}  // namespace BaseService::WebServices
