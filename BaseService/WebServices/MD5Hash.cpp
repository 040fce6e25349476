// Reduces UTF-8 text to ASCII the way the service's home platform encodes it, then hashes it.
#include "BaseService/WebServices/MD5Hash.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace BaseService::WebServices {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One byte per code point: ASCII stays, anything else is '?'. A malformed sequence becomes one
// '?' for its longest valid-looking start, so stray bytes never swallow the ASCII after them.
std::string ToAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    ++i;
    for (size_t k = 0; k < need && i < text.size(); ++k) {
      const auto next = static_cast<unsigned char>(text[i]);
      const bool ok = k == 0 ? (next >= lo && next <= hi) : IsContinuation(next);
      if (!ok) break;
      ++i;
    }
    out.push_back('?');
  }
  return out;
}

}  // namespace

std::string MD5Hash::GetMD5hashFromString(std::string_view input) {
  const std::string ascii = ToAscii(input);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(ascii.data(), ascii.size(), digest, &length, EVP_md5(), nullptr) != 1 ||
      length != 16)
    throw std::runtime_error("MD5 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace BaseService::WebServices
