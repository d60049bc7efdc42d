/*
 * Holds the parsed options of the extension subcommands as plain structs, one per subcommand.
 * QUARN_ARGS names the fields of an option struct again, so a new field belongs in both places.
 * ExtensionCommand and RegistryCommand gather the structs in variants, so one value carries
 * whichever subcommand was chosen together with its options.
 */
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::extension {

struct ListArgs {
  bool json = false;
  bool web = false;
};
QUARN_ARGS(ListArgs, json, web)

struct InstallArgs {
  std::string repo;
  std::optional<std::string> pin;
  bool force = false;
  bool script = false;
};
QUARN_ARGS(InstallArgs, repo, pin, force, script)

struct ExecArgs {
  std::string name;
  std::vector<std::string> args;
};
QUARN_ARGS(ExecArgs, name, args)

struct UpgradeArgs {
  // Stays empty when no name is typed, the case meant for --all.
  std::optional<std::string> name;
  bool all = false;
  bool force = false;
  bool dry_run = false;
};
QUARN_ARGS(UpgradeArgs, name, all, force, dry_run)

struct RemoveArgs {
  std::string name;
  // Filled by the flag typed as --yes or -y, not by one shown as --confirm.
  bool confirm = false;
};
QUARN_ARGS(RemoveArgs, name, confirm)

struct PreviewArgs {
  std::string repo;
  std::string file;
};
QUARN_ARGS(PreviewArgs, repo, file)

struct SearchArgs {
  std::optional<std::string> query;
  bool json = false;
  bool refresh = false;
  bool web = false;
};
QUARN_ARGS(SearchArgs, query, json, refresh, web)

struct CreateArgs {
  std::string name;
  std::optional<std::filesystem::path> path;
};
QUARN_ARGS(CreateArgs, name, path)

struct ValidateArgs {
  std::filesystem::path file;
};
QUARN_ARGS(ValidateArgs, file)

struct RefreshArgs {
  std::filesystem::path file;
  bool dry_run = false;
};
QUARN_ARGS(RefreshArgs, file, dry_run)

struct RegistryCommand {
  std::variant<ValidateArgs, RefreshArgs> cmd;
  // Same order as the variant: index 0 is ValidateArgs, index 1 RefreshArgs.
  static constexpr std::array<std::string_view, 2> words{"validate", "refresh"};
};

struct BrowseArgs {
  bool refresh = false;
};
QUARN_ARGS(BrowseArgs, refresh)

struct ExtensionCommand {
  std::variant<ListArgs, InstallArgs, ExecArgs, UpgradeArgs, RemoveArgs, PreviewArgs, SearchArgs, CreateArgs,
               RegistryCommand, BrowseArgs, NoArgs>
      cmd;
  // Position ties a word to its alternative: index 8 is "registry" and RegistryCommand, index 10
  // "_check-upgrades" and NoArgs. Insert into both lists at the same place.
  static constexpr std::array<std::string_view, 11> words{"list",   "install", "exec",     "upgrade",
                                                          "remove", "preview", "search",   "create",
                                                          "registry", "browse", "_check-upgrades"};
};

}  // namespace quarn::cli::extension
