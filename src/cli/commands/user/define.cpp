/*
 * Declares the user command group: its subcommands, their arguments and their help texts, without
 * attaching any handler. define_user creates the top-level command and passes it through
 * add_user_subcommands, which appends the subcommands one by one. Small helpers supply what
 * several of them share, such as the profile field list and the shape of the two follow lists. In
 * the four-argument form of opt, the first text is the argument's id and the second the long
 * option, so "order_by" is typed as --order-by.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Help text shared by me and show, which both describe a profile. The names are listed by hand, so
// a change to the profile record has to be repeated here.
std::string profile_fields() {
  return fields({"address", "appearance", "appreciate_status", "avatar", "bio", "company", "created_at", "email",
                 "follow_count", "follow_mission_count", "follow_repo_count", "follower_count", "freeze", "gender",
                 "group_count", "id", "identity_providers", "is_following", "location", "locked", "mission_count",
                 "nickname", "public_mission_count", "public_registry_count", "public_repo_count", "readme_repo_path",
                 "registry_count", "repo_count", "reward_amount", "reward_count", "site", "stars_count", "type",
                 "username", "verified", "verified_expire_in", "social_mp", "social_mp_qrcode"});
}

// For commands where USERNAME may be left out; show has its own text because its name is required.
const char* kOptionalUser = "用户名（不指定则查看当前用户）";

// followers and following differ only in name and description, so both are built here. The range
// covers the whole of uint32_t, the type of the limit field in the argument records, and the
// default is handed over as text.
Command follow_list(const char* name, const char* about) {
  return Command(name)
      .about_(about)
      .after_help_(fields({"freeze", "is_following", "locked", "nickname", "username"}))
      .arg(pos("username", "USERNAME", kOptionalUser))
      .arg(opt("limit", "limit", "LIMIT", "最大数量")
               .short_('L')
               .range(ValueType::U32, 0, UINT32_MAX)
               .default_(default_text(DefaultConst::U32_100)));
}

}  // namespace

// Takes the command by value and returns it, so the caller has to use the result. The subcommands
// are added in the same order as the words array of UserCommand.
Command add_user_subcommands(Command user) {
  user.add_sub(Command("me").about_("查看当前用户档案").after_help_(profile_fields()));
  // The only subcommand here with a required positional argument.
  user.add_sub(Command("show")
                   .about_("查看指定用户档案")
                   .after_help_(profile_fields())
                   .arg(pos("username", "USERNAME", "用户名（必填）").required_()));
  // No option is marked required, so the declaration alone also accepts an update without any
  // field. Two ids differ from their option by more than the dash: readme_repo_path is typed as
  // --readme-repo, with social_mp and social_mp_qrcode merely swapping underscores for dashes.
  user.add_sub(Command("update")
                   .about_("更新自己的档案（仅提供的字段会被更新）")
                   .arg(opt("nickname", "nickname", "NAME", "昵称"))
                   .arg(opt("bio", "bio", "TEXT", "个人简介"))
                   .arg(opt("company", "company", "COMPANY", "公司"))
                   .arg(opt("location", "location", "LOCATION", "所在地（城市）"))
                   .arg(opt("address", "address", "ADDRESS", "详细地址"))
                   .arg(opt("site", "site", "URL", "个人网站"))
                   .arg(opt("name", "name", "NAME", "真实姓名"))
                   .arg(opt("social_mp", "social-mp", "SOCIAL_MP", "社交媒体公众号"))
                   .arg(opt("social_mp_qrcode", "social-mp-qrcode", "URL", "社交媒体公众号二维码（URL）"))
                   .arg(opt("readme_repo_path", "readme-repo", "PATH", "README 仓库路径（格式：`user/repo`）")));
  user.add_sub(Command("emails")
                   .about_("列出自己的邮箱")
                   .after_help_(fields({"contact_email", "email", "emails", "system_email", "system_email_contact"})));
  user.add_sub(follow_list("followers", "查看粉丝列表"));
  user.add_sub(follow_list("following", "查看关注列表"));
  // possible() limits --order-by to the five listed fields, while --search takes free text.
  user.add_sub(Command("starred-repos")
                   .about_("列出 Star 仓库")
                   .after_help_(fields({"access", "created_at", "description", "display_module", "flags", "fork_count",
                                        "forked_from_repo", "freeze", "id", "language", "languages",
                                        "last_update_nickname", "last_update_username", "last_updated_at", "license",
                                        "mark_count", "name", "npc_builded_count", "npc_created_pull_count",
                                        "npc_merged_pull_count", "open_issue_count", "open_pull_request_count", "path",
                                        "pinned", "pinned_time", "second_languages", "site", "skill_scan_status",
                                        "star_count", "star_time", "stared", "status", "tags", "topics", "updated_at",
                                        "visibility_level", "web_url"}))
                   .arg(pos("username", "USER", kOptionalUser))
                   .arg(opt("search", "search", "KW", "按关键词搜索仓库"))
                   .arg(opt("order_by", "order-by", "FIELD", "排序字段")
                            .possible({"created_at", "last_updated_at", "stared_time", "stars", "forks"})));
  // The date is optional here, with the current month named as default in the help, whereas
  // activity-detail requires one.
  user.add_sub(Command("activities")
                   .about_("查看活动汇总")
                   .after_help_(fields({"code_review_count", "code_reviews", "commit_count", "commits", "group_count",
                                        "groups", "issues", "issues_count", "private_score", "pull_request_count",
                                        "pull_requests", "repo_count", "repos"}))
                   .arg(pos("username", "USERNAME", kOptionalUser))
                   .arg(opt("date", "date", "DATE", "查询日期（格式 yyyyMM 或 yyyyMMdd，默认当月）").short_('d')));
  // Uses sections instead of fields because the reply is keyed by date: the listed names sit one
  // level down, inside each day's object, and the added note explains the top-level keys.
  user.add_sub(Command("calendar")
                   .about_("查看用户活跃日历")
                   .after_help_(sections({{"<日期>",
                                           {"commit_count", "issues_count", "pr_count", "score", "valid_cr_count",
                                            "valid_pr_count"}}}) +
                                "\n\n顶层 key 为日期字符串（如 20260101）。")
                   .arg(pos("username", "USERNAME", kOptionalUser))
                   .arg(opt("year", "year", "YYYY", "查询年份（默认当前年）")));
  // Type, repository and date are all required; only the user can be left out.
  user.add_sub(Command("activity-detail")
                   .about_("查看仓库活动详情")
                   .arg(pos("username", "USERNAME", kOptionalUser))
                   .arg(opt("activity_type", "type", "ACTIVITY_TYPE", "活动类型（commit/pr/issue/review）").short_('t').required_())
                   .arg(opt("repo", "repo", "REPO", "仓库路径").short_('r').required_())
                   .arg(opt("date", "date", "DATE", "查询日期（格式 yyyyMM 或 yyyyMMdd）").short_('d').required_()));
  return user;
}

// as_group() is applied before the subcommands are added.
Command define_user() { return add_user_subcommands(top_level_command("user").as_group()); }

}  // namespace quarn::cli
