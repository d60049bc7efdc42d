#pragma once
// Upgrades on request and the daily background check.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarn::core {
class Context;
}
namespace quarn::util {
class Output;
}

namespace quarn::cli::extension {

struct AlreadyLatest {
  std::string tag;
};
struct Upgraded {
  std::string from, to;
};
struct PinnedSkipped {
  std::string tag;
};
struct DryRunAvailable {
  std::string from, to;
};
struct NoManifest {};
using UpgradeOutcome = std::variant<AlreadyLatest, Upgraded, PinnedSkipped, DryRunAvailable, NoManifest>;

// `name` without "quarn-". The extension keeps its kind: a `script` one is
// cloned again (compared by its commit), a `binary` one reinstalled from the
// latest release. Throws quarn::Error; a failed reinstallation leaves the
// installed copy as it was.
UpgradeOutcome upgrade_extension(std::string_view name, const std::vector<std::string>& builtin_names,
                                 core::Context& ctx, bool force, bool dry_run);

void print_upgrade_outcome(util::Output& out, std::string_view name, const UpgradeOutcome& outcome);

// The background process's work: per installed extension, what its upgrade
// compares with (the latest release; a script extension's repository commit)
// into the state file, notices queued. Throws quarn::Error (the command drops it).
void check_all_quiet(core::Context& ctx);

std::string upgrade_notice(std::string_view name, std::string_view from, std::string_view to);

}  // namespace quarn::cli::extension
