/*
 * Declares the mission command tree as data: words, help, argument ids and parsing rules, with no
 * handlers attached. define_mission makes the top command and passes it through
 * add_mission_subcommands, which hangs each subcommand on it; the nested view and config groups
 * come from view_group. Ids and typed option names are separate here: the id "view_id" is typed
 * --id, and "view_type" is typed --type.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Makes a fresh required positional on each call, with the id "mission" throughout; only the help
// text varies.
Arg mission_pos(const char* help = "任务集路径") { return pos("mission", "MISSION", help).required_(); }

// Returns the view group with list, add, sort and the nested config group. In add, --name and
// --type are required whether a view is created or changed, and only the presence of --id tells
// the two cases apart.
Command view_group() {
  // Built first as a local and moved into the view group at the end, so it must not be used after
  // that. In set, neither --file nor --stdin is required and no conflict is declared between them,
  // so these rules accept both or neither.
  Command config = Command("config")
                       .about_("管理视图配置")
                       .sub(Command("show")
                                .about_("获取视图配置")
                                .after_help_(fields({"fields", "group", "id", "selectors", "sorts", "type"}))
                                .arg(mission_pos())
                                .arg(opt("view_id", "id", "VIEW_ID", "视图 ID").required_()))
                       .sub(Command("set")
                                .about_("设置视图配置（从 JSON 文件或 stdin）")
                                .arg(mission_pos())
                                .arg(opt("file", "file", "FILE", "从 JSON 文件读取配置").type_(ValueType::Path).hint_(ValueHint::FilePath))
                                .arg(flag("stdin", "stdin", "从标准输入读取")))
                       .as_group();
  // The ids of sort are split at commas and their order carries the meaning: "--ids 3,1,2" gives
  // 3, then 1, then 2.
  return Command("view")
      .about_("管理视图")
      .sub(Command("list")
               .about_("列出视图（meta：id / name / type）")
               .after_help_(fields({"id", "name", "type"}))
               .arg(mission_pos()))
      .sub(Command("add")
               .about_("新增视图（不带 --id）或修改视图 meta（带 --id）")
               .arg(mission_pos())
               .arg(opt("name", "name", "NAME", "视图名称").required_())
               .arg(opt("view_type", "type", "VIEW_TYPE", "视图类型").required_())
               .arg(opt("view_id", "id", "VIEW_ID", "视图 ID（修改已有视图时指定）")))
      .sub(Command("sort")
               .about_("重排视图顺序")
               .arg(mission_pos())
               .arg(opt("ids", "ids", "IDS", "视图 ID 列表（按期望顺序排列，逗号分隔）").multiple_().delimiter(',')))
      .sub(std::move(config))
      .as_group();
}

// Joins two parts: the form of the --filter JSON with an example, then the reply's fields grouped
// by level. Both are fixed text, so a change to the filter format or the reply fields has to be
// made here by hand.
std::string resources_help() {
  // The text ends in two line breaks, which leaves a blank line before the field sections.
  std::string head =
      "FILTER JSON（--filter）\n"
      "  selectors 数组，每项字段为 field, operator, value（value 是字符串数组）。\n"
      "  示例：[{\"field\":\"resource_type\",\"operator\":\"contains\",\"value\":[\"issues\"]}]\n\n";
  // Headings with [] describe one element of the array named under the top level, so "issues[]"
  // lists the fields of an entry in "issues".
  return head +
         sections({{"顶层", {"issues", "next_cursor", "pull_requests", "total"}},
                   {"issues[]",
                    {"assignees", "author", "closed_at", "comment_count", "created_at", "ended_at", "id", "invisible",
                     "labels", "last_acted_at", "number", "priority", "properties", "repo_slug", "started_at", "state",
                     "state_reason", "title", "updated_at"}},
                   {"pull_requests[]",
                    {"assignees", "author", "base_repo_ref", "blocked_on", "comment_count", "commit_count",
                     "created_at", "file_count", "head_repo_ref", "id", "is_merged", "is_ready_for_merge", "labels",
                     "last_acted_at", "merge_style", "mergeable_state", "number", "properties", "repo_slug",
                     "reviewers", "state", "status_check_commit_sha", "title", "updated_at"}}});
}

}  // namespace

// Takes the parent command by value, adds the subcommands to that copy and returns it, so a caller
// must use the result. It stands outside the unnamed namespace and can be linked from other files,
// to put the same subcommands under another parent.
Command add_mission_subcommands(Command mission) {
  mission.add_sub(Command("list")
                      .about_("列出组织下的任务集")
                      .after_help_(fields({"access", "created_at", "description", "freeze", "id", "name", "path",
                                           "pinned", "pinned_time", "star_time", "stared", "updated_at",
                                           "visibility_level"}))
                      .arg(opt("group", "group", "GROUP", "组织路径").short_('g').required_())
                      .arg(opt("search", "search", "SEARCH", "搜索关键字").short_('s'))
                      .arg(opt("order_by", "order-by", "ORDER_BY", "排序字段"))
                      .arg(flag("desc", "desc", "降序排列")));
  // --repos is split at commas, so "a/x,a/y" gives two values. Group and name are required, and
  // --visibility accepts only the three listed words.
  mission.add_sub(Command("create")
                      .about_("创建任务集")
                      .arg(opt("group", "group", "GROUP", "组织路径").short_('g').required_())
                      .arg(opt("name", "name", "NAME", "任务集名称").short_('n').required_())
                      .arg(opt("description", "description", "DESCRIPTION", "描述").short_('d'))
                      .arg(opt("repos", "repos", "REPOS", "关联仓库列表（逗号分隔）").multiple_().delimiter(','))
                      .arg(opt("visibility", "visibility", "VISIBILITY", "可见性（public/private/secret）")
                               .possible({"public", "private", "secret"})));
  mission.add_sub(Command("delete").about_("删除任务集").arg(mission_pos()).arg(yes_flag()));
  // --type here accepts "issues" and "pull_requests", while resources below accepts "issues" and
  // "pulls", so the two lists cannot be shared.
  mission.add_sub(Command("fields")
                      .about_("列出任务集属性")
                      .after_help_(fields({"interaction_type", "name", "operators", "value"}) +
                                   "\n\n其中 name 是筛选 selector 使用的字段 key，value 是可选值数组。")
                      .arg(mission_pos("任务集完整路径"))
                      .arg(opt("type_", "type", "TYPE", "资源类型").possible({"issues", "pull_requests"}).default_("issues")));
  // --type and --filter exclude each other, declared on both sides by id: --type names "filter",
  // and --filter names "resource_type", the id of --type, not its typed name. A filter therefore
  // has to carry its own resource_type selector, as the example in the help shows.
  mission.add_sub(
      Command("resources")
          .about_("查询任务集资源")
          .after_help_(resources_help())
          .arg(mission_pos("任务集完整路径"))
          .arg(opt("resource_type", "type", "TYPE",
                   "资源类型（服务端单次只能查一种）；与 --filter 互斥，--filter 需自行给出 resource_type selector")
                   .possible({"issues", "pulls"})
                   .default_("issues")
                   .conflicts({"filter"}))
          .arg(opt("filter", "filter", "JSON", "selectors 筛选数组 JSON（完整 DSL，替代 --type 的默认 resource_type selector）")
                   .conflicts({"resource_type"}))
          .arg(opt("fields", "fields", "FIELDS", "需返回的字段，逗号分隔").multiple_().delimiter(','))
          .arg(opt("cursor", "cursor", "CURSOR", "下一页游标")));
  // The role levels stand only in the help text; no possible() list restricts them, so other text
  // passes this declaration. Without --role the value is "Developer".
  mission.add_sub(Command("member")
                      .about_("管理任务集成员")
                      .sub(Command("add")
                               .about_("添加任务集成员")
                               .arg(mission_pos("任务集路径（如 `group/mission-slug`）"))
                               .arg(pos("username", "USERNAME", "用户名").required_())
                               .arg(opt("role", "role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                                        .short_('r')
                                        .default_("Developer")))
                      .as_group());
  mission.add_sub(view_group());
  return mission;
}

// as_group is applied before the subcommands are added, unlike in view_group, where it ends the
// chain.
Command define_mission() { return add_mission_subcommands(top_level_command("mission").as_group()); }

}  // namespace quarn::cli
