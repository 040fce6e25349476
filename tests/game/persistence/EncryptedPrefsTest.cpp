// The enciphered facade against fixtures made by other tools, and its fallbacks for bad data.
//
// Fixtures were computed once, outside our code, with Python's PBKDF2 and the OpenSSL command line:
//   key=$(python3 -c "import hashlib,sys;print(hashlib.pbkdf2_hmac('sha1', sys.argv[1].encode(),
//         sys.argv[2].encode(), 555, 8).hex())" "$PASSWORD" "$SALT")
//   iv=$(printf '%s' "$SALT" | head -c 8 | xxd -p)
//   (printf '%s' "$SALT"; printf '%s' "$PLAIN" |
//        openssl enc -des-cbc -K $key -iv $iv -provider legacy -provider default) | base64 -w0
// With PASSWORD=MilkingMeadow SALT=PailSalt2026 the key is e827202a25e2695f, the IV
// 5061696c53616c74.
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "BaseService/Utils/Culture.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"
#include "tests/support/TempDir.h"

using BaseService::Utils::Culture;
using engine::PreferenceStore;
using game::EncryptedPrefs;

namespace {

// Runs the enciphered preference facade against a real store file and checks both sides of it:
// what the facade returns, and the exact text the store holds. Ciphertexts computed elsewhere are
// the yardstick, so a mistake made alike in enciphering and deciphering still shows. Settings of
// the facade, the culture and the log sink are shared by the whole process, so the fixture sets
// them before a test and puts them back afterwards. Its log sink keeps the lines, which lets tests
// count warnings as well as compare values.
constexpr const char* kPassword = "MilkingMeadow";
// Twelve bytes, stored in front of the ciphertext. Twelve bytes make exactly sixteen Base64
// characters, so the fixtures under this salt share their first sixteen characters. The first
// eight bytes also serve as the IV.
constexpr const char* kSalt = "PailSalt2026";

// Encrypt(text) under kPassword / kSalt, from the commands above.
const std::map<std::string, std::string> kEnciphered = {
    {"", "UGFpbFNhbHQyMDI2Rl50JdxHmOo="},
    {"GlobalSound", "UGFpbFNhbHQyMDI2Rfsm5pqy86Vx9O8p4T91Fg=="},
    {"Nickname", "UGFpbFNhbHQyMDI200AIqYwUSBaxyw5j/JYZPg=="},
    {"Kráva Milka 🐄", "UGFpbFNhbHQyMDI2+RLnFIDYcZPQmSLYOZMSqtsMTukvq+PR"},
    {"1", "UGFpbFNhbHQyMDI2mkdgg9u8r+s="},
    {"987.65", "UGFpbFNhbHQyMDI2+b1FHy9ECUk="},
    {"987,65", "UGFpbFNhbHQyMDI260ZucN2AO6k="},
    {"xxxxxxxx", "UGFpbFNhbHQyMDI2eME7u33RWvsWmrkh/jBKaA=="},
    {"HighScore1score", "UGFpbFNhbHQyMDI2+d5B6BGejlKcMvXAEEX0rA=="},
    {"HighScore1name", "UGFpbFNhbHQyMDI2+d5B6BGejlISrDlB78zSPw=="},
    {"912.34", "UGFpbFNhbHQyMDI2+24PODa39Jo="},
};
// "Milka" under kPassword with the salt OtherSalt123, as a build with another salt wrote it.
constexpr const char* kMilkaOtherSalt = "T3RoZXJTYWx0MTIzEP+iKqw6UkY=";
// "Milka" under the password OtherPassword with kSalt: our key cannot read it (bad padding).
constexpr const char* kMilkaOtherPassword = "UGZceRRwbCBgAFG7CXSTp2nt/Ox=";

using Entries = std::vector<std::pair<std::string, std::string>>;

// Gives a test a fresh store file, known secrets, the secure mode and the en-US culture, and
// collects the log in m_log instead of passing it on.
class EncryptedPrefsTest : public ::testing::Test {
 protected:
  // The sink goes in last, so lines logged while the store opens and the secrets are set do not
  // enter the counts.
  void SetUp() override {
    PreferenceStore::Open(dir / "prefs.sqlite3");
    EncryptedPrefs::Initialize(kPassword, kSalt);
    EncryptedPrefs::useSecure = true;
    Culture::SetCurrent("en-US");
    m_oldSink = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      std::lock_guard lock(m_logMutex);
      m_log.push_back({level, std::string(line)});
    });
  }
  // Undoes what a test may have changed in process-wide state: secrets, mode, key derivation, key
  // cache and culture. A setting left behind would alter the results of the tests that run after
  // it.
  void TearDown() override {
    // The sink captures this, so it has to be gone before the fixture is destroyed. Taking it out
    // first also means the loop below can walk m_log without the lock.
    engine::Log::SetSink(std::move(m_oldSink));
    // Whatever went wrong, the secrets never reach the log.
    for (auto& [level, line] : m_log) {
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
      EXPECT_EQ(line.find(kSalt), std::string::npos) << line;
    }
    PreferenceStore::Close();
    EncryptedPrefs::useSecure = true;
    // An empty function takes away any replacement derivation a test installed.
    EncryptedPrefs::SetKeyDerivationForTesting({});
    EncryptedPrefs::SetKeyCacheEnabled(true);
    EncryptedPrefs::ResetToConfigured();
    Culture::SetCurrent("en-US");
  }

  // Counts the logged warnings that begin with prefix. Searching backwards from position 0 can
  // match nowhere but at the start, and an empty prefix matches every line, so Warnings("") is the
  // number of all warnings.
  int Warnings(const std::string& prefix) {
    std::lock_guard lock(m_logMutex);
    int n = 0;
    for (auto& [level, line] : m_log)
      n += level == engine::LogLevel::Warning && line.rfind(prefix, 0) == 0;
    return n;
  }
  // Lets a test that loops over cases count from zero in each round.
  void ClearLog() {
    std::lock_guard lock(m_logMutex);
    m_log.clear();
  }

  // Belongs to the fixture, so it outlives TearDown, which closes the store file inside it.
  pailtap::test::TempDir dir{"encprefs"};
  // Guards m_log, because the sink runs on whichever thread logs.
  std::mutex m_logMutex;
  std::vector<std::pair<engine::LogLevel, std::string>> m_log;
  engine::Log::Sink m_oldSink;
};

