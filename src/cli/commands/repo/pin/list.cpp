// quarnctl repo pin list
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct Repos4User;
struct Repos4UserBase;
}  // namespace quarn::api

namespace quarn::cli::repo::pin {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> owner;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出置顶仓库")
      .after_help_(append_json_fields_help(
          {{"组织仓库[]", keys_of<api::Repos4UserBase>()}, {"用户仓库[]", keys_of<api::Repos4User>()}}))
      .arg(&ListArgs::owner, pos("owner", "OWNER", "用户名或组织名（不指定则列出当前用户的仓库墙）"));
}

}  // namespace quarn::cli::repo::pin
