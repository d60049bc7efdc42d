// Whose the folders at a skill's places are, and the refusals of those that
// are not this program's.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "skills/fetcher.h"
#include "skills/frontmatter.h"
#include "skills/installer.h"
#include "skills/installer_internal.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/paths.h"

namespace quarn::skills {
namespace {

namespace fs = std::filesystem;
using detail::resolved;

// Whether the agent folder is a link this program made (to the canonical folder).
bool is_our_link(const fs::path& agent_dir, const fs::path& canonical) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(agent_dir, ec))) return false;
  fs::path target = fs::read_symlink(agent_dir, ec);
  if (ec) return false;
  if (detail::same_path(target, canonical)) return true;
  return resolved(target.is_absolute() ? target : agent_dir.parent_path() / target) == resolved(canonical);
}

const YamlNode* value_of(const YamlNode& map, std::string_view key) {
  if (map.kind != YamlNode::Mapping) return nullptr;
  for (const auto& [k, v] : map.pairs)
    if (k.kind == YamlNode::String && k.scalar == key) return &v;
  return nullptr;
}

bool is_text(const YamlNode* n, std::string_view text) { return n && n->kind == YamlNode::String && n->scalar == text; }

// Whether the folder's SKILL.md (a regular file, not a link) carries the stamp.
bool carries_stamp(const fs::path& dir, const SkillOrigin& origin) {
  // Well above what a stamped skill file may hold: a larger one is no install.
  constexpr std::size_t kMaxStamped = 2 * kMaxFileBytes;
  const util::BoundedRead md = util::read_file_bounded(dir / "SKILL.md", kMaxStamped, {.follow_links = false});
  if (!md) return false;
  const std::string& text = md.bytes;
  try {
    const Frontmatter fm = parse_frontmatter(text);
    const YamlNode* meta = value_of(fm.yaml, "metadata");
    return meta && is_text(value_of(*meta, "quarn-repo"), origin.repo) &&
           is_text(value_of(*meta, "quarn-path"), origin.skill_path);
  } catch (const std::exception&) {
    return false;
  }
}

enum class Kind { Missing, Link, Dir, Other, Unknown };

Kind kind_of(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return S_ISDIR(st.st_mode) ? Kind::Dir : Kind::Other;
}

}  // namespace

std::vector<detail::AgentPlace> detail::check_install(const fs::path& base, const fs::path& canonical,
                                                      const std::vector<const AgentSpec*>& agents,
                                                      const AgentFolderPolicy& policy) {
  ensure_inside_base(base, canonical);
  ensure_creatable(canonical.parent_path(), "创建 skill 目录失败：{}", canonical);
  // The lock file records no base, so a canonical folder of this name may be
  // the user's own or another skill's: only this skill's is replaced unasked.
  if (!policy.force && canonical_folder_owner(canonical, policy.origin) == FolderOwner::Foreign)
    throw Error(fmt::format("skill 目录已存在且不是 quarnctl 创建的：{}\n\n提示：确认可以覆盖后{}", canonical.string(),
                            policy.take_over_hint));
  std::vector<AgentPlace> out;
  for (const AgentSpec* a : agents) {
    fs::path dir = agent_skill_dir(base, *a, canonical.filename().string());
    if (is_canonical_place(dir, canonical)) {
      out.push_back({a, dir, true});
      continue;
    }
    ensure_inside_base(base, dir.parent_path());
    ensure_creatable(dir.parent_path(), "创建父目录失败：{}", dir.parent_path());
    out.push_back({a, dir, false});
    // Agent folders that hold something this program did not make are left
    // alone unless --force says otherwise.
    if (!util::lexists(dir) || policy.force || is_our_link(dir, canonical)) continue;
    std::error_code ec;
    bool real_dir = !fs::is_symlink(fs::symlink_status(dir, ec)) && fs::is_directory(dir, ec);
    // The entry says this program copied the agent's folder, but the entry
    // records no base: the folder here is that copy only with its stamp.
    bool copied = std::find(policy.copied_by_us.begin(), policy.copied_by_us.end(), a->id) != policy.copied_by_us.end();
    if (real_dir && copied && carries_stamp(dir, policy.origin)) continue;
    throw Error(fmt::format("agent 目录已存在且不是 quarnctl 创建的：{}\n\n提示：确认可以覆盖后{}", dir.string(),
                            policy.take_over_hint));
  }
  return out;
}

FolderOwner canonical_folder_owner(const fs::path& canonical, const SkillOrigin& origin) {
  switch (kind_of(canonical)) {
    case Kind::Missing: return FolderOwner::Missing;
    case Kind::Unknown: return FolderOwner::Ours;
    case Kind::Dir: return carries_stamp(canonical, origin) ? FolderOwner::Ours : FolderOwner::Foreign;
    default: return FolderOwner::Foreign;  // this program makes the canonical folder a real one
  }
}

FolderOwner agent_folder_owner(const fs::path& dir, const fs::path& canonical, FolderOwner canonical_owner,
                               const SkillOrigin& origin) {
  switch (kind_of(dir)) {
    case Kind::Missing: return FolderOwner::Missing;
    case Kind::Unknown: return FolderOwner::Ours;
    case Kind::Link:
      return canonical_owner != FolderOwner::Foreign && is_our_link(dir, canonical) ? FolderOwner::Ours
                                                                                    : FolderOwner::Foreign;
    case Kind::Dir: return carries_stamp(dir, origin) ? FolderOwner::Ours : FolderOwner::Foreign;
    case Kind::Other: return FolderOwner::Foreign;
  }
  return FolderOwner::Foreign;
}

}  // namespace quarn::skills
