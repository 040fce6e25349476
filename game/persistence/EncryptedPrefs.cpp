// The enciphered preference facade. The stored format must stay byte for byte what earlier builds
// wrote, or players lose their scores and settings: Base64(salt bytes ‖ DES-CBC(PKCS #7)), key from
// PBKDF2-HMAC-SHA1 with 555 rounds, IV = first 8 salt bytes.
#include "game/persistence/EncryptedPrefs.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "BaseService/Utils/Culture.h"
#include "BuildSettings.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/persistence/DerivedKeyCache.h"

namespace game {

using BaseService::Utils::Culture;

// Enciphers logical keys and values on their way into the preference store and deciphers them on
// the way out. Reads and writes take a snapshot of the secrets from Exchange; Encrypt and Decrypt
// then get their DES key from Derive, which asks the process-wide cache before running the
// derivation. A lookup enciphers the requested key again and searches for the identical text, so
// encryption must stay deterministic for a given password and salt. Numbers travel as
// culture-formatted text through SetString and GetString.
struct EncryptedPrefs::Secrets {
  std::string strPassword;
  std::string strSalt;
  bool hasSetPassword = false;
};

namespace {

// The span only borrows the characters, so the text passed in must outlive it.
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string Text(std::span<const uint8_t> b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

DerivedKeyCache& Cache() {
  static DerivedKeyCache* cache = new DerivedKeyCache(8);  // never destroyed, like the store
  return *cache;
}

std::atomic<bool> gCacheEnabled{true};

struct Derivation {
  std::mutex mutex;
  // An empty function selects PBKDF2. The name is legal because override is special only in a
  // member function's declaration.
  EncryptedPrefs::KeyDerivation override;
};

Derivation& TheDerivation() {
  static Derivation* d = new Derivation;
  return *d;
}

// The key for (password, salt): remembered when the cache is on, else derived every time.
CipherResult<DesKey> Derive(std::string_view password, std::span<const uint8_t> salt) {
  if (salt.size() < 8) return CipherResult<DesKey>::Fail("the salt is shorter than 8 bytes");
  // Read once, so a single call either both looks up and stores or does neither.
  bool useCache = gCacheEnabled.load(std::memory_order_relaxed);
  if (useCache) {
    if (auto key = Cache().Find(password, salt)) return CipherResult<DesKey>::Ok(*key);
  }
  EncryptedPrefs::KeyDerivation custom;
  {
    Derivation& d = TheDerivation();
    // The function is copied out so that it runs after the lock is released; one that itself
    // replaced the derivation would otherwise lock this mutex twice.
    std::lock_guard lock(d.mutex);
    custom = d.override;
  }
  CipherResult<DesKey> result =
      custom ? CipherResult<DesKey>::Ok(custom(password, salt))
             : PrefsCipher::DeriveKey(password, salt, EncryptedPrefs::Iterations);
  // Failures are not remembered; the next call for the same pair tries again.
  if (useCache && result.value) Cache().Put(password, salt, *result.value);
  return result;
}

// Class initialisation: the configured values. Empty ones count as never provided. (A template so
// it can fill the facade's private record without naming it.)
template <typename SecretsT>
void FillConfigured(SecretsT& s) {
  s.strPassword =
      pailtap::settings::Get("PAILTAP_PREFS_PASSWORD", pailtap::settings::kPrefsPassword);
  s.strSalt = pailtap::settings::Get("PAILTAP_PREFS_SALT", pailtap::settings::kPrefsSalt);
  // A password without a salt, or the reverse, leaves this false, and CheckPasswordSet then warns.
  s.hasSetPassword = !s.strPassword.empty() && !s.strSalt.empty();
}

// Largest magnitude that still rounds to a finite float (FLT_MAX plus half a unit in the last
// place).
constexpr double kFloatOverflow = 0x1.ffffffp127;

}  // namespace

// Null only reads, building the configured record on first use; a record passed in is installed.
// The returned pointer keeps its snapshot alive, so an operation holding it finishes under one
// password and salt even if the record is replaced meanwhile.
std::shared_ptr<const EncryptedPrefs::Secrets> EncryptedPrefs::Exchange(
    std::shared_ptr<const Secrets> replacement) {
  static std::mutex* mutex = new std::mutex;
  static std::shared_ptr<const Secrets>* current = new std::shared_ptr<const Secrets>;
  std::lock_guard lock(*mutex);
  if (replacement) {
    *current = std::move(replacement);
  } else if (!*current) {
    auto s = std::make_shared<Secrets>();
    FillConfigured(*s);
    *current = std::move(s);
  }
  return *current;
}

void EncryptedPrefs::CheckPasswordSet(const Secrets& s) {
  if (!s.hasSetPassword) engine::Log::Warning("Set Your Own Password & Salt!!!");
}

// Yields the whole salt, not just the 8 bytes used as IV, because its full length is the prefix
// that Encrypt writes and Decrypt strips.
std::vector<uint8_t> EncryptedPrefs::GetIV(const Secrets& s) {
  auto b = Bytes(s.strSalt);
  return std::vector<uint8_t>(b.begin(), b.end());
}

std::string EncryptedPrefs::Encrypt(std::string_view strPlain, const Secrets& s) {
  // Lookups come through here too, so an enciphered entry is not found by its key while the flag
  // is off.
  if (!useSecure.load(std::memory_order_relaxed)) return std::string(strPlain);
  std::vector<uint8_t> salt = GetIV(s);
  std::string error;
  auto key = Derive(s.strPassword, salt);
  if (key.value) {
    // SetString has already refused invalid text, so this matters for the keys and defaults given
    // to lookups and to DeleteKey.
    std::string plain = PrefsCipher::ToValidUtf8(strPlain);
    auto cipher = PrefsCipher::Encrypt(*key.value, salt, Bytes(plain));
    if (cipher.value) {
      // The salt goes in front so that Decrypt can recover it. A 5-byte text under a 10-byte salt
      // pads to 8 bytes, joins to 18 and becomes 24 Base64 characters.
      salt.insert(salt.end(), cipher.value->begin(), cipher.value->end());
      return PrefsCipher::Base64Encode(salt);
    }
    error = cipher.error;
  } else {
    error = key.error;
  }
  engine::Log::Warning("Encrypt Exception: " + error);
  return std::string(strPlain);
}

std::string EncryptedPrefs::Decrypt(std::string_view strEncript, const Secrets& s) {
  if (!useSecure.load(std::memory_order_relaxed)) return std::string(strEncript);
  // Nothing stored reads as nothing; that is not a cipher failure worth a warning.
  if (strEncript.empty()) return {};
  std::string error;
  if (auto bytes = PrefsCipher::Base64Decode(strEncript)) {
    // The salt is whatever the stored text begins with, so entries written under another salt
    // (with the same password) still read back.
    std::vector<uint8_t> salt = GetIV(s);
    // The split point is the current salt's length, so a foreign salt must be equally long to read
    // back. With a 10-byte salt, 26 decoded bytes split into 10 of salt and 16 of cipher.
    size_t prefix = std::min(salt.size(), bytes->size());
    std::copy_n(bytes->begin(), prefix, salt.begin());
    auto key = Derive(s.strPassword, salt);
    if (key.value) {
      std::span<const uint8_t> cipher(bytes->data() + prefix, bytes->size() - prefix);
      auto plain = PrefsCipher::Decrypt(*key.value, salt, cipher);
      if (plain.value) return PrefsCipher::ToValidUtf8(Text(*plain.value));
      error = plain.error;
    } else {
      error = key.error;
    }
  } else {
    error = "the text is not valid Base64";
  }
  engine::Log::Warning("Decrypt Exception: " + error);
  return std::string(strEncript);
}

void EncryptedPrefs::SetString(std::string_view key, std::string_view value) {
  // One snapshot serves both the name and the value, so the two halves of an entry are enciphered
  // under the same secrets.
  auto s = Exchange(nullptr);
  CheckPasswordSet(*s);
  if (!PrefsCipher::IsValidUtf8(key) || !PrefsCipher::IsValidUtf8(value)) {
    engine::Log::Error(std::string("preference ") +
                       (PrefsCipher::IsValidUtf8(key) ? "value" : "key") +
                       " is not valid UTF-8 text; nothing was stored");
    return;
  }
  engine::PreferenceStore::SetString(Encrypt(key, *s), Encrypt(value, *s));
}

std::string EncryptedPrefs::GetString(std::string_view key) {
  return Decrypt(GetRowString(key), *Exchange(nullptr));
}

std::string EncryptedPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Decrypt(GetRowString(key, defaultValue), *Exchange(nullptr));
}

std::string EncryptedPrefs::GetRowString(std::string_view key) {
  auto s = Exchange(nullptr);
  CheckPasswordSet(*s);
  return engine::PreferenceStore::Find(Encrypt(key, *s)).value_or(std::string());
}

std::string EncryptedPrefs::GetRowString(std::string_view key, std::string_view defaultValue) {
  auto s = Exchange(nullptr);
  CheckPasswordSet(*s);
  if (auto stored = engine::PreferenceStore::Find(Encrypt(key, *s))) return *stored;
  return Encrypt(defaultValue, *s);
}

void EncryptedPrefs::SetInt(std::string_view key, int32_t value) {
  SetString(key, Culture::FormatInt(value));
}

int32_t EncryptedPrefs::GetInt(std::string_view key) { return GetInt(key, 0, false); }

// An absent key reads as empty text, which does not parse and so gives the default; a stored 0
// parses and is returned as 0.
int32_t EncryptedPrefs::GetInt(std::string_view key, int32_t defaultValue, bool /*isDecrypt*/) {
  return Culture::ParseInt(GetString(key)).value_or(defaultValue);
}

void EncryptedPrefs::SetFloat(std::string_view key, float value) {
  // Seven digits can lose precision: 1234567.875 is stored as 1234568 and reads back as that.
  SetString(key, Culture::FormatGeneralFloat(value));
}

float EncryptedPrefs::GetFloat(std::string_view key) { return GetFloat(key, 0, false); }

float EncryptedPrefs::GetFloat(std::string_view key, float defaultValue, bool /*isDecrypt*/) {
  auto parsed = Culture::ParseFloat(GetString(key));
  if (!parsed) return defaultValue;
  // Beyond the float range the text is as unreadable as any other.
  if (std::isfinite(*parsed) && std::fabs(*parsed) >= kFloatOverflow) return defaultValue;
  // Values just past FLT_MAX but under the limit round down to it, while 1e39 has already given
  // the default. An infinity or NaN from the parser passes through unchanged.
  return static_cast<float>(*parsed);
}

bool EncryptedPrefs::HasKey(std::string_view key) {
  auto s = Exchange(nullptr);
  CheckPasswordSet(*s);
  return engine::PreferenceStore::HasKey(Encrypt(key, *s));
}

void EncryptedPrefs::DeleteKey(std::string_view key) {
  engine::PreferenceStore::DeleteKey(Encrypt(key, *Exchange(nullptr)));
}

void EncryptedPrefs::DeleteAll() { engine::PreferenceStore::DeleteAll(); }

void EncryptedPrefs::Save() {
  CheckPasswordSet(*Exchange(nullptr));
  engine::PreferenceStore::Save();
}

// Existing entries are not enciphered again. Their stored names begin with the old salt, so after
// a change of salt lookups and DeleteKey no longer match them, though Dump still deciphers them if
// the password and the salt's length are unchanged.
void EncryptedPrefs::Initialize(const std::string& newPassword, const std::string& newSalt) {
  auto s = std::make_shared<Secrets>();
  s->strPassword = newPassword;
  s->strSalt = newSalt;
  s->hasSetPassword = true;
  Exchange(std::move(s));
}

std::vector<std::pair<std::string, std::string>> EncryptedPrefs::Dump() {
  auto s = Exchange(nullptr);
  std::vector<std::pair<std::string, std::string>> out;
  // Entries sharing one salt need a single derivation for the whole dump while the cache is on.
  for (auto& [k, v] : engine::PreferenceStore::Entries())
    out.emplace_back(Decrypt(k, *s), Decrypt(v, *s));
  return out;
}

std::optional<std::string> EncryptedPrefs::ConfiguredSecretsProblem() {
  Secrets s;
  // Fills a local record, leaving the secrets in force untouched.
  FillConfigured(s);
  if (s.strPassword.empty())
    return "PAILTAP_PREFS_PASSWORD is empty: the preferences would be enciphered under no secret";
  if (s.strSalt.size() < 8)
    return "PAILTAP_PREFS_SALT is shorter than 8 bytes: the preferences would be stored in plain "
           "text";
  // Calls PBKDF2 directly, so neither a cached key nor a test derivation can influence the
  // verdict.
  auto key = PrefsCipher::DeriveKey(s.strPassword, Bytes(s.strSalt), Iterations);
  if (!key.value || PrefsCipher::IsWeakKey(*key.value))
    return "PAILTAP_PREFS_PASSWORD and PAILTAP_PREFS_SALT derive a weak cipher key: the "
           "preferences "
           "would be stored in plain text";
  return std::nullopt;
}

void EncryptedPrefs::ResetToConfigured() {
  // A fresh record is needed because Exchange(nullptr) returns whatever is already installed.
  auto s = std::make_shared<Secrets>();
  FillConfigured(*s);
  Exchange(std::move(s));
}

void EncryptedPrefs::SetKeyCacheEnabled(bool enabled) {
  // The flag goes down before the cache is emptied, so later derivations do not fill it again.
  gCacheEnabled.store(enabled, std::memory_order_relaxed);
  if (!enabled) Cache().Clear();
}

void EncryptedPrefs::SetKeyDerivationForTesting(KeyDerivation derivation) {
  {
    Derivation& d = TheDerivation();
    std::lock_guard lock(d.mutex);
    d.override = std::move(derivation);
  }
  // Cached keys are found by password and salt alone, so keys from the previous derivation would
  // otherwise still be returned.
  Cache().Clear();
}

}  // namespace game