TEST_F(EncryptedPrefsTest, StoredEntriesMatchTheIndependentlyComputedCiphertexts) {
  struct Case {
    const char* key;
    const char* value;
  };
  // Between them the values cover empty text, multi-byte UTF-8, a short text and one of exactly
  // eight bytes, which needs a whole extra block of padding.
  const Case cases[] = {{"GlobalSound", ""},
                        {"Nickname", "Kráva Milka 🐄"},
                        {"HighScore1score", "912.34"},
                        {"HighScore1name", "xxxxxxxx"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The comparison below takes in the whole store, so the entry of the previous case must not be
    // there.
    PreferenceStore::DeleteAll();
    EncryptedPrefs::SetString(c.key, c.value);
    // Name and value are both enciphered. Salt and IV do not vary between writes, so equal text
    // gives equal ciphertext, and that is what allows an entry to be found again by its enciphered
    // name.
    EXPECT_EQ(PreferenceStore::Entries(),
              (Entries{{kEnciphered.at(c.key), kEnciphered.at(c.value)}}));
    EXPECT_EQ(EncryptedPrefs::GetString(c.key), c.value);
    // The raw getter hands out the stored Base64 without deciphering it.
    EXPECT_EQ(EncryptedPrefs::GetRowString(c.key), kEnciphered.at(c.value));
  }
  // Padding always adds at least one byte, so empty text still fills one block: 12 + 8 = 20 bytes,
  // or 28 Base64 characters. The eleven bytes of GlobalSound fill two: 12 + 16 = 28 bytes, or 40
  // characters.
  EXPECT_EQ(kEnciphered.at("").size(), 28u);
  EXPECT_EQ(kEnciphered.at("GlobalSound").size(), 40u);
  EXPECT_EQ(Warnings(""), 0);
}

TEST_F(EncryptedPrefsTest, TypedValuesAreStoredAsCultureText) {
  EncryptedPrefs::SetInt("GlobalSound", 1);
  EncryptedPrefs::SetFloat("HighScore1score", 987.65f);
  // Looks in the store by enciphered name, past the facade, to see that the number was turned into
  // text before enciphering.
  EXPECT_EQ(PreferenceStore::Find(kEnciphered.at("GlobalSound")), kEnciphered.at("1"));
  EXPECT_EQ(PreferenceStore::Find(kEnciphered.at("HighScore1score")), kEnciphered.at("987.65"));

  // The decimal separator follows the current culture, so the same float is now stored as
  // different text. Reading it back works because parsing uses that culture too.
  Culture::SetCurrent("de-DE");
  EncryptedPrefs::SetFloat("HighScore1score", 987.65f);
  EXPECT_EQ(PreferenceStore::Find(kEnciphered.at("HighScore1score")), kEnciphered.at("987,65"));
  EXPECT_EQ(EncryptedPrefs::GetString("HighScore1score"), "987,65");
  EXPECT_FLOAT_EQ(EncryptedPrefs::GetFloat("HighScore1score"), 987.65f);
}

TEST_F(EncryptedPrefsTest, DataPlantedByAnEarlierBuildReadsBack) {
  // The name is enciphered under the current salt, as it would not be found otherwise. The value
  // carries its own salt in front, and the key is derived from that one, which is why it still
  // reads as Milka.
  PreferenceStore::SetString(kEnciphered.at("Nickname"),
                             kMilkaOtherSalt);  // value under another salt
  PreferenceStore::SetString(kEnciphered.at("HighScore1score"), kEnciphered.at("912.34"));
  PreferenceStore::SetString(kEnciphered.at("GlobalSound"), kEnciphered.at("1"));
  EXPECT_TRUE(EncryptedPrefs::HasKey("Nickname"));
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "Milka");
  EXPECT_FLOAT_EQ(EncryptedPrefs::GetFloat("HighScore1score"), 912.34f);
  EXPECT_EQ(EncryptedPrefs::GetInt("GlobalSound"), 1);
  EXPECT_EQ(Warnings(""), 0);
  // Dump deciphers names as well as values, and lists the entries here in the order they were
  // planted.
  EXPECT_EQ(EncryptedPrefs::Dump(),
            (Entries{{"Nickname", "Milka"}, {"HighScore1score", "912.34"}, {"GlobalSound", "1"}}));
}

