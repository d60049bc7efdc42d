/*
 * Declares the browse arguments, with flags off by default, and lists them again for QUARN_ARGS,
 * which must be kept in step with the struct.
 */
#pragma once
#include <optional>
#include <string>

#include "cli/tree/extract.h"

namespace quarn::cli::browse {

struct BrowseArgs {
  std::optional<std::string> target;
  std::optional<std::string> branch;
  std::optional<std::string> commit;
  bool no_browser = false;
  bool settings = false;
  bool releases = false;
  bool wiki = false;
  bool builds = false;
  bool blame = false;
};
QUARN_ARGS(BrowseArgs, target, branch, commit, no_browser, settings, releases, wiki, builds, blame)

}  // namespace quarn::cli::browse
