/*
 * Gives the skill commands one wording for their common options and one way to read them. The Arg
 * builders define the options, scope_of turns the parsed scope and dir into an install scope, and
 * join_names formats lists for messages.
 */
#pragma once
// Help texts and arguments several skill commands share.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cli/kit/def_helpers.h"
#include "skills/installer.h"
#include "util/error.h"

namespace quarn::cli::skill {

inline constexpr const char* kRepoHelp = "QUARN 三段路径 `owner/group/repo` 或完整 URL；支持 `@<ref>` 后缀";
inline constexpr const char* kAgentHelp = "目标 agent（comma 分隔，如 `claude-code,windsurf`；不指定则 auto-detect）";
inline constexpr const char* kScopeHelp = "安装 scope: `project`（默认，当前 git repo root）或 `user`（home dir）";
inline constexpr const char* kCopyHelp = "用 copy 而非 symlink（Windows 上自动 fallback 也走 copy）";

// Accepts any number of names, including none; a command that needs one adds required_().
inline Arg skills_arg(const char* help) { return defs::pos("skills", "SKILL", help).multiple_(); }
inline Arg scope_arg(const char* help) { return defs::opt("scope", "SCOPE", help).default_("project"); }
inline Arg dir_arg(const char* help) { return defs::opt("dir", "PATH", help).type_(ValueType::Path); }
inline Arg agent_arg() { return defs::opt("agent", "LIST", kAgentHelp); }
// Giving both --agent and --all-agents is a conflict, declared on this side only.
inline Arg all_agents_arg() { return defs::flag("all-agents", "装到所有已 detect 的 agent").conflicts({"agent"}); }

// --dir wins; otherwise --scope names the base.
inline skills::InstallScope scope_of(const std::string& scope, const std::optional<std::filesystem::path>& dir) {
  // Checked first, so with --dir the scope text is not even validated.
  if (dir) return {skills::InstallScope::Dir, *dir};
  if (scope == "project") return {skills::InstallScope::Project, {}};
  if (scope == "user") return {skills::InstallScope::User, {}};
  throw Error(fmt::format("--scope 必须是 'project' 或 'user'，实际：'{}'", scope));
}

// Joins texts with ", ".
template <class Range, class Fn>
std::string join_names(const Range& r, Fn&& fn, std::string_view sep = ", ") {
  std::string out;
  for (const auto& x : r) {
    // The separator waits until there is text, so nothing leads or trails and an empty range gives
    // "".
    if (!out.empty()) out += sep;
    out += fn(x);
  }
  return out;
}

}  // namespace quarn::cli::skill
