// quarnctl release asset-clean
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::release {
namespace {

using namespace defs;

struct AssetCleanArgs {
  std::optional<std::string> tag_name_prefix;
  std::optional<std::string> release_name_prefix;
  std::optional<std::uint32_t> keep_days;
  std::optional<std::uint32_t> keep_num;
  bool yes = false;
  bool dry_run = false;
};

}  // namespace

Command asset_clean_command() {
  return Cmd<AssetCleanArgs>("asset-clean")
      .about_("清理 Release 附件")
      .arg(&AssetCleanArgs::tag_name_prefix,
           opt("tag_name_prefix", "tag-prefix", "TAG_NAME_PREFIX", "按 Tag 名前缀删除").hidden_alias("tag-name-prefix"))
      .arg(&AssetCleanArgs::release_name_prefix,
           opt("release_name_prefix", "release-prefix", "RELEASE_NAME_PREFIX", "按 Release 名前缀删除")
               .hidden_alias("release-name-prefix"))
      .arg(&AssetCleanArgs::keep_days, opt("keep_days", "keep-days", "KEEP_DAYS", "删除 N 天前发布的 Release 附件")
                                           .range(ValueType::U32, 0, UINT32_MAX))
      .arg(
          &AssetCleanArgs::keep_num,
          opt("keep_num", "keep-num", "KEEP_NUM", "保留最近 N 个有附件的 Release").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&AssetCleanArgs::yes, yes_flag())
      .arg(&AssetCleanArgs::dry_run, flag("dry_run", "dry-run", "只显示会删什么，不真删"));
}

}  // namespace quarn::cli::release
