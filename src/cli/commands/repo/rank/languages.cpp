// quarnctl repo rank languages
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_parts.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
// Declares the name so that the help text below can use it as the template argument of fields_of.
struct RankLanguageList;
}  // namespace quarn::api

namespace quarn::cli::repo::rank {
namespace {

using namespace defs;

struct LanguagesArgs {
  std::optional<std::string> rank_type;
  std::optional<std::string> date;
};

// Fetches the list once, then prints it either as JSON or as text. The JSON branch returns first,
// so an empty reply still yields JSON rather than the note at the end.
void run(Context& ctx, const LanguagesArgs& a) {
  api::RankLanguagesQuery q;
  q.rank_type = a.rank_type;
  q.date = a.date;
  auto list = api::get_rank_languages(ctx.client(), q);
  if (ctx.json()) {
    core::print_json(ctx, list);
    return;
  }
  // The text is collected in one string because each part is optional: a reply with no type and no
  // date starts directly with the language block.
  std::string o;
  if (list.rank_type) o += fmt::format("Rank Type: {}\n", *list.rank_type);
  if (list.date) o += fmt::format("Date:      {}\n", *list.date);
  if (list.language && !list.language->empty()) {
    o += fmt::format("\nLanguages ({}):\n", list.language->size());
    for (const auto& l : *list.language) o += fmt::format("  - {}\n", l);
  }
  ctx.out().print(o);
  // Absent and empty lists are treated alike. The note goes to ctx.err(), which keeps ctx.out()
  // for data.
  if (!list.language || list.language->empty()) ctx.err().print("没有可用语言\n");
}

}  // namespace

Command languages_command() {
  return Cmd<LanguagesArgs>("languages", run)
      .about_("列出榜单可用的语言")
      .after_help_(fields_of<api::RankLanguageList>())
      .arg(&LanguagesArgs::rank_type,
           opt("rank-type", "TYPE", "排行榜类型（daily / weekly / monthly / annual，缺省不过滤）").short_('t'))
      .arg(&LanguagesArgs::date,
           opt("date", "DATE",
               "日期（不同 rank-type 格式不同：daily=YYYYMMDD / weekly=YYYYMMDD / monthly=YYYYMM / annual=YYYY）")
               .short_('d'));
}

}  // namespace quarn::cli::repo::rank
