#pragma once
// `<root>/quarn-<name>/manifest.toml`: where an extension came from and how it
// was installed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::cli::extension {

enum class ExtensionKind { Binary, Script, Local };
std::string_view kind_text(ExtensionKind k);

struct ExtensionInfo {
  std::string name;  // "quarn-<name>"
  ExtensionKind kind = ExtensionKind::Binary;
  std::string host;
  std::string owner;
  std::string repo;
  std::string tag;
  bool pinned = false;
};

struct InstallInfo {
  std::string installed_at;
  std::string binary_path;
  std::optional<std::string> checksum_sha256;
};

struct LocalInfo {
  std::filesystem::path path;
};

struct ExtensionManifest {
  ExtensionInfo extension;
  InstallInfo install;
  std::optional<LocalInfo> local;
};

// `<root>/quarn-<name>/manifest.toml`.
std::filesystem::path extension_manifest_path(std::string_view name);

// The manifest text in its fixed table and key order.
std::string serialize_extension_manifest(const ExtensionManifest& m);
// Throws std::runtime_error with the reader's message ("missing field `x`", ...).
ExtensionManifest parse_extension_manifest_text(const std::string& text);

// None when the path names no regular file. Throws quarn::Error
// ("读取 manifest 失败：…", "解析 manifest TOML 失败：…").
std::optional<ExtensionManifest> read_extension_manifest(std::string_view name);
// Through "<manifest>.toml.tmp" beside it and a rename; creates no folder.
void write_extension_manifest(const ExtensionManifest& m, const std::filesystem::path& path);

// Sorted short names of the folders holding a program or a manifest.
std::vector<std::string> list_installed_extensions();

}  // namespace quarn::cli::extension
