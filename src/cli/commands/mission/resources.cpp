// quarnctl mission resources
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/missions.h"
#include "cli/commands/mission/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

// Queries one page of a mission's issues or pull requests. The arguments become a list of
// selectors, either decoded from --filter or built from --type, and are sent with the wanted
// fields and the cursor. The answer is printed as JSON or as one table that holds both kinds of
// resource. Paging is left to the user, who passes the printed cursor back through --cursor.
struct ResourcesArgs {
  std::string mission;
  std::string resource_type = "issues";
  std::optional<std::string> filter;
  std::optional<std::vector<std::string>> fields;
  std::optional<std::string> cursor;
};

// Returns the selectors for the request. A given --filter replaces the default entirely and
// nothing is merged in, so the resource type must then be part of the JSON; "[]" gives an empty
// selector list.
std::vector<api::MissionFilter> selectors_of(const ResourcesArgs& a) {
  if (a.filter) {
    try {
      return json::decode<std::vector<api::MissionFilter>>(*a.filter);
    } catch (const json::JsonError& e) {
      // Names the option at fault while passing the parser's error along as the cause.
      throw Error::wrap("--filter 必须是 selectors 数组 JSON", e);
    }
  }
  api::MissionFilter f;
  f.field = "resource_type";
  f.operator_ = "contains";
  // The option's word differs from the selector's: "pulls" becomes "pull_requests", and anything
  // else becomes "issues". The value is a list even for a single type.
  f.value = std::vector<std::string>{a.resource_type == "pulls" ? "pull_requests" : "issues"};
  return {f};
}

// Keeps an absent value visible as "-"; a value that is present but empty stays an empty cell.
std::string cell(const std::optional<std::string>& v) { return v ? *v : "-"; }

void run(Context& ctx, const ResourcesArgs& a) {
  api::MissionResourcesBody body;
  // Done before the request, so malformed filter JSON ends the command without querying resources.
  body.selectors = selectors_of(a);
  body.fields = a.fields;
  // An absent cursor is passed as empty text, the same as an explicitly empty one.
  const std::string cursor = a.cursor.value_or("");
  const auto& client = ctx.client();
  auto page = api::list_mission_resources(client, a.mission, cursor, body);
  // Tested before the check for an empty page, so JSON output keeps its full structure even with
  // no resources in it.
  if (ctx.json()) {
    core::print_json(ctx, page);
    return;
  }
  // Both lists are optional, and an absent one counts as empty. The page is empty when neither
  // list has an entry, so results in just one of them still reach the table.
  const bool none = (!page.issues || page.issues->empty()) && (!page.pull_requests || page.pull_requests->empty());
  if (none) {
    ctx.err().print("没有找到任务集资源\n");
    return;
  }
  tui::Table table({tui::table_column("TYPE", 12), tui::table_column("NUMBER", 8), tui::table_column("REPOSITORY", 28),
                    tui::table_column_flex("TITLE", 40), tui::table_column("STATE", 10)});
  // Each list is tested again before it is dereferenced, because passing the check above proves
  // just one of them present. Issues come before pull requests, and the TYPE cell tells them
  // apart.
  if (page.issues)
    for (const auto& i : *page.issues)
      tui::table_add_row(table, {"issue", cell(i.number), cell(i.repo_slug), cell(i.title), cell(i.state)});
  if (page.pull_requests)
    for (const auto& p : *page.pull_requests)
      tui::table_add_row(table, {"pull_request", cell(p.number), cell(p.repo_slug), cell(p.title), cell(p.state)});
  print_table(ctx, table);
  // Goes to standard error, which keeps the table output free of extra lines. An empty cursor is
  // treated like a missing one, as there is nothing to continue from.
  if (page.next_cursor && !page.next_cursor->empty()) ctx.err().print("下一页 cursor: {}\n", *page.next_cursor);
}

// Puts the --filter syntax ahead of the JSON field lists: first the top level of the answer, then
// the fields of one entry in each of its two lists.
std::string resources_help() {
  std::string head =
      "FILTER JSON（--filter）\n"
      "  selectors 数组，每项字段为 field, operator, value（value 是字符串数组）。\n"
      "  示例：[{\"field\":\"resource_type\",\"operator\":\"contains\",\"value\":[\"issues\"]}]\n\n";
  return head + sections({{"顶层", {"issues", "next_cursor", "pull_requests", "total"}},
                          {"issues[]",
                           {"assignees", "author", "closed_at", "comment_count", "created_at", "ended_at", "id",
                            "invisible", "labels", "last_acted_at", "number", "priority", "properties", "repo_slug",
                            "started_at", "state", "state_reason", "title", "updated_at"}},
                          {"pull_requests[]", {"assignees",     "author",
                                               "base_repo_ref", "blocked_on",
                                               "comment_count", "commit_count",
                                               "created_at",    "file_count",
                                               "head_repo_ref", "id",
                                               "is_merged",     "is_ready_for_merge",
                                               "labels",        "last_acted_at",
                                               "merge_style",   "mergeable_state",
                                               "number",        "properties",
                                               "repo_slug",     "reviewers",
                                               "state",         "status_check_commit_sha",
                                               "title",         "updated_at"}}});
}

}  // namespace

Command resources_command() {
  // The exclusion between --type and --filter is declared on both options, each naming the other
  // by its id; the id "resource_type" differs from the visible option name "type".
  return Cmd<ResourcesArgs>("resources", run)
      .about_("查询任务集资源")
      .after_help_(resources_help())
      .arg(&ResourcesArgs::mission, mission_pos("任务集完整路径"))
      .arg(&ResourcesArgs::resource_type,
           opt("resource_type", "type", "TYPE",
               "资源类型（服务端单次只能查一种）；与 --filter 互斥，--filter 需自行给出 resource_type selector")
               .possible({"issues", "pulls"})
               .default_("issues")
               .conflicts({"filter"}))
      .arg(&ResourcesArgs::filter,
           opt("filter", "JSON", "selectors 筛选数组 JSON（完整 DSL，替代 --type 的默认 resource_type selector）")
               .conflicts({"resource_type"}))
      .arg(&ResourcesArgs::fields, csv_list("fields", "FIELDS", "需返回的字段，逗号分隔"))
      .arg(&ResourcesArgs::cursor, opt("cursor", "CURSOR", "下一页游标"));
}

}  // namespace quarn::cli::mission
