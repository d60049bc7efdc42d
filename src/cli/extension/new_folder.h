#pragma once
// A new folder of files (`ext create`'s project) that arrives whole or not
// at all: assembled in a work folder of this run beside its place
// (`.<name>.quarn-<pid>-<hex>`) and moved in with one rename that never
// replaces anything (util::swap_folder, SwapMode::New), so a run that fails or dies leaves no half folder there
// to refuse the next run. What ended runs left beside it is cleared first.
#include <filesystem>
#include <string>
#include <vector>

#include "util/error.h"

namespace quarn::cli::extension {

struct NewFile {
  std::string path;  // relative, '/'-separated
  std::string text;
};

// Something stands at the target (there before, or come meanwhile); nothing
// was changed.
struct TargetTaken : Error {
  using Error::Error;
};

// Creates `target` holding `files` (folders 0777 and files 0666, less the
// umask), making its parent folders when missing. Throws TargetTaken, or
// quarn::Error "创建父目录失败：P" / "写文件失败：P" (P the path as it would be
// in place) with the system's text.
void place_new_folder(const std::filesystem::path& target, const std::vector<NewFile>& files);

}  // namespace quarn::cli::extension