TEST_F(EncryptedPrefsTest, StoredValuesThatCannotBeDecipheredComeBackAsStored) {
  const char* stored[] = {
      "plain nick!",                   // not Base64
      "AAAA",                          // Base64, shorter than the salt
      "UGFpbFNhbHQyMDI2AAAAAAAAAAA=",  // salt and one block of zeros: bad padding
      "UGFpbFNhbHQyMDI2AAAAAAA=",      // not a whole block
      kMilkaOtherPassword,             // another password
      "UGFpbF NhbH\tQyMD\nI2",         // blanks are skipped, but what is left has no ciphertext
  };
  for (const char* value : stored) {
    SCOPED_TRACE(value);
    ClearLog();
    PreferenceStore::SetString(kEnciphered.at("Nickname"), value);
    // The fallback is the stored text itself, character for character, including the blanks in the
    // last sample.
    EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), value);
    // The number getter falls back to the same raw text, and as none of the samples is an integer,
    // the default comes out.
    EXPECT_EQ(EncryptedPrefs::GetInt("Nickname", 42, false), 42);
    // One warning from GetString and one from GetInt.
    EXPECT_EQ(Warnings("Decrypt Exception: "), 2);
  }
}

TEST_F(EncryptedPrefsTest, RandomStoredBytesNeverBreakReading) {
  // The fixed seed makes the byte sequence the same in every run, so a failure can be repeated.
  std::mt19937 rng(20260101);
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 0 to 79, and the bytes may include NUL and invalid UTF-8.
    std::string bytes(rng() % 80, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    // Every third one is valid Base64 around the right salt, so deciphering gets as far as padding.
    if (i % 3 == 0) {
      // Twelve is the length of kSalt without its terminating NUL.
      std::vector<uint8_t> raw(kSalt, kSalt + 12);
      for (size_t k = 0; k < 8 * (1 + rng() % 4); ++k) raw.push_back(static_cast<uint8_t>(rng()));
      bytes = game::PrefsCipher::Base64Encode(raw);
    }
    PreferenceStore::SetString(kEnciphered.at("Nickname"), bytes);
    std::string got = EncryptedPrefs::GetString("Nickname");
    // Getting the stored bytes back unchanged is the normal outcome; anything else means the value
    // was deciphered.
    if (got != bytes) {
      // Only a block that happened to end in valid padding deciphers; it still comes out as UTF-8.
      EXPECT_EQ(i % 3, 0);
      int32_t pos = 0, len = static_cast<int32_t>(got.size());
      while (pos < len) {
        UChar32 ch;
        // Steps pos past one character and gives a negative ch for an ill-formed sequence.
        U8_NEXT(got.data(), pos, len, ch);
        ASSERT_GE(ch, 0);
      }
    }
    // No result is expected of the two number getters, as random text might even parse; they just
    // have to return.
    EncryptedPrefs::GetFloat("Nickname");
    EncryptedPrefs::GetInt("Nickname");
  }
}

