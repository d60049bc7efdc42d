/*
 * Formats the version texts from the build_info constants; the long text opens with the short one.
 */
#include "cli/kit/version_text.h"

#include <fmt/format.h>

#include "build_info.h"

namespace quarn::cli {

std::string cli_version_text() {
  return fmt::format("{} ({} {})", ::quarn::build::version, ::quarn::build::git_hash, ::quarn::build::git_date);
}

std::string cli_long_version_text() {
  namespace b = ::quarn::build;
  // The release tag is the version with a "v" in front, 1.2.0 giving v1.2.0.
  return fmt::format("{}\n{} ({} {})\ntarget: {}\nprofile: {}\nhttps://{}/halm/quarnctl/quarnctl/-/releases/tag/v{}",
                     cli_version_text(), b::compiler, b::git_hash, b::git_date, b::target, b::profile,
                     b::default_domain, b::version);
}

}  // namespace quarn::cli
