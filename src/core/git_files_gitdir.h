#pragma once
// The files of a git directory as the reader takes them: read whole within a
// bound, told apart by kind without following a link, and the folder git
// takes for a git directory.
#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::core::git_files_detail {

// The bound of a small file of the git directory (a gitfile, commondir).
constexpr std::size_t kSmallLimit = 1u << 20;

enum class Read { Ok, Absent, Denied, Failed };

// A regular file's bytes (following links, as git reads configuration):
// Absent where nothing is, or a component of the path is a file; Failed past
// `limit` or for anything but a regular file.
Read read_file(const std::string& path, std::size_t limit, std::string& out);

// NotDir: a component of the path is a file (git's ref lookup stops there,
// where a missing one goes on to packed-refs).
enum class Kind { Missing, NotDir, File, Dir, Link, Other, Error };

Kind kind_of(const std::string& path, struct stat* st_out = nullptr);

// `name` below `dir`, with one slash between.
std::string join(const std::string& dir, std::string_view name);

std::optional<std::string> real_path(const std::string& p);

// Forty hexadecimal digits: an object id.
bool hex_id(std::string_view s);

// The folder holding objects, refs and config: `commondir` when the git
// directory names one (a worktree), else the git directory itself.
std::expected<std::string, std::string> common_dir(const std::string& gitdir);

// is_git_directory: HEAD, then objects and refs in the common folder.
std::expected<bool, std::string> is_git_directory(const std::string& dir);

}  // namespace quarn::core::git_files_detail
