// Fuzzes the enciphered preferences on arbitrary stored text: whatever another build, another tool
// or a damaged file left in the store must read back without a crash, through every getter, and
// the Base64 and UTF-8 helpers must keep their promises on any bytes.
//
// The stored text brings its own salt, so every input would cost a full key derivation; a cheap
// stand-in derivation keeps the fuzzer on our code rather than inside the library's PBKDF2, as the
// facade's own tests do.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"
#include "game/persistence/PrefsCipher.h"

using engine::PreferenceStore;
using game::EncryptedPrefs;
using game::PrefsCipher;

namespace {

void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s (%zu bytes)\n", what, text.size());
  std::abort();
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned c = *p;
    int len = c < 0x80                 ? 1
              : c >= 0xC2 && c <= 0xDF ? 2
              : c >= 0xE0 && c <= 0xEF ? 3
              : c >= 0xF0 && c <= 0xF4 ? 4
                                       : 0;
    if (len == 0 || end - p < len) return false;
    std::uint32_t cp = len == 1 ? c : c & (0x7Fu >> len);
    for (int k = 1; k < len; ++k) {
      if ((p[k] & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (p[k] & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += len;
  }
  return true;
}

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

void CheckHelpers(std::string_view text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  if (PrefsCipher::Base64Decode(PrefsCipher::Base64Encode(bytes)) !=
      std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
    Fail("Base64 does not round-trip", text);
  if (const auto decoded = PrefsCipher::Base64Decode(text)) {
    // Accepted text is the encoding of what it decodes to, but for the unused low bits of its
    // last character, which the first readers ignored too.
    const std::string canonical = PrefsCipher::Base64Encode(*decoded);
    const std::string given = WithoutBlanks(text);
    const std::size_t last = given.find_last_not_of('=');
    if (canonical.size() != given.size()) Fail("accepted Base64 of the wrong length", text);
    for (std::size_t i = 0; i < given.size(); ++i)
      if (canonical[i] != given[i] && i != last)
        Fail("accepted Base64 is not the encoding of what it decodes to", text);
  }
  const std::string valid = PrefsCipher::ToValidUtf8(text);
  if (!IsValidUtf8(valid)) Fail("ToValidUtf8 gave ill-formed UTF-8", text);
  if (PrefsCipher::ToValidUtf8(valid) != valid) Fail("ToValidUtf8 changed valid UTF-8", text);
  if (IsValidUtf8(text) && valid != text) Fail("ToValidUtf8 changed valid UTF-8", text);
}

// The stored key under which "Fuzz" lives, as the facade enciphers it.
const std::string& StoredKey() {
  static const std::string* key = [] {
    EncryptedPrefs::SetString("Fuzz", "");
    auto* k = new std::string(PreferenceStore::Entries().front().first);
    PreferenceStore::DeleteAll();
    return k;
  }();
  return *key;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  PreferenceStore::OpenInMemory();
  EncryptedPrefs::Initialize("MilkingMeadow", "PailSalt2026");
  EncryptedPrefs::SetKeyDerivationForTesting(
      [](std::string_view password, std::span<const std::uint8_t> salt) {
        game::DesKey key{};
        for (std::size_t i = 0; i < key.size(); ++i)
          key[i] = static_cast<std::uint8_t>(salt[i] ^ password[i % password.size()]);
        return key;
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckHelpers(text);

  // The text as the stored value of one of our keys, read through every getter.
  PreferenceStore::SetString(StoredKey(), text);
  const std::string value = EncryptedPrefs::GetString("Fuzz");
  // Deciphered text is valid UTF-8; text that cannot be deciphered comes back as stored.
  if (value != text && !IsValidUtf8(value)) Fail("a deciphered value is ill-formed UTF-8", text);
  (void)EncryptedPrefs::GetInt("Fuzz", -1, false);
  (void)EncryptedPrefs::GetFloat("Fuzz", -1.0F, false);
  if (EncryptedPrefs::GetRowString("Fuzz") != text) Fail("the stored text changed", text);

  // The text as a foreign entry's key and value, listed by the tool's dump.
  PreferenceStore::SetString(text, text);
  (void)EncryptedPrefs::Dump();
  PreferenceStore::DeleteAll();
  return 0;
}
