/*
 * Holds the parsed arguments of the download command and its two sub-commands. The extraction
 * first settles whether a sub-command was given, keeping it as one variant alternative, then fills
 * the file download's own options.
 */
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::download {

struct ArchiveArgs {
  std::string git_ref;
  std::optional<std::string> subpath;
  std::optional<std::string> output;
};
QUARN_ARGS(ArchiveArgs, git_ref, subpath, output)

struct LfsLinkArgs {
  std::string oid;
  std::optional<std::string> name;
};
QUARN_ARGS(LfsLinkArgs, oid, name)

// The optional sub-command of `download`.
struct DownloadCommand {
  std::variant<ArchiveArgs, LfsLinkArgs> cmd;
  // In the order of the variant's alternatives: index 0 is ArchiveArgs, index 1 LfsLinkArgs.
  static constexpr std::array<std::string_view, 2> words{"archive", "lfs-link"};
};

struct DownloadArgs {
  std::optional<DownloadCommand> command;  // absent: download repository files
  std::vector<std::string> files;
  std::string git_ref;
  std::string local_dir;
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  std::size_t concurrency = 4;
};

// The reset keeps a reused out from holding an earlier sub-command. The remaining options are
// taken in either case.
inline void extract_args(Matches& m, DownloadArgs& out) {
  out.command.reset();
  if (!m.sub_name.empty() && m.sub) out.command = extract<DownloadCommand>(m);
  take(m, "files", out.files);
  take(m, "git_ref", out.git_ref);
  take(m, "local_dir", out.local_dir);
  take(m, "include", out.include);
  take(m, "exclude", out.exclude);
  take(m, "concurrency", out.concurrency);
}

}  // namespace quarn::cli::download
