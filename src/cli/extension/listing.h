#pragma once
// What `ext list`, `ext search`, `ext browse` and `ext remove` show and do.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/extension/registry.h"
#include "cli/extension/state.h"

namespace quarn::core {
class Context;
}
namespace quarn::cli {
struct Command;
}

namespace quarn::cli::extension {

struct ExtensionListRow {
  std::string name;
  std::string bin;
  std::optional<std::string> tag, repo, kind, latest_tag;
  bool update_available = false;
  std::optional<bool> pinned;
};

std::vector<std::string> collect_builtin_command_names(const Command& root);
// The names and aliases of the program's own top-level commands.
std::vector<std::string> builtin_command_names();

ExtensionListRow describe_installed_extension(const std::string& name,
                                              const std::map<std::string, ExtensionState>& state);
std::optional<std::array<std::uint64_t, 3>> parse_version_triple(std::string_view tag);
bool next_search_match(const RegistryEntry& e, std::string_view query);

void print_installed_list(core::Context& ctx, const std::vector<std::string>& names, const ExtensionStateFile& state,
                          bool json);
void print_search_results(core::Context& ctx, const std::vector<const RegistryEntry*>& entries,
                          const std::optional<std::string>& query, bool json);
void print_browse_plain(core::Context& ctx, const std::vector<RegistryEntry>& entries,
                        const std::set<std::string>& installed);

// Asks unless `yes`; deletes `<root>/quarn-<name>` (the name must be plain).
void remove_extension(core::Context& ctx, std::string_view name, bool yes);

// Exactly `width` terminal columns: padded with spaces, or cut (without a mark).
std::string fit_to_width(std::string_view text, std::size_t width);

}  // namespace quarn::cli::extension
