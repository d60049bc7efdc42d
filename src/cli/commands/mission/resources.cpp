// quarnctl mission resources
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/commands/mission/common.h"

namespace quarn::cli::mission {
namespace {

using namespace defs;

struct ResourcesArgs {
  std::string mission;
  std::string resource_type;
  std::optional<std::string> filter;
  std::vector<std::string> fields;
  std::optional<std::string> cursor;
};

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
  return Cmd<ResourcesArgs>("resources")
      .about_("查询任务集资源")
      .after_help_(resources_help())
      .arg(&ResourcesArgs::mission, mission_pos("任务集完整路径"))
      .arg(&ResourcesArgs::resource_type,
           opt("resource_type", "type", "TYPE",
               "资源类型（服务端单次只能查一种）；与 --filter 互斥，--filter 需自行给出 resource_type selector")
               .possible({"issues", "pulls"})
               .default_("issues")
               .conflicts({"filter"}))
      .arg(&ResourcesArgs::filter, opt("filter", "filter", "JSON",
                                       "selectors 筛选数组 JSON（完整 DSL，替代 --type 的默认 resource_type selector）")
                                       .conflicts({"resource_type"}))
      .arg(&ResourcesArgs::fields,
           opt("fields", "fields", "FIELDS", "需返回的字段，逗号分隔").multiple_().delimiter(','))
      .arg(&ResourcesArgs::cursor, opt("cursor", "cursor", "CURSOR", "下一页游标"));
}

}  // namespace quarn::cli::mission
