#include "util/mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "util/fd.h"

namespace quarn::util {

unsigned new_file_mode(unsigned requested) {
  // umask(2) can only read the mask by setting it; /proc gives it untouched.
  mode_t mask = 0;
  bool known = false;
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[4096];
    const auto n = read_full(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n && *n > 0) {
      buf[*n] = '\0';
      if (const char* at = std::strstr(buf, "\nUmask:")) {
        char* end = nullptr;
        unsigned long v = std::strtoul(at + 7, &end, 8);
        known = end != at + 7 && v <= 0777;
        mask = static_cast<mode_t>(v);
      }
    }
  }
  if (!known) {
    // Without /proc: a moment of the narrowest mask, so a file another thread
    // creates meanwhile can only come out narrower, never wider.
    static std::mutex mu;
    std::lock_guard lock(mu);
    mask = ::umask(0777);
    ::umask(mask);
  }
  return requested & ~static_cast<unsigned>(mask) & 07777;
}

unsigned mode_for_write(const std::filesystem::path& target, unsigned requested) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  return new_file_mode(requested);
}

}  // namespace quarn::util
