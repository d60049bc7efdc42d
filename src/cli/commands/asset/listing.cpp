#include "cli/commands/asset/listing.h"

#include <atomic>
#include <exception>

#include "api/ops/git.h"
#include "util/concurrent.h"

namespace quarn::cli::asset {

namespace {
// Enough to hide the round trips of a long history without a thread per commit.
constexpr std::size_t kListingBound = 16;
}  // namespace

std::vector<std::vector<api::CommitAsset>> list_assets_of(const api::ApiClient& c,
                                                          const std::vector<api::Commit>& commits) {
  // Once one listing fails, those not yet started are not sent.
  return util::map_concurrent_all(commits, kListingBound, [&](const api::Commit& commit) {
    return api::list_commit_assets(c, c.repo, commit.sha.value_or(""));
  });
}

}  // namespace quarn::cli::asset