TEST_F(EncryptedPrefsTest, WritingAgainReplacesTheOneEntry) {
  EncryptedPrefs::SetString("Nickname", "first");
  EncryptedPrefs::SetString("Nickname", "second");
  // The second write enciphers the name to the same text as the first, so it lands on the same
  // row.
  EXPECT_EQ(PreferenceStore::Entries().size(), 1u);
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "second");
  EXPECT_EQ(EncryptedPrefs::GetRowString("Nickname"), PreferenceStore::Entries()[0].second);
}

TEST_F(EncryptedPrefsTest, AbsentKeysGiveTheDefaults) {
  EXPECT_FALSE(EncryptedPrefs::HasKey("never"));
  EXPECT_EQ(EncryptedPrefs::GetString("never"), "");
  EXPECT_EQ(EncryptedPrefs::GetString("never", "fallback"), "fallback");
  EXPECT_EQ(EncryptedPrefs::GetRowString("never"), "");
  // A default passed to the raw getter comes back enciphered, in the form a stored value would
  // have. Without a default the result is plain empty text, as the line above shows.
  EXPECT_EQ(EncryptedPrefs::GetRowString("never", ""), kEnciphered.at(""));
  EXPECT_EQ(EncryptedPrefs::GetInt("never"), 0);
  EXPECT_EQ(EncryptedPrefs::GetInt("never", -7, true), -7);
  EXPECT_EQ(EncryptedPrefs::GetFloat("never"), 0.0f);
  EXPECT_EQ(EncryptedPrefs::GetFloat("never", 2.5f, false), 2.5f);
  EXPECT_TRUE(PreferenceStore::Entries().empty());  // reading never writes
  EXPECT_EQ(Warnings(""), 0);
}

TEST_F(EncryptedPrefsTest, TypedGettersParseTheStoredText) {
  struct Case {
    const char* culture;
    const char* text;
    int32_t asInt;
    float asFloat;
  };
  // The calls below pass -99 as the default, so -99 in this table means the text was refused for
  // that type. 2147483648 is one more than an int32_t holds, so it reads as a float but not as an
  // integer. In de-DE the point groups digits, which turns 987.65 into 98765.
  const Case cases[] = {
      {"en-US", "5", 5, 5.0f},
      {"en-US", "-1", -1, -1.0f},
      {"en-US", " 12 ", 12, 12.0f},
      {"en-US", "1.5", -99, 1.5f},
      {"en-US", "999.1235", -99, 999.1235f},
      {"en-US", "1,234.5", -99, 1234.5f},
      {"en-US", "1E-05", -99, 1e-5f},
      {"en-US", "2147483648", -99, 2147483648.0f},
      {"en-US", "1e40", -99, -99.0f},
      // Around the largest float: what rounds to it reads as it, what rounds to infinity does not
      // (the second text is exactly halfway, which rounds up).
      {"en-US", "3.4028235e38", -99, FLT_MAX},
      {"en-US", "340282356779733661637539395458142568448", -99, -99.0f},
      {"en-US", "3.4028236e38", -99, -99.0f},
      {"en-US", "-3.4028236e38", -99, -99.0f},
      {"en-US", "abc", -99, -99.0f},
      {"en-US", "", -99, -99.0f},
      {"de-DE", "987,65", -99, 987.65f},
      {"de-DE", "987.65", -99, 98765.0f},
      {"fr-FR", "1 234,5", -99, 1234.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " '" + c.text + "'");
    // The culture matters when the text is parsed; SetString stores it as given.
    Culture::SetCurrent(c.culture);
    EncryptedPrefs::SetString("value", c.text);
    EXPECT_EQ(EncryptedPrefs::GetInt("value", -99, false), c.asInt);
    EXPECT_FLOAT_EQ(EncryptedPrefs::GetFloat("value", -99.0f, false), c.asFloat);
  }
}

