#pragma once
// The arguments of a bare `download` (the file download).
#include <cstddef>
#include <string>
#include <vector>

#include "cli/kit/kit.h"

namespace quarn::cli::download {

struct DownloadArgs {
  std::vector<std::string> files;
  std::string git_ref;
  std::string local_dir = ".";
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  std::size_t concurrency = 4;
};

void run_files(Context& ctx, const DownloadArgs& a);

}  // namespace quarn::cli::download
