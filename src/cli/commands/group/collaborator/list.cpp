// quarnctl group collaborator list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/group/common.h"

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

}  // namespace

Command list_command() {
  return with_list_options(Cmd<ListArgs>("list")
                               .about_("列出组织外部贡献者")
                               .after_help_(fields({"access_level", "appearance", "avatar", "created_at", "email",
                                                    "freeze", "id", "inviter", "join_time", "locked", "nickname",
                                                    "type", "username", "verified", "verified_expire_in"})));
}

}  // namespace quarn::cli::group::collaborator
