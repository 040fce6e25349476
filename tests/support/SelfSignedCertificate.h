// A certificate that is its own authority, for servers the tests start on loopback.
#pragma once
#include <string>

namespace pailtap::test {

/// Writes a self-signed certificate for localhost and 127.0.0.1 (also its own authority, so a
/// client can trust it directly) and its key as PEM files; throws when OpenSSL refuses.
void WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile);

}  // namespace pailtap::test
