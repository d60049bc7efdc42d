// quarnctl repo rank languages
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct RankLanguageList;
}  // namespace quarn::api

namespace quarn::cli::repo::rank {
namespace {

using namespace defs;

struct LanguagesArgs {
  std::optional<std::string> rank_type;
  std::optional<std::string> date;
};

}  // namespace

Command languages_command() {
  return Cmd<LanguagesArgs>("languages")
      .about_("列出榜单可用的语言")
      .after_help_(fields_of<api::RankLanguageList>())
      .arg(&LanguagesArgs::rank_type,
           opt("rank_type", "rank-type", "TYPE", "排行榜类型（daily / weekly / monthly / annual，缺省不过滤）")
               .short_('t'))
      .arg(&LanguagesArgs::date,
           opt("date", "date", "DATE",
               "日期（不同 rank-type 格式不同：daily=YYYYMMDD / weekly=YYYYMMDD / monthly=YYYYMM / annual=YYYY）")
               .short_('d'));
}

}  // namespace quarn::cli::repo::rank
