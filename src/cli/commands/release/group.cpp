// release: tagged versions of a repository and their attached files.
#include "cli/commands/definitions.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace release {
// Factories defined in the sources of the individual commands and declared here by hand. No shared
// header ties the two together, so a renamed factory shows up only when linking.
Command list_command();
Command create_command();
Command asset_stats_command();
Command asset_clean_command();
Command asset_upload_command();
Command view_command();
Command edit_command();
Command delete_command();
Command latest_command();
Command download_command();
Command asset_delete_command();
}  // namespace release

// Assembles the group from the factories. The ids core and asset have to match those the commands
// pass to section_: list uses core with 1, create core with 2. A new subcommand needs a
// declaration above and a sub call here.
Command define_release() {
  return top_level_command("release")
      .help_section_("core", "常用命令")
      .help_section_("asset", "附件管理")
      .example_("quarnctl release list")
      .example_("quarnctl release create -t v1.0.0 -n 'v1.0.0' -b '首个正式版'")
      .example_("quarnctl release view v1.0.0")
      .example_("quarnctl release download v1.0.0")
      .example_("quarnctl release upload v1.0.0 dist/*.tar.gz")
      .sub(release::list_command())
      .sub(release::create_command())
      .sub(release::asset_stats_command())
      .sub(release::asset_clean_command())
      .sub(release::asset_upload_command())
      .sub(release::view_command())
      .sub(release::edit_command())
      .sub(release::delete_command())
      .sub(release::latest_command())
      .sub(release::download_command())
      .sub(release::asset_delete_command())
      .as_group();
}

}  // namespace quarn::cli
