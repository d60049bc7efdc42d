// quarnctl group collaborator list
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/ops/organizations.h"
#include "cli/commands/group/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group::collaborator {
namespace {

using namespace defs;

struct ListArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  std::int64_t limit = 100;
  std::int64_t page = 1;
};

// Added below the error's own message only when that message contains the phrase passed to
// append_error_hint in run.
constexpr const char* kHint =
    "提示: 该组织未启用「外部贡献者」管理（QUARN 端策略）。\n"
    "      如需在单仓库级别添加外部贡献者，请用：\n"
    "      `quarnctl repo member add <USER> --outside-collaborator --role <ROLE> --repo <REPO>`";

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  // Declared outside the try, since the table is printed after it.
  std::vector<api::OutsideCollaboratorInRepo> list;
  try {
    // The limit is used as the page size of a single request, so it caps one page and a.page picks
    // which.
    list = api::list_outside_collaborators(
        client, a.group,
        api::OutsideCollaboratorsQuery{.page = a.page, .page_size = a.limit, .role = a.role, .search = a.search});
  } catch (const api::ApiError& e) {
    // Every ApiError leaves here as a plain Error, with the hint or without it, so callers can no
    // longer catch it as ApiError; other exceptions pass through untouched.
    throw append_error_hint(e, "组织不支持当前操作", kHint);
  }
  print_list<api::OutsideCollaboratorInRepo>(
      ctx, list,
      {.columns = {tui::table_column("USERNAME", 18), tui::table_column("NICKNAME", 16), tui::table_column("ROLE", 12),
                   tui::table_column("EMAIL", 26), tui::table_column("JOINED", 12)},
       .row =
           [](const api::OutsideCollaboratorInRepo& m) {
             // Missing texts become empty cells and a missing role a dash; the join time is cut to
             // its date, or left blank if it is shorter than ten bytes.
             return std::vector<std::string>{m.username.value_or(""), m.nickname.value_or(""),
                                             role_cell(m.access_level), m.email.value_or(""), date_cell(m.join_time)};
           },
       .empty_note = "没有找到外部贡献者\n"});
}

}  // namespace

Command list_command() {
  return with_list_options(Cmd<ListArgs>("list", run)
                               .about_("列出组织外部贡献者")
                               .after_help_(fields({"access_level", "appearance", "avatar", "created_at", "email",
                                                    "freeze", "id", "inviter", "join_time", "locked", "nickname",
                                                    "type", "username", "verified", "verified_expire_in"})));
}

}  // namespace quarn::cli::group::collaborator
