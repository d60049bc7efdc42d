/*
 * Holds the parsed arguments of the commit commands as plain structs, with QUARN_ARGS listing the
 * fields of each. Two variants then stand for the choice of subcommand, CommitCommand nesting
 * AnnotationCommand as its last alternative. Field names equal the argument ids declared in
 * define.cpp, so a rename has to be made in both.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::commit {

struct ListArgs {
  std::optional<std::string> sha;
  std::optional<std::string> author;
  std::optional<std::string> committer;
  std::optional<std::string> since;
  std::optional<std::string> until;
  // Same default as the one declared for the option in define.cpp, as with limit.
  int64_t page = 1;
  int64_t limit = 30;
};
QUARN_ARGS(ListArgs, sha, author, committer, since, until, page, limit)

struct ShowArgs {
  std::string ref_;
};
QUARN_ARGS(ShowArgs, ref_)

struct CompareArgs {
  std::string base;
  std::string head;
};
QUARN_ARGS(CompareArgs, base, head)

struct ChangedFilesArgs {
  std::string target;
  std::optional<std::string> output;
};
QUARN_ARGS(ChangedFilesArgs, target, output)

struct StatusArgs {
  std::string commitish;
};
QUARN_ARGS(StatusArgs, commitish)

struct AnnListArgs {
  std::optional<std::string> sha;
  std::vector<std::string> batch;
};
QUARN_ARGS(AnnListArgs, sha, batch)

struct AnnSetArgs {
  std::string sha;
  std::vector<std::string> pairs;
};
QUARN_ARGS(AnnSetArgs, sha, pairs)

struct AnnDeleteArgs {
  std::string sha;
  std::string key;
  bool yes = false;
};
QUARN_ARGS(AnnDeleteArgs, sha, key, yes)

struct AnnotationCommand {
  std::variant<AnnListArgs, AnnSetArgs, AnnDeleteArgs> cmd;
  // In the order of the variant: index 1 is both AnnSetArgs and "set".
  static constexpr std::array<std::string_view, 3> words{"list", "set", "delete"};
};

struct CommitCommand {
  std::variant<ListArgs, ShowArgs, CompareArgs, ChangedFilesArgs, StatusArgs, AnnotationCommand> cmd;
  // Also parallel to the variant, so a new subcommand takes the same position in both lists; index
  // 3 is ChangedFilesArgs and "changed-files".
  static constexpr std::array<std::string_view, 6> words{"list", "show", "compare", "changed-files", "status",
                                                         "annotation"};
};

}  // namespace quarn::cli::commit
