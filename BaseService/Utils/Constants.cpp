// The built-in web-service defaults, taken from the build settings at each call, and the shared
// patterns.
#include "BaseService/Utils/Constants.h"

#include "BuildSettings.h"

namespace BaseService::Utils {

std::string Constants::PassForEncryptedAuthentication() {
  return pailtap::settings::Get("PAILTAP_ENCRYPTED_AUTH_PASSWORD",
                                pailtap::settings::kEncryptedAuthPassword);
}

std::string Constants::ClientWebServiceUrl() {
  return pailtap::settings::Get("PAILTAP_CLIENT_SERVICE_URL", pailtap::settings::kClientServiceUrl);
}

std::string Constants::ProductResulServiceUrl() {
  return pailtap::settings::Get("PAILTAP_PRODUCT_SERVICE_URL",
                                pailtap::settings::kProductServiceUrl);
}

std::string Constants::ClientWebServiceUserName() { return "clientservice"; }

std::string Constants::ClientWebServicePassword() {
  return pailtap::settings::Get("PAILTAP_CLIENT_SERVICE_PASSWORD",
                                pailtap::settings::kClientServicePassword);
}

std::string Constants::UserProductServiceAuthentication() { return "gameservice"; }

std::string Constants::PasswordProductServiceAuthentication() {
  return pailtap::settings::Get("PAILTAP_PRODUCT_SERVICE_PASSWORD",
                                pailtap::settings::kProductServicePassword);
}

// Function-local statics: compiled once, on first use, safely even when two threads get there
// together; never destroyed, so a worker matching during exit finds them alive.
const CompiledPattern& Constants::NotIntPattern() {
  static const CompiledPattern* pattern = new CompiledPattern("[^0-9-]");
  return *pattern;
}

const CompiledPattern& Constants::IntPattern() {
  static const CompiledPattern* pattern = new CompiledPattern("^-[0-9]+$|^[0-9]+$");
  return *pattern;
}

const CompiledPattern& Constants::IsEmail() {
  static const CompiledPattern* pattern =
      new CompiledPattern(R"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)");
  return *pattern;
}

const char* ToString(Constants::NetworkCredentialAuthentificationType type) {
  switch (type) {
    case Constants::NetworkCredentialAuthentificationType::Basic:
      return "Basic";
  }
  return "";
}

}  // namespace BaseService::Utils
