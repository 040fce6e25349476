// The marker every service facade carries.
#pragma once

namespace BaseService::Services {

/// Marks the service facades; it has no operations.
class IService {
 public:
  virtual ~IService() = default;
};

}  // namespace BaseService::Services
