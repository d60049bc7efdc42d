/*
 * Looks at paths mostly with lstat, so a symbolic link counts as itself, not as what it points to.
 * To find where a write lands, the links are followed one by one and the last name in the chain is
 * taken, whether or not anything stands there. Only a walk that breaks off throws.
 */
#include "util/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/error.h"

namespace quarn::util {

namespace fs = std::filesystem;

std::optional<fs::path> home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
  if (auto* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::vector<fs::path> link_chain(const fs::path& path, std::error_code& ec) {
  ec.clear();
  std::vector<fs::path> chain{path};
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path& p = chain.back();
    struct stat st {};
    // A missing name ends the chain without an error, which is how a dangling link resolves to its
    // target.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return chain;
    fs::path link = fs::read_symlink(p, ec);
    if (ec) return chain;
    // The link /a/cfg with text ../b/x gives /a/../b/x, left unnormalised for the system to
    // resolve.
    chain.push_back(link.is_absolute() ? link : p.parent_path() / link);
  }
  ec = std::error_code(ELOOP, std::generic_category());
  return chain;
}

fs::path resolve_write_target(const fs::path& path) {
  std::error_code ec;
  auto chain = link_chain(path, ec);
  if (ec) throw Error("无法写入文件 " + path.string(), {ec.value() == ELOOP ? std::strerror(ELOOP) : ec.message()});
  return chain.back();
}

bool lexists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_real_dir(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<fs::path> dir_entries(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  return out;
}

std::error_code rename_noreplace(const fs::path& from, const fs::path& to) {
  // The flag makes check and rename one step; EEXIST comes back when `to` is taken.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return {errno, std::generic_category()};
}

}  // namespace quarn::util
