/*
 * Describes the command line of the repo command as a tree of Command and Arg values: words,
 * aliases, options, defaults, value ranges and help text, but no execution. Small builders at the
 * top fix the shape of common options, and one function for each larger group assembles its
 * subcommands from them. add_repo_subcommands hangs these groups and the simpler commands on the
 * root that define_repo supplies. After parsing, extract_repo_command turns the matches into a
 * RepoCommand. The field-name lists feed the help text on JSON output and have to be kept in step
 * with the records by hand.
 */
#include <charconv>
#include <system_error>

#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/commands/repo/args.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Two wordings for an optional repository: this longer one is the default of repo_pos and mentions
// the git directory, the short one is passed where less detail is wanted.
const char* kRepoPosHelp = "仓库路径（如 org/repo），不指定则使用当前 git 目录对应的仓库";
const char* kRepoPosShortHelp = "仓库路径（如 org/repo），不指定则使用当前仓库";
// For commands that add required_() to the repository, so the text promises no fallback to the
// current one.
const char* kRequiredRepoHelp = "仓库路径（如 org/repo）";

// Optional as built; clone, delete and transfer add required_() themselves.
Arg repo_pos(const char* help = kRepoPosHelp) { return pos("repo", "REPO", help); }
// Named form of the repository, used where the positional slot holds something else, such as a
// rule id, and by the set commands of settings. It has the same id as repo_pos, so a command
// should take one or the other, not both.
Arg repo_opt() { return opt("repo", "repo", "REPO", kRepoPosShortHelp); }
// Values may be repeated, comma-separated or both: --add-topic a,b --add-topic c yields a, b and
// c.
Arg csv_list(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).multiple_().delimiter(',');
}
// Negative numbers must be allowed explicitly, or a value such as -1 would be read as an option.
// The range is the full signed 64-bit one, so a page size or page number gets no tighter bound
// from the parser. The default is passed as text, the same form a typed value has.
Arg i64_opt(const char* id, const char* long_name, const char* value_name, const char* help, DefaultConst def) {
  return opt(id, long_name, value_name, help)
      .range(ValueType::I64, INT64_MIN, INT64_MAX)
      .allow_negative_numbers_()
      .default_(default_text(def));
}
// The range starts at 0, so negative input is refused and 4294967295 is the largest value
// accepted. Zero passes. Options that need the same range but no default, such as the clone depth,
// call range directly instead of using this builder.
Arg u32_opt(const char* id, const char* long_name, const char* value_name, const char* help, DefaultConst def) {
  return opt(id, long_name, value_name, help).range(ValueType::U32, 0, UINT32_MAX).default_(default_text(def));
}
// Takes an explicit value, unlike flag, and sets no default. An omitted option can therefore be
// told apart from false, which an update command needs in order to leave a setting unchanged.
Arg bool_opt(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).type_(ValueType::Bool);
}
// Accepts 0 to 255, so 256 is refused while parsing. As with bool_opt there is no default, and
// omission stays visible.
Arg u8_opt(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).range(ValueType::U8, 0, 255);
}

// Names for the help text of search and of the organization form of pin list, in alphabetical
// order. repo_user_fields and the list in rank_group repeat these names in full, so a field added
// here belongs in those two as well.
std::vector<std::string> repo_base_fields() {
  return {"created_at", "description", "display_module", "flags", "fork_count", "forked_from_repo", "freeze", "id",
          "language", "languages", "last_update_nickname", "last_update_username", "last_updated_at", "license",
          "mark_count", "name", "npc_builded_count", "npc_created_pull_count", "npc_merged_pull_count",
          "open_issue_count", "open_pull_request_count", "path", "second_languages", "site", "skill_scan_status",
          "star_count", "status", "tags", "topics", "updated_at", "visibility_level", "web_url"};
}

// The repository record as a user sees it: the base fields plus the per-user ones.
std::vector<std::string> repo_user_fields() {
  // Adds access, pinned, pinned_time, star_time and stared to the base names. The list is written
  // out rather than appended to the base list, which keeps the whole in alphabetical order.
  return {"access", "created_at", "description", "display_module", "flags", "fork_count", "forked_from_repo", "freeze",
          "id", "language", "languages", "last_update_nickname", "last_update_username", "last_updated_at", "license",
          "mark_count", "name", "npc_builded_count", "npc_created_pull_count", "npc_merged_pull_count",
          "open_issue_count", "open_pull_request_count", "path", "pinned", "pinned_time", "second_languages", "site",
          "skill_scan_status", "star_count", "star_time", "stared", "status", "tags", "topics", "updated_at",
          "visibility_level", "web_url"};
}

// Shared by member list and member all. member inherited has its own short list, because its
// result is an object that wraps the users.
std::vector<std::string> member_fields() {
  return {"access_level", "appearance", "avatar", "created_at", "email", "email_verification", "freeze", "id",
          "inviter", "join_time", "locked", "member_channel", "nickname", "type", "username", "verified",
          "verified_expire_in"};
}

// The limit of list has no default, so leaving it out is distinct from asking for a number. delete
// takes the asset id as its positional and the repository through --repo.
Command asset_group() {
  return Command("asset")
      .about_("管理仓库资产")
      .sub(Command("list")
               .about_("列出仓库资产")
               .after_help_(fields({"created_at", "id", "origin_path", "path", "record_type", "referer", "size_in_byte"}))
               .arg(repo_pos(kRepoPosShortHelp))
               .arg(opt("limit", "limit", "LIMIT", "最大列出数量").short_('L').range(ValueType::U64, 0, UINT64_MAX)))
      .sub(Command("delete")
               .about_("删除仓库资产")
               .arg(pos("id", "ID", "资产 ID")
                        .required_()
                        .check_([](const std::string& v) -> std::optional<std::string> {
                          // The platform keys assets by a signed 64-bit number.
                          int64_t n = 0;
                          // from_chars works on a pointer range and needs no terminator, so the
                          // check reads the string in place.
                          const char* b = v.data();
                          const char* e = v.data() + v.size();
                          // from_chars does not accept a leading plus, so one is skipped: +42 is
                          // read as 42.
                          if (b != e && *b == '+') ++b;
                          auto [p, ec] = std::from_chars(b, e, n);
                          // Three failures share one message. b == e catches empty input and a
                          // lone plus, ec catches text without digits and overflow such as
                          // 9223372036854775808, and p != e catches trailing text, as in 12x where
                          // parsing stops at the x.
                          if (b == e || ec != std::errc() || p != e) return "invalid digit found in string";
                          return std::nullopt;
                        }))
               .arg(repo_opt())
               .arg(yes_flag()))
      .as_group();
}