TEST_F(EncryptedPrefsTest, FloatsKeepSevenDigitsAndIntegersAreExact) {
  struct Case {
    float value;
    const char* text;
  };
  // Seven significant digits wherever they fall, not a fixed count of fraction digits.
  for (const Case& c : {Case{999.123456f, "999.1235"}, Case{0.00012345678f, "0.0001234568"},
                        Case{1234567.8f, "1234568"}, Case{0.00001f, "1E-05"}}) {
    SCOPED_TRACE(c.text);
    EncryptedPrefs::SetFloat("f", c.value);
    EXPECT_EQ(EncryptedPrefs::GetString("f"), c.text);
    // Compares with the number the shortened text stands for, because digits after the seventh are
    // lost in storing: 999.123456 is kept as 999.1235.
    EXPECT_FLOAT_EQ(EncryptedPrefs::GetFloat("f"), std::stof(c.text));
  }
  // Includes both ends of the range, where a detour through float would lose digits.
  for (int32_t v : {0, 1, -1, INT32_MAX, INT32_MIN}) {
    EncryptedPrefs::SetInt("i", v);
    EXPECT_EQ(EncryptedPrefs::GetInt("i"), v);
  }
}

// Both modes work on the same store but under different names. Plain mode looks for the literal
// name Nickname and misses the row filed under its ciphertext; secure mode misses plainkey in the
// same way. Neither harms the other's rows.
TEST_F(EncryptedPrefsTest, PlainModeStoresPlainTextAndHidesEncipheredEntries) {
  EncryptedPrefs::SetString("Nickname", "secret");
  EncryptedPrefs::useSecure = false;
  EXPECT_FALSE(EncryptedPrefs::HasKey("Nickname"));
  EncryptedPrefs::SetString("plainkey", "plainvalue");
  EXPECT_EQ(PreferenceStore::Find("plainkey"), "plainvalue");
  EXPECT_EQ(EncryptedPrefs::GetString("plainkey"), "plainvalue");
  EncryptedPrefs::useSecure = true;
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "secret");
  EXPECT_FALSE(EncryptedPrefs::HasKey("plainkey"));
}

TEST_F(EncryptedPrefsTest, MegabyteEntryRoundTrips) {
  std::string big;
  // The numbered rows keep the text from repeating exactly, and the two-byte letter makes its
  // length in bytes differ from its length in characters.
  for (int i = 0; big.size() < (1u << 20); ++i) big += "row " + std::to_string(i) + " ž\n";
  EncryptedPrefs::SetString("big", big);
  EXPECT_EQ(EncryptedPrefs::GetString("big"), big);
  // Salt plus whole blocks, with one more block when the text already fills its last one. For
  // eight bytes of text that is 12 + 2 * 8 = 28 bytes, and the Base64 length below gives (28 + 2)
  // / 3 * 4 = 40.
  size_t cipherBytes = 12 + (big.size() / 8 + 1) * 8;
  EXPECT_EQ(EncryptedPrefs::GetRowString("big").size(), (cipherBytes + 2) / 3 * 4);
}

