#pragma once
// The file-descriptor layer: the few system calls every mechanism above is
// built on, each written once with its retries. flock, open with O_CREAT and
// loops of read(2) live here and nowhere else.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace quarn::util {

// What a read gave: a count of bytes, or the errno of the read that failed.
// (The shape of std::expected, which the fuzzers' compiler lacks.)
class ReadCount {
 public:
  ReadCount(std::size_t count) : count_(count) {}  // implicit: a count is a result
  static ReadCount failed(int err) {
    ReadCount r(0);
    r.error_ = err;
    return r;
  }
  bool has_value() const { return error_ == 0; }
  explicit operator bool() const { return has_value(); }
  std::size_t operator*() const { return count_; }
  int error() const { return error_; }
  bool operator==(const ReadCount&) const = default;

 private:
  std::size_t count_;
  int error_ = 0;
};

// Writes all of `data` to `fd`, again after an interrupted or short write;
// 0, or the errno of the write that failed.
int write_all(int fd, std::string_view data);

// Reads into `buf` until `size` bytes have come or the file ends, again after
// an interrupted or short read: the count (less than `size` only at the end),
// or the errno of the read that failed.
ReadCount read_full(int fd, char* buf, std::size_t size);

// One read(2) of what is there now (a pipe's, a terminal's), again after an
// interrupt: the count (0 at the end), or the errno (EAGAIN on a non-blocking
// descriptor with nothing to read).
ReadCount read_some(int fd, char* buf, std::size_t size);

enum class LockWait {
  No,   // fails with EWOULDBLOCK while another holds the lock
  Yes,  // waits for it
};

// An exclusive flock(2) on the open file `fd`, again after an interrupt: 0,
// or the errno (EWOULDBLOCK: another holds it and `wait` is LockWait::No).
int lock_exclusive(int fd, LockWait wait);

// A file made where nothing stands, never through a link, opened for writing
// (`extra_flags` added, such as O_APPEND): the descriptor, or -1 with errno
// set (EEXIST when anything, a link included, stands there).
int create_new_file(const std::filesystem::path& path, unsigned mode, int extra_flags = 0);

// A file opened for reading and writing, made when missing (`mode` less the
// umask), never through a link, without waiting on a FIFO: for a lock file,
// which stays. The descriptor, or -1 with errno set.
int open_or_create(const std::filesystem::path& path, unsigned mode);

// A file made where nothing stands (never through a link), holding `data`:
// for a work folder of this run's own, whose rename is the atomic step.
// Throws quarn::Error "写临时文件失败：P" with the system's text.
void write_new_file(const std::filesystem::path& path, std::string_view data, unsigned mode = 0666);

}  // namespace quarn::util
