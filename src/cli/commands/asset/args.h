/*
 * Holds the parsed arguments of the asset subcommands, one struct for each that takes any, with
 * QUARN_ARGS naming the fields again after each struct. AssetCommand joins them into one variant,
 * whose active alternative tells which subcommand was chosen and carries its arguments.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"
#include "cli/value_enums.h"

namespace quarn::cli::asset {

struct AssetCleanArgs {
  std::optional<uint32_t> keep_days;
  std::optional<uint32_t> keep_num;
  bool yes = false;
};
QUARN_ARGS(AssetCleanArgs, keep_days, keep_num, yes)

struct AssetUploadArgs {
  std::string sha1;
  std::string file_path;
};
QUARN_ARGS(AssetUploadArgs, sha1, file_path)

struct AssetListArgs {
  std::string sha;
};
QUARN_ARGS(AssetListArgs, sha)

struct AssetDownloadArgs {
  std::string sha;
  std::string filename;
  std::optional<std::string> output;
  bool share = false;
};
QUARN_ARGS(AssetDownloadArgs, sha, filename, output, share)

struct AssetDeleteArgs {
  std::string path;
  std::optional<std::string> asset_id;
  std::optional<AssetKind> asset_type;
  bool yes = false;
};
QUARN_ARGS(AssetDeleteArgs, path, asset_id, asset_type, yes)

struct IssueFilesArgs {
  std::string path;
  bool imgs = false;
  std::optional<std::string> output;
};
QUARN_ARGS(IssueFilesArgs, path, imgs, output)

struct PrFilesArgs {
  std::string path;
  bool imgs = false;
  std::optional<std::string> output;
};
QUARN_ARGS(PrFilesArgs, path, imgs, output)

struct AssetCommand {
  std::variant<NoArgs, AssetCleanArgs, AssetUploadArgs, AssetListArgs, AssetDownloadArgs, AssetDeleteArgs,
               IssueFilesArgs, PrFilesArgs>
      cmd;
  // Runs parallel to the variant above: index 0 is "stats" with NoArgs, index 4 is "download" with
  // AssetDownloadArgs. A new subcommand needs its word and its type at the same position, or a
  // word would be paired with another subcommand's arguments.
  static constexpr std::array<std::string_view, 8> words{"stats",    "clean",  "upload",      "list",
                                                         "download", "delete", "issue-files", "pr-files"};
};

}  // namespace quarn::cli::asset
