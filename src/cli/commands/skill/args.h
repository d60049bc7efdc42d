/*
 * Holds one plain record of parsed arguments for each skill subcommand, with QUARN_ARGS listing
 * the record's fields right after it. SkillCommand then carries exactly one of the records in a
 * variant, whose alternative tells which subcommand was given.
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

namespace quarn::cli::skill {

// An empty optional means the option was not given, which differs from an empty value. scope has
// no default here; the argument definitions supply "project".
struct InstallArgs {
  std::string repo;
  std::vector<std::string> skills;
  std::string scope;
  std::optional<std::filesystem::path> dir;
  std::optional<std::string> agent;
  bool all_agents = false;
  std::optional<std::string> pin;
  bool copy = false;
  bool force = false;
};
QUARN_ARGS(InstallArgs, repo, skills, scope, dir, agent, all_agents, pin, copy, force)

struct ListArgs {
  bool json = false;
};
QUARN_ARGS(ListArgs, json)

struct UpdateArgs {
  std::vector<std::string> skills;
  bool all = false;
  std::string scope;
  std::optional<std::filesystem::path> dir;
  std::optional<std::string> agent;
  bool all_agents = false;
  bool copy = false;
  bool force = false;
};
QUARN_ARGS(UpdateArgs, skills, all, scope, dir, agent, all_agents, copy, force)

struct RemoveArgs {
  std::vector<std::string> skills;
  std::string scope;
  std::optional<std::filesystem::path> dir;
  bool keep_files = false;
};
QUARN_ARGS(RemoveArgs, skills, scope, dir, keep_files)

struct PreviewArgs {
  std::string repo;
  std::string skill;
};
QUARN_ARGS(PreviewArgs, repo, skill)

struct InitArgs {
  std::optional<std::string> name;
  std::optional<std::filesystem::path> dir;
  bool force = false;
};
QUARN_ARGS(InitArgs, name, dir, force)

struct SkillCommand {
  std::variant<InstallArgs, ListArgs, UpdateArgs, RemoveArgs, PreviewArgs, InitArgs> cmd;
  // Same order as the variant's alternatives: index 3 is "remove" and RemoveArgs. Add or move a
  // subcommand in both lists together.
  static constexpr std::array<std::string_view, 6> words{"install", "list", "update", "remove", "preview", "init"};
};

}  // namespace quarn::cli::skill
