// Device and application facts: identity, name, model, operating system, kind, platform, screen.
#pragma once
#include <string>

namespace engine {

/// Broad kind of device the game runs on.
enum class DeviceKind { Unknown, Handheld, Console, Desktop };

/// The platform the game was built for.
enum class PlatformKind { Linux, Android, IOS, Windows, MacOS, Web };

/// Name of a device kind as the game writes it ("Desktop").
std::string DeviceTypeName(DeviceKind type);

/// Screen size in pixels and its density.
struct ScreenFacts {
  int width = 1080;
  int height = 1920;
  float dpi = 96;
};

/// What the platform tells about the device. Safe to read from any thread.
class Device {
 public:
  /// A stable identifier of this device: 32 lower-case hex digits, made once and kept in the data
  /// folder (for this run only when that folder cannot be written).
  static std::string UniqueId();
  /// The user-visible device name (the host name).
  static std::string Name();
  /// The machine's model name, or "PC" when the firmware does not say.
  static std::string Model();
  /// Operating system name and version.
  static std::string OperatingSystem();
  /// The kind of device.
  static DeviceKind Kind();
  /// The running platform (see SetPlatform).
  static PlatformKind Platform();
  /// The screen as the host last reported it (headless default 1080 x 1920 at 96 dpi).
  static ScreenFacts Screen();

  /// The host reports the real window size and density.
  static void SetScreen(int width, int height, float dpi);
  /// Pretends to run on another platform; tests and ports use it. Also sets the matching device
  /// kind.
  static void SetPlatform(PlatformKind platform);
  /// Back to the platform the game was built for.
  static void ResetPlatform();
};

}  // namespace engine
