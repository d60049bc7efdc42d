#include "cli/commands/asset/listing.h"

#include <atomic>
#include <exception>

#include "api/ops/git.h"
#include "tui/concurrent.h"

namespace quarn::cli::asset {

namespace {
// Enough to hide the round trips of a long history without a thread per commit.
constexpr std::size_t kListingBound = 16;
struct Skipped {};
}  // namespace

std::vector<std::vector<api::CommitAsset>> list_assets_of(const api::ApiClient& c,
                                                          const std::vector<api::Commit>& commits) {
  std::atomic<bool> stop{false};
  auto results = tui::map_concurrent(commits, kListingBound, [&](const api::Commit& commit) {
    if (stop.load()) throw Skipped{};
    try {
      return api::list_commit_assets(c, c.repo, commit.sha.value_or(""));
    } catch (...) {
      stop.store(true);
      throw;
    }
  });
  std::vector<std::vector<api::CommitAsset>> out;
  std::exception_ptr first;
  for (auto& r : results) {
    if (r) {
      out.push_back(std::move(*r));
      continue;
    }
    try {
      std::rethrow_exception(r.error());
    } catch (const Skipped&) {
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  return out;
}

}  // namespace quarn::cli::asset
