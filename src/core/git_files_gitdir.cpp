/*
 * Reads files up to a bound, tells paths apart by kind and decides whether a folder is a git
 * directory. is_git_directory tests HEAD, then takes the folder from common_dir to look for
 * objects and refs, so a worktree is judged by the folder it shares. A plain no is false, while a
 * commondir that cannot be read or resolved is an error text, which lets the caller tell the two
 * apart.
 */
#include "core/git_files_gitdir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/git_files_syntax.h"
#include "util/bounded_read.h"
#include "util/fd.h"

namespace quarn::core::git_files_detail {

Read read_file(const std::string& path, std::size_t limit, std::string& out) {
  util::BoundedRead r = util::read_file_bounded(path, limit);
  switch (r.end) {
    case util::ReadEnd::Whole: out = std::move(r.bytes); return Read::Ok;
    case util::ReadEnd::Absent: return Read::Absent;
    case util::ReadEnd::Failed:
      if (r.error == ENOTDIR) return Read::Absent;
      if (r.error == EACCES) return Read::Denied;
      return Read::Failed;
    // `out` is written on Ok alone, so after any other result it still holds what the caller put
    // there.
    case util::ReadEnd::NotRegular:
    case util::ReadEnd::PastBound: break;
  }
  return Read::Failed;
}

Kind kind_of(const std::string& path, struct stat* st_out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? Kind::Missing : errno == ENOTDIR ? Kind::NotDir : Kind::Error;
  if (st_out) *st_out = st;
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Dir;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return Kind::Other;
}

std::string join(const std::string& dir, std::string_view name) {
  std::string p = dir;
  // An empty dir counts as the root: "" and "HEAD" give "/HEAD".
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

std::optional<std::string> real_path(const std::string& p) {
  char buf[PATH_MAX];
  // realpath needs the whole path to exist, so a dangling target gives none.
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool hex_id(std::string_view s) { return s.size() == 40 && std::all_of(s.begin(), s.end(), g_hex); }

namespace {

// validate_headref: a HEAD that git takes as the sign of a git directory.
bool valid_headref(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    char buf[256];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    // readlink adds no terminator, hence the bytes are compared by count; a failed call gives -1
    // and is refused here too. The link's target need not exist.
    return n >= 5 && std::memcmp(buf, "refs/", 5) == 0;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[256];
  const auto n = util::read_full(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (!n) return false;
  std::string_view b(buf, *n);
  if (b.starts_with("ref:")) {
    b.remove_prefix(4);
    while (!b.empty() && g_space(b.front())) b.remove_prefix(1);
    if (b.starts_with("refs/")) return true;
  }
  // A detached HEAD: what follows the first forty characters, such as a line feed, is not looked
  // at.
  return b.size() >= 40 && std::all_of(b.begin(), b.begin() + 40, g_hex);
}

}  // namespace

// The folder holding objects, refs and config: `commondir` when the git
// directory names one (a worktree), else the git directory itself.
std::expected<std::string, std::string> common_dir(const std::string& gitdir) {
  std::string text;
  auto path = join(gitdir, "commondir");
  switch (read_file(path, kSmallLimit, text)) {
    case Read::Absent: return gitdir;
    case Read::Ok: break;
    default: return Doubt("unreadable " + path);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return Doubt("empty " + path);
  // A relative text starts at the git directory: "../.." in /r/.git/worktrees/w resolves to
  // /r/.git.
  auto target = text.front() == '/' ? text : join(gitdir, text);
  auto real = real_path(target);
  if (!real) return Doubt("commondir target " + target);
  return *real;
}

// is_git_directory: HEAD, then objects and refs in the common folder.
std::expected<bool, std::string> is_git_directory(const std::string& dir) {
  // HEAD goes first, so a folder without a valid one is a plain no even when its commondir is
  // unreadable.
  if (!valid_headref(join(dir, "HEAD"))) return false;
  auto common = common_dir(dir);
  if (!common) return Doubt(common.error());
  if (::access(join(*common, "objects").c_str(), X_OK) != 0) return false;
  if (::access(join(*common, "refs").c_str(), X_OK) != 0) return false;
  return true;
}

}  // namespace quarn::core::git_files_detail
