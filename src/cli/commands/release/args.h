/*
 * Holds the argument structs of the release commands and the code that fills them from parsed
 * matches. Each struct has an extract_args, written by hand or set up through QUARN_ARGS, and
 * ReleaseCommand joins the structs in one variant beside their command words. Defaults sit in the
 * member initializers.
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

namespace quarn::cli::release {

struct ListArgs {
  uint32_t limit = 30;
};
// A field added to a struct must also be added to its list here, or it is not named for
// extraction.
QUARN_ARGS(ListArgs, limit)

struct CreateArgs {
  std::string tag;
  std::string name;
  std::string body;
  std::optional<std::string> notes_file;
  bool draft = false;
  std::optional<std::string> target;
  bool make_latest = true;
  bool prerelease = false;
  std::vector<std::string> files;
  std::vector<std::string> file_paths;
  uint8_t concurrency = 5;
};
// Written by hand because make_latest needs a step after its take. The keys are the field names
// with underscores, such as notes_file, not the spelling of the switches.
inline void extract_args(Matches& m, CreateArgs& out) {
  take(m, "tag", out.tag);
  take(m, "name", out.name);
  take(m, "body", out.body);
  take(m, "notes_file", out.notes_file);
  take(m, "draft", out.draft);
  take(m, "target", out.target);
  // The switch defaults to true; a parser that stores "false" for an absent
  // switch must not turn that default off.
  take(m, "make_latest", out.make_latest);
  if (!m.present("make_latest")) out.make_latest = true;
  take(m, "prerelease", out.prerelease);
  take(m, "files", out.files);
  take(m, "file_paths", out.file_paths);
  take(m, "concurrency", out.concurrency);
}

// `asset-stats` and `latest` take no arguments.
struct AssetStats {};
// The empty overload gives a command without arguments the same call form as the others.
inline void extract_args(Matches&, AssetStats&) {}
struct Latest {};
inline void extract_args(Matches&, Latest&) {}

struct AssetCleanArgs {
  std::optional<std::string> tag_name_prefix;
  std::optional<std::string> release_name_prefix;
  std::optional<uint32_t> keep_days;
  std::optional<uint32_t> keep_num;
  bool yes = false;
  bool dry_run = false;
};
QUARN_ARGS(AssetCleanArgs, tag_name_prefix, release_name_prefix, keep_days, keep_num, yes, dry_run)

struct AssetUploadArgs {
  std::string tag_name;
  std::vector<std::string> files;
  std::vector<std::string> file_paths;
  bool clobber = false;
  uint8_t concurrency = 5;
};
QUARN_ARGS(AssetUploadArgs, tag_name, files, file_paths, clobber, concurrency)

struct ViewArgs {
  std::optional<std::string> tag;
  bool latest = false;
  bool web = false;
};
QUARN_ARGS(ViewArgs, tag, latest, web)

struct EditArgs {
  std::string tag;
  // Optional, so that text not given can be told apart from text given as empty.
  std::optional<std::string> name;
  std::optional<std::string> body;
  bool draft = false;
  bool prerelease = false;
  // Here an optional string, whereas CreateArgs has a plain bool that defaults to true; the two
  // are not interchangeable.
  std::optional<std::string> make_latest;
};
QUARN_ARGS(EditArgs, tag, name, body, draft, prerelease, make_latest)

struct DeleteArgs {
  std::string tag;
  bool confirm = false;
};
QUARN_ARGS(DeleteArgs, tag, confirm)

struct DownloadArgs {
  std::string tag;
  std::optional<std::string> filename;
  std::optional<std::string> pattern;
  std::optional<std::string> output;
  bool share = false;
};
QUARN_ARGS(DownloadArgs, tag, filename, pattern, output, share)

struct AssetDeleteArgs {
  std::string tag;
  std::string asset_name;
  bool confirm = false;
};
QUARN_ARGS(AssetDeleteArgs, tag, asset_name, confirm)

struct ReleaseCommand {
  std::variant<ListArgs, CreateArgs, AssetStats, AssetCleanArgs, AssetUploadArgs, ViewArgs, EditArgs, DeleteArgs,
               Latest, DownloadArgs, AssetDeleteArgs>
      cmd;
  // The words stand in the same order as the variant's alternatives: asset-clean is at index 3, as
  // is AssetCleanArgs. Insert or move entries in both lists together.
  static constexpr std::array<std::string_view, 11> words{"list", "create", "asset-stats", "asset-clean",
                                                          "asset-upload", "view", "edit", "delete",
                                                          "latest", "download", "asset-delete"};
};

}  // namespace quarn::cli::release
