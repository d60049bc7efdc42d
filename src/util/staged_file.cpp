#include "util/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "util/fd.h"
#include "util/paths.h"
#include "util/random.h"
#include "util/signals.h"
#include "util/test_seams.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;

// The writer of a temporary file holds a lock on it for its life.
constexpr std::string_view kMark = ".quarn-";
constexpr std::string_view kEnd = ".tmp";
// A target's name is cut to this in its temporary file's name, which must
// stay within the system's bound on a name.
constexpr std::size_t kNameKept = 200;
// The most digits a process id takes in a temporary file's name.
constexpr std::size_t kPidDigits = std::numeric_limits<pid_t>::digits10 + 1;

bool all_of(std::string_view s, std::string_view set) { return s.find_first_not_of(set) == std::string_view::npos; }
constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kDigits = "0123456789";

bool is_pid(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || !all_of(digits, kDigits)) return false;
  long v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return v > 0;
}

// ".{name}.quarn-{pid}-{16 hex}.tmp"; the pid only tells a person whose it
// was, the lock tells a sweep.
bool is_staged_name(std::string_view e) {
  if (!e.starts_with('.') || !e.ends_with(kEnd)) return false;
  e.remove_suffix(kEnd.size());
  const auto at = e.rfind(kMark);
  if (at == std::string_view::npos || at < 2) return false;
  std::string_view rest = e.substr(at + kMark.size());
  const auto dash = rest.find('-');
  return dash != std::string_view::npos && rest.size() - dash - 1 == 16 && all_of(rest.substr(dash + 1), kHex) &&
         is_pid(rest.substr(0, dash));
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the staged file `name` when nobody holds its lock.
void clear_if_unheld(int dfd, const char* name, const struct stat& seen) {
  int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat held {};
  // Swapped for something else since it was looked at: not ours to judge.
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || !same_file(held, seen)) {
    ::close(fd);
    return;
  }
  const int rc = lock_exclusive(fd, LockWait::No);
  struct stat now {};
  // Locked by us: its writer has ended (a writer that locks it after this
  // finds it unlinked and makes another).
  if (rc == 0 && ::fstatat(dfd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, held)) ::unlinkat(dfd, name, 0);
  ::close(fd);
}

void step(seams::StagedStep at, const fs::path& target) {
  if (auto hook = seams::staged_step_hook()) hook(at, target);
}

}  // namespace

void clear_leftovers(const fs::path& dir) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (!is_staged_name(e->d_name)) continue;
    struct stat st {};
    // A FIFO, a socket or a link of that name is no file of ours.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    clear_if_unheld(dfd, e->d_name, st);
  }
  ::closedir(d);
}

void LeftoverSweep::clear(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return;  // creating the temporary file reports it
  {
    std::lock_guard lk(mu_);
    if (!done_.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)).second) return;
  }
  clear_leftovers(dir);
}

StagedFileError::StagedFileError(const fs::path& target, fs::path temp, int code, bool at_rename)
    : Error(fmt::format("写文件 {} 失败", target.string()), {code == EISDIR ? "目标是目录" : std::strerror(code)}),
      temp_(std::move(temp)),
      code_(code),
      at_rename_(at_rename) {}

void StagedFile::fail(int err, bool at_rename) const {
  throw StagedFileError(target_, into_node_ ? target_ : temp_, err, at_rename);
}

std::size_t staged_path_size(const fs::path& target) {
  const std::size_t name = target.filename().native().size();
  const std::size_t temp = 1 + std::min(name, kNameKept) + kMark.size() + kPidDigits + 1 + 16 + kEnd.size();
  return target.native().size() - name + std::max(name, temp);
}

