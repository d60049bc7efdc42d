/*
 * Wraps raw system calls so that callers get a count, a descriptor or an errno, with interrupted
 * reads, writes and locks retried inside. read_full is built on read_some, and write_new_file on
 * create_new_file and write_all. Only write_new_file turns an errno into a thrown Error. A
 * descriptor from either open helper belongs to the caller, who must close it.
 */
#include "util/fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "util/error.h"
#include "util/text.h"

namespace quarn::util {

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write leaves the rest for the next turn: of 10 bytes with 4 taken, 6 remain.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

ReadCount read_some(int fd, char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return ReadCount::failed(errno);
  }
}

ReadCount read_full(int fd, char* buf, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const auto n = read_some(fd, buf + got, size - got);
    // The error replaces the count, so bytes already placed in buf go unreported.
    if (!n) return n;
    if (*n == 0) break;
    got += *n;
  }
  return got;
}

int lock_exclusive(int fd, LockWait wait) {
  const int op = wait == LockWait::Yes ? LOCK_EX : LOCK_EX | LOCK_NB;
  while (::flock(fd, op) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

int create_new_file(const std::filesystem::path& path, unsigned mode, int extra_flags) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | extra_flags,
                static_cast<mode_t>(mode));
}

int open_or_create(const std::filesystem::path& path, unsigned mode) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                static_cast<mode_t>(mode));
}

void write_new_file(const std::filesystem::path& path, std::string_view data, unsigned mode) {
  auto fail = [&](int err) { throw Error("写临时文件失败：" + repair_utf8(path.string()), {std::strerror(err)}); };
  const int fd = create_new_file(path, mode);
  if (fd < 0) fail(errno);
  // err holds the errno before close, which may overwrite it.
  if (int err = write_all(fd, data)) {
    ::close(fd);
    fail(err);
  }
  if (::close(fd) != 0) fail(errno);
}

}  // namespace quarn::util
