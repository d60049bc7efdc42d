// quarnctl registry list
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/registries.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::registry {
namespace {

using namespace defs;

// The optionals keep "not given" apart from an empty string, and run copies them into the query
// unchanged. Here desc is a plain bool, false unless the flag is set.
struct ListArgs {
  std::string group;
  std::optional<std::string> registry_type;
  std::optional<std::string> search;
  std::optional<std::string> order_by;
  bool desc = false;
};

// The first `count` characters of a text, never cutting one in half.
std::string first_chars(const std::string& t, std::size_t count) {
  std::size_t bytes = 0, chars = 0;
  while (bytes < t.size() && chars < count) {
    unsigned char c = t[bytes];
    // The lead byte tells the character's length: 0xE4 moves on by 3 bytes, an ASCII letter by 1.
    // With count 2, "a中b" stops at 4 bytes and gives "a中".
    bytes += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    ++chars;
  }
  // A text that breaks off inside its last character would push bytes past the end, hence the
  // limit.
  return t.substr(0, std::min(bytes, t.size()));
}

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  // One page only: the platform caps a group's registries well below it.
  api::ListRegistriesQuery query;
  query.page = 1;
  query.page_size = api::kPageSize;
  query.registry_type = a.registry_type;
  query.order_by = a.order_by;
  query.desc = a.desc;
  query.search = a.search;
  auto regs = api::list_registries(client, a.group, query);
  // The row callback returns one string per column, six in the same order as the columns, so
  // adding a column means changing both lists.
  print_list<api::Registry4User>(
      ctx, regs,
      {.columns = {tui::table_column("NAME", 20), tui::table_column("TYPE", 10), tui::table_column("PACKAGES", 8),
                   tui::table_column("SIZE", 10), tui::table_column("VISIBILITY", 10),
                   tui::table_column("LAST PUSH", 12)},
       .row =
           [](const api::Registry4User& r) {
             return std::vector<std::string>{
                 r.name.value_or(""),
                 r.kind.value_or(""),
                 r.pkg_count ? std::to_string(*r.pkg_count) : "",
                 core::format_size(r.used_size.value_or(0)),
                 r.visibility_level ? std::string(api::display_name(*r.visibility_level)) : "",
                 r.last_push_time ? first_chars(*r.last_push_time, 10) : ""};
           },
       .empty_note = "没有找到制品库\n",
       .summary = {}});
}

}  // namespace

// The JSON keys in the help come from the Registry4User record itself. Naming another record here
// also needs a QUARN_RECORD_FIELDS line for it, or the program will not link.
Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出组织下的制品库")
      .after_help_(fields_of<api::Registry4User>())
      .arg(&ListArgs::group, opt("group", "GROUP", "组织路径").short_('g').required_())
      .arg(&ListArgs::registry_type, opt("registry_type", "type", "REGISTRY_TYPE", "制品库类型过滤").short_('t'))
      .arg(&ListArgs::search, opt("search", "SEARCH", "搜索关键字").short_('s'))
      .arg(&ListArgs::order_by, opt("order-by", "ORDER_BY", "排序字段"))
      .arg(&ListArgs::desc, flag("desc", "降序排列"));
}

}  // namespace quarn::cli::registry
