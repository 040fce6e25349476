// Argon2id hashing with a fresh salt per account, and a decoy hash for unknown user names.
#include "server/PasswordHasher.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>

#include "BuildSettings.h"

namespace server {

// Makes and checks salted Argon2id strings. The constructor starts libsodium, refuses a cost out
// of range and only then hashes random bytes into the decoy, since Hash needs both. VerifyNothing
// runs the ordinary check against that decoy. LogIn passes a secret through Normalized before
// checking it.
PasswordHasher::PasswordHasher(Cost cost) : m_cost(cost) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  if (m_cost.passes < crypto_pwhash_OPSLIMIT_MIN || m_cost.passes > crypto_pwhash_OPSLIMIT_MAX)
    throw std::runtime_error("password hash passes out of range");
  // A huge value could wrap round in the product and pass the first test; the second divides the
  // maximum instead, so it still refuses it.
  if (m_cost.memoryKiB * 1024 < crypto_pwhash_MEMLIMIT_MIN ||
      m_cost.memoryKiB > crypto_pwhash_MEMLIMIT_MAX / 1024)
    throw std::runtime_error("password hash memory out of range");
  unsigned char random[16];
  randombytes_buf(random, sizeof random);
  m_decoy = Hash(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
}

std::string PasswordHasher::Hash(std::string_view secret) const {
  char out[crypto_pwhash_STRBYTES];
  // Fails when the memory asked for cannot be had.
  if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), m_cost.passes,
                            static_cast<size_t>(m_cost.memoryKiB * 1024),
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("out of memory hashing a password");
  return out;
}

bool PasswordHasher::Verify(const std::string& stored, std::string_view secret) const {
  // Salt and cost are read from the stored string, not from m_cost.
  return crypto_pwhash_str_verify(stored.c_str(), secret.data(), secret.size()) == 0;
}

void PasswordHasher::VerifyNothing(std::string_view secret) const { (void)Verify(m_decoy, secret); }

PasswordHasher::Cost PasswordHasher::CostFromSettings() {
  Cost c;
  // Values are not checked here; the constructor does that.
  c.passes = static_cast<std::uint64_t>(
      pailtap::settings::GetInt("PAILTAP_PORTAL_HASH_PASSES", static_cast<long long>(c.passes)));
  c.memoryKiB = static_cast<std::uint64_t>(pailtap::settings::GetInt(
      "PAILTAP_PORTAL_HASH_MEMORY_KIB", static_cast<long long>(c.memoryKiB)));
  return c;
}

std::string PasswordHasher::Normalized(std::string_view md5Text) {
  std::string out(md5Text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace server
