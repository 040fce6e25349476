// A full disk must never leave a truncated picture or an empty dump where a good file was
// expected: the bytes go to a temporary file, and only a file written whole is renamed into place.
#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

bool AtomicFile::Write(const std::filesystem::path& file, std::string_view bytes,
                       std::string& error) {
  std::string temp = file.string() + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  auto fail = [&](int err) {
    error = std::strerror(err);
    unlink(temp.c_str());
    return false;
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      close(fd);
      return fail(err);
    }
    done += static_cast<size_t>(n);
  }
  // mkostemp makes the file private; a picture or dump is as readable as any file the user makes.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 || fsync(fd) != 0) {
    const int err = errno;
    close(fd);
    return fail(err);
  }
  if (close(fd) != 0) return fail(errno);
  if (rename(temp.c_str(), file.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace engine
