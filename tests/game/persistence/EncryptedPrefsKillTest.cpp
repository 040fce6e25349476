// The enciphered store under sudden death: a child process writes enciphered entries as fast as it
// can and is killed with SIGKILL at random moments, over and over, on one store file. Every value
// whose write had returned must read back intact afterwards, and the store must open cleanly
// (nothing moved aside as damaged). PAILTAP_KILL_ROUNDS sets the number of kills (default 200).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/persistence/EncryptedPrefs.h"
#include "tests/support/TempDir.h"

using engine::PreferenceStore;
using game::EncryptedPrefs;
namespace fs = std::filesystem;

namespace {

// Keys are rewritten in a ring, so the store also sees replacements, not only new rows.
constexpr std::uint32_t kKeyRing = 1500;

std::string KeyOf(std::uint32_t n) { return "entry " + std::to_string(n % kKeyRing); }
// Long enough to span several cipher blocks, different for every write.
std::string ValueOf(std::uint32_t n) {
  return "value " + std::to_string(n) + " " + std::string(n % 97, static_cast<char>('a' + n % 26));
}

int Rounds() {
  const char* env = std::getenv("PAILTAP_KILL_ROUNDS");
  return env ? std::max(1, std::atoi(env)) : 200;
}

// The child: opens the store and writes entries first..., reporting each write on `ack` once it
// has returned. Never returns.
[[noreturn]] void WriteUntilKilled(const fs::path& file, std::uint32_t first, int ack) {
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  PreferenceStore::Open(file);
  for (std::uint32_t n = first;; ++n) {
    EncryptedPrefs::SetString(KeyOf(n), ValueOf(n));
    if (write(ack, &n, sizeof n) != sizeof n) _exit(3);
  }
}

TEST(EncryptedPrefsKillTest, EveryAcknowledgedWriteSurvivesSigkillAtRandomMoments) {
  pailtap::test::TempDir dir("kill");
  const fs::path file = dir / "prefs.sqlite3";
  EncryptedPrefs::Initialize("MilkingMeadow", "PailSalt2026");
  EncryptedPrefs::useSecure = true;
  // Derive the key once here, so that every child inherits it and spends its life writing.
  PreferenceStore::OpenInMemory();
  EncryptedPrefs::SetString("warm", "up");
  PreferenceStore::Close();

  std::mt19937 random(20261225);
  // Each child is killed after a random number of its writes have returned, plus a random moment
  // more, so the kill lands anywhere inside a write; with no write to wait for, inside the opening.
  // Counting writes rather than time keeps the number of writes up on a slow disk.
  std::uniform_int_distribution<int> writesBeforeKill(0, 20);
  std::uniform_int_distribution<int> delayMicros(0, 1500);
  std::map<std::string, std::uint32_t> acknowledged;  // key → last write reported done
  std::uint32_t next = 0;
  std::uint64_t written = 0, lost = 0;
  const int rounds = Rounds();
  for (int round = 0; round < rounds; ++round) {
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ack[0]);
      WriteUntilKilled(file, next, ack[1]);
    }
    close(ack[1]);
    std::uint32_t n = 0;
    auto take = [&] {
      acknowledged[KeyOf(n)] = n;
      ++written;
      next = n + 1;
    };
    pollfd acks{ack[0], POLLIN, 0};
    for (int wanted = writesBeforeKill(random); wanted > 0; --wanted) {
      if (poll(&acks, 1, 10000) != 1 || read(ack[0], &n, sizeof n) != sizeof n) break;
      take();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;
    while (read(ack[0], &n, sizeof n) == sizeof n) take();
    close(ack[0]);
    // The write in flight when the child died may or may not have landed; either is sound.
    const std::uint32_t inFlight = next;

    PreferenceStore::Open(file);
    ASSERT_TRUE(PreferenceStore::IsPersistent()) << "round " << round;
    const bool landed = EncryptedPrefs::GetString(KeyOf(inFlight)) == ValueOf(inFlight);
    for (const auto& [key, n] : acknowledged) {
      const std::string read = EncryptedPrefs::GetString(key);
      if (read == ValueOf(n) || (landed && key == KeyOf(inFlight))) continue;
      ++lost;
      ADD_FAILURE() << "round " << round << ": '" << key << "' reads '" << read << "', not '"
                    << ValueOf(n) << "'";
    }
    PreferenceStore::Close();
    if (lost > 0) break;
    // A write that landed unreported is the key's value from now on; either way the next child
    // goes on after it.
    if (landed) acknowledged[KeyOf(inFlight)] = inFlight;
    next = inFlight + 1;
  }
  // Nothing was ever found damaged and moved aside.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
  EXPECT_EQ(lost, 0u);
  EXPECT_GT(written, 0u);
  RecordProperty("kills", rounds);
  RecordProperty("acknowledged_writes", static_cast<int>(written));
  std::printf("kills: %d, acknowledged writes: %llu, lost: %llu\n", rounds,
              static_cast<unsigned long long>(written), static_cast<unsigned long long>(lost));
  EncryptedPrefs::ResetToConfigured();
}

}  // namespace
