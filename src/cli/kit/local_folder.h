#pragma once
// Where relative paths from outside (names from the server, a pattern's
// match, repository paths) land: inside one local folder, never through a
// link out of it.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "util/error.h"

namespace quarn::cli::transfer {

namespace fs = std::filesystem;

// A local folder that relative paths from outside are placed in. Refused with
// quarn::Error: an empty or absolute path, a ".." component, and a path whose
// existing folders lead outside the folder through links. An empty `base` is
// the current folder (a path is then `rel` cleaned, without "./").
//
// Each folder on the way is looked at once per object, whatever number of
// files go below it, so placing many files costs what their paths are long,
// not that times their depth. A folder that could not be made (or was
// refused) stays so for the object: every path below it fails with it at
// once, without the folders in between being looked for again. Thread-safe.
class LocalFolder {
 public:
  explicit LocalFolder(fs::path base);
  LocalFolder(const LocalFolder&) = delete;
  LocalFolder& operator=(const LocalFolder&) = delete;

  // The path `rel` would be written at; nothing is made.
  fs::path check(std::string_view rel);
  // The same, with the folder itself and every missing parent made (each
  // one checked before anything is made in it).
  fs::path place(std::string_view rel);

 private:
  fs::path resolve(std::string_view rel, bool make);
  void refuse(std::string_view rel) const;
  bool leads_inside(const fs::path& link);

  // Why a folder failed: refused (a link out of the folder; the message names
  // each path below it), or the error of making it.
  struct Failure {
    std::optional<Error> error;
  };
  [[noreturn]] void fail(const Failure& f, std::string_view rel) const;

  fs::path base_;
  fs::path root_;  // base_, or "." for the current folder
  std::mutex mu_;
  std::optional<fs::path> canonical_root_;  // once the root exists
  bool root_made_ = false;
  std::unordered_set<std::string> folders_;          // relative folders known to be real and inside
  std::unordered_set<std::string> missing_;          // relative folders known not to exist (check only)
  std::unordered_map<std::string, Failure> failed_;  // relative folders that cannot be had, and those below
};

// One path through a LocalFolder of its own: `place` when `make_parents`,
// else `check`.
fs::path contained_path(const fs::path& base, std::string_view rel, bool make_parents);

}  // namespace quarn::cli::transfer
