#pragma once
// Installing an extension as a release binary, a cloned script or a local
// development folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::core {
class Context;
}

namespace quarn::cli::extension {

struct InstallRequest {
  std::string argument;
  std::optional<std::string> pin;
  bool force = false;
  bool script = false;
  std::vector<std::string> builtin_names;
};

// Prints its progress on the context's standard output (warnings on standard
// error). The new installation is assembled beside the old one and swapped in
// only once it is complete: a failure leaves any previous install as it was.
// Throws quarn::Error.
void install_extension(const InstallRequest& req, core::Context& ctx);

// Re-clones a `script` extension over its installed copy (upgrades keep an
// extension's kind).
void install_script_from(const std::string& host, const std::string& slug, const std::string& full_name,
                         core::Context& ctx);

}  // namespace quarn::cli::extension
