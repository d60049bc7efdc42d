#pragma once
// File helpers. Every file the program rewrites goes through write_atomic:
// a temporary file beside the target, flushed, then renamed over it, so a
// crash never leaves a truncated file. Where two runs may change the same
// file, the read, the change and the write happen under FileLock.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarn::util {

// Writes `data` to `path` atomically; `mode` applies once the content is
// complete (the temporary file is readable by its owner alone until then).
// Creates missing parent folders when `create_dirs` is set. Throws quarn::Error.
//
// A symbolic link at `path` is kept: the file it leads to is replaced, through
// a temporary file beside that file. An existing target that is not writable
// (no write permission, or no write bit at all) is refused and left as it is.
// Temporary files of earlier writes to the same target that were left behind
// by a killed run (their writer gone, or older than a few minutes) are removed.
void write_atomic(const std::filesystem::path& path, std::string_view data, unsigned mode = 0644,
                  bool create_dirs = true);

// The whole file, or none when it does not exist. Throws quarn::Error on other failures.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Like read_file, but only a regular file (after links) is read: a FIFO, a
// device or a folder is refused without blocking, and so is a file larger
// than `max_bytes`. Throws quarn::Error; its cause is "不是普通文件" or
// "文件超过 N 字节" or the operating system's text.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// The home folder from HOME, else the password database; none when unknown.
std::optional<std::filesystem::path> home_dir();

// The path a write to `path` lands on: symbolic links followed (a dangling
// one to where it points), relative link texts taken from the link's folder.
// Throws quarn::Error on a loop of links.
std::filesystem::path resolve_write_target(const std::filesystem::path& path);

// An exclusive lock on `target`, held through the lock file "<target>.lock"
// beside it (created 0600, never removed: removing it would let two runs hold
// different files). Threads of one process exclude each other as processes
// do. Not re-entrant: a thread that already holds the lock of a target must
// not take it again. Waits at most `wait` for another holder, then throws
// quarn::Error; creates the parent folder when missing.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& target, std::chrono::milliseconds wait = std::chrono::seconds(30));
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Runs `fn` while holding FileLock(target) and returns what it returns.
template <class Fn>
decltype(auto) with_locked_file(const std::filesystem::path& target, Fn&& fn) {
  FileLock lock(target);
  return std::forward<Fn>(fn)();
}

}  // namespace quarn::util
