// One facade of each service kind, bundled.
#pragma once

#include "BaseService/Services/ClientService.h"
#include "BaseService/Services/IService.h"
#include "BaseService/Services/ProductService.h"

namespace BaseService::Services {

/// A client-service facade and a score-service facade over fresh wrappers; both may be replaced.
class Service : public IService {
 public:
  /// Builds both wrappers, which runs the endpoint set-up of each.
  Service();

  Services::ClientService ClientService;    ///< over a ClientWebService
  Services::ProductService ProductService;  ///< over a ProductWebService
};

}  // namespace BaseService::Services
