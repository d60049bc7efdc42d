// quarnctl repo pin list
#include <optional>
#include <string>
#include <vector>

#include "api/client/special.h"
#include "api/ops/repo_parts.h"
#include "api/ops/repositories.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::pin {
namespace {

using namespace defs;

// Shows the repositories pinned by the current user, a group or a named user. run finds out whose
// wall is meant and fetches it, print_wall prints it as JSON or as a table, and pinned_row makes
// each table row. Groups and users answer with different record types, which is why the two
// printing helpers are templates.
struct ListArgs {
  std::optional<std::string> owner;
};

// One table row from either repository record.
template <class R>
std::vector<std::string> pinned_row(const R& r) {
  std::string lang = "-";
  // An empty language name is treated like a missing one, so the cell shows "-" and is not left
  // blank.
  if (r.languages && r.languages->language && !r.languages->language->empty()) lang = *r.languages->language;
  return {text_or(r.path), text_or(r.description), num_or_0(r.star_count), lang};
}

// R must offer path, description, star_count and languages, all optional, as pinned_row reads
// them.
template <class R>
void print_wall(Context& ctx, const std::vector<R>& repos, const std::string& owner) {
  // The JSON keys depend on R, so a group's wall and a user's wall can differ in fields.
  if (ctx.json()) {
    core::print_json(ctx, repos);
    return;
  }
  if (repos.empty()) {
    ctx.err().print("没有置顶仓库\n");
    return;
  }
  ctx.err().print("\nShowing {} pinned repos in {}\n\n", repos.size(), owner);
  tui::Table table({tui::table_column_flex("REPO", 20), tui::table_column_flex("DESCRIPTION", 20),
                    tui::table_column("STAR", 6), tui::table_column("LANG", 10)});
  for (const auto& r : repos) tui::table_add_row(table, pinned_row(r));
  print_table(ctx, table);
}

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  if (!a.owner) {
    // The wall request needs a name, so the current user is looked up first; the same name then
    // goes into the heading.
    const std::string user = api::get_current_user(client).username;
    print_wall(ctx, api::list_user_pinned_repos(client, user), user);
    return;
  }
  // An organisation's wall first; a name the platform knows no group by is a user.
  std::vector<api::Repos4UserBase> group_wall;
  try {
    // An empty list is still an answer: it ends in the empty note, and the user's wall is not
    // tried.
    group_wall = api::list_group_pinned_repos(client, *a.owner);
  } catch (const api::ApiError& e) {
    // Other errors go up unchanged, so a failed request is not mistaken for an unknown group.
    if (!e.is(api::ApiError::Kind::NotFound)) throw;
    print_wall(ctx, api::list_user_pinned_repos(client, *a.owner), *a.owner);
    return;
  }
  print_wall(ctx, group_wall, *a.owner);
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出置顶仓库")
      .after_help_(append_json_fields_help(
          {{"组织仓库[]", keys_of<api::Repos4UserBase>()}, {"用户仓库[]", keys_of<api::Repos4User>()}}))
      .arg(&ListArgs::owner, pos("owner", "OWNER", "用户名或组织名（不指定则列出当前用户的仓库墙）"));
}

}  // namespace quarn::cli::repo::pin
