#pragma once
// The attachments of several commits, fetched side by side.
#include <vector>

#include "api/client/client.h"
#include "api/records/git.h"

namespace quarn::cli::asset {

// One list per commit, in commit order; the first failed listing is thrown
// (listings not yet sent then are not sent).
std::vector<std::vector<api::CommitAsset>> list_assets_of(const api::ApiClient& c,
                                                          const std::vector<api::Commit>& commits);

}  // namespace quarn::cli::asset
