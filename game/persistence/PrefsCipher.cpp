// OpenSSL 3 behind the preference cipher. DES lives only in the legacy provider, which we load into
// a library context of our own instead of the process-wide default.
#include "game/persistence/PrefsCipher.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unicode/unistr.h>

namespace game {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string OpenSslError(const char* what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what;
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return std::string(what) + ": " + buf;
}

// The library context and the fetched cipher live for the whole run; fetching once keeps every
// enciphering free of provider look-ups.
struct DesProvider {
  OSSL_LIB_CTX* ctx = nullptr;
  EVP_CIPHER* cipher = nullptr;
  std::string error;

  DesProvider() {
    ctx = OSSL_LIB_CTX_new();
    if (!ctx) {
      error = OpenSslError("cannot create a library context");
      return;
    }
    if (!OSSL_PROVIDER_load(ctx, "legacy") || !OSSL_PROVIDER_load(ctx, "default")) {
      error = OpenSslError("cannot load the legacy provider for DES");
      return;
    }
    cipher = EVP_CIPHER_fetch(ctx, "DES-CBC", nullptr);
    if (!cipher) error = OpenSslError("DES-CBC is not available");
  }
};

const DesProvider& Des() {
  // Never destroyed: a worker may still encipher while the process exits.
  static const DesProvider* provider = new DesProvider;
  return *provider;
}

// Each thread keeps one context per direction with its key schedule, so reading a row under the
// same key only resets the IV instead of setting the key up again.
struct ThreadCipher {
  EVP_CIPHER_CTX* ctx = nullptr;
  DesKey key{};
  bool keyed = false;
  ~ThreadCipher() { EVP_CIPHER_CTX_free(ctx); }
};

CipherResult<std::vector<uint8_t>> RunDes(bool encrypt, const DesKey& key,
                                          std::span<const uint8_t> iv,
                                          std::span<const uint8_t> input) {
  using Result = CipherResult<std::vector<uint8_t>>;
  if (iv.size() < 8) return Result::Fail("the initialisation vector is shorter than 8 bytes");
  if (PrefsCipher::IsWeakKey(key))
    return Result::Fail("the key is a known weak or semi-weak DES key");
  if (!encrypt && (input.empty() || input.size() % 8 != 0)) {
    return Result::Fail("the ciphertext is not a whole number of 8-byte blocks");
  }
  const DesProvider& des = Des();
  if (!des.cipher) return Result::Fail(des.error);
  thread_local ThreadCipher perDirection[2];
  ThreadCipher& tc = perDirection[encrypt ? 1 : 0];
  if (!tc.ctx) tc.ctx = EVP_CIPHER_CTX_new();
  if (!tc.ctx) return Result::Fail(OpenSslError("cannot start DES-CBC"));
  bool sameKey = tc.keyed && tc.key == key;
  tc.keyed = false;  // until this run has set it up again
  if (!EVP_CipherInit_ex2(tc.ctx, sameKey ? nullptr : des.cipher, sameKey ? nullptr : key.data(),
                          iv.data(), encrypt ? 1 : 0, nullptr)) {
    return Result::Fail(OpenSslError("cannot start DES-CBC"));
  }
  tc.key = key;
  tc.keyed = true;
  std::vector<uint8_t> out(input.size() + 8);
  int n = 0, tail = 0;
  if (!EVP_CipherUpdate(tc.ctx, out.data(), &n, input.data(), static_cast<int>(input.size()))) {
    return Result::Fail(OpenSslError("DES-CBC failed"));
  }
  if (!EVP_CipherFinal_ex(tc.ctx, out.data() + n, &tail)) {
    ERR_clear_error();
    return Result::Fail(encrypt ? "DES-CBC could not finish the last block"
                                : "the padding is invalid (wrong key or damaged text)");
  }
  out.resize(static_cast<size_t>(n) + static_cast<size_t>(tail));
  return Result::Ok(std::move(out));
}

}  // namespace

std::string PrefsCipher::Base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (size_t rest = bytes.size() - i) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> PrefsCipher::Base64Decode(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // First pass: how many significant characters, and how many '=' end them.
  size_t significant = 0, padding = 0;
  for (char c : text) {
    if (isBlank(c)) continue;
    ++significant;
    padding = c == '=' ? padding + 1 : 0;
  }
  if (significant % 4 != 0 || padding > 2) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(significant / 4 * 3);
  size_t remaining = significant - padding;  // characters that carry data
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (remaining == 0) break;
    if (isBlank(c)) continue;
    int v = Base64Value(static_cast<unsigned char>(c));
    if (v < 0) return std::nullopt;  // includes '=' before the end
    --remaining;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

CipherResult<DesKey> PrefsCipher::DeriveKey(std::string_view password,
                                            std::span<const uint8_t> salt, int iterations) {
  using Result = CipherResult<DesKey>;
  if (salt.size() < 8) return Result::Fail("the salt is shorter than 8 bytes");
  DesKey key{};
  // An empty password still needs a valid pointer.
  const char* pass = password.data() ? password.data() : "";
  if (!PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(),
                         static_cast<int>(salt.size()), iterations, EVP_sha1(),
                         static_cast<int>(key.size()), key.data())) {
    return Result::Fail(OpenSslError("PBKDF2 failed"));
  }
  return Result::Ok(key);
}

bool PrefsCipher::IsWeakKey(const DesKey& key) {
  // The 4 weak and 12 semi-weak keys, written with odd parity; the low bit of each byte is parity
  // and plays no part in the cipher, so it is masked on both sides.
  static constexpr uint64_t kWeak[] = {
      0x0101010101010101, 0xFEFEFEFEFEFEFEFE, 0x1F1F1F1F0E0E0E0E, 0xE0E0E0E0F1F1F1F1,
      0x01FE01FE01FE01FE, 0xFE01FE01FE01FE01, 0x1FE01FE00EF10EF1, 0xE01FE01FF10EF10E,
      0x01E001E001F101F1, 0xE001E001F101F101, 0x1FFE1FFE0EFE0EFE, 0xFE1FFE1FFE0EFE0E,
      0x011F011F010E010E, 0x1F011F010E010E01, 0xE0FEE0FEF1FEF1FE, 0xFEE0FEE0FEF1FEF1,
  };
  constexpr uint64_t kNoParity = 0xFEFEFEFEFEFEFEFE;
  uint64_t k = 0;
  for (uint8_t b : key) k = (k << 8) | b;
  for (uint64_t w : kWeak) {
    if ((k & kNoParity) == (w & kNoParity)) return true;
  }
  return false;
}

CipherResult<std::vector<uint8_t>> PrefsCipher::Encrypt(const DesKey& key,
                                                        std::span<const uint8_t> iv,
                                                        std::span<const uint8_t> plain) {
  return RunDes(true, key, iv, plain);
}

CipherResult<std::vector<uint8_t>> PrefsCipher::Decrypt(const DesKey& key,
                                                        std::span<const uint8_t> iv,
                                                        std::span<const uint8_t> cipher) {
  return RunDes(false, key, iv, cipher);
}

std::string PrefsCipher::ToValidUtf8(std::string_view bytes) {
  // Plain ASCII, the common case, needs no work.
  bool ascii = true;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(bytes);
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
      .toUTF8String(out);
  return out;
}

bool PrefsCipher::IsValidUtf8(std::string_view bytes) { return ToValidUtf8(bytes) == bytes; }

}  // namespace game
