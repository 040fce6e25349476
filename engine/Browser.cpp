// Opening a web page: the desktop's opener started with an argument vector, never through a shell.
#include "engine/Browser.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/Log.h"

namespace engine {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// Only web addresses go to the opener: another scheme could start a local program or open a file.
bool IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (StartsWithNoCase(url, "https://"))
    rest = url.substr(8);
  else if (StartsWithNoCase(url, "http://"))
    rest = url.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/') return false;  // no host
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F)
      return false;  // control characters and blanks are never part of an address
  }
  return true;
}

}  // namespace

bool Browser::Open(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Warning("Browser: not an http or https address; not opened");
    return false;
  }
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The middle process exits at once, so the opener is adopted by init and never left a zombie.
    close(report[0]);
    pid_t opener = fork();
    if (opener == 0) {
      execvp(argv[0], const_cast<char* const*>(argv));
      int err = errno;
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
      _exit(127);
    }
    if (opener < 0) {
      int err = errno;
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without data when exec succeeded; otherwise it carries the errno.
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n > 0) {
    Log::Warning(std::string("Browser: could not start xdg-open: ") + std::strerror(err));
    return false;
  }
  return true;
}

}  // namespace engine