// These commands declare no repository argument. list and delete have the short aliases ls and rm,
// and delete is the one that also takes the confirmation flag.
Command branch_group() {
  // Returns a fresh Arg on each call, so view, delete, lock and unlock share one definition.
  // create has its own positional, because its name is for a branch that does not exist yet.
  auto branch_pos = [] { return pos("branch", "BRANCH", "分支名").required_(); };
  return Command("branch")
      .about_("管理分支")
      .sub(Command("list")
               .about_("列出分支")
               .alias("ls")
               .after_help_(fields({"commit", "locked", "name", "protected"}))
               .arg(i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100，上限 100）", DefaultConst::I64_100).short_('L'))
               .arg(i64_opt("page", "page", "PAGE", "页码（默认 1）", DefaultConst::I64_1))
               .arg(opt("query", "query", "KEYWORD", "按分支名关键字过滤").short_('q')))
      .sub(Command("view")
               .about_("查看分支详情（含最新 commit）")
               .after_help_(fields({"commit", "locked", "name", "protected"}))
               .arg(branch_pos()))
      .sub(Command("create")
               .about_("创建新分支")
               .arg(pos("name", "NAME", "新分支名").required_())
               .arg(opt("start", "start", "REF", "起始点（分支名 / commit sha / tag 名，缺省走 HEAD）").short_('s')))
      .sub(Command("delete").about_("删除分支").alias("rm").arg(branch_pos()).arg(yes_flag()))
      .sub(Command("lock").about_("锁定分支（禁止 push，临时冻结）").arg(branch_pos()))
      .sub(Command("unlock").about_("解除锁定").arg(branch_pos()))
      .as_group();
}

// The help of list has two levels because the issues sit inside an object under the key list,
// while view returns a single flat record. The rule and level filters are plain text without a set
// of possible values, so the parser lets an unknown level through. The id of view is checked as a
// signed 64-bit number.
Command code_issue_group() {
  return Command("code-issue")
      .about_("查看源码扫描问题")
      .sub(Command("list")
               .about_("列出扫描问题")
               .alias("ls")
               .after_help_(sections({{"顶层", {"list"}},
                                      {"list[]",
                                       {"author_email", "author_name", "created_at", "display_name", "file_path", "id",
                                        "line_no", "occur_version", "repo_id", "revision", "risk_level", "rule",
                                        "rule_title", "tool"}}}))
               .arg(opt("rule", "rule", "RULE", "问题规则过滤（如 `critical-risk` / `LIC_CRITICAL` / `VUL_CRITICAL`）").short_('r'))
               .arg(opt("risk_level", "risk-level", "LEVEL", "严重程度过滤（info / warning / error / fatal / all）").short_('l'))
               .arg(i64_opt("limit", "limit", "LIMIT", "每页数量（默认 50）", DefaultConst::I64_50).short_('L'))
               .arg(i64_opt("page", "page", "PAGE", "页码（默认 1）", DefaultConst::I64_1)))
      .sub(Command("view")
               .about_("查看扫描问题详情")
               .after_help_(fields({"author_email", "author_name", "created_at", "description", "display_name",
                                    "extra_msg", "file_path", "id", "ignored_at", "introduce", "line_no",
                                    "occur_version", "reopen_at", "repo_id", "revision", "risk_level", "rule",
                                    "rule_title", "state", "tool"}))
               .arg(pos("id", "ID", "问题 record ID（数字）")
                        .required_()
                        .range(ValueType::I64, INT64_MIN, INT64_MAX)
                        .allow_negative_numbers_()))
      .as_group();
}

// The words, options, short letters and defaults repeat those in contributors/top.cpp and
// contributors/trend.cpp, so a change to one description has to reach the other. The row limit is
// -n with a default of 10 for top, but -L with a default of 30 for trend. In the trend help,
// repo_data[] and users_data[] mark arrays whose elements have the listed keys.
Command contributors_group() {
  return Command("contributors")
      .about_("贡献者排行与趋势")
      .sub(Command("top")
               .about_("活跃用户排名（按仓库数 / 星数）")
               .after_help_(fields({"address", "appearance", "appreciate_status", "avatar", "bio", "company",
                                    "created_at", "email", "follow_count", "follow_mission_count", "follow_repo_count",
                                    "follower_count", "freeze", "gender", "group_count", "id", "identity_providers",
                                    "is_following", "location", "locked", "mission_count", "nickname",
                                    "public_mission_count", "public_registry_count", "public_repo_count",
                                    "readme_repo_path", "registry_count", "repo_count", "reward_amount", "reward_count",
                                    "site", "stars_count", "type", "username", "verified", "verified_expire_in",
                                    "social_mp", "social_mp_qrcode"}))
               .arg(repo_pos(kRepoPosShortHelp))
               .arg(u32_opt("top", "top", "TOP", "返回用户数量", DefaultConst::U32_10).short_('n')))
      .sub(Command("trend")
               .about_("贡献者提交趋势（按周聚合，含新增/删除行数）")
               .after_help_(sections({{"顶层", {"meta", "repo_data", "user_total", "users_data", "week_total", "with_line_counts"}},
                                      {"meta", {"gen_branch", "gen_hash", "updated_at"}},
                                      {"repo_data[]", {"a", "c", "d", "w"}},
                                      {"users_data[]", {"author", "commit_count", "weeks"}}}))
               .arg(repo_pos(kRepoPosShortHelp))
               .arg(u32_opt("limit", "limit", "LIMIT", "贡献者数量上限", DefaultConst::U32_30).short_('L'))
               .arg(flag("exclude_external", "exclude-external", "排除外部用户")))
      .as_group();
}

// list works without arguments and then means the repository root on the default branch. raw needs
// two positionals and their order is fixed, the ref before the path: file raw main src/a.c. Its
// size limit defaults to 0, which by the help text selects the platform's own limit and not an
// empty output.
Command file_group() {
  return Command("file")
      .about_("读取仓库文件")
      .sub(Command("list")
               .about_("列出仓库目录内容（或单个文件 meta）")
               .alias("ls")
               .after_help_(sections({{"顶层",
                                       {"content", "encoding", "entries", "lfs_download_url", "lfs_oid", "lfs_size",
                                        "name", "path", "sha", "size", "type"}},
                                      {"entries[]", {"name", "path", "sha", "type"}}}))
               .arg(pos("path", "PATH", "文件 / 目录路径（不传表示仓库根目录）"))
               .arg(opt("ref", "ref", "REF", "Ref（分支名 / commit sha / tag 名，缺省走默认分支）").short_('r')))
      .sub(Command("raw")
               .about_("拿文件原始内容（输出到 stdout）")
               .arg(pos("ref", "REF", "Ref（分支名 / commit sha / tag 名）").required_())
               .arg(pos("path", "PATH", "文件路径").required_())
               .arg(i64_opt("max_bytes", "max-bytes", "MAX_BYTES", "文件大小上限（字节，0 表示用 gitConfig.RawFileLimitInByte 默认值）",
                            DefaultConst::I64_0)))
      .sub(Command("head").about_("查仓库默认分支（HEAD）").after_help_(fields({"name", "protected"})))
      .as_group();
}

// The texts in which the gitignore and license groups differ. Callers fill it by position and the
// members have the same type, so two swapped strings would compile and show up only as wrong help.
// The struct holds bare pointers; the callers pass string literals, which outlive it.
struct TemplateTexts {
  const char* word;
  const char* about;
  const char* list_about;
  const char* view_about;
  const char* name_help;
  const char* web_help;
  const char* repo_help;
};

// Builds the same list and view pair for both template kinds. featured adds one extra switch to
// list, which only the license group asks for.
Command template_group(const TemplateTexts& t, bool featured) {
  // The id is git_ref although the user types --ref. A fresh Arg is made for list and another for
  // view.
  auto ref_opt = [] { return opt("git_ref", "ref", "GIT_REF", "指定分支或 commit（默认仓库默认分支）"); };
  // Built as a named local because one argument is conditional: add_arg changes the command in
  // place, while the chained arg form suits a fixed list. It is moved into the group below and
  // must not be used after that.
  Command list = Command("list").about_(t.list_about).hidden_alias("ls");
  if (featured) list.add_arg(flag("featured", "featured", "只列出 featured 的 license（如 MIT / Apache-2.0 / GPL-3.0）"));
  list.add_arg(opt("repo", "repo", "REPO", t.repo_help));
  list.add_arg(ref_opt());
  return Command(t.word)
      .about_(t.about)
      .sub(std::move(list))
      .sub(Command("view")
               .about_(t.view_about)
               .arg(pos("name", "NAME", t.name_help).required_())
               .arg(flag("web", "web", t.web_help).short_('w'))
               .arg(opt("repo", "repo", "REPO", t.repo_help))
               .arg(ref_opt()))
      .as_group();
}

// Roles are plain text here; the accepted names appear in the help but are not enforced by the
// parser. add falls back to Developer, while update requires --role, so a changed permission is
// always spelled out. The username of access is optional and so does not come from username_pos.
Command member_group() {
  // Takes the command by value, adds the filter and paging options that list and inherited share,
  // and hands it back for use inside a sub call. all spells out its options instead, since it
  // places names, order_by and desc between the search and the paging ones.
  auto list_opts = [](Command c) {
    c.add_arg(opt("role", "role", "ROLE", "按角色过滤").short_('r'));
    c.add_arg(opt("search", "search", "SEARCH", "关键字搜索").short_('s'));
    c.add_arg(i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100）", DefaultConst::I64_100).short_('L'));
    c.add_arg(i64_opt("page", "page", "PAGE", "页码（默认 1）", DefaultConst::I64_1));
    return c;
  };
  // For the commands that cannot work without a user: add, update and remove.
  auto username_pos = [] { return pos("username", "USERNAME", "用户名").required_(); };
  return Command("member")
      .about_("管理仓库成员")
      .sub(list_opts(Command("list").about_("列出仓库直接成员").after_help_(append_json_fields_help_flat(member_fields()))))
      .sub(list_opts(Command("inherited")
                         .about_("列出仓库继承成员（来自父组织）")
                         .after_help_(fields({"inherit_path", "total", "users"}))))
      .sub(Command("all")
               .about_("列出仓库所有有效成员（含继承 + 外部贡献者）")
               .after_help_(append_json_fields_help_flat(member_fields()))
               .arg(opt("role", "role", "ROLE", "按角色过滤").short_('r'))
               .arg(opt("search", "search", "SEARCH", "关键字搜索").short_('s'))
               .arg(opt("names", "names", "NAMES", "精准匹配用户名（逗号分隔多个）"))
               .arg(opt("order_by", "order-by", "ORDER_BY", "排序字段"))
               .arg(flag("desc", "desc", "降序排列"))
               .arg(i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100）", DefaultConst::I64_100).short_('L'))
               .arg(i64_opt("page", "page", "PAGE", "页码（默认 1）", DefaultConst::I64_1)))
      .sub(Command("add")
               .about_("添加仓库成员")
               .arg(username_pos())
               .arg(opt("role", "role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                        .short_('r')
                        .default_("Developer"))
               .arg(flag("outside_collaborator", "outside-collaborator", "标记为外部贡献者（与 `repo collaborator add` 等价）")))
      .sub(Command("update")
               .about_("更新仓库成员权限")
               .arg(username_pos())
               .arg(opt("role", "role", "ROLE", "新权限等级（Guest/Reporter/Developer/Master/Owner）").short_('r').required_()))
      .sub(Command("remove").about_("移除仓库成员（alias `rm`）").alias("rm").arg(username_pos()).arg(yes_flag()))
      .sub(Command("access")
               .about_("查看权限（不带 USERNAME 看自己，带 USERNAME 看指定成员层级）")
               .after_help_(sections({{"指定成员[]", {"access_level", "path"}},
                                      {"当前用户", {"access_level", "inherit", "read_privilege", "write_privilege"}}}))
               .arg(pos("username", "USERNAME", "用户名（可选，不指定则查看当前用户）"))
               .arg(flag("include_inherit", "include-inherit", "自己视图下包含继承权限（仅当不指定 USERNAME 时生效）")))
      .as_group();
}

// set takes one or more repository paths followed or preceded by the required group, as in pin set
// org/a org/b -g org.
Command pin_group() {
  // list can return two kinds of record, depending on whether the owner is an organization or a
  // user, so its help shows both field sets under separate headings.
  std::vector<std::string> user = repo_user_fields();
  return Command("pin")
      .about_("管理仓库墙（置顶仓库）")
      .sub(Command("list")
               .about_("列出置顶仓库")
               .after_help_(append_json_fields_help(
                   {JsonFieldSection{"组织仓库[]", repo_base_fields()}, JsonFieldSection{"用户仓库[]", user}}))
               .arg(pos("owner", "OWNER", "用户名或组织名（不指定则列出当前用户的仓库墙）")))
      .sub(Command("set")
               .about_("设置组织仓库墙")
               .arg(pos("repos", "REPOS", "要置顶的仓库路径列表").multiple_().required_())
               .arg(opt("group", "group", "GROUP", "目标组织").short_('g').required_()))
      .as_group();
}

// Four boards differ in their period option and wording but share the result shape and filters, so
// one local builder makes them. languages is written out separately because it returns other
// fields and has no row limit.
Command rank_group() {
  // The base repository names plus increase_fork, increase_star, stared and weight_score, again in
  // alphabetical order.
  std::vector<std::string> rank_fields{
      "created_at", "description", "display_module", "flags", "fork_count", "forked_from_repo", "freeze", "id",
      "increase_fork", "increase_star", "language", "languages", "last_update_nickname", "last_update_username",
      "last_updated_at", "license", "mark_count", "name", "npc_builded_count", "npc_created_pull_count",
      "npc_merged_pull_count", "open_issue_count", "open_pull_request_count", "path", "second_languages", "site",
      "skill_scan_status", "star_count", "stared", "status", "tags", "topics", "updated_at", "visibility_level",
      "web_url", "weight_score"};
  // Rendered once and reused for the four boards, whose results are an object holding rank_list
  // and updated_at.
  std::string help = append_json_fields_help(
      {JsonFieldSection{"顶层", {"rank_list", "updated_at"}}, JsonFieldSection{"rank_list[]", rank_fields}});
  // Captures help by reference, which is fine because it is called only while this function runs.
  // first is the period option: it is moved in ahead of the shared filters, and each board gives
  // it its own id, letter and date format. The row limit is typed as --top but has the id top_n.
  auto board = [&](const char* word, const char* about, Arg first, const char* top_help) {
    return Command(word)
        .about_(about)
        .after_help_(help)
        .arg(std::move(first))
        .arg(opt("language", "language", "LANGUAGE", "编程语言过滤").short_('l'))
        .arg(opt("flags", "flags", "FLAGS", "仓库类型 flags 过滤"))
        .arg(i64_opt("top_n", "top", "TOP_N", top_help, DefaultConst::I64_10).short_('n'));
  };
  // The dates are plain text to the parser, and the format differs by board: 20240101 for a day or
  // a Monday, 202401 for a month, 2024 for a year. For languages the format follows from
  // --rank-type.
  return Command("rank")
      .about_("公仓排行榜")
      .sub(board("daily", "公仓日榜", opt("date", "date", "DATE", "日期（YYYYMMDD 格式，默认昨天）").short_('d'),
                 "取前 N 名（默认 10，上限平台决定）"))
      .sub(board("weekly", "公仓周榜", opt("start", "start", "START", "周一日期（YYYYMMDD 格式，默认本周）").short_('s'),
                 "取前 N 名（默认 10）"))
      .sub(board("monthly", "公仓月榜", opt("month", "month", "MONTH", "月份（YYYYMM 格式，默认本月）").short_('m'),
                 "取前 N 名（默认 10）"))
      .sub(board("annual", "公仓年榜", opt("year", "year", "YEAR", "年份（YYYY 格式，默认本年）").short_('y'),
                 "取前 N 名（默认 10）"))
      .sub(Command("languages")
               .about_("列出榜单可用的语言")
               .after_help_(fields({"date", "language", "rank_type"}))
               .arg(opt("rank_type", "rank-type", "TYPE", "排行榜类型（daily / weekly / monthly / annual，缺省不过滤）").short_('t'))
               .arg(opt("date", "date", "DATE",
                        "日期（不同 rank-type 格式不同：daily=YYYYMMDD / weekly=YYYYMMDD / monthly=YYYYMM / annual=YYYY）")
                        .short_('d')))
      .as_group();
}

// create and update offer the same rule options in the same order, but in different forms. Their
// shared part is kept in two tables and a helper, so a new switch is one table row and reaches
// both commands.
Command branch_protection_group() {
  std::string bp_fields = fields({"allow_creation", "allow_deletions", "allow_force_pushes", "allow_master_creation",
                                  "allow_master_deletions", "allow_master_force_pushes", "allow_master_manual_merge",
                                  "allow_master_pushes", "allow_pushes", "forbid_approve_pull_created_by_own_npc", "id",
                                  "required_approved_review_count", "required_approved_review_ratio",
                                  "required_linear_history", "required_master_approve", "required_must_auto_merge",
                                  "required_must_push_via_pull_request", "required_pull_request_reviews",
                                  "required_status_checks", "rule"});
  auto id_pos = [] { return pos("id", "ID", "规则 ID").required_(); };
  // One row of the option tables. value_name matters only in the valued form; a plain switch
  // ignores it.
  struct Switch { const char* id; const char* long_name; const char* value_name; const char* help; };
  // The switches are split in two because the two numeric review options stand between them, next
  // to require_review. Joining the tables would change the order in which the options are added.
  const Switch before[] = {
      {"allow_pushes", "allow-pushes", "ALLOW_PUSHES", "允许所有人推送"},
      {"allow_master_pushes", "allow-master-pushes", "ALLOW_MASTER_PUSHES", "仅允许管理员推送"},
      {"allow_force_pushes", "allow-force-pushes", "ALLOW_FORCE_PUSHES", "允许所有人强制推送"},
      {"allow_master_force_pushes", "allow-master-force-pushes", "ALLOW_MASTER_FORCE_PUSHES", "仅允许管理员强制推送"},
      {"require_pr", "require-pr", "REQUIRE_PR", "必须通过 PR 推送代码"},
      {"require_review", "require-review", "REQUIRE_REVIEW", "需要代码评审"},
  };
  const Switch after[] = {
      {"require_master_approve", "require-master-approve", "REQUIRE_MASTER_APPROVE", "需管理员批准"},
      {"require_status_checks", "require-status-checks", "REQUIRE_STATUS_CHECKS", "需通过状态检查"},
      {"require_linear_history", "require-linear-history", "REQUIRE_LINEAR_HISTORY", "仅允许线性提交"},
  };
  // create takes switches, update takes explicit true/false values.
  auto add_rule_options = [&](Command& c, bool valued) {
    // The valued form lets update turn a rule off: --require-pr false says so, while a bare switch
    // could only turn it on and its absence would be ambiguous.
    for (auto& s : before) c.add_arg(valued ? bool_opt(s.id, s.long_name, s.value_name, s.help) : flag(s.id, s.long_name, s.help));
    // The numeric options look the same in both commands and do not depend on valued. Having no
    // default, they stay unset when omitted.
    c.add_arg(u8_opt("review_count", "review-count", "REVIEW_COUNT", "评审者数量 [1, 5]"));
    c.add_arg(u8_opt("review_ratio", "review-ratio", "REVIEW_RATIO", "评审通过率 [1, 100]"));
    for (auto& s : after) c.add_arg(valued ? bool_opt(s.id, s.long_name, s.value_name, s.help) : flag(s.id, s.long_name, s.help));
  };
  // A named local, since add_rule_options needs something it can modify before the command is
  // moved into the group. The rule pattern is required here.
  Command create = Command("create")
                       .about_("创建分支保护规则")
                       .arg(repo_opt())
                       .arg(opt("rule", "rule", "RULE", "规则名称（支持通配符，如 main、release/*）").short_('r').required_());
  add_rule_options(create, false);
  // The rule is picked by its id, so --rule is optional here and serves to supply a new name.
  Command update = Command("update")
                       .about_("更新分支保护规则")
                       .arg(id_pos())
                       .arg(repo_opt())
                       .arg(opt("rule", "rule", "RULE", "规则名称").short_('r'));
  add_rule_options(update, true);
  // list and get show the same record fields. list takes the repository as a positional, whereas
  // get, update and delete need that place for the rule id and take --repo.
  return Command("branch-protection")
      .about_("分支保护规则管理")
      .sub(Command("list").about_("列出分支保护规则").after_help_(bp_fields).arg(repo_pos(kRepoPosShortHelp)))
      .sub(Command("get").about_("查看规则详情").after_help_(bp_fields).arg(id_pos()).arg(repo_opt()))
      .sub(std::move(create))
      .sub(std::move(update))
      .sub(Command("delete").about_("删除分支保护规则").arg(id_pos()).arg(repo_opt()).arg(yes_flag()))
      .as_group();
}

// Next to branch protection there are three settings groups, each with a get and a set. A set
// command takes options that are optional and have no defaults, so a user can name just the
// settings to change.
Command settings_group() {
  // The three get commands differ in their description and field help alone. The help text is
  // taken by value and moved on, so the temporary built at each call is not copied again. The
  // repository is a positional here but --repo in the set commands.
  auto get_cmd = [](const char* about, std::string after) {
    return Command("get").about_(about).after_help_(std::move(after)).arg(repo_pos(kRepoPosShortHelp));
  };
  // The choices for message styles and for commit_must_be are described in the help and not
  // restricted by possible. max_push_number has the range of u32_opt but calls range directly,
  // because a default would make an omitted option look like a request to change the limit.
  return Command("settings")
      .about_("仓库设置管理")
      .sub(branch_protection_group())
      .sub(Command("pipeline")
               .about_("流水线构建设置")
               .sub(get_cmd("查看流水线构建设置",
                            fields({"auto_trigger", "auto_trigger_by_npc", "cron_auto_trigger", "forked_repo_auto_trigger"})))
               .sub(Command("set")
                        .about_("更新流水线构建设置")
                        .arg(repo_opt())
                        .arg(bool_opt("auto_trigger", "auto-trigger", "AUTO_TRIGGER", "是否按 .quarn.yml 自动触发构建"))
                        .arg(bool_opt("auto_trigger_by_npc", "auto-trigger-by-npc", "AUTO_TRIGGER_BY_NPC", "是否允许 NPC 自动触发云端构建"))
                        .arg(bool_opt("fork_auto_trigger", "fork-auto-trigger", "FORK_AUTO_TRIGGER", "是否允许 Fork 仓库自动触发构建")))
               .as_group())
      .sub(Command("pull-request")
               .about_("合并请求设置")
               .sub(get_cmd("查看合并请求设置",
                            fields({"allow_merge_commit_merge", "allow_rebase_merge", "allow_squash_merge",
                                    "master_auto_as_reviewer", "merge_commit_message_style",
                                    "squash_commit_message_style"})))
               .sub(Command("set")
                        .about_("更新合并请求设置")
                        .arg(repo_opt())
                        .arg(bool_opt("allow_merge_commit", "allow-merge-commit", "ALLOW_MERGE_COMMIT", "是否允许直接提交合并"))
                        .arg(bool_opt("allow_rebase", "allow-rebase", "ALLOW_REBASE", "是否允许变基合并"))
                        .arg(bool_opt("allow_squash", "allow-squash", "ALLOW_SQUASH", "是否允许压缩合并"))
                        .arg(bool_opt("auto_reviewer", "auto-reviewer", "AUTO_REVIEWER", "是否自动添加管理员为评审者"))
                        .arg(opt("merge_message_style", "merge-message-style", "MERGE_MESSAGE_STYLE",
                                 "直接合并提交信息风格（`default`/`pull_request_title`/`pull_request_title_with_body`）"))
                        .arg(opt("squash_message_style", "squash-message-style", "SQUASH_MESSAGE_STYLE",
                                 "压缩合并提交信息风格（`default`/`pull_request_title`/`pull_request_title_with_body`）")))
               .as_group())
      .sub(Command("push-limit")
               .about_("推送限制设置")
               .sub(get_cmd("查看推送限制设置",
                            fields({"allow_single_push_number", "check_single_push_number", "commit_must_be_signatured",
                                    "only_master_can_push_tag", "push_commit_must_be"})))
               .sub(Command("set")
                        .about_("更新推送限制设置")
                        .arg(repo_opt())
                        .arg(bool_opt("check_push_number", "check-push-number", "CHECK_PUSH_NUMBER", "是否开启单次推送数量限制"))
                        .arg(opt("max_push_number", "max-push-number", "MAX_PUSH_NUMBER", "单次推送最大数量")
                                 .range(ValueType::U32, 0, UINT32_MAX))
                        .arg(bool_opt("master_only_tag", "master-only-tag", "MASTER_ONLY_TAG", "仅管理员可推送/删除标签和版本"))
                        .arg(opt("commit_must_be", "commit-must-be", "COMMIT_MUST_BE", "提交检查策略：any/registered/pusher")))
               .as_group())
      .as_group();
}

// Covers the tags themselves and, one level deeper, the annotations attached to a tag. The delete
// command at each level has the alias rm and takes the confirmation flag.
Command tag_group() {
  // Used where an existing tag is meant, including the annotation commands; create names a new one
  // and has its own positional.
  auto tag_pos = [] { return pos("tag", "TAG", "Tag 名").required_(); };
  // Rendered once for list and view, which describe the same record.
  std::string tag_fields = fields({"commit", "name", "target", "target_type", "verification"});
  // In annotation set the tag comes first and the repeatable pairs take the remaining words: tag
  // annotation set v1.2.3 a=1 b=2 gives the tag v1.2.3 and two pairs. The repeatable argument has
  // to stay last, or it would compete with the tag for words. That a pair contains an equals sign
  // is not checked here.
  return Command("tag")
      .about_("管理 Git Tag")
      .sub(Command("list")
               .about_("列出 tag")
               .alias("ls")
               .after_help_(tag_fields)
               .arg(i64_opt("limit", "limit", "LIMIT", "每页数量（默认 100，上限 100）", DefaultConst::I64_100).short_('L'))
               .arg(i64_opt("page", "page", "PAGE", "页码（默认 1）", DefaultConst::I64_1)))
      .sub(Command("view").about_("查看 tag 详情（含指向的 commit）").after_help_(tag_fields).arg(tag_pos()))
      .sub(Command("create")
               .about_("创建 tag")
               .arg(pos("name", "NAME", "Tag 名（如 `v1.2.3`）").required_())
               .arg(opt("target", "target", "REF", "指向的目标（分支名 / commit sha / 已有 tag 名，缺省走 HEAD）").short_('t'))
               .arg(opt("message", "message", "MESSAGE", "Tag 描述信息（创建 annotated tag）").short_('m')))
      .sub(Command("delete").about_("删除 tag").alias("rm").arg(tag_pos()).arg(yes_flag()))
      .sub(Command("annotation")
               .about_("Tag 元数据（annotations）管理")
               .sub(Command("list")
                        .about_("列出指定 tag 的 annotations")
                        .after_help_(fields({"key", "meta", "value"}))
                        .arg(tag_pos()))
               .sub(Command("set")
                        .about_("设置 annotation（已有 key 会被覆盖；支持多个 key=value）")
                        .arg(tag_pos())
                        .arg(pos("pairs", "KEY=VALUE", "一个或多个 `key=value` 对（必填，可多次指定）").multiple_().required_()))
               .sub(Command("delete")
                        .about_("删除指定 annotation key（alias `rm`）")
                        .alias("rm")
                        .arg(tag_pos())
                        .arg(pos("key", "KEY", "要删除的 annotation key").required_())
                        .arg(yes_flag()))
               .as_group())
      .as_group();
}

}  // namespace

// Stands outside the unnamed namespace because other source files need to reach it. The matches
// are passed as a mutable reference, so treat them as used up afterwards.
repo::RepoCommand repo::extract_repo_command(Matches& m) { return extract<RepoCommand>(m); }

// Takes the root by value, adds to it in place and returns it, so a caller has to use the result.
// Groups come from the functions above; commands without subcommands are written inline.
Command add_repo_subcommands(Command r) {
  // Visibility and sort list their possible values, so a misspelled one is refused while parsing
  // and never reaches the API call.
  r.add_sub(Command("list")
                .about_("列出仓库")
                .after_help_(append_json_fields_help_flat(repo_user_fields()))
                .arg(pos("owner", "OWNER", "用户名或组织名（不指定则列出当前用户的仓库）"))
                .arg(u32_opt("limit", "limit", "LIMIT", "最大列出数量", DefaultConst::U32_30).short_('L'))
                .arg(opt("visibility", "visibility", "VISIBILITY", "按可见性过滤（public/private/secret）")
                         .possible({"public", "private", "secret"}))
                .arg(opt("sort", "sort", "SORT", "排序字段（`created_at`/`last_updated_at`/`stars`）")
                         .possible({"created_at", "last_updated_at", "stars"}))
                .arg(flag("desc", "desc", "倒序排列"))
                .arg(opt("search", "search", "SEARCH", "按关键词搜索").short_('s')));
  // Repeats the options built in create.cpp, so keep the two alike. private and secret are not
  // declared as conflicting: both may be given, and the code in create.cpp then lets secret win.
  r.add_sub(Command("create")
                .about_("创建新仓库")
                .arg(pos("name", "NAME", "仓库名称").required_())
                .arg(opt("group", "group", "GROUP", "所属组织（不指定则创建到个人空间）"))
                .arg(opt("description", "description", "DESCRIPTION", "仓库描述").short_('d'))
                .arg(opt("license", "license", "LICENSE",
                         "开源许可证（SPDX ID，如 MIT / Apache-2.0；用 `quarnctl repo license list` 查看可用值）")
                         .short_('l'))
                .arg(opt("gitignore", "gitignore", "GITIGNORE",
                         ".gitignore 模板（如 Rust / Node / Python；用 `quarnctl repo gitignore list` 查看可用值）")
                         .short_('g'))
                .arg(flag("add_readme", "add-readme", "添加 README 文件（内容为 `# 仓库名` + 描述）"))
                .arg(flag("private", "private", "创建私有仓库"))
                .arg(flag("secret", "secret", "创建加密仓库"))
                .arg(flag("clone", "clone", "创建后克隆到本地").short_('c')));
  // Like edit and archive, it takes the repository as an optional positional with the longer help
  // text.
  r.add_sub(Command("view")
                .about_("查看仓库详情")
                .after_help_(append_json_fields_help_flat(repo_user_fields()))
                .arg(repo_pos())
                .arg(flag("web", "web", "在浏览器中打开仓库页面").short_('w')));
  // Topics can be replaced as a whole or adjusted. conflicts refers to option ids, so it says
  // add_topic although the user types --add-topic. The ban is declared from both sides, while
  // adding and removing do not exclude each other and can be combined in one call.
  r.add_sub(Command("edit")
                .about_("编辑仓库信息")
                .arg(repo_pos())
                .arg(opt("description", "description", "DESCRIPTION", "仓库描述").short_('d'))
                .arg(opt("license", "license", "LICENSE", "开源许可证").short_('l'))
                .arg(opt("site", "site", "SITE", "仓库站点 URL").short_('s'))
                .arg(csv_list("topics", "topics", "TOPICS",
                              "全量替换主题标签（逗号分隔，如 \"cli,rust,tool\"）；与 --add-topic / --remove-topic 互斥")
                         .short_('t')
                         .conflicts({"add_topic", "remove_topic"}))
                .arg(csv_list("add_topic", "add-topic", "TOPIC", "添加主题标签（可重复传或逗号分隔）；与 --topics 互斥").conflicts({"topics"}))
                .arg(csv_list("remove_topic", "remove-topic", "TOPIC", "移除主题标签（可重复传或逗号分隔）；与 --topics 互斥")
                         .conflicts({"topics"})));
  // The depth has no default, so a full clone and a shallow one can be told apart. The directory
  // hint lets shell completion offer folders.
  r.add_sub(Command("clone")
                .about_("克隆仓库到本地")
                .arg(repo_pos(kRequiredRepoHelp).required_())
                .arg(opt("dir", "dir", "DIR", "克隆到指定目录").hint_(ValueHint::DirPath))
                .arg(opt("depth", "depth", "DEPTH", "浅克隆深度").range(ValueType::U32, 0, UINT32_MAX)));
  // The repository must be named here and in transfer, so running the command inside a checkout
  // cannot pick the current repository by omission. archive accepts that fallback but, like this
  // command, takes the confirmation flag.
  r.add_sub(Command("delete").about_("删除仓库").arg(repo_pos(kRequiredRepoHelp).required_()).arg(yes_flag()));
  r.add_sub(Command("archive").about_("归档仓库").arg(repo_pos()).arg(yes_flag()));
  r.add_sub(asset_group());
  r.add_sub(branch_group());
  r.add_sub(code_issue_group());
  r.add_sub(contributors_group());
  // Neither the date nor the hour has a default in the parser, so an omitted one reaches the
  // command as absent.
  r.add_sub(Command("events")
                .about_("获取仓库动态")
                .arg(repo_pos(kRepoPosShortHelp))
                .arg(opt("date", "date", "DATE", "查询日期（格式：YYYY-MM-DD，默认今天）").short_('d'))
                .arg(opt("hour", "hour", "HOUR", "指定小时").range(ValueType::U8, 0, 255)));
  r.add_sub(file_group());
  // The result wraps the forks in an object beside a total, which is why the help has a top level
  // and a forks[] level.
  r.add_sub(Command("fork")
                .about_("查看 Fork 列表")
                .after_help_(sections({{"顶层", {"fork_tree_count", "forks"}},
                                       {"forks[]",
                                        {"created_at", "fork_count", "freeze", "nickname", "path", "user_freeze",
                                         "user_lock", "username"}}}))
                .arg(repo_pos())
                .arg(u32_opt("limit", "limit", "LIMIT", "最大列出数量", DefaultConst::U32_30).short_('L')));
  // Has the same wrapped shape as fork, with users[] for the elements, but offers no limit option.
  r.add_sub(Command("stars")
                .about_("查看 Star 用户列表")
                .after_help_(sections({{"顶层", {"my_follow_count", "total", "users"}},
                                       {"users[]",
                                        {"appearance", "avatar", "created_at", "email", "freeze", "id", "is_follow",
                                         "locked", "nickname", "stared_at", "type", "username", "verified",
                                         "verified_expire_in"}}}))
                .arg(repo_pos()));
  // The strings follow the member order of TemplateTexts. The final false leaves out --featured,
  // which applies to licenses alone.
  r.add_sub(template_group({"gitignore", "gitignore 模板（从 QUARN 镜像仓库拉取）", "列出所有可用的 gitignore 模板",
                            "查看指定 gitignore 模板的内容", "模板名（如 Node / Rust / Python；不带 .gitignore 后缀）",
                            "在浏览器中打开 gitignore 模板文件页面",
                            "覆盖默认的模板仓库（默认从 `templates.gitignore_repo` 读取）"},
                           false));
  // Same order of strings as for gitignore; true adds the --featured switch to list.
  r.add_sub(template_group({"license", "开源许可证模板（从 QUARN 镜像仓库拉取）", "列出所有可用的 license 模板",
                            "查看指定 license 模板的内容", "模板名（SPDX ID，如 MIT / Apache-2.0 / GPL-3.0；不带 .txt 后缀）",
                            "在浏览器中打开 license 模板文件页面",
                            "覆盖默认的模板仓库（默认从 `templates.license_repo` 读取）"},
                           true));
  r.add_sub(member_group());
  r.add_sub(pin_group());
  r.add_sub(rank_group());
  // flags is a plain option rather than a csv_list, so a comma-separated value arrives as one
  // string and is not split by the parser. The limit is typed as --top, with the id top_n.
  r.add_sub(Command("search")
                .about_("搜索公开仓库（不限当前用户拥有）")
                .after_help_(append_json_fields_help_flat(repo_base_fields()))
                .arg(pos("keyword", "KEYWORD", "搜索关键字").required_())
                .arg(opt("flags", "flags", "FLAGS", "仓库类型 flags 过滤（多值逗号分隔）"))
                .arg(opt("flags_match", "flags-match", "FLAGS_MATCH", "多 flags 匹配模式（如 `any` / `all`）"))
                .arg(opt("order_by", "order-by", "ORDER_BY", "排序字段（默认 `last_updated_at`）"))
                .arg(flag("desc", "desc", "降序排列"))
                .arg(i64_opt("top_n", "top", "TOP_N", "取前 N（默认 10，上限 100）", DefaultConst::I64_10).short_('n')));
  // The help has one section for the top level and one for each nested object, named after its
  // key. types stays a single string even when it holds several comma-separated names, and tab is
  // plain text whose choices appear only in the help.
  r.add_sub(Command("security")
                .about_("查看安全概览")
                .after_help_(sections(
                    {{"顶层",
                      {"code_issue", "code_license", "code_sbom", "code_sensitive", "code_vulnerability", "risk_cnt",
                       "skill_scan"}},
                     {"code_issue",
                      {"critical_count", "critical_ignore_count", "enable", "high_count", "high_ignore_count", "ignored",
                       "low_count", "low_ignore_count", "medium_count", "medium_ignore_count", "open"}},
                     {"code_license", {"enable", "high_risk_cnt", "low_risk_cnt", "medium_risk_cnt", "na_risk_cnt"}},
                     {"code_sbom", {"enable"}},
                     {"code_sensitive",
                      {"enable", "high_count", "high_ignore_count", "ignored", "low_count", "low_ignore_count",
                       "medium_count", "medium_ignore_count", "open"}},
                     {"code_vulnerability",
                      {"critical_vul_ignore_cnt", "critical_vul_open_cnt", "enable", "high_vul_ignore_cnt",
                       "high_vul_open_cnt", "ignored", "low_vul_ignore_cnt", "low_vul_open_cnt",
                       "medium_vul_ignore_cnt", "medium_vul_open_cnt", "open"}},
                     {"risk_cnt",
                      {"code_issue_enable", "code_issue_risk_cnt", "code_license_enable", "code_license_risk_cnt",
                       "code_sbom_enable", "code_sensitive_enable", "code_sensitive_risk_cnt",
                       "code_vulnerability_enable", "code_vulnerability_risk_cnt", "enable", "skill_scan_enable",
                       "skill_scan_risk_cnt", "total"}},
                     {"skill_scan", {"enable", "high_risk_cnt", "low_risk_cnt", "medium_risk_cnt"}}}))
                .arg(repo_pos(kRepoPosShortHelp))
                .arg(opt("types", "types", "TYPES", "扫描类型过滤（逗号分隔：`code_sensitive`,`code_vulnerability`,`code_issue`）").short_('t'))
                .arg(opt("tab", "tab", "TAB", "查询类型：open/ignore/all（默认 all）")));
  // view and unset exclude each other, declared on both. The repository is optional, and by its
  // help text leaving it out means the same as --view. The parser does not forbid giving it
  // together with a switch.
  r.add_sub(Command("set-default")
                .about_("设置 / 查看 / 清除当前 git 仓库的默认 QUARN 仓库")
                .arg(pos("repo", "REPO", "要设为默认的 QUARN 仓库路径（如 `org/repo`）。 不传时进入「查看模式」，等价于 `--view`。"))
                .arg(flag("view", "view", "显示当前的默认仓库及其来源").conflicts({"unset"}))
                .arg(flag("unset", "unset", "清除默认仓库设置，回退到 git remote 自动推断").short_('u').conflicts({"view"})));
  r.add_sub(settings_group());
  r.add_sub(tag_group());
  // Both the repository and the target are required, so neither side of a transfer is ever guessed
  // from the current directory.
  r.add_sub(Command("transfer")
                .about_("转移仓库")
                .arg(repo_pos(kRequiredRepoHelp).required_())
                .arg(opt("target", "target", "TARGET", "目标组织").short_('t').required_())
                .arg(yes_flag()));
  // Unlike archive, it takes no confirmation flag.
  r.add_sub(Command("unarchive").about_("解除仓库归档").arg(repo_pos()));
  return r;
}

// Entry point for the whole tree: creates the top-level repo command and passes it through
// add_repo_subcommands, whose return value is the finished command.
Command define_repo() { return add_repo_subcommands(top_level_command("repo").as_group()); }

}  // namespace quarn::cli
