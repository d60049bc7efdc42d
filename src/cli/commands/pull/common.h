#pragma once
// What the pr commands share: the PR number, the option shapes they repeat,
// the platform's word for a merge style, the cell and line texts of lists,
// status lines, and the one way they run git.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pulls.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"
#include "util/process.h"

namespace quarn::api {
struct ApiClient;
}

namespace quarn::cli::pull {

inline Arg number_pos() { return defs::pos("number", "NUMBER", "PR 编号").required_(); }

inline constexpr const char* kWorkModeHelp =
    "开启 NPC 工作模式（评论中需 @ NPC；授予其写代码 / 推分支 / 发 PR 权限，需开发者及以上权限）";

// The text the platform expects for a merge style.
inline std::string_view merge_style_name(MergeStyle s) { return value_enum_word(s); }

// ---- texts -----------------------------------------------------------------

// The text an error shows in a per-item status line (the API error's display text).
std::string error_text(const std::exception& e);
std::string error_text(const std::exception_ptr& e);

// "{web}{repo}/-/pulls/{number}".
std::string pull_web_url(const api::ApiClient& c, std::string_view repo, std::string_view number);

// A signed 64-bit decimal (optional "+" or "-", digits only); none otherwise.
std::optional<std::int64_t> parse_i64(std::string_view s);
// The same, throwing the integer-parse error ("invalid digit found in string" and the like).
std::int64_t parse_i64_or_throw(std::string_view s);

// The text before the first line break, one trailing "\r" removed.
std::string first_line(std::string_view s);
// The first `n` characters (all when shorter).
std::string prefix_chars(std::string_view s, std::size_t n);
std::string strip_heads_prefix(std::string_view ref);

bool pull_is_merged(const std::optional<bool>& is_merged, const std::optional<std::string>& mergeable_state);
std::string pull_state_label(const api::PullRequest& p);
std::string pull_labels_cell(const api::PullRequest& p);
// "0" for none or zero, else prefix and count.
std::string prefixed_count(std::optional<std::int64_t> n, std::string_view prefix);
// At most 40 characters: 39 and "…" when longer.
std::string truncate_title(std::string_view title);
// "{repo path or name}:{branch}" or the branch alone; "-" without a ref.
std::string pull_ref_label(const api::PullRef& r);
// "{nickname} ({username})" or the username ("-" when absent).
std::string user_display_name(const api::UserInfo& u);

bool pull_head_is_branch(std::string_view branch, const api::PullRequest& p);

// ---- output ----------------------------------------------------------------

void print_pull_status_line(const Context& ctx, const api::PullRequest& p);
void print_pull_status_section(const Context& ctx, std::string_view title, const std::vector<api::PullRequest>& list,
                               std::string_view empty);

// ---- state changes ---------------------------------------------------------

// Sets each PR of `numbers` to `state` ("closed", "open"), first posting
// `comment` when one is given (its failure only warns). `verb` names the
// change in the messages ("关闭"), `comment_note` says the change goes on
// after a failed comment ("关闭动作继续"). A PR that fails does not stop the
// others; at the end "{n} 个 PR {verb}失败" is thrown when any failed.
void set_pull_states(const Context& ctx, const std::vector<std::string>& numbers,
                     const std::optional<std::string>& comment, std::string_view state, std::string_view verb,
                     std::string_view comment_note);

// ---- git -------------------------------------------------------------------

// Runs git with `args` in the current folder, output captured and never
// prompting; throws "无法执行 git 命令（PATH 中可能没有 git？）" when it cannot
// start. Its status is the caller's to judge.
util::ProcessResult run_git(const std::vector<std::string>& args);

// run_git that also throws "git [\"a\", \"b\"] 失败：{stderr}" when it fails.
void run_git_checked(const std::vector<std::string>& args);

}  // namespace quarn::cli::pull
