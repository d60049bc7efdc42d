#pragma once
// Remotes, as `git remote -v` lists them.
#include <vector>

#include "core/git_files.h"

namespace quarn::core::git_files_detail {

// The remotes the entries name, by name, each with its first URL rewritten
// by the longest url.<base>.insteadOf that starts it.
std::vector<GitRemoteEntry> remotes_of(const std::vector<GitConfigEntry>& config);

}  // namespace quarn::core::git_files_detail
