// Whole-file writes: all the bytes or no change, even when the disk fills up half way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "engine/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::AtomicFile;

namespace {

// Reads the raw bytes, whitespace included. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AtomicFileTest, ReplacesTheFileWhole) {
  pailtap::test::TempDir dir{"atomic"};
  std::ofstream(dir / "shot.png") << "old";
  std::string error;
  ASSERT_TRUE(AtomicFile::Write(dir / "shot.png", std::string(100000, 'p'), error)) << error;
  EXPECT_EQ(ReadFile(dir / "shot.png"), std::string(100000, 'p'));
  // The folder may hold just the target; a temporary file left beside it would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The kernel shows a process whose files may not grow past a limit what a full disk shows it.
TEST(AtomicFileTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
  pailtap::test::TempDir dir{"atomic"};
  std::ofstream(dir / "dump.json") << "{\"previous\": true}\n";
  // The size limit holds for a whole process, so a child takes it and the test runner can still
  // write files.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills the process; ignored, the write past the limit fails with an
    // error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // Of the 10000 bytes at most 4096 fit in a file, so the write fails with part of the data
    // already accepted.
    rlimit full{4096, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &full);
    std::string error;
    const bool written = AtomicFile::Write(dir / "dump.json", std::string(10000, 'd'), error);
    // The exit code carries the verdict, as a failed EXPECT in the child would not reach the
    // parent. _exit also skips the exit handlers and buffered output inherited from the parent.
    _exit(!written && !error.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure was not reported";
  EXPECT_EQ(ReadFile(dir / "dump.json"), "{\"previous\": true}\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFileTest, AMissingFolderIsAnError) {
  pailtap::test::TempDir dir{"atomic"};
  std::string error;
  EXPECT_FALSE(AtomicFile::Write(dir / "no" / "such" / "file", "x", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
