// Device facts: the kept device id, platform and screen overrides, and opening web addresses
// safely.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "engine/Browser.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::Device;
using pailtap::test::TempDir;

namespace {

// Exercises the device facts against real files, processes and environment variables. The first
// fixture points the data folder at a temporary directory, so the id tests can plant, damage or
// read back the id file and compare it with what the device reports. The second puts a recording
// script first on the search path, so a test can see exactly what the browser call started. Both
// fixtures change state that belongs to the whole process and put it back in their teardown.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Paths::SetDataDir(dir.path()); }
  void TearDown() override {
    // The folder, platform and screen are set through static calls and would carry over into the
    // next test, so each goes back to the value the tests start from.
    engine::Paths::SetDataDir({});
    Device::ResetPlatform();
    Device::SetScreen(1080, 1920, 96);
  }
  TempDir dir{"sysinfo"};
};

TEST_F(DeviceTest, DeviceIdIsMadeOnceAndKeptInTheDataFolder) {
  std::string id = Device::UniqueId();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_EQ(Device::UniqueId(), id);
  // The file holds the 32 hex digits and a newline, 33 bytes in all.
  EXPECT_EQ(ReadFile(dir / "device-id"), id + "\n");

  TempDir other("sysinfo-other");
  // Moving to another folder must bring a new id, which shows that the id belongs to the folder
  // and not to the process.
  engine::Paths::SetDataDir(other.path());
  std::string otherId = Device::UniqueId();
  EXPECT_NE(otherId, id);

  engine::Paths::SetDataDir(dir.path());  // as after a restart: read back from the file
  EXPECT_EQ(Device::UniqueId(), id);
}

TEST_F(DeviceTest, DamagedIdFileIsReplaced) {
  std::ofstream(dir / "device-id") << "not an id";
  std::string id = Device::UniqueId();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_EQ(ReadFile(dir / "device-id"), id + "\n");
}

TEST_F(DeviceTest, ProcessesStartingTogetherAgreeOnOneId) {
  constexpr int kProcesses = 6;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  for (int i = 0; i < kProcesses; ++i) {
    // Each child asks for the id on its own and sends it through the shared pipe. A write this
    // short is atomic, so ids from different children never mix. Leaving with _exit keeps the
    // child from running the fixture's destructors, which would act on the folder its siblings
    // still use.
    if (fork() == 0) {
      std::string id = Device::UniqueId();
      ssize_t n = write(fds[1], id.data(), id.size());
      _exit(n == 32 ? 0 : 1);
    }
  }
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // data and would block.
  close(fds[1]);
  // Waiting before reading cannot stall the children, because 6 x 32 = 192 bytes fit in the pipe's
  // buffer.
  for (int i = 0; i < kProcesses; ++i) {
    int status = 0;
    wait(&status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  std::string all;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  ASSERT_EQ(all.size(), 32u * kProcesses);
  for (int i = 1; i < kProcesses; ++i)
    EXPECT_EQ(all.substr(std::size_t{32} * i, 32), all.substr(0, 32));
  // The parent asks last and must get the id the children settled on.
  EXPECT_EQ(Device::UniqueId(), all.substr(0, 32));
}

TEST_F(DeviceTest, UnwritableFolderStillGivesAStableIdForTheRun) {
  std::ofstream(dir / "blocker") << "x";
  // A regular file stands where a parent directory is needed, so the folder cannot be created
  // whatever rights the test runs with.
  engine::Paths::SetDataDir(dir / "blocker" / "data");
  std::vector<std::string> warnings;
  auto old = engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Warning) warnings.emplace_back(line);
  });
  std::string id = Device::UniqueId();
  std::string again = Device::UniqueId();
  // The sink refers to a local vector, so the old one goes back before the checks. Two requests
  // may leave only one warning.
  engine::Log::SetSink(std::move(old));
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(again, id);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(DeviceTest, DesktopFactsAreFilledIn) {
  // Zero filling and holding back one byte keep the name terminated even if it is cut short.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(Device::Name(), host);
  EXPECT_FALSE(Device::Model().empty());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(Device::OperatingSystem().rfind("Linux ", 0), 0u) << Device::OperatingSystem();
  EXPECT_EQ(Device::Platform(), engine::PlatformKind::Linux);
  EXPECT_EQ(engine::Device::Platform(), engine::PlatformKind::Linux);
  EXPECT_EQ(Device::Kind(), engine::DeviceKind::Desktop);
}

