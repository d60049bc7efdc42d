// quarnctl label list
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_labels.h"
#include "cli/commands/label/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "cli/kit/value_enums.h"

namespace quarn::api {
struct Label;
}  // namespace quarn::api

namespace quarn::cli::label {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> search;
  // Wider than the option's unsigned 32-bit range, so each accepted value fits without turning
  // negative.
  std::int64_t limit = 30;
  bool web = false;
};

// --web is handled first and returns, so no labels are requested then. Otherwise one page is
// fetched, cut to the limit and handed to print_list.
void run(Context& ctx, const ListArgs& a) {
  if (a.web) {
    const std::string url = ctx.web_url("-/labels");
    ctx.err().print(fmt::format("正在打开 {}\n", url));
    ctx.open_in_browser(url);
    return;
  }
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  // Only page 1 is requested, with its size held to 1..100. A limit of 500 therefore asks for 100
  // labels and no second page follows.
  auto labels = api::list_labels(
      c, repo,
      api::ListLabelsQuery{.page = 1, .page_size = std::clamp<std::int64_t>(a.limit, 1, 100), .keyword = a.search});
  // Needed for a limit of 0, which asks for a page of 1 and is then cut to nothing. It also holds
  // the limit if the reply is longer than requested. The option's range starts at 0, so the cast
  // to size_t never sees a negative number.
  if (static_cast<std::int64_t>(labels.size()) > a.limit) labels.resize(static_cast<std::size_t>(a.limit));
  print_list<api::Label>(ctx, labels,
                         {.columns = {tui::table_column("NAME", 24), tui::table_column("COLOR", 8),
                                      tui::table_column_flex("DESCRIPTION", 30)},
                          .row = [](const api::Label& l) -> std::vector<std::string> {
                            // One cell for each column, in the order of the columns above; unset
                            // fields become empty cells.
                            return {l.name.value_or(""), l.color.value_or(""), l.description.value_or("")};
                          },
                          .empty_note = "没有找到标签\n",
                          .summary = [](std::size_t n) { return fmt::format("显示 {} 个标签\n", n); }});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出仓库所有标签")
      .after_help_(fields_of<api::Label>())
      .arg(&ListArgs::search, opt("search", "QUERY", "按关键词搜索标签名称").short_('s').alias("keyword"))
      .arg(&ListArgs::limit, opt("limit", "N", "返回数量上限（默认 30，上限 100）")
                                 .short_('L')
                                 .range(ValueType::U32, 0, UINT32_MAX)
                                 .default_(default_text(DefaultConst::U32_30)))
      .arg(&ListArgs::web, flag("web", "在浏览器中打开仓库的 Labels 页面").short_('w').conflicts({"search", "limit"}));
}

}  // namespace quarn::cli::label
