// quarnctl asset list
#include <string>

#include "cli/commands/asset/common.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct CommitAsset;
}  // namespace quarn::api

namespace quarn::cli::asset {
namespace {

using namespace defs;

struct ListArgs {
  std::string sha;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出指定 Commit 的附件")
      .after_help_(fields_of<api::CommitAsset>())
      .arg(&ListArgs::sha, pos("sha", "SHA", kShaHelp).required_());
}

}  // namespace quarn::cli::asset
