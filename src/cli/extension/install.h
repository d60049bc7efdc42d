#pragma once
// Installing an extension as a release binary, a cloned script or a local
// development folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/extension/manifest.h"
#include "util/error.h"

namespace quarn::core {
class Context;
}

namespace quarn::cli::extension {

// The installation an upgrade meant to replace was removed or changed by
// another run before the new one could go in; nothing was written.
struct InstallationChanged : Error {
  using Error::Error;
};

struct InstallRequest {
  std::string argument;
  std::optional<std::string> pin;
  bool force = false;
  bool script = false;
  std::vector<std::string> builtin_names;
  // The installation an upgrade read and means to replace. Under the
  // extension's lock the new one goes in only while this is still the one
  // there: one removed, reinstalled or re-pinned meanwhile is left alone.
  std::optional<ExtensionManifest> replacing;
};

// Prints its progress on the context's standard output (warnings on standard
// error). The new installation is assembled beside the old one and swapped in
// only once it is complete: a failure leaves any previous install as it was.
// Throws quarn::Error.
void install_extension(const InstallRequest& req, core::Context& ctx);

// Re-clones a `script` extension over its installed copy (upgrades keep an
// extension's kind).
void install_script_from(const std::string& host, const std::string& slug, const std::string& full_name,
                         const ExtensionManifest& replacing, core::Context& ctx);

}  // namespace quarn::cli::extension
