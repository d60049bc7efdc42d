// quarnctl repo asset list
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct AssetRecords;
}  // namespace quarn::api

namespace quarn::cli::repo::asset {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> repo;
  // Cuts the one answer the endpoint gives; not a page count, so it keeps the full unsigned range.
  std::optional<std::uint64_t> limit;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出仓库资产")
      .after_help_(fields_of<api::AssetRecords>())
      .arg(&ListArgs::repo, repo_pos(kRepoPosShortHelp))
      .arg(&ListArgs::limit,
           opt("limit", "limit", "LIMIT", "最大列出数量").short_('L').range(ValueType::U64, 0, UINT64_MAX));
}

}  // namespace quarn::cli::repo::asset
