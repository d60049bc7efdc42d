#include "util/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "util/error.h"
#include "util/fd.h"

namespace quarn::util {

namespace fs = std::filesystem;

BoundedRead read_fd_bounded(int fd, std::size_t max_bytes, std::size_t expected) {
  BoundedRead r;
  // One byte more than expected, so that the end is seen without growing.
  if (expected > 0) r.bytes.reserve(std::min(expected, max_bytes) + 1);
  char buf[65536];
  for (;;) {
    // Never more than one byte past the bound is asked for.
    const std::size_t room = max_bytes - std::min(r.bytes.size(), max_bytes);
    const std::size_t want = room < sizeof buf ? room + 1 : sizeof buf;
    // One read at a time: a pipe past the bound is refused as soon as it is.
    const auto k = read_some(fd, buf, want);
    if (!k) {
      r.end = ReadEnd::Failed;
      r.error = k.error();
      r.bytes.clear();
      return r;
    }
    if (*k == 0) break;
    if (*k > room) {
      r.end = ReadEnd::PastBound;
      r.bytes.clear();
      return r;
    }
    r.bytes.append(buf, *k);
  }
  r.end = ReadEnd::Whole;
  return r;
}

BoundedRead read_file_bounded(const fs::path& path, std::size_t max_bytes, BoundedReadOptions opts) {
  // Non-blocking open when only a regular file is read: opening a FIFO for
  // reading would otherwise wait for a writer before the type can be checked.
  const int flags =
      O_RDONLY | O_CLOEXEC | O_NOCTTY | (opts.regular_only ? O_NONBLOCK : 0) | (opts.follow_links ? 0 : O_NOFOLLOW);
  BoundedRead r;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    r.error = errno;
    r.end = r.error == ENOENT ? ReadEnd::Absent : ReadEnd::Failed;
    return r;
  }
  struct stat st {};
  std::size_t expected = 0;
  if (::fstat(fd, &st) != 0) {
    r.error = errno;
  } else if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    r.end = ReadEnd::PastBound;
  } else if (!S_ISREG(st.st_mode) && opts.regular_only) {
    r.end = ReadEnd::NotRegular;
  } else {
    if (S_ISREG(st.st_mode)) expected = static_cast<std::size_t>(st.st_size);
    if (opts.regular_only) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    r = read_fd_bounded(fd, max_bytes, expected);
  }
  ::close(fd);
  return r;
}

std::string over_bound_text(const fs::path& path, std::size_t max_bytes) {
  if (path.empty()) return fmt::format("标准输入超过 {} 字节", max_bytes);
  return fmt::format("文件 {} 超过 {} 字节", path.string(), max_bytes);
}

namespace {

[[noreturn]] void read_failed(const fs::path& path, std::string why) {
  throw Error("无法读取文件 " + path.string(), {std::move(why)});
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
  BoundedRead r = read_file_bounded(path, max_bytes, {.regular_only = false});
  switch (r.end) {
    case ReadEnd::Whole: return std::move(r.bytes);
    case ReadEnd::Absent: return std::nullopt;
    case ReadEnd::PastBound: read_failed(path, over_bound_text(path, max_bytes));
    case ReadEnd::NotRegular:
    case ReadEnd::Failed: break;
  }
  read_failed(path, std::strerror(r.error));
}

std::optional<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes) {
  BoundedRead r = read_file_bounded(path, max_bytes);
  switch (r.end) {
    case ReadEnd::Whole: return std::move(r.bytes);
    case ReadEnd::Absent: return std::nullopt;
    case ReadEnd::NotRegular: read_failed(path, "不是普通文件");
    case ReadEnd::PastBound: read_failed(path, fmt::format("文件超过 {} 字节", max_bytes));
    case ReadEnd::Failed: break;
  }
  read_failed(path, std::strerror(r.error));
}

}  // namespace quarn::util
