// Registration happens at start-up and lookups when a provider is built; a lock keeps a test or
// a tool that registers from another thread honest.
#include "MonetizationManager/ApiRegistry.h"

#include <algorithm>
#include <mutex>

namespace MonetizationManager {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<ApiRegistry::Entry> entries;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void ApiRegistry::Register(std::string className, Factory factory) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = std::find_if(r.entries.begin(), r.entries.end(),
                         [&](const Entry& e) { return e.className == className; });
  if (it != r.entries.end()) {
    it->factory = std::move(factory);
    return;
  }
  r.entries.push_back({std::move(className), std::move(factory)});
}

void ApiRegistry::Unregister(const std::string& className) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.entries, [&](const Entry& e) { return e.className == className; });
}

std::vector<ApiRegistry::Entry> ApiRegistry::Entries() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.entries;
}

}  // namespace MonetizationManager
