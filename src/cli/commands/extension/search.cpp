// quarnctl extension search
#include <optional>
#include <string>
#include "cli/commands/extension/open.h"
#include "cli/extension/listing.h"
#include "cli/extension/registry.h"
#include "cli/kit/kit.h"

#include "cli/commands/extension/common.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

// The query is optional so that a search without a keyword can list the whole registry.
struct SearchArgs {
  std::optional<std::string> query;
  bool json = false;
  bool refresh = false;
  bool web = false;
};

// Either opens the registry on the web or filters the loaded index and prints the matches. The web
// branch returns before anything is loaded, so the query, json and refresh have no effect there.
void run(Context& ctx, const SearchArgs& a) {
  if (a.web) {
    open_registry_web(ctx);
    return;
  }
  auto reg = load_extension_registry(a.refresh, ctx.err());
  // Holds pointers into reg.extension instead of copies. The vector in reg must therefore stay
  // alive and unchanged until the results are printed.
  std::vector<const RegistryEntry*> picked;
  // A missing or empty query selects every entry. The order of the tests matters, because the
  // query is dereferenced only after it is known to be present. Matches keep their registry order.
  for (const auto& e : reg.extension)
    if (!a.query || a.query->empty() || next_search_match(e, *a.query)) picked.push_back(&e);
  // JSON output is chosen by this command's own flag or by the context's setting; either one is
  // enough.
  print_search_results(ctx, picked, a.query, a.json || ctx.json());
}

}  // namespace

// The help text is built once and reused as the start of the long help, so the two descriptions of
// QUERY stay the same.
Command search_command() {
  const std::string query_help = "搜索关键字（不区分大小写，在 name / description / repo 任一字段匹配）";
  return Cmd<SearchArgs>("search", run)
      .about_("在 registry 中搜索 extension")
      .long_about_("在 registry 中搜索 extension（Phase 5）")
      .arg(&SearchArgs::query,
           pos("query", "QUERY", query_help).long_help_(query_help + "\n\n留空时列出 registry 全部 entry"))
      .arg(&SearchArgs::json, json_flag())
      .arg(&SearchArgs::refresh, refresh_flag())
      .arg(&SearchArgs::web, web_flag());
}

}  // namespace quarn::cli::extension