namespace {

// A name of one of a process's open descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, /proc/PID/fd/N).
bool is_descriptor_name(const fs::path& p) {
  const std::string& s = p.native();
  for (std::string_view lead : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"})
    if (s.starts_with(lead)) return true;
  if (!s.starts_with("/proc/")) return false;
  const auto slash = s.find('/', 6);
  return slash != std::string::npos && slash > 6 && all_of(std::string_view(s).substr(6, slash - 6), kDigits) &&
         std::string_view(s).substr(slash).starts_with("/fd/");
}

// Whether `target`, or a link on the way from it, names an open descriptor:
// `-o /dev/stdout` with standard output sent to a file asks for that file,
// not for a file put in the place of the system's /dev/stdout.
bool leads_to_descriptor(const fs::path& target) {
  std::error_code ec;
  const auto chain = link_chain(target, ec);
  return std::any_of(chain.begin(), chain.end(), is_descriptor_name);
}

}  // namespace

bool StagedFile::open_node(bool descriptor) {
  // Opened as a shell's redirection opens it: a FIFO waits for its reader,
  // a file behind a descriptor's name is truncated.
  into_node_ = true;  // a failure names the node, not a temporary
  int fd;
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (descriptor ? O_TRUNC : 0);
  while ((fd = ::open(target_.c_str(), flags)) < 0 && errno == EINTR) {}
  if (fd < 0) fail(errno);
  struct stat st {};
  // Made a regular file since it was looked at: replaced as any other.
  if (!descriptor && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::close(fd);
    into_node_ = false;
    return false;
  }
  fd_ = fd;
  return true;
}

StagedFile::StagedFile(fs::path target, StagedOptions opts) : target_(std::move(target)), opts_(opts) {
  if (opts_.at_link == AtLink::WriteThrough) {
    try {
      target_ = resolve_write_target(target_);
    } catch (const Error&) {
      fail(ELOOP);
    }
  }
  struct stat st {};
  if (::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail(EISDIR);
  // A device or a FIFO (a link to one too) is what the user asked to write
  // to: /dev/null, a terminal, a pipe another program reads. Replacing it
  // would take a node of the system's or another program's for ours.
  if (::stat(target_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (!S_ISREG(st.st_mode) && open_node(false)) return;
    if (S_ISREG(st.st_mode) && leads_to_descriptor(target_) && open_node(true)) return;
  }
  const fs::path dir = target_.parent_path();
  if (opts_.sweep) opts_.sweep->clear(dir);
  else clear_leftovers(dir);
  std::string name = target_.filename().string();
  if (name.size() > kNameKept) name.resize(kNameKept);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string leaf = fmt::format(".{}{}{}-{:016x}{}", name, kMark, ::getpid(), random_word(), kEnd);
    temp_ = dir.empty() ? fs::path(leaf) : dir / leaf;
    // Registered before it exists, so that a signal at any point finds it.
    if (!begin_registration()) fail(EINTR);
    const int slot = register_temp(temp_.c_str());
    const int fd = create_new_file(temp_, 0600);
    const int err = errno;
    end_registration();
    if (fd < 0) {
      unregister_temp(slot);
      if (err == EEXIST) continue;
      fail(err);
    }
    step(seams::StagedStep::Created, target_);
    // Held for the file's life: a sweep removes only what nobody holds. One
    // that got it between the open and this lock has removed the file; so
    // it is used only while still linked under its name. A file system
    // without locks leaves it unlocked, and a sweep can lock it no more.
    const int rc = lock_exclusive(fd, LockWait::Yes);
    struct stat held {
    }, named{};
    if (rc != 0 || (::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(temp_.c_str(), &named) == 0 &&
                    same_file(held, named))) {
      fd_ = fd;
      slot_ = slot;
      return;
    }
    ::close(fd);
    unregister_temp(slot);
  }
  fail(EEXIST);
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) {
    // Under the lock, so no sweep takes another file of the name.
    if (!committed_ && !into_node_) ::unlink(temp_.c_str());
    ::close(fd_);
  }
  // After the unlink or the rename: a signal in between only unlinks a name
  // that is gone.
  unregister_temp(slot_);
}

namespace {
constexpr std::size_t kGather = 256 * 1024;
}  // namespace

void StagedFile::write(std::string_view bytes) {
  size_ += bytes.size();
  if (!opts_.gather) return write_out(bytes);
  if (gathered_.size() + bytes.size() > kGather) flush();
  if (bytes.size() >= kGather) return write_out(bytes);
  // The whole run is set aside only once a second piece shows that more come.
  if (!gathered_.empty() && gathered_.capacity() < kGather) gathered_.reserve(kGather);
  gathered_.append(bytes);
}

void StagedFile::flush() {
  if (gathered_.empty()) return;
  write_out(gathered_);
  gathered_.clear();
}

void StagedFile::write_out(std::string_view bytes) {
  if (int err = write_all(fd_, bytes)) fail(err);
}

void StagedFile::commit() {
  flush();
  if (into_node_) {
    // A node keeps its own bits. A FIFO or a character device has nothing
    // to flush (EINVAL); a block device has.
    if (opts_.durable && ::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
    step(seams::StagedStep::Complete, target_);
    committed_ = true;
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) fail(errno);
    return;
  }
  // The bits are settled now (a replaced file keeps its own); the temporary
  // file stays owner-only until here. fchmod applies them as they are.
  const unsigned mode = opts_.on_replace == ModeOnReplace::Keep ? mode_for_write(target_, opts_.mode) : opts_.mode;
  if (::fchmod(fd_, mode) != 0) fail(errno);
  if (opts_.durable && ::fsync(fd_) != 0) fail(errno);
  step(seams::StagedStep::Complete, target_);
  // Renamed while still locked, so no sweep takes it first. rename replaces
  // a link at the target itself, never the file behind it.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno, true);
  committed_ = true;
  ::close(std::exchange(fd_, -1));
  unregister_temp(std::exchange(slot_, -1));
  if (!opts_.durable) return;
  // The rename itself reaches the disk with the folder.
  const fs::path dir = target_.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void write_file_staged(const fs::path& target, std::string_view data, const StagedOptions& opts) {
  StagedFile f(target, opts);
  f.write(data);
  f.commit();
}

void write_atomic(const fs::path& path, std::string_view data, unsigned mode, bool create_dirs,
                  ModeOnReplace on_replace) {
  auto failed = [&](int err) { throw Error("无法写入文件 " + path.string(), {std::strerror(err)}); };
  // Where the links lead, so that the folder made and the file looked at are
  // the ones written.
  const fs::path target = resolve_write_target(path);
  const fs::path dir = target.parent_path();
  if (create_dirs && !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw Error("无法创建目录 " + dir.string(), {ec.message()});
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw Error("无法写入文件 " + path.string(), {"不是普通文件"});
    // A file its owner made read-only stays as it is, even for root (who
    // could otherwise rename over it).
    if (::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) failed(EACCES);
  }
  try {
    write_file_staged(target, data,
                      {.at_link = AtLink::WriteThrough, .mode = mode, .on_replace = on_replace, .durable = true});
  } catch (const StagedFileError& e) {
    failed(e.code());
  }
}

}  // namespace quarn::util