TEST_F(DeviceTest, PlatformAndScreenCanBeSetByTheHost) {
  Device::SetPlatform(engine::PlatformKind::Android);
  EXPECT_EQ(Device::Kind(), engine::DeviceKind::Handheld);
  Device::SetPlatform(engine::PlatformKind::IOS);
  EXPECT_EQ(Device::Kind(), engine::DeviceKind::Handheld);
  Device::ResetPlatform();
  EXPECT_EQ(Device::Platform(), engine::PlatformKind::Linux);

  auto s = Device::Screen();
  EXPECT_EQ(s.width, 1080);
  EXPECT_EQ(s.height, 1920);
  EXPECT_EQ(s.dpi, 96);
  Device::SetScreen(1600, 2560, 320);
  s = Device::Screen();
  EXPECT_EQ(s.width, 1600);
  EXPECT_EQ(s.height, 2560);
  EXPECT_EQ(s.dpi, 320);
}

TEST(DeviceTypeNameTest, NamesTheFourKinds) {
  EXPECT_EQ(engine::DeviceTypeName(engine::DeviceKind::Unknown), "Unknown");
  EXPECT_EQ(engine::DeviceTypeName(engine::DeviceKind::Handheld), "Handheld");
  EXPECT_EQ(engine::DeviceTypeName(engine::DeviceKind::Console), "Console");
  EXPECT_EQ(engine::DeviceTypeName(engine::DeviceKind::Desktop), "Desktop");
}

// A stand-in opener on PATH that records its arguments, one per line, after their count.
class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    m_oldPath = path ? path : "";
    fs::create_directories(dir / "bin");
    fs::path script = dir / "bin" / "xdg-open";
    // The script builds its record under a temporary name and renames it at the end, so a reader
    // that sees the file sees all of it. The count comes first, which tells one argument from
    // several.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "out='" << (dir / "args").string() << "'\n"
                          << "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                          << "mv \"$out.tmp\" \"$out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // The system folders stay on the path because the script itself needs mv.
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", m_oldPath.c_str(), 1); }

  // The opener runs separately from the test, so this polls for up to 500 x 10 ms = 5 seconds. If
  // the record never appears, the read gives an empty string and the caller's comparison fails.
  std::string WaitForArgs() {
    for (int i = 0; i < 500 && !fs::exists(dir / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadFile(dir / "args");
  }

  TempDir dir{"openurl"};
  std::string m_oldPath;
};

TEST_F(OpenUrlTest, WebAddressReachesTheOpenerAsOneArgument) {
  // Were a shell involved, this would create the file.
  const fs::path pwned = dir / "pwned";
  // The shell syntax uses ${IFS} in place of a space, since an address with a space is refused
  // before anything starts.
  const std::string url =
      "https://www.pailtap-portal.example/a?b=1&c=$(touch${IFS}" + pwned.string() + ");d='e'`f`|g";
  EXPECT_TRUE(engine::Browser::Open(url));
  EXPECT_EQ(WaitForArgs(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(pwned));
}

TEST_F(OpenUrlTest, OtherAddressesAreRefusedWithoutStartingAnything) {
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://host/file",
                          "http://", "https:///path", "https://host/a b", "https://host/\nrm",
                          "-https://host", "mailto:x@y", "HTTPS:"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(engine::Browser::Open(url));
  }
  // An opener started by mistake needs a moment to leave its record, so checking at once could
  // miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dir / "args"));
  // The scheme is matched without regard to case, and the address is passed on unchanged. This
  // also shows that the recording script works, so its earlier silence means something.
  EXPECT_TRUE(engine::Browser::Open("HTTP://Example.COM/"));
  EXPECT_EQ(WaitForArgs(), "1\nHTTP://Example.COM/\n");
}

TEST_F(OpenUrlTest, MissingOpenerReportsFailure) {
  // This folder was not created, so the search for the opener finds nothing.
  setenv("PATH", (dir / "empty").string().c_str(), 1);
  EXPECT_FALSE(engine::Browser::Open("https://example.com/"));
}

}  // namespace
