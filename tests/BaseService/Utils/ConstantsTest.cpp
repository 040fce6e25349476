// The shared constants: texts and formats as the library has them, the password as a setting, and
// patterns compiled once and shared by all threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>
#include <vector>

#include "BaseService/Utils/Constants.h"
#include "tests/support/ScopedEnv.h"

namespace BaseService::Utils {
namespace {

// Pins the shared constants and exercises the compiled patterns behind them. The tests cover the
// fixed texts, the password setting with and without its environment variable, and matching of
// ordinary, very long and malformed input. One test calls the pattern accessors from several
// threads and compares the addresses they return, because callers share one object.
TEST(ConstantsTest, TextsAndFormatsHaveTheirFixedValues) {
  EXPECT_EQ(Constants::SecredMessageRequired, "Secret Message Required!");
  EXPECT_EQ(Constants::SecredMessage, "secretMessage");
  EXPECT_EQ(Constants::DateFormat, "dd.MM.yyyy");
  EXPECT_EQ(Constants::DateTimeFormat, "dd.MM.yyyy HH:mm:ss");
  EXPECT_EQ(Constants::UniversalDateTimeFormat, "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fff'Z'");
  EXPECT_EQ(Constants::NotIntPattern().Source(), "[^0-9-]");
  EXPECT_EQ(Constants::IntPattern().Source(), "^-[0-9]+$|^[0-9]+$");
  EXPECT_EQ(Constants::IsEmail().Source(), R"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)");
}

TEST(ConstantsTest, EncryptedAuthenticationPasswordIsASettingOfTwentyTwoLettersAndDigits) {
  {
    // The inner block ends this override before the next one starts, so the two never overlap.
    const pailtap::test::ScopedEnv unset("PAILTAP_ENCRYPTED_AUTH_PASSWORD", std::nullopt);
    const std::string builtIn = Constants::PassForEncryptedAuthentication();
    EXPECT_EQ(builtIn.size(), 22u);
    // Taking unsigned char matters: isalnum is undefined for negative values other than EOF, which
    // a plain char may hold.
    EXPECT_TRUE(std::all_of(builtIn.begin(), builtIn.end(),
                            [](unsigned char c) { return std::isalnum(c) != 0; }));
  }
  const pailtap::test::ScopedEnv set("PAILTAP_ENCRYPTED_AUTH_PASSWORD", "Override0123456789abcd");
  // The same function gave the built-in value a moment ago, so the setting has to be read on each
  // call and not cached.
  EXPECT_EQ(Constants::PassForEncryptedAuthentication(), "Override0123456789abcd");
}

TEST(ConstantsTest, MailPatternFindsAddressShapesWithUnicodeWordCharacters) {
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"jan.novak@example.cz", true},
      {"žluťoučký@kůň.cz", true},  // \w is Unicode-aware
      {"first+tag@sub-domain.example.org", true},
      {"write to a.b@c.d today", true},  // found anywhere
      {"no-at-sign.example.com", false},
      {"user@nodot", false},
      {"@example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Constants::IsEmail().Find(c.text), c.found);
  }
  EXPECT_TRUE(Constants::IntPattern().Matches("-12"));
  // Both characters are permitted ones, but a minus is accepted only in front, so "1-2" is no
  // integer.
  EXPECT_FALSE(Constants::IntPattern().Matches("1-2"));
  EXPECT_TRUE(Constants::NotIntPattern().Find("12a"));
}

TEST(ConstantsTest, PatternsAreOneSharedInstanceMatchingSafelyFromManyThreads) {
  const CompiledPattern* seen[4] = {};
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread writes its own slot, so the array needs no lock; it is read only after the
      // joins.
      seen[t] = &Constants::IntPattern();
      for (int i = 0; i < 2000; ++i) {
        // Odd threads test negative numbers, even ones positive. The leading "x" must defeat the
        // anchored pattern even though digits follow.
        if (!Constants::IntPattern().Find(std::to_string(i * (t % 2 ? -1 : 1))) ||
            Constants::IntPattern().Find("x" + std::to_string(i)))
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  for (const CompiledPattern* p : seen) EXPECT_EQ(p, &Constants::IntPattern());
}

TEST(ConstantsTest, LongTextsMatchAndBacktrackingTextsAreCutOffInsteadOfHanging) {
  EXPECT_TRUE(Constants::IsEmail().Find(std::string(200000, 'a') + "@b.cz"));
  EXPECT_TRUE(Constants::IntPattern().Find(std::string(1 << 20, '7')));
  // Quadratic work for the mail pattern: the engine's step limit ends it with an error.
  const std::string hostile = std::string(200000, 'a') + "@";
  // Either outcome passes, a plain "not found" or the engine's error; any other exception type
  // fails the test.
  try {
    EXPECT_FALSE(Constants::IsEmail().Find(hostile));
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("pattern match failed"), std::string::npos);
  }
}

TEST(ConstantsTest, AnInvalidPatternIsRefusedWhenCompiled) {
  EXPECT_THROW(CompiledPattern("([unclosed"), std::invalid_argument);
}

}  // namespace
}  // namespace BaseService::Utils
