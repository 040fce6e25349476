// The installed factory and poster, copied out under a lock so a factory may install again.
#include "ads_adapter/MobileAdsSdk.h"

#include <mutex>
#include <utility>

namespace ads_adapter {
namespace {

struct Slot {
  std::mutex mutex;
  MobileAdsSdk::Factory factory;
  MainThreadPoster poster;
};

Slot& TheSlot() {
  static Slot slot;
  return slot;
}

}  // namespace

void MobileAdsSdk::Install(Factory factory, MainThreadPoster poster) {
  Slot& s = TheSlot();
  std::lock_guard lock(s.mutex);
  s.factory = std::move(factory);
  s.poster = std::move(poster);
}

void MobileAdsSdk::Uninstall() { Install(nullptr, nullptr); }

std::unique_ptr<IMobileAds> MobileAdsSdk::Create() {
  Factory factory;
  MainThreadPoster poster;
  {
    Slot& s = TheSlot();
    std::lock_guard lock(s.mutex);
    factory = s.factory;
    poster = s.poster;
  }
  if (!factory) return nullptr;
  return factory(std::move(poster));
}

}  // namespace ads_adapter
