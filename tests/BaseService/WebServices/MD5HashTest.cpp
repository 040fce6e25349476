// The client-service password hash: MD5 of the ASCII form, lower-case hexadecimal.
#include <gtest/gtest.h>

#include <regex>

#include "BaseService/WebServices/MD5Hash.h"

namespace BaseService::WebServices {
namespace {

// Each row feeds one byte string to GetMD5hashFromString and compares the digest with a fixed one.
// The name only labels a failure through SCOPED_TRACE.
struct HashCase {
  const char* name;
  std::string input;
  const char* expected;  // MD5 of the ASCII form, from an independent implementation
};

TEST(MD5HashTest, HashesTheAsciiFormWithOneQuestionMarkPerForeignCharacter) {
  // A foreign character counts once, however many bytes encode it: the three-byte and the
  // four-byte row both shrink to "?" and share a digest. Literals such as "\xFF\xFE" "A" must stay
  // split, because a hex escape takes every hex digit that follows and would swallow the A.
  const HashCase cases[] = {
      {"empty password: digest of zero bytes", "", "d47674ac2c7e54972b55dccb0338e717"},
      {"plain ASCII, upper case kept in the input", "Password1",
       "2ac9cb7dc02b3c0083eb70898e549b63"},
      {"two-byte characters", "p\xC3\xA4ssw\xC3\xB6rd", "aaa5f1439348a1245eee6c767b2feb85"},
      {"other two-byte characters, same hash", "p\xC3\xA6ssw\xC5\x93rd",
       "aaa5f1439348a1245eee6c767b2feb85"},
      {"three-byte character", "\xE2\x82\xAC", "d1457b72c3fb323a2671125aef3eab5d"},
      {"four-byte character", "\xF0\x9F\x98\x80", "d1457b72c3fb323a2671125aef3eab5d"},
      {"two stray bytes",
       "\xFF\xFE"
       "A",
       "f59df114f9c52bf80487611162ee03ea"},
      {"truncated sequence keeps the ASCII after it",
       "\xE2\x82"
       "A",
       "a09f66013b4a2e8e6e98c01f3596b876"},
      {"an encoded surrogate is three stray bytes",
       "a\xED\xA0\x80"
       "b",
       "1a8745e49d2671ae6b11df3a2bc7b6d2"},
  };
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MD5Hash::GetMD5hashFromString(c.input), c.expected);
  }
}

TEST(MD5HashTest, NeverWritesUpperCase) {
  const std::regex lowerHex("[0-9a-f]{32}");
  for (const char* input : {"", "ABCDEF", "ZZZZ", "\xC3\x84\xC3\x96", "clientservice"}) {
    SCOPED_TRACE(input);
    // regex_match has to cover the whole text, so a digest longer or shorter than 32 digits fails
    // as well as an upper-case one.
    EXPECT_TRUE(std::regex_match(MD5Hash::GetMD5hashFromString(input), lowerHex));
  }
}

}  // namespace
}  // namespace BaseService::WebServices
