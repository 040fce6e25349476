// The bundle of both facades over the real wrappers.
#include "BaseService/Services/Service.h"

#include "BaseService/WebServices/ClientWebService.h"
#include "BaseService/WebServices/ProductWebService.h"

namespace BaseService::Services {

Service::Service()
    : ClientService(std::make_shared<WebServices::ClientWebService>()),
      ProductService(std::make_shared<WebServices::ProductWebService>()) {}

}  // namespace BaseService::Services
