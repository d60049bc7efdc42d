#pragma once
// Reads that never hold more than a bound: a file, or anything a user names
// (a FIFO, /dev/stdin), read piece by piece and refused as soon as more than
// the bound has come.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quarn::util {

enum class ReadEnd {
  Whole,       // read to its end, within the bound
  Absent,      // nothing at the path (ENOENT)
  NotRegular,  // a FIFO, a device or a folder, where only a regular file is read
  PastBound,   // more than the bound: a regular file larger than it is refused unread
  Failed,      // the open, its look or a read failed
};

struct BoundedRead {
  ReadEnd end = ReadEnd::Failed;
  int error = 0;      // Failed (and Absent): the system's errno
  std::string bytes;  // Whole: every byte
  explicit operator bool() const { return end == ReadEnd::Whole; }
};

// Reads the open `fd` to its end (it stays open). Never asks for more than one
// byte past `max_bytes`; `expected` (a regular file's size) sets the first
// reservation, so the end is seen without growing.
BoundedRead read_fd_bounded(int fd, std::size_t max_bytes, std::size_t expected = 0);

struct BoundedReadOptions {
  // Only a regular file (after links, when followed) is read: anything else
  // is NotRegular, found without waiting on a FIFO's writer. When false, a
  // FIFO or a device is read as it comes (a FIFO waits for its writer).
  bool regular_only = true;
  // When false, a link at the path itself is not followed: Failed (ELOOP).
  bool follow_links = true;
};

BoundedRead read_file_bounded(const std::filesystem::path& path, std::size_t max_bytes, BoundedReadOptions opts = {});

// The whole file, or none when it does not exist; for what a user names too:
// anything that opens for reading (a regular file, a FIFO, a device such as
// /dev/stdin), read piece by piece and
// refused once more than `max_bytes` have come, so no more than the bound is
// ever held (a regular file larger than it is refused unread). Throws
// quarn::Error "无法读取文件 P"; its cause is "文件 P 超过 N 字节" or the
// operating system's text.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// The cause of an input past its bound: "文件 P 超过 N 字节", or for standard
// input (`path` empty) "标准输入超过 N 字节".
std::string over_bound_text(const std::filesystem::path& path, std::size_t max_bytes);

// Like read_file, but only a regular file (after links) is read: a FIFO, a
// device or a folder is refused without blocking, and so is a file larger
// than `max_bytes`. Throws quarn::Error; its cause is "不是普通文件" or
// "文件超过 N 字节" or the operating system's text.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace quarn::util
