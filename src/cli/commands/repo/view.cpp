// quarnctl repo view
#include <exception>
#include <optional>
#include <string>

#include <vector>

#include <fmt/format.h>

#include "api/ops/repositories.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// Shows a repository's details, or opens its page in the browser. With --web, run builds the
// address and returns without making an API client. Otherwise it prepares the client, resolves the
// repository, fetches the record once and prints it as JSON or as a two-column table.
struct ViewArgs {
  std::optional<std::string> repo;
  bool web = false;
};

// A missing count gives a blank cell, which keeps it apart from a real 0.
std::string count_cell(const std::optional<std::int64_t>& n) { return n ? std::to_string(*n) : ""; }

void run(Context& ctx, const ViewArgs& a) {
  if (a.web) {
    const std::string repo = a.repo ? *a.repo : ctx.repo();
    auto url = fmt::format("https://{}/{}", ctx.domain(), repo);
    ctx.err().print("正在打开 {}\n", url);
    ctx.open_in_browser(url);
    return;
  }
  // The client first: it loads the HTTP library while the git queries that
  // find the repository run. A repository error still comes first.
  const api::ApiClient* client = nullptr;
  // Holds a client failure until the repository is resolved. If both fail, the exception from
  // ctx.repo() leaves first and this one is dropped.
  std::exception_ptr client_error;
  try {
    client = &ctx.client();
  } catch (...) {
    client_error = std::current_exception();
  }
  const std::string repo = a.repo ? *a.repo : ctx.repo();
  // Must stay ahead of the first use of client, which is still null when making it failed.
  if (client_error) std::rethrow_exception(client_error);
  auto r = api::get_repo(*client, repo);
  if (ctx.json()) {
    core::print_json(ctx, r);
    return;
  }
  // Rows guarded by this test vanish when the value is missing or empty; visibility and language
  // keep their row and show a dash.
  auto present = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  tui::Table table({tui::table_column("字段", 12), tui::table_column("值", 60)});
  tui::table_add_row(table, {"名称", r.path.value_or("")});
  if (present(r.description)) tui::table_add_row(table, {"描述", *r.description});
  tui::table_add_row(table, {"Star", count_cell(r.star_count)});
  tui::table_add_row(table, {"Fork", count_cell(r.fork_count)});
  tui::table_add_row(table, {"Issue", count_cell(r.open_issue_count)});
  tui::table_add_row(table, {"PR", count_cell(r.open_pull_request_count)});
  tui::table_add_row(table, {"可见性", r.visibility_level ? std::string(api::to_text(*r.visibility_level)) : "-"});
  if (present(r.skill_scan_status)) tui::table_add_row(table, {"Skill 扫描", *r.skill_scan_status});
  // Code 0 adds no row. Of the other states, kRepoArchived shows as archived and the rest show as
  // forking.
  if (r.status && r.status->code != 0)
    tui::table_add_row(table, {"状态", *r.status == api::kRepoArchived ? "已归档（只读）" : "正在 Fork"});
  if (present(r.license)) tui::table_add_row(table, {"许可证", *r.license});
  tui::table_add_row(table, {"语言", r.languages && present(r.languages->language) ? *r.languages->language : "-"});
  if (present(r.web_url)) tui::table_add_row(table, {"URL", *r.web_url});
  if (present(r.created_at)) tui::table_add_row(table, {"创建时间", *r.created_at});
  const std::optional<std::string> updated = json::shown_time(r.last_updated_at);
  tui::table_add_row(table, {"更新时间", core::format_relative_time(updated)});
  print_table(ctx, table);
}

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .section_("core", 3)
      .about_("查看仓库详情")
      .after_help_(fields_of<api::Repos4User>())
      .arg(&ViewArgs::repo, repo_pos())
      .arg(&ViewArgs::web, flag("web", "在浏览器中打开仓库页面").short_('w'));
}

}  // namespace quarn::cli::repo
