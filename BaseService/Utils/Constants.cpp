// The built-in web-service defaults, taken from the build settings at each call.
#include "BaseService/Utils/Constants.h"

#include "BuildSettings.h"

namespace BaseService::Utils {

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

const char* ToString(Constants::NetworkCredentialAuthentificationType type) {
  switch (type) {
    case Constants::NetworkCredentialAuthentificationType::Basic:
      return "Basic";
  }
  return "";
}

}  // namespace BaseService::Utils
