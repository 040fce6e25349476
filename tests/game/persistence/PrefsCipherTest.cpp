// The cipher's building blocks: Base64 rules, the derived key, weak-key refusal, DES-CBC, UTF-8
// repair.
#include <gtest/gtest.h>

#include "game/persistence/DerivedKeyCache.h"
#include "game/persistence/PrefsCipher.h"

using game::DerivedKeyCache;
using game::DesKey;
using game::PrefsCipher;

namespace {

// The text goes in through a string_view, so a literal gives its characters without the closing
// zero: Bytes("12345678") is eight bytes, exactly one DES block.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(PrefsCipherTest, Base64FollowsTheStandardVectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (auto [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(PrefsCipher::Base64Encode(Bytes(plain)), encoded);
    EXPECT_EQ(PrefsCipher::Base64Decode(encoded), Bytes(plain));
  }
  // 256 bytes are 85 groups of three and one byte left over, so this round trip also goes through
  // the padded ending.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  std::string text = PrefsCipher::Base64Encode(all);
  // The encoder must not wrap long text and must use '+' and '/'. Byte 249 opens a group and its
  // top six bits are 62, so the character that differs between the two alphabets really occurs
  // here.
  EXPECT_EQ(text.find_first_of("\r\n-_"), std::string::npos);
  EXPECT_EQ(PrefsCipher::Base64Decode(text), all);
}

TEST(PrefsCipherTest, Base64DecoderRefusesMalformedText) {
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  };
  // An engaged empty string means blank text that decodes to nothing, while nullopt means refusal.
  // White space is dropped before the characters are counted in fours, so the nine characters of
  // "Zm9v YmFy" pass, but "plain text" leaves nine letters and fails.
  const Case cases[] = {
      {"Zm9v YmFy", "foobar"},
      {"Zm9v\r\nYmFy\t", "foobar"},
      {" ", ""},
      {"Zm9", std::nullopt},
      {"Zm9vY", std::nullopt},
      {"Zm=v", std::nullopt},
      {"Z===", std::nullopt},
      {"Zm9v!mFy", std::nullopt},
      {"Zm9v-_Fy", std::nullopt},
      {"====", std::nullopt},
      {"plain text", std::nullopt},
      // The unused low bits of the last character are ignored, as the first readers did (the
      // fuzzer met this; the stored format must keep reading it).
      {"Zm9=", "fo"},
      {"Zh==", "f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = PrefsCipher::Base64Decode(c.text);
    // Comparing has_value() first, with an ASSERT, makes it certain that c.decoded holds a value
    // when got does, so both can be dereferenced below.
    ASSERT_EQ(got.has_value(), c.decoded.has_value());
    if (got) {
      EXPECT_EQ(Text(*got), *c.decoded);
    }
  }
}

TEST(PrefsCipherTest, DerivedKeyMatchesAnotherPbkdf2) {
  // python3 -c "import hashlib;print(hashlib.pbkdf2_hmac('sha1', b'MilkingMeadow', b'PailSalt2026',
  // 555, 8).hex())"
  auto key = PrefsCipher::DeriveKey("MilkingMeadow", Bytes("PailSalt2026"), 555);
  // DeriveKey gives either a value or an error text. The ASSERT leaves the test before an empty
  // value is dereferenced and prints the reason.
  ASSERT_TRUE(key.value) << key.error;
  EXPECT_EQ(*key.value, (DesKey{0xe8, 0x27, 0x20, 0x2a, 0x25, 0xe2, 0x69, 0x5f}));
  // ... b'OtherPassword', b'Salz-1234567' ... -> 316ed6240ca63454
  key = PrefsCipher::DeriveKey("OtherPassword", Bytes("Salz-1234567"), 555);
  EXPECT_EQ(*key.value, (DesKey{0x31, 0x6e, 0xd6, 0x24, 0x0c, 0xa6, 0x34, 0x54}));
  // An empty password is accepted, unlike the short salt below.
  EXPECT_TRUE(PrefsCipher::DeriveKey("", Bytes("PailSalt2026"), 555).value);

  // Seven bytes of salt are refused with a message, where the twelve-byte salts above pass.
  auto shortSalt = PrefsCipher::DeriveKey("MilkingMeadow", Bytes("1234567"), 555);
  EXPECT_FALSE(shortSalt.value);
  EXPECT_FALSE(shortSalt.error.empty());
}

