#include "cli/kit/local_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "util/error.h"
#include "util/inside.h"

namespace quarn::cli::transfer {

LocalFolder::LocalFolder(fs::path base) : base_(std::move(base)), root_(base_.empty() ? fs::path(".") : base_) {}

void LocalFolder::refuse(std::string_view rel) const {
  throw Error(fmt::format("拒绝写入 {}：路径不在目标目录 {} 之内", rel, root_.string()));
}

// Whether the link `link` (an existing path below the root) leads inside it.
bool LocalFolder::leads_inside(const fs::path& link) {
  std::error_code ec;
  if (!canonical_root_) {
    fs::path c = fs::weakly_canonical(fs::absolute(root_, ec), ec);
    // Kept only once the root exists: a root made later may resolve otherwise.
    if (fs::exists(root_, ec)) canonical_root_ = c;
    else return false;  // a link below a missing root cannot be
  }
  std::error_code cec;
  fs::path target = fs::canonical(link, cec);
  return !cec && util::is_within(target, *canonical_root_);
}

void LocalFolder::fail(const Failure& f, std::string_view rel) const {
  if (!f.error) refuse(rel);
  throw *f.error;
}

fs::path LocalFolder::check(std::string_view rel) { return resolve(rel, false); }
fs::path LocalFolder::place(std::string_view rel) { return resolve(rel, true); }

fs::path LocalFolder::resolve(std::string_view rel, bool make) {
  // "." parts and doubled slashes name the same folder: cleaned, not refused.
  const util::RelVerdict verdict = util::check_relative(rel);
  if (verdict.fault != util::RelFault::None) refuse(rel);
  const fs::path& clean = verdict.clean;

  std::lock_guard lk(mu_);
  std::error_code ec;
  if (make && !root_made_) {
    if (!fs::exists(root_, ec)) {
      fs::create_directories(root_, ec);
      if (ec) throw Error(fmt::format("创建目录 {} 失败", root_.string()), {ec.message()});
    }
    root_made_ = true;
  }
  // The folders not yet known, deepest first: usually only the file's own
  // folder, so each path costs what it is long.
  std::vector<fs::path> unknown;
  for (fs::path p = clean.parent_path(); !p.empty(); p = p.parent_path()) {
    if (folders_.contains(p.native())) break;
    if (auto f = failed_.find(p.native()); f != failed_.end()) {
      // Nothing below a failed folder can be had either: the folders in
      // between are remembered with it, so none is walked up through again.
      const Failure failure = f->second;
      for (const auto& u : unknown) failed_.emplace(u.native(), failure);
      fail(failure, rel);
    }
    if (!make && missing_.contains(p.native())) break;
    unknown.push_back(p);
  }
  // Shallowest first: an existing one (a link included) must lead inside the
  // root before anything is looked for or made in it.
  bool absent = false;
  for (auto it = unknown.rbegin(); it != unknown.rend(); ++it) {
    // `it` and every folder below it (those before it in `unknown`) fail.
    auto failing = [&](Failure f) {
      for (auto u = unknown.begin(); u != it.base(); ++u) failed_.emplace(u->native(), f);
      fail(f, rel);
    };
    if (absent) {  // below a missing folder nothing exists yet
      missing_.insert(it->native());
      continue;
    }
    const fs::path cur = root_ / *it;
    auto st = fs::symlink_status(cur, ec);
    if (!ec && fs::exists(st)) {
      if (fs::is_symlink(st) && !leads_inside(cur)) failing({});
      if (!fs::is_directory(cur, ec)) failing({Error(fmt::format("创建目录 {} 失败", cur.string()), {"不是目录"})});
      missing_.erase(it->native());
      folders_.insert(it->native());
      continue;
    }
    if (!make) {
      absent = true;
      missing_.insert(it->native());
      continue;
    }
    const int made = ::mkdir(cur.c_str(), 0777);  // less the umask
    const int err = made != 0 ? errno : 0;
    if (made != 0 && err != EEXIST)
      failing({Error(fmt::format("创建目录 {} 失败", cur.string()), {std::strerror(err)})});
    if (made != 0) {
      // Made meanwhile by someone else: looked at as an existing one.
      auto again = fs::symlink_status(cur, ec);
      if (fs::is_symlink(again) && !leads_inside(cur)) failing({});
      if (!fs::is_directory(cur, ec)) failing({Error(fmt::format("创建目录 {} 失败", cur.string()), {"不是目录"})});
    }
    missing_.erase(it->native());
    folders_.insert(it->native());
  }
  // An empty base is the current folder, and the path stays as written.
  return base_.empty() ? clean : root_ / clean;
}

fs::path contained_path(const fs::path& base, std::string_view rel, bool make_parents) {
  LocalFolder folder(base);
  return make_parents ? folder.place(rel) : folder.check(rel);
}

}  // namespace quarn::cli::transfer
