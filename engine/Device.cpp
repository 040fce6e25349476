// Device facts on desktop Linux: uname, the firmware's product name, a random id kept on disk.
#include "engine/Device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {
namespace {

// Answers what machine the program runs on, from three kinds of source: the compile target, values
// pushed in through the setters, and files or system calls read on demand. One mutex-guarded State
// holds the screen, the platform and the cached id. The device kind is not stored but derived from
// the current platform at each call, so overriding the platform changes both. The id is looked up
// in the cache, then in the data folder, and only then made afresh and persisted. Model and
// operating system texts are computed on first use and kept for the whole run.
constexpr PlatformKind BuiltPlatform() {
#if defined(__ANDROID__)
  return PlatformKind::Android;
#elif defined(__APPLE__) && defined(__ENVIRONMENT_IPHONE_OS_VERSION_MIN_REQUIRED__)
  return PlatformKind::IOS;
#elif defined(__APPLE__)
  return PlatformKind::MacOS;
#elif defined(_WIN32)
  return PlatformKind::Windows;
#elif defined(__EMSCRIPTEN__)
  return PlatformKind::Web;
#else
  return PlatformKind::Linux;
#endif
}

// Linux, Windows and macOS share the default branch. No platform maps to DeviceKind::Console, so
// it is never returned here.
DeviceKind KindOf(PlatformKind p) {
  switch (p) {
    case PlatformKind::Android:
    case PlatformKind::IOS:
      return DeviceKind::Handheld;
    case PlatformKind::Web:
      return DeviceKind::Unknown;
    default:
      return DeviceKind::Desktop;
  }
}

// The mutex guards every other field. Code that touches them must hold it, and the accessors hand
// out copies rather than references.
struct State {
  std::mutex mutex;
  ScreenFacts screen;
  PlatformKind platform = BuiltPlatform();
  std::filesystem::path idDir;  // the data folder the cached id belongs to
  std::string id;
};

State& TheState() {
  static State* s = new State;  // never destroyed: workers may ask during exit
  return *s;
}

// For text that is all whitespace, the first erase gets npos as its count and clears the string.
// The second search then returns npos, npos + 1 wraps to 0, and erasing from 0 on an empty string
// is harmless.
std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  s.erase(0, s.find_first_not_of(ws));
  s.erase(s.find_last_not_of(ws) + 1);
  return s;
}

// A missing or unreadable file yields an empty string, not an error. The callers rely on that: it
// fails IsValidId and triggers the "PC" fallback in Model.
std::string ReadFirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  return Trim(line);
}

// The length matches what NewId makes, 4 words of 8 hex digits each. Upper-case digits are
// rejected too, so a hand-edited file can count as damaged.
bool IsValidId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewId() {
  std::random_device rd;  // the kernel's random source on Linux
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = rd();
    // Takes the lowest four bits first, so the word 0x1234abcd is written as "dcba4321". The order
    // does not matter for a random id.
    for (int b = 0; b < 8; ++b) id.push_back(kHex[(word >> (b * 4)) & 0xF]);
  }
  return id;
}

// Writes the id next to its final name and links it into place, so two processes starting together
// agree on one id and a crash never leaves half a file under the final name.
std::optional<std::string> Persist(const std::filesystem::path& dir, const std::string& id,
                                   std::string& error) {
  namespace fs = std::filesystem;
  // The error_code overloads keep file system failures from throwing; they come back through
  // `error` instead. A folder that already exists is not a failure.
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  fs::path final = dir / "device-id";
  // The process id in the name keeps two processes from writing into the same temporary file.
  fs::path temp = dir / ("device-id.tmp-" + std::to_string(getpid()));
  {
    // The flush comes before the check so that a write error, such as a full disk, is noticed
    // here. The enclosing block closes the file before it is linked.
    std::ofstream out(temp, std::ios::trunc);
    out << id << '\n';
    out.flush();
    if (!out) {
      error = "cannot write " + temp.string();
      fs::remove(temp, ec);
      return std::nullopt;
    }
  }
  // Unlike a rename, link refuses to replace an existing file, and that makes the first process
  // win.
  int rc = link(temp.c_str(), final.c_str());
  // Saved at once, because the remove below may change errno.
  int linkErrno = errno;
  fs::remove(temp, ec);
  if (rc == 0) return id;
  if (linkErrno == EEXIST) {
    // Another process, or an earlier run, got there first, so its id is adopted and ours is
    // dropped.
    std::string other = ReadFirstLine(final);
    if (IsValidId(other)) return other;
    // A damaged file from an earlier run: replace it.
    std::ofstream out(final, std::ios::trunc);
    out << id << '\n';
    if (out.flush()) return id;
  }
  error = std::strerror(linkErrno);
  return std::nullopt;
}

}  // namespace