TEST(PrefsCipherTest, AllSixteenWeakAndSemiWeakKeysAreRecognisedWhateverTheirParity) {
  const uint64_t weak[] = {
      0x0101010101010101, 0xFEFEFEFEFEFEFEFE, 0x1F1F1F1F0E0E0E0E, 0xE0E0E0E0F1F1F1F1,
      0x01FE01FE01FE01FE, 0xFE01FE01FE01FE01, 0x1FE01FE00EF10EF1, 0xE01FE01FF10EF10E,
      0x01E001E001F101F1, 0xE001E001F101F101, 0x1FFE1FFE0EFE0EFE, 0xFE1FFE1FFE0EFE0E,
      0x011F011F010E010E, 0x1F011F010E010E01, 0xE0FEE0FEF1FEF1FE, 0xFEE0FEE0FEF1FEF1,
  };
  // Fills the key from the last byte back, taking the low byte of v each time, so the hex constant
  // reads left to right: 0x1F1F1F1F0E0E0E0E starts with 1F and ends with 0E.
  auto toKey = [](uint64_t v) {
    DesKey k{};
    for (int i = 7; i >= 0; --i, v >>= 8) k[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    return k;
  };
  for (uint64_t w : weak) {
    SCOPED_TRACE(w);
    EXPECT_TRUE(PrefsCipher::IsWeakKey(toKey(w)));
    // DES keeps parity in the lowest bit of each key byte and leaves it out of the cipher, so 0x01
    // and 0x00 in a byte stand for the same key bits. A plain comparison with the table would miss
    // this form.
    EXPECT_TRUE(PrefsCipher::IsWeakKey(toKey(w ^ 0x0101010101010101)));  // every parity bit flipped
    EXPECT_FALSE(PrefsCipher::IsWeakKey(toKey(w ^ 0x0200000000000000)));  // one key bit off
    // Encrypt has to refuse by itself, without the caller asking IsWeakKey first. The IV has its
    // eight bytes, so the key is what is refused.
    auto refused = PrefsCipher::Encrypt(toKey(w), Bytes("PailSalt"), Bytes("x"));
    EXPECT_FALSE(refused.value);
  }
  EXPECT_FALSE(PrefsCipher::IsWeakKey(DesKey{0xe8, 0x27, 0x20, 0x2a, 0x25, 0xe2, 0x69, 0x5f}));
}

TEST(PrefsCipherTest, DesCbcMatchesTheCommandLine) {
  // printf 'GlobalSound' | openssl enc -des-cbc -K e827202a25e2695f -iv 5061696c53616c74
  //   -provider legacy -provider default | xxd -p   ->  45fb26e69ab2f3a571f4ef29e13f7516
  // (one command line, split here)
  const DesKey key{0xe8, 0x27, 0x20, 0x2a, 0x25, 0xe2, 0x69, 0x5f};
  // Eleven bytes of text take five bytes of padding and fill two blocks, hence sixteen bytes.
  const std::vector<uint8_t> expected = {0x45, 0xfb, 0x26, 0xe6, 0x9a, 0xb2, 0xf3, 0xa5,
                                         0x71, 0xf4, 0xef, 0x29, 0xe1, 0x3f, 0x75, 0x16};
  auto iv = Bytes("PailSalt2026");  // bytes past the eighth are ignored
  auto cipher = PrefsCipher::Encrypt(key, iv, Bytes("GlobalSound"));
  ASSERT_TRUE(cipher.value) << cipher.error;
  EXPECT_EQ(*cipher.value, expected);
  auto plain = PrefsCipher::Decrypt(key, iv, expected);
  ASSERT_TRUE(plain.value) << plain.error;
  EXPECT_EQ(Text(*plain.value), "GlobalSound");

  // Padding is added even when the text ends on a block boundary: empty text becomes one block of
  // padding, and eight bytes become two blocks. Without it the end of the text could not be told
  // from padding when deciphering.
  EXPECT_EQ(PrefsCipher::Encrypt(key, iv, {}).value->size(), 8u);
  EXPECT_EQ(PrefsCipher::Encrypt(key, iv, Bytes("12345678")).value->size(), 16u);
}

TEST(PrefsCipherTest, DecipheringRefusesWhatCannotBeRight) {
  const DesKey key{0xe8, 0x27, 0x20, 0x2a, 0x25, 0xe2, 0x69, 0x5f};
  auto iv = Bytes("PailSalt");
  // Even empty text enciphers to one block, so empty input cannot be a cipher text; nor can seven
  // bytes, which are not a whole block.
  EXPECT_FALSE(PrefsCipher::Decrypt(key, iv, {}).value);
  EXPECT_FALSE(PrefsCipher::Decrypt(key, iv, std::vector<uint8_t>(7, 1)).value);
  EXPECT_FALSE(PrefsCipher::Decrypt(key, iv, std::vector<uint8_t>(8, 0)).value);  // bad padding
  EXPECT_FALSE(PrefsCipher::Decrypt(key, Bytes("short"), std::vector<uint8_t>(8, 0)).value);
  // DES-CBC has no integrity check, so a wrong key shows by the padding it produces. About one
  // wrong key in 256 would pass by chance, so key, IV and text are fixed to give the same outcome
  // on each run.
  auto wrongKey = PrefsCipher::Decrypt(DesKey{1, 2, 3, 4, 5, 6, 7, 8}, iv,
                                       *PrefsCipher::Encrypt(key, iv, Bytes("x")).value);
  EXPECT_FALSE(wrongKey.value);
  EXPECT_FALSE(wrongKey.error.empty());
}

TEST(PrefsCipherTest, IllFormedUtf8IsRepaired) {
  // The pairs hold std::string so that the entry with a zero inside can be given its length; a C
  // string would end at "a". Ill-formed input gives one U+FFFD per bad byte here: the surrogate's
  // three bytes become three replacement characters.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"Kráva 🐄", "Kráva 🐄"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xC3", "a\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
  };
  for (auto& [in, out] : cases) EXPECT_EQ(PrefsCipher::ToValidUtf8(in), out);
}

TEST(DerivedKeyCacheTest, KeepsTheMostRecentlyUsedKeys) {
  // Room for two keys, so the third Put has to drop one.
  DerivedKeyCache cache(2);
  const DesKey a{1}, b{2}, c{3};
  auto salt = Bytes("PailSalt2026");
  cache.Put("pa", salt, a);
  cache.Put("pb", salt, b);
  // A hit has to move the entry to the front. If Find left the order alone, "pa" would be the
  // oldest and the next Put would evict it in place of "pb".
  EXPECT_EQ(cache.Find("pa", salt), a);  // "pa" is now the most recent
  cache.Put("pc", salt, c);              // evicts "pb"
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Find("pa", salt), a);
  EXPECT_EQ(cache.Find("pb", salt), std::nullopt);
  EXPECT_EQ(cache.Find("pc", salt), c);
  EXPECT_EQ(cache.Find("pa", Bytes("OtherSalt123")), std::nullopt);  // the salt is part of the key
  // A salt that is merely a prefix of the stored one is a miss too, so the whole salt, length
  // included, has to match.
  EXPECT_EQ(cache.Find("pa", Bytes("PailSalt202")), std::nullopt);
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
}

}  // namespace
