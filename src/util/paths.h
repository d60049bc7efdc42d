#pragma once
// Paths and folders: where the home is, where a write through links lands,
// what stands at a path, and a rename that never replaces.
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace quarn::util {

// The home folder from HOME, else the password database; none when unknown.
std::optional<std::filesystem::path> home_dir();

// The path a write to `path` lands on: symbolic links followed (a dangling
// one to where it points), relative link texts taken from the link's folder.
// Throws quarn::Error "无法写入文件 P" on a loop of links.
std::filesystem::path resolve_write_target(const std::filesystem::path& path);
// Each name on the way from `path` through the links standing there: `path`
// first, then each link's target; at most 40 links. Set, `ec` says why the
// walk stopped early (ELOOP past the 40).
std::vector<std::filesystem::path> link_chain(const std::filesystem::path& path, std::error_code& ec);

// Whether anything (a link included, never followed) stands at `p`.
bool lexists(const std::filesystem::path& p);
// Whether `p` is a folder itself, not a link to one.
bool is_real_dir(const std::filesystem::path& p);
// The entries of a folder, in the order the system gives them; none when it
// cannot be read.
std::vector<std::filesystem::path> dir_entries(const std::filesystem::path& dir);
// rename(2) that never replaces what stands at `to`; the error, or none.
std::error_code rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quarn::util
