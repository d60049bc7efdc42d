#pragma once
// What the user typed to install an extension: a repository path, an
// address, a local folder or a registry short name.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::util {
class Output;
}

namespace quarn::cli::extension {

struct ExtensionSource {
  std::string host;  // credentials of an address ("user:pw@") never kept
  std::string owner;
  std::string repo;  // may hold groups; ends with `name`
  std::string name;  // "quarn-<short name>"
};

bool is_local_path_input(std::string_view text);
// A short name becomes its registry entry's `repo`. Throws quarn::Error.
std::string resolve_install_input(std::string_view argument, util::Output& err);
// Throws quarn::Error. The short name (after "quarn-") must be a plain
// extension name.
ExtensionSource parse_extension_source(std::string_view text, std::string_view default_host);
std::string format_repo_slug(const ExtensionSource& s);

// The host of an address with any "user:password@" removed.
std::string strip_userinfo(std::string_view host);

// Warns on `err` and succeeds when it cannot decide; throws when the program
// is older than the registry entry asks.
void check_min_quarnctl_version(const ExtensionSource& s, util::Output& err);

std::string platform_asset_name(std::string_view full_name);
std::string_view os_word();
std::string_view arch_word();

// A SemVer 2.0 version.
struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
  std::string build;
};
// Throws std::runtime_error with the parser's message.
SemVer parse_semver(std::string_view text);
// Major, minor, patch, then pre-release (none ranks above some), then build.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace quarn::cli::extension