std::string DeviceTypeName(DeviceKind type) {
  switch (type) {
    case DeviceKind::Handheld:
      return "Handheld";
    case DeviceKind::Console:
      return "Console";
    case DeviceKind::Desktop:
      return "Desktop";
    default:
      return "Unknown";
  }
}

// The lock is held through the file work as well, so threads asking at the same moment get one id.
// The cache counts only for the folder it was read from; changing the data folder makes the next
// call look again.
std::string Device::UniqueId() {
  State& s = TheState();
  std::filesystem::path dir = Paths::DataDir();
  std::lock_guard lock(s.mutex);
  if (!s.id.empty() && s.idDir == dir) return s.id;
  std::string stored = ReadFirstLine(dir / "device-id");
  if (IsValidId(stored)) {
    s.id = stored;
  } else {
    std::string error;
    std::string fresh = NewId();
    if (auto kept = Persist(dir, fresh, error)) {
      s.id = *kept;
    } else {
      Log::Warning("device id: cannot keep it in '" + dir.string() + "' (" + error +
                   "); using one for this run only");
      // The unsaved id is cached like a stored one, so later calls return the same value and do
      // not repeat the warning while the folder stays the same.
      s.id = fresh;
    }
  }
  s.idDir = dir;
  return s.id;
}

std::string Device::Name() {
  std::array<char, 256> host{};
  // Passing one byte less than the zero-filled buffer keeps the last byte zero, so the name is
  // terminated even if it was cut off.
  if (gethostname(host.data(), host.size() - 1) != 0 || host[0] == '\0') return "localhost";
  return host.data();
}

std::string Device::Model() {
  // A local static is initialised once even with several threads calling, so the file is read a
  // single time.
  static const std::string model = [] {
    std::string name = ReadFirstLine("/sys/class/dmi/id/product_name");
    return name.empty() ? std::string("PC") : name;
  }();
  return model;
}

std::string Device::OperatingSystem() {
  static const std::string os = [] {
    utsname u{};
    if (uname(&u) != 0) return std::string("Linux");
    std::string text = std::string(u.sysname) + " " + u.release;
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
      // rfind with position 0 is a prefix test, and 12 is the length of "PRETTY_NAME=".
      if (line.rfind("PRETTY_NAME=", 0) == 0) {
        std::string pretty = line.substr(12);
        // The size check keeps a value that is one lone quote from being counted as both the
        // opening and the closing one.
        if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
          pretty = pretty.substr(1, pretty.size() - 2);
        if (!pretty.empty()) text += " " + pretty;
        break;
      }
    }
    return text + " " + u.machine;
  }();
  return os;
}

DeviceKind Device::Kind() { return KindOf(Platform()); }

PlatformKind Device::Platform() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.platform;
}

ScreenFacts Device::Screen() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.screen;
}

void Device::SetScreen(int width, int height, float dpi) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.screen = ScreenFacts{width, height, dpi};
}

void Device::SetPlatform(PlatformKind platform) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.platform = platform;
}

void Device::ResetPlatform() { SetPlatform(BuiltPlatform()); }

}  // namespace engine
