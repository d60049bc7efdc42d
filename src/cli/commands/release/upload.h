#pragma once
// Release-asset uploads: the expansion of file arguments, the bounded worker
// with its progress bars, and the upload stage of release creation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/kit/kit.h"

namespace quarn::cli::release {

struct UploadFile {
  std::string path;
  std::string name;
  std::int64_t size = 0;
};

struct UploadResult {
  std::string name;
  std::optional<std::string> error;
  bool ok = false;
  // The platform refused the upload grant itself (a 4xx answer).
  bool grant_refused = false;
};

// Paths, folders (their regular files) and glob patterns into a validated
// list; duplicate names keep the first with a warning on standard error.
std::vector<UploadFile> expand_upload_files(const Context& ctx, const std::vector<std::string>& inputs);

// Uploads every file to the release, at most `concurrency` at a time; one
// result per file in list order. Never throws.
std::vector<UploadResult> release_asset_upload_worker(const Context& ctx, const api::ApiClient& c,
                                                      const std::string& repo, const std::string& release_id,
                                                      const std::vector<UploadFile>& files, std::size_t concurrency);

// The upload stage of `release create`: on any failure the draft is deleted
// and the creation error thrown.
void upload_created_release_assets(const Context& ctx, const api::ApiClient& c, const std::string& repo,
                                   const std::string& release_id, const std::vector<UploadFile>& files,
                                   std::size_t concurrency);

// The "  ✗ {}: {}" lines of the failed results, in list order.
void print_failures(const Context& ctx, const std::vector<UploadResult>& results);

}  // namespace quarn::cli::release
