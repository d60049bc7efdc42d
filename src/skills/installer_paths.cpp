// Where a skill goes and the refusals that keep its files inside the base.
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "skills/installer.h"
#include "skills/installer_internal.h"
#include "util/error.h"
#include "util/inside.h"
#include "util/paths.h"

namespace quarn::skills {

namespace fs = std::filesystem;

namespace detail {

fs::path resolved(const fs::path& p) {
  std::error_code ec;
  // Made absolute first, because weakly_canonical can leave a relative path relative when its
  // first part does not exist, and such a result would not compare with an absolute one.
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p) : r;
}

void ensure_inside_base(const fs::path& base, const fs::path& target) {
  // Both sides are resolved, so a base that is itself reached through a link still matches. With
  // base /p and /p/.agents linked to /data, the target /p/.agents/skills/x resolves to
  // /data/skills/x and is refused.
  if (!util::is_within(resolved(target), resolved(base)))
    throw Error(
        fmt::format("拒绝写入 {}：其上级目录是指向安装根目录 {} 之外的符号链接", target.string(), base.string()));
}

bool same_path(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  // Compares the parts as written, without touching the disk; paths with different numbers of
  // parts are unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void refuse_plain_name(std::string_view name) {
  if (!is_plain_skill_name(name))
    throw Error(fmt::format("skill_name '{}' 含路径分隔符或为空，拒绝安装防路径穿越", name));
}

fs::path file_place(const std::string& rel) {
  const util::RelVerdict v = util::check_relative(rel, "\\");
  if (v.fault == util::RelFault::BadChar || v.fault == util::RelFault::Absolute)
    throw Error(fmt::format("skill 文件路径 '{}' 不是相对路径，拒绝安装防路径穿越", rel));
  // `dot` is tested beside the fault, so a "." segment is refused even when no fault is reported.
  if (v.fault == util::RelFault::Climbs || v.dot)
    throw Error(fmt::format("skill 文件路径 '{}' 含 '.' 或 '..' 段，拒绝安装防路径穿越", rel));
  if (v.fault == util::RelFault::Empty) throw Error(fmt::format("skill 文件路径 '{}' 为空", rel));
  // Empty parts ("a//b") name the same place as the path without them.
  return v.clean;
}

void ensure_creatable(const fs::path& dir, std::string_view message, const fs::path& shown) {
  // Climbs to the nearest part that exists: if only /p exists, /p/.agents/skills takes three looks
  // and passes, while a plain file at /p/.agents throws.
  for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode))
        throw Error(fmt::format(fmt::runtime(message), shown.string()),
                    {std::make_error_code(std::errc::not_a_directory).message()});
      return;
    }
    // The root is its own parent, so without this the loop would not end there; a relative path
    // ends at the empty path instead.
    if (p == p.parent_path()) return;
  }
}

bool leads_to(const fs::path& link, const fs::path& dir) {
  struct stat a, b;
  // Device and inode together identify a folder; if either path cannot be followed, as with a
  // dangling link, the answer is false.
  return ::stat(link.c_str(), &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace detail

using detail::resolved;

bool is_plain_skill_name(std::string_view name) { return util::is_plain_name(name, "\\"); }

fs::path resolve_install_base(const InstallScope& scope) {
  switch (scope.kind) {
    case InstallScope::Dir: return scope.dir;
    case InstallScope::User: {
      auto home = util::home_dir();
      if (!home) throw Error("无法解析用户 home 目录（HOME 环境变量未设？）");
      return *home;
    }
    case InstallScope::Project: break;
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) throw Error("无法获取当前工作目录", {ec.message()});
  for (fs::path dir = cwd;; dir = dir.parent_path()) {
    // The nearest .git wins, whether folder, file or link: from /p/src/x with /p/.git the base is
    // /p. With none up to the root, the current folder is used.
    if (util::lexists(dir / ".git")) return dir;
    if (dir == dir.parent_path() || dir.empty()) break;
  }
  return cwd;
}

fs::path canonical_skill_dir(const fs::path& base, std::string_view name) {
  // The name must be plain already: appending one that starts with "/" would discard the base.
  return base / ".agents" / "skills" / std::string(name);
}

fs::path agent_skill_dir(const fs::path& base, const AgentSpec& agent, std::string_view name) {
  return base / std::string(agent.project_skills_dir) / std::string(name);
}

bool is_canonical_place(const fs::path& agent_dir, const fs::path& canonical) {
  if (detail::same_path(agent_dir, canonical)) return true;
  // Only the parents are resolved. An agent folder that is itself a link to the canonical folder
  // therefore gives false and is handled as a link of its own.
  return agent_dir.filename() == canonical.filename() &&
         resolved(agent_dir.parent_path()) == resolved(canonical.parent_path());
}

bool parent_leaves_base(const fs::path& base, const fs::path& dir) {
  // The last part is left unresolved, so a link at `dir` leading outside the base does not count,
  // only its parent's place.
  return !util::is_within(resolved(dir.parent_path()), resolved(base));
}

fs::path staging_root(const fs::path& base) { return base / ".agents" / ".quarnctl-staging"; }

}  // namespace quarn::skills
