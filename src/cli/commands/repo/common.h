#pragma once
// What the repo commands share: the repository argument in its three
// wordings, the option shapes they repeat, and field lists used by several.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"

namespace quarn::api {
struct ApiClient;
}  // namespace quarn::api
namespace quarn::core {
struct Config;
class Context;
}  // namespace quarn::core

namespace quarn::cli::repo {

inline constexpr const char* kRepoPosHelp = "仓库路径（如 org/repo），不指定则使用当前 git 目录对应的仓库";
inline constexpr const char* kRepoPosShortHelp = "仓库路径（如 org/repo），不指定则使用当前仓库";
inline constexpr const char* kRequiredRepoHelp = "仓库路径（如 org/repo）";

// REPO as an optional positional (required ones add .required_()).
inline Arg repo_pos(const char* help = kRepoPosHelp) { return defs::pos("repo", "REPO", help); }
// --repo on commands whose positional is something else; the same meaning
// as the global one, declared here so that help lists it with the command.
inline Arg repo_opt() { return defs::opt("repo", "REPO", kRepoPosShortHelp).shadows_global_(); }

// An option taking an explicit true / false.
inline Arg bool_opt(const char* long_name, const char* value_name, const char* help) {
  return defs::opt(long_name, value_name, help).type_(ValueType::Bool);
}
inline Arg u8_opt(const char* long_name, const char* value_name, const char* help) {
  return defs::opt(long_name, value_name, help).range(ValueType::U8, 0, 255);
}

// The positionals that several sub-commands of one group take.
inline Arg branch_pos() { return defs::pos("branch", "BRANCH", "分支名").required_(); }
inline Arg tag_pos() { return defs::pos("tag", "TAG", "Tag 名").required_(); }
inline Arg username_pos() { return defs::pos("username", "USERNAME", "用户名").required_(); }

// The page option of the paged lists.
inline Arg page_opt() { return defs::i64_opt("page", "PAGE", "页码（默认 1）", DefaultConst::I64_1); }

// A member as `member list` and `member all` print it.
inline std::string member_fields_help() {
  return defs::fields({"access_level", "appearance", "avatar", "created_at", "email", "email_verification", "freeze",
                       "id", "inviter", "join_time", "locked", "member_channel", "nickname", "type", "username",
                       "verified", "verified_expire_in"});
}

// --ref of the template commands (gitignore / license).
inline Arg template_ref_opt() {
  return defs::opt("git_ref", "ref", "GIT_REF", "指定分支或 commit（默认仓库默认分支）");
}

// The JSON field block of the four ranking boards.
inline std::string rank_fields_help() {
  return defs::sections({{"顶层", {"rank_list", "updated_at"}},
                         {"rank_list[]",
                          {"created_at",
                           "description",
                           "display_module",
                           "flags",
                           "fork_count",
                           "forked_from_repo",
                           "freeze",
                           "id",
                           "increase_fork",
                           "increase_star",
                           "language",
                           "languages",
                           "last_update_nickname",
                           "last_update_username",
                           "last_updated_at",
                           "license",
                           "mark_count",
                           "name",
                           "npc_builded_count",
                           "npc_created_pull_count",
                           "npc_merged_pull_count",
                           "open_issue_count",
                           "open_pull_request_count",
                           "path",
                           "second_languages",
                           "site",
                           "skill_scan_status",
                           "star_count",
                           "stared",
                           "status",
                           "tags",
                           "topics",
                           "updated_at",
                           "visibility_level",
                           "web_url",
                           "weight_score"}}});
}

// Ranking boards: the period option first, then these three.
inline Arg rank_language_opt() { return defs::opt("language", "LANGUAGE", "编程语言过滤").short_('l'); }
inline Arg rank_flags_opt() { return defs::opt("flags", "FLAGS", "仓库类型 flags 过滤"); }
inline Arg rank_top_opt(const char* help) {
  return defs::i64_opt("top_n", "top", "TOP_N", help, DefaultConst::I64_10).short_('n');
}

// Branch protection: the rule id, and the rule switches that `create` takes
// as flags and `update` as true / false.
inline Arg rule_id_pos() { return defs::pos("id", "ID", "规则 ID").required_(); }

struct RuleSwitch {
  const char* long_name;
  const char* value_name;
  const char* help;
};
inline constexpr RuleSwitch kAllowPushes{"allow-pushes", "ALLOW_PUSHES", "允许所有人推送"};
inline constexpr RuleSwitch kAllowMasterPushes{"allow-master-pushes", "ALLOW_MASTER_PUSHES", "仅允许管理员推送"};
inline constexpr RuleSwitch kAllowForcePushes{"allow-force-pushes", "ALLOW_FORCE_PUSHES", "允许所有人强制推送"};
inline constexpr RuleSwitch kAllowMasterForcePushes{"allow-master-force-pushes", "ALLOW_MASTER_FORCE_PUSHES",
                                                    "仅允许管理员强制推送"};
inline constexpr RuleSwitch kRequirePr{"require-pr", "REQUIRE_PR", "必须通过 PR 推送代码"};
inline constexpr RuleSwitch kRequireReview{"require-review", "REQUIRE_REVIEW", "需要代码评审"};
inline constexpr RuleSwitch kRequireMasterApprove{"require-master-approve", "REQUIRE_MASTER_APPROVE", "需管理员批准"};
inline constexpr RuleSwitch kRequireStatusChecks{"require-status-checks", "REQUIRE_STATUS_CHECKS", "需通过状态检查"};
inline constexpr RuleSwitch kRequireLinearHistory{"require-linear-history", "REQUIRE_LINEAR_HISTORY", "仅允许线性提交"};
inline Arg rule_flag(const RuleSwitch& s) { return defs::flag(s.long_name, s.help); }
inline Arg rule_bool_opt(const RuleSwitch& s) { return bool_opt(s.long_name, s.value_name, s.help); }
inline Arg review_count_opt() { return u8_opt("review-count", "REVIEW_COUNT", "评审者数量 [1, 5]"); }
inline Arg review_ratio_opt() { return u8_opt("review-ratio", "REVIEW_RATIO", "评审通过率 [1, 100]"); }

// ---- local git (common.cpp) ------------------------------------------------

// Runs `git args...` in `dir`, a folder the command makes (a new repository's),
// as a run on the program's own folder: a GIT_DIR or the like the caller
// exported plays no part. Its output is captured and credential prompts are
// off, so it can never wait on a terminal nobody watches. Throws
// "执行 git {first} 失败：{why}" when git cannot start and
// "git {args} 退出码 {n}：{stderr}" when it ends unsuccessfully (-1: a signal).
void run_git_command(const std::filesystem::path& dir, const std::vector<std::string>& args);

// The part of a repository path after its last "/" (the whole path without one).
std::string last_segment(std::string_view path);

// ---- templates (common.cpp) -------------------------------------------------

enum class TemplateKind { Gitignore, License };

struct TemplateKindInfo {
  std::string_view suffix;      // ".gitignore" / ".txt"
  std::string_view config_key;  // "gitignore_repo" / "license_repo"
  std::string_view default_repo;
};
const TemplateKindInfo& template_kind_info(TemplateKind kind);

// --repo as given, else the [templates] key of the configuration, else the default.
std::string resolve_template_repo(TemplateKind kind, const std::optional<std::string>& repo_option,
                                  const core::Config& config);

// The name trimmed, one trailing `suffix` removed.
std::string template_stem(std::string_view name, std::string_view suffix);

// `Some("tree")` / `None`: how messages show a content type.
std::string debug_type(const std::optional<std::string>& type);

// The bytes of a base64 text (standard alphabet, canonical padding). Line
// breaks and other ASCII blanks are dropped first: the platform wraps long
// contents. Throws quarn::Error "base64 解码失败：{why}".
std::string decode_base64_content(std::string_view text);

// The decoded template text; throws "base64 解码失败：…" or "UTF-8 解码失败：…".
std::string decode_template_text(const std::optional<std::string>& content);

// One template file from `templates_dir` of `template_repo` on the default
// branch. Throws "模板 `{stem}` 在 {repo} 中不存在", "路径 `{}` 不是文件（type={}）",
// the decoding errors, or the request's ApiError.
// `repo gitignore|license list` and `view`, one body for both kinds.
struct TemplateListArgs {
  const std::optional<std::string>& repo;
  const std::optional<std::string>& git_ref;
  bool featured = false;  // licences only
};
void run_template_list(const core::Context& ctx, TemplateKind kind, const TemplateListArgs& a);
struct TemplateViewArgs {
  const std::string& name;
  bool web = false;
  const std::optional<std::string>& repo;
  const std::optional<std::string>& git_ref;
};
void run_template_view(const core::Context& ctx, TemplateKind kind, const TemplateViewArgs& a);

std::string fetch_repo_template_file(const api::ApiClient& client, std::string_view template_repo,
                                     std::string_view templates_dir, std::string_view name, std::string_view suffix);

}  // namespace quarn::cli::repo
