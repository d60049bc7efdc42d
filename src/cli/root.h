#pragma once
// The whole command line: the root command with its global options, the
// top-level command enumeration and its extraction.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/matches.h"
#include "cli/tree/model.h"

#include "cli/commands/alias/args.h"
#include "cli/commands/api/args.h"
#include "cli/commands/asset/args.h"
#include "cli/commands/auth/args.h"
#include "cli/commands/badge/args.h"
#include "cli/commands/browse/args.h"
#include "cli/commands/build/args.h"
#include "cli/commands/commit/args.h"
#include "cli/commands/completion/args.h"
#include "cli/commands/config/args.h"
#include "cli/commands/doctor/args.h"
#include "cli/commands/download/args.h"
#include "cli/commands/extension/args.h"
#include "cli/commands/gpg_key/args.h"
#include "cli/commands/group/args.h"
#include "cli/commands/info/args.h"
#include "cli/commands/issue/args.h"
#include "cli/commands/knowledge/args.h"
#include "cli/commands/label/args.h"
#include "cli/commands/licenses/args.h"
#include "cli/commands/mission/args.h"
#include "cli/commands/npc/args.h"
#include "cli/commands/pull/args.h"
#include "cli/commands/registry/args.h"
#include "cli/commands/release/args.h"
#include "cli/commands/repo/args.h"
#include "cli/commands/skill/args.h"
#include "cli/commands/user/args.h"
#include "cli/commands/version/args.h"
#include "cli/commands/workspace/args.h"

namespace quarn::cli {

// A first word that names no built-in command: the extension of that name
// runs with the remaining words.
struct External {
  std::vector<std::string> words;  // the command word first, then every further word
};

// One alternative per top-level entry, in tree order, then External.
using Commands = std::variant<alias::AliasCommand,        // alias
                              api::ApiArgs,               // api
                              auth::AuthCommand,          // auth
                              badge::BadgeCommand,        // badge
                              browse::BrowseArgs,         // browse
                              info::InfoArgs,             // info
                              doctor::DoctorArgs,         // doctor
                              build::BuildCommand,        // build
                              config::ConfigCommand,      // config
                              completion::CompletionArgs, // completion
                              version::VersionArgs,       // version
                              issue::IssueCommand,        // issue
                              pull::PullCommand,          // pr
                              release::ReleaseCommand,    // release
                              repo::RepoCommand,          // repo
                              asset::AssetCommand,        // asset
                              commit::CommitCommand,      // commit
                              download::DownloadArgs,     // download
                              gpg_key::GpgKeyCommand,     // gpg-key
                              label::LabelCommand,        // label
                              licenses::LicensesArgs,     // licenses
                              knowledge::KnowledgeCommand,  // knowledge
                              mission::MissionCommand,    // mission
                              npc::NpcCommand,            // npc
                              registry::RegistryCommand,  // registry
                              group::GroupCommand,        // group
                              extension::ExtensionCommand,  // extension
                              skill::SkillCommand,        // skill
                              user::UserCommand,          // user
                              workspace::WorkspaceCommand,  // workspace
                              External>;

// The top-level command words, in the order of Commands.
inline constexpr std::array<std::string_view, 30> kTopLevelWords{
    "alias",   "api",     "auth",     "badge",    "browse",   "info",      "doctor",   "build",
    "config",  "completion", "version", "issue",  "pr",       "release",   "repo",     "asset",
    "commit",  "download", "gpg-key", "label",    "licenses", "knowledge", "mission",  "npc",
    "registry", "group",  "extension", "skill",   "user",     "workspace"};

// One top-level entry as the root help page shows it, with the builder of its
// complete command. The word, about text and visible aliases live here only:
// each builder starts from top_level_command(word), so the page can be laid
// out without building the tree.
struct TopLevelEntry {
  std::string_view word;
  std::string_view about;
  std::array<std::string_view, 2> visible_aliases;  // unused slots empty
  Command (*build)();
};

// The thirty entries, in the order of kTopLevelWords.
const std::array<TopLevelEntry, kTopLevelWords.size()>& top_level_entries();

// The root argument record.
struct Cli {
  std::optional<std::string> domain;
  std::optional<std::string> repo;
  bool json = false;
  std::optional<std::string> jq;
  Commands command;
};

// The complete definition of the command line, not yet parsed.
Command build_root_command();
// Adds the thirty top-level entries to a root that has its global options.
Command add_top_level_subcommands(Command root);

// Turns the root's parse results into the chosen top-level command; values are
// moved out of `m`. Throws ExtractError on a structural mismatch.
Commands extract_command(Matches& m);
// The global options and the command.
Cli extract_cli(Matches& m);

}  // namespace quarn::cli