TEST_F(EncryptedPrefsTest, WeakDerivedKeysStoreEverythingInPlainText) {
  // No real password reaches these keys (odds of 16 in 2^56), so the derivation is replaced.
  for (game::DesKey weak : {game::DesKey{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
                            game::DesKey{0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
                            game::DesKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}) {
    PreferenceStore::DeleteAll();
    // The count below is per key, so warnings from the round before have to go.
    ClearLog();
    // The replacement ignores password and salt and returns the weak key whatever they are.
    EncryptedPrefs::SetKeyDerivationForTesting(
        [weak](std::string_view, std::span<const uint8_t>) { return weak; });
    EncryptedPrefs::SetString("Nickname", "Milka");
    EXPECT_EQ(PreferenceStore::Entries(), (Entries{{"Nickname", "Milka"}}));
    // One warning for the name and one for the value, since each is enciphered separately and each
    // falls back to plain text.
    EXPECT_EQ(Warnings("Encrypt Exception: "), 2);
    // Reading works because the name falls back to plain text in the same way, which leads to the
    // row just written.
    EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "Milka");
    EncryptedPrefs::SetInt("GlobalSound", 1);
    EXPECT_EQ(EncryptedPrefs::GetInt("GlobalSound"), 1);
  }
}

// The IV takes eight bytes of the salt and this one has five, so enciphering fails for name and
// value alike, with one warning each.
TEST_F(EncryptedPrefsTest, SaltShorterThanEightBytesStoresPlainText) {
  EncryptedPrefs::Initialize(kPassword, "short");
  EncryptedPrefs::SetString("Nickname", "Milka");
  EXPECT_EQ(PreferenceStore::Entries(), (Entries{{"Nickname", "Milka"}}));
  EXPECT_EQ(Warnings("Encrypt Exception: "), 2);
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "Milka");
}

TEST_F(EncryptedPrefsTest, SaltOfExactlyEightBytesEnciphers) {
  // Fixtures made as in the file header, with SALT=PailSalt.
  EncryptedPrefs::Initialize(kPassword, "PailSalt");
  EncryptedPrefs::SetString("Nickname", "Milka");
  // With eight bytes of salt, the eight-byte name takes 8 + 16 = 24 bytes, or 32 characters, and
  // the five-byte value 8 + 8 = 16 bytes, or 24 characters.
  EXPECT_EQ(PreferenceStore::Entries(),
            (Entries{{"UGFpbFNhbHRmjUQoEIAVOCxEw1/wihfp", "UGFpbFNhbHRqqaUk2s+ieg=="}}));
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "Milka");
  EXPECT_EQ(Warnings(""), 0);
}

TEST_F(EncryptedPrefsTest, MissingPasswordWarnsAndCarriesOn) {
  const char* saved = std::getenv("PAILTAP_PREFS_PASSWORD");
  // Copied before setenv, which may invalidate the text that getenv pointed to. The pointer itself
  // is used later merely to tell whether the variable was set.
  std::string savedValue = saved ? saved : "";
  setenv("PAILTAP_PREFS_PASSWORD", "", 1);
  // The environment is read at this call, so the variable has to be emptied first.
  EncryptedPrefs::ResetToConfigured();
  EncryptedPrefs::SetString("Nickname", "Milka");
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "Milka");
  EXPECT_TRUE(EncryptedPrefs::HasKey("Nickname"));
  EncryptedPrefs::Save();
  // One warning from each of the four calls above: the write, the read, the key check and Save.
  // All of them still do their work.
  EXPECT_EQ(Warnings("Set Your Own Password & Salt!!!"), 4);
  EncryptedPrefs::Initialize(kPassword, kSalt);
  // With a password in place the same call no longer warns, so the count stays at four.
  EncryptedPrefs::HasKey("Nickname");
  EXPECT_EQ(Warnings("Set Your Own Password & Salt!!!"), 4);
  // The environment outlives the test. A variable that was absent is removed again rather than
  // left empty, and this happens before TearDown goes back to the configured secrets.
  if (saved)
    setenv("PAILTAP_PREFS_PASSWORD", savedValue.c_str(), 1);
  else
    unsetenv("PAILTAP_PREFS_PASSWORD");
}

