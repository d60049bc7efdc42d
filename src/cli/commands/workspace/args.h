/*
 * Holds the parsed arguments of the workspace subcommands, with a variant for the chosen one;
 * clean takes none and uses NoArgs.
 */
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::workspace {

struct ListArgs {
  std::optional<std::string> status;
  std::optional<std::string> repo;
  std::optional<std::string> branch;
};
QUARN_ARGS(ListArgs, status, repo, branch)

struct ViewArgs {
  // Plain string, unlike the optional sn of stop and delete.
  std::string sn;
};
QUARN_ARGS(ViewArgs, sn)

struct StartArgs {
  std::optional<std::string> branch;
  std::optional<std::string> tag;
  bool open = false;
};
QUARN_ARGS(StartArgs, branch, tag, open)

struct StopArgs {
  // Both identifiers are optional, so the type itself permits neither or both.
  std::optional<std::string> pipeline_id;
  std::optional<std::string> sn;
};
QUARN_ARGS(StopArgs, pipeline_id, sn)

struct DeleteArgs {
  std::optional<std::string> pipeline_id;
  std::optional<std::string> sn;
};
QUARN_ARGS(DeleteArgs, pipeline_id, sn)

struct WorkspaceCommand {
  std::variant<ListArgs, ViewArgs, StartArgs, StopArgs, DeleteArgs, NoArgs> cmd;
  // Same order as the variant: words[5], "clean", belongs to NoArgs.
  static constexpr std::array<std::string_view, 6> words{"list", "view", "start", "stop", "delete", "clean"};
};

}  // namespace quarn::cli::workspace
