// quarnctl build list
#include <cstdint>
#include <optional>
#include <string>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"
#include "tui/style.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

// Fetches one page of a repository's builds and shows it as JSON or as a table. The options land
// in ListArgs, run copies them into the query, and the answer then goes to one of three ends: raw
// JSON, a notice that nothing was found, or a table with one row per build.
struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> event;
  std::optional<std::string> branch;
  std::optional<std::string> user;
  std::optional<std::string> since;
  std::optional<std::string> until;
  // The default of 30 also appears in default_ and in the help text of the option below; change
  // them together. The 64-bit type holds the whole accepted range, 0 to 4294967295.
  std::int64_t limit = 30;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  // The filters are copied as optionals, so an option the user left out stays unset in the query
  // instead of becoming an empty string.
  api::ListBuildLogsQuery q;
  q.createTime = a.since;
  q.endTime = a.until;
  q.event = a.event;
  // The page is fixed, so --limit is the one control over how many builds are shown; older ones
  // are reached by raising it or by narrowing the dates.
  q.page = 1;
  q.page_size = a.limit;
  q.sourceRef = a.branch;
  q.status = a.status;
  q.userName = a.user;
  auto res = api::list_build_logs(client, client.repo, q);
  // Comes before the empty check so that --json prints the answer itself even when there are no
  // builds, and a script never meets the notice instead of JSON.
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  // A missing list and an empty one are treated alike: a notice on the error stream and a normal
  // return.
  if (!res.data || res.data->empty()) {
    ctx.err().print("没有找到构建记录\n");
    return;
  }
  // Each row below must give its cells in this column order. The status cell carries its colouring
  // function beside the plain text rather than text already coloured.
  tui::Table table({tui::table_column("SN", 25), tui::table_column("STATUS", 10), tui::table_column("EVENT", 20),
                    tui::table_column("BRANCH", 15), tui::table_column("DURATION", 10),
                    tui::table_column("CREATED", 25)});
  for (const auto& b : *res.data)
    tui::table_add_row(
        table, {b.sn.value_or(""), tui::Cell(b.status.value_or(""), tui::colorize_status), b.event.value_or(""),
                b.sourceRef.value_or(""), format_build_duration(b.duration.value_or(0)), b.createTime.value_or("")});
  print_table(ctx, table);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .section_("core", 1)
      .about_("列出构建记录（alias：ls）")
      .alias("ls")
      .after_help_(sections({{"顶层", {"data", "timestamp", "total"}},
                             {"data[]",
                              {"buildLogUrl",
                               "commitTitle",
                               "createTime",
                               "duration",
                               "event",
                               "eventUrl",
                               "freeze",
                               "groupName",
                               "labels",
                               "nickName",
                               "pipelineFailCount",
                               "pipelineSuccessCount",
                               "pipelineTotalCount",
                               "pipelines",
                               "sha",
                               "slug",
                               "sn",
                               "sourceRef",
                               "sourceSlug",
                               "status",
                               "targetRef",
                               "title",
                               "userName"}}}))
      .arg(&ListArgs::status, opt("status", "STATUS", "按状态过滤（pending/success/error/cancel）").short_('s'))
      .arg(&ListArgs::event, opt("event", "EVENT", "按事件过滤").short_('e'))
      .arg(&ListArgs::branch, opt("branch", "BRANCH", "按源分支过滤").short_('b'))
      .arg(&ListArgs::user, opt("user", "USER", "按用户过滤").short_('u'))
      .arg(&ListArgs::since, opt("since", "SINCE", "开始日期（YYYY-MM-DD）"))
      .arg(&ListArgs::until, opt("until", "UNTIL", "结束日期（YYYY-MM-DD）"))
      .arg(&ListArgs::limit, opt("limit", "LIMIT", "每页数量（默认 30）")
                                 .short_('n')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)));
}

}  // namespace quarn::cli::build
