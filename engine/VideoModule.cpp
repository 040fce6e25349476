// The FFmpeg decoder as a loadable module: mapped while a decoder made from it exists, unloaded
// after.
//
// FFmpeg and the libraries it brings (image, font, TLS and codec libraries by the dozen) cost
// start-up time and resident memory in every run, yet only the intro plays a clip. So the decoder
// lives in the pailtap-video module, opened on the first decoder and closed with the last one.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "BuildSettings.h"
#include "engine/Log.h"
#include "engine/Sanitizers.h"
#include "engine/Video.h"

namespace engine {
namespace {

// LeakSanitizer scans a library's globals and names its frames only while the library is mapped.
// Unloaded, what FFmpeg's dependencies keep for the whole process (pixman's table of drawing
// routines, made at load and never freed) reads as leaks of an "unknown module" that no
// suppression can name. Address-sanitized builds therefore keep the module once loaded.
constexpr int kKeepLoaded = kAddressSanitized ? RTLD_NODELETE : 0;

/// The one symbol the module exports (engine/ffmpeg/FfmpegVideoDecoder.cpp).
constexpr const char* kFactoryName = "PailtapCreateVideoDecoder";
using Factory = IVideoDecoder* (*)() noexcept;

/// The loaded module and how many decoders still use it. Constant-initialised with a trivial
/// destructor, so a decoder destroyed late at exit still finds it intact.
struct LoadedModule {
  std::mutex mutex;
  void* handle = nullptr;
  Factory create = nullptr;
  int users = 0;
};
constinit LoadedModule g_module;

/// The module's file: the setting when that file exists, else the same file name beside the
/// running program (a packaged game ships it there). Always absolute, so dlopen never searches.
std::filesystem::path ModulePath() {
  namespace fs = std::filesystem;
  const fs::path configured =
      pailtap::settings::Get("PAILTAP_VIDEO_MODULE", pailtap::settings::kVideoModule);
  std::error_code ec;
  if (!configured.empty() && fs::exists(configured, ec)) {
    fs::path absolute = fs::absolute(configured, ec);
    return ec ? fs::path() : absolute;
  }
  fs::path name = configured.filename();
  if (name.empty()) name = fs::path(pailtap::settings::kVideoModule).filename();
  fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
  if (!ec && fs::exists(beside, ec)) return beside;
  // Neither exists: dlopen on the configured path gives the reason worth reporting.
  if (configured.empty()) return beside;
  fs::path absolute = fs::absolute(configured, ec);
  return ec ? fs::path() : absolute;
}

/// Takes a use of the module, loading it for the first; null with `error` when it cannot be had.
Factory Acquire(std::string& error) {
  std::lock_guard lock(g_module.mutex);
  if (g_module.users == 0) {
    const std::string path = ModulePath().string();
    // dlopen searches the library path for a bare name and gives the program itself for "".
    if (path.empty() || path.front() != '/') {
      error = "cannot load the video decoder module: its location cannot be made absolute";
      Log::Warning(error);
      return nullptr;
    }
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepLoaded);
    void* symbol = handle ? dlsym(handle, kFactoryName) : nullptr;
    if (!symbol) {
      const char* why = dlerror();
      error = std::string("cannot load the video decoder module: ") +
              (why ? why : "no decoder factory in " + path);
      if (handle) dlclose(handle);
      Log::Warning(error);
      return nullptr;
    }
    g_module.handle = handle;
    g_module.create = reinterpret_cast<Factory>(symbol);
  }
  ++g_module.users;
  return g_module.create;
}

/// Gives back a use; the last one closes the module. Every decoder from it must be gone by then.
void Release() {
  std::lock_guard lock(g_module.mutex);
  if (--g_module.users > 0) return;
  dlclose(g_module.handle);
  g_module.handle = nullptr;
  g_module.create = nullptr;
}

/// A decoder from the module, holding its use of the module; or, when the module could not be had,
/// one whose Open fails with the reason, so the player's ordinary error path takes over.
class ModuleVideoDecoder final : public IVideoDecoder {
 public:
  ModuleVideoDecoder() {
    const Factory create = Acquire(m_loadError);
    if (!create) return;
    m_inner.reset(create());
    if (!m_inner) {
      Release();
      m_loadError = "the video decoder module made no decoder";
      Log::Warning(m_loadError);
    }
  }
  ~ModuleVideoDecoder() override {
    if (!m_inner) return;
    // The decoder's code lives in the module: it goes before the module may be unmapped.
    m_inner.reset();
    Release();
  }
  ModuleVideoDecoder(const ModuleVideoDecoder&) = delete;
  ModuleVideoDecoder& operator=(const ModuleVideoDecoder&) = delete;

  bool Open(const std::string& path, std::string& error) override {
    if (!m_inner) {
      error = m_loadError;
      return false;
    }
    return m_inner->Open(path, error);
  }
  double FrameRate() const override { return m_inner ? m_inner->FrameRate() : 0; }
  bool Next(VideoFrame& frame, std::string& error) override {
    return m_inner && m_inner->Next(frame, error);
  }

 private:
  std::unique_ptr<IVideoDecoder> m_inner;
  std::string m_loadError;
};

}  // namespace

std::unique_ptr<IVideoDecoder> MakeFfmpegVideoDecoder() {
  return std::make_unique<ModuleVideoDecoder>();
}

}  // namespace engine
