#pragma once
// The extension registry index `extensions.toml` and its day-long cache
// `<root>/registry.toml`.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::util {
class Output;
}

namespace quarn::cli::extension {

struct RegistryEntry {
  std::string name;  // "quarn-<name>"
  std::string repo;
  std::string description;
  bool official = false;
  std::string kind;
  std::optional<std::string> min_quarnctl_version;
  std::optional<std::uint64_t> stars;
  std::optional<std::string> latest_release;
  std::optional<std::string> latest_release_at;
};

struct ExtensionRegistry {
  std::optional<std::string> fetched_at;
  std::vector<RegistryEntry> extension;
};

// Throws quarn::Error "解析 registry TOML 失败" with the reader's message.
ExtensionRegistry parse_extension_registry(const std::string& text);
std::string write_extension_registry(const ExtensionRegistry& r);

std::filesystem::path extension_registry_cache_path();
std::string registry_index_url();
std::string registry_web_url();

const RegistryEntry* find_registry_entry(const std::vector<RegistryEntry>& entries, std::string_view name);

// The fresh cache, else a download (cached), else a stale cache with entries
// (warning on `err`). Throws quarn::Error.
ExtensionRegistry load_extension_registry(bool refresh, util::Output& err);

}  // namespace quarn::cli::extension