TEST_F(EncryptedPrefsTest, ConfiguredSecretsComeFromTheEnvironment) {
  // The optional keeps a variable that was not set apart from one set to empty text, so both can
  // be restored exactly.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : {"PAILTAP_PREFS_PASSWORD", "PAILTAP_PREFS_SALT"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  setenv("PAILTAP_PREFS_PASSWORD", kPassword, 1);
  setenv("PAILTAP_PREFS_SALT", "OtherSalt123", 1);
  EncryptedPrefs::ResetToConfigured();
  EncryptedPrefs::SetString("Nickname", "Milka");
  // This ciphertext depends on password and salt together, so a match shows that both variables
  // were taken.
  EXPECT_EQ(EncryptedPrefs::GetRowString("Nickname"), kMilkaOtherSalt);
  for (auto& [name, v] : saved) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
}

// The password takes part in enciphering names, so another password looks for another row. The old
// row is neither changed nor removed, and it is found again once the first password returns.
TEST_F(EncryptedPrefsTest, NewPasswordAddressesOtherEntries) {
  EncryptedPrefs::SetString("Nickname", "Milka");
  EncryptedPrefs::Initialize("AnotherPasswd", kSalt);
  EXPECT_FALSE(EncryptedPrefs::HasKey("Nickname"));
  EncryptedPrefs::Initialize(kPassword, kSalt);
  EXPECT_EQ(EncryptedPrefs::GetString("Nickname"), "Milka");
}

TEST_F(EncryptedPrefsTest, DeletionReachesOurAndForeignEntries) {
  EncryptedPrefs::SetString("a", "1");
  EncryptedPrefs::SetString("b", "2");
  PreferenceStore::SetString("foreign", "entry");
  EncryptedPrefs::DeleteKey("a");
  EXPECT_FALSE(EncryptedPrefs::HasKey("a"));
  EXPECT_TRUE(EncryptedPrefs::HasKey("b"));
  // Deleting an absent key is allowed and does nothing.
  EncryptedPrefs::DeleteKey("never there");
  // Empties the whole store, including the row that was written past the facade.
  EncryptedPrefs::DeleteAll();
  EXPECT_TRUE(PreferenceStore::Entries().empty());
}

TEST_F(EncryptedPrefsTest, KeyCacheChangesNoResult) {
  // Starts from an empty store so that both runs can be compared row by row. The planted value has
  // another salt and so needs a second derived key, which would come out wrong if the cache kept
  // one key for all salts.
  auto writeAll = [] {
    PreferenceStore::DeleteAll();
    EncryptedPrefs::SetString("Nickname", "Kráva Milka 🐄");
    EncryptedPrefs::SetFloat("HighScore1score", 912.34f);
    PreferenceStore::SetString(kEnciphered.at("HighScore1name"), kMilkaOtherSalt);
    return std::make_pair(PreferenceStore::Entries(), EncryptedPrefs::Dump());
  };
  EncryptedPrefs::SetKeyCacheEnabled(false);
  auto uncached = writeAll();
  EncryptedPrefs::SetKeyCacheEnabled(true);
  auto cached = writeAll();
  EXPECT_EQ(cached, uncached);
  // Index 2 is the planted row, the third one written. Equal results alone could both be wrong, so
  // its deciphered text is checked too.
  EXPECT_EQ(cached.second[2], (std::pair<std::string, std::string>{"HighScore1name", "Milka"}));
}

// Four threads read five entries twenty times each, 400 reads in all. The entries are written
// before the threads start, so nothing but reading overlaps.
TEST_F(EncryptedPrefsTest, ReadersOnSeveralThreadsShareTheCache) {
  for (int i = 0; i < 5; ++i)
    EncryptedPrefs::SetString("HighScore" + std::to_string(i) + "name", "n" + std::to_string(i));
  // Threads count mismatches here, and the single check follows once they are joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 5; ++i) {
          if (EncryptedPrefs::GetString("HighScore" + std::to_string(i) + "name") !=
              "n" + std::to_string(i))
            ++wrong;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
