#pragma once
// What the commit commands share: the commit a command acts on, the
// resolution of any reference to a full SHA, and the commit table.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/git.h"
#include "cli/kit/def_helpers.h"

namespace quarn::api {
struct ApiClient;
}

namespace quarn::cli::commit {

inline constexpr const char* kShaHelp = "commit SHA（支持短 SHA / 分支 / tag）";

inline Arg sha_pos() { return defs::pos("sha", "SHA", kShaHelp); }

// Exactly 40 ASCII hexadecimal digits, either case.
bool is_full_sha(std::string_view ref);
// Two SHAs name the same commit: full SHAs compare without regard to case.
bool same_sha(std::string_view a, std::string_view b);

// A full SHA for `ref`: a full SHA as it is (no request), anything else
// through the commit lookup. Throws "无法解析 commit 引用 `{}`：{}；请传完整
// SHA、分支名或 tag".
std::string resolve_commit_sha(const api::ApiClient& c, std::string_view repo, std::string_view ref);

// The first seven characters of each parent SHA that is present, in order.
std::vector<std::string> short_parent_shas(const std::optional<std::vector<api::CommitParent>>& parents);

// "<空响应>", or the first 200 bytes as UTF-8 with invalid sequences replaced.
std::string response_preview(std::string_view body);

// The first line of a commit message ("\r" before the line break dropped).
std::string subject_line(std::string_view message);

// SHA / AUTHOR / DATE / MESSAGE, one row per commit, on standard output.
void print_commit_table(const Context& ctx, const std::vector<api::Commit>& commits);

}  // namespace quarn::cli::commit
