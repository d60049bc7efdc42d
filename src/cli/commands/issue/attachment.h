#pragma once
// Attachments of issue create and issue comment: local files checked and
// classified, upload grants, streamed PUTs to object storage on the plain
// HTTP client (no platform token, no platform media type), and the links the
// grants carry appended to the text.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/client.h"
#include "api/records/issues.h"
#include "core/context.h"

namespace quarn::cli::issue {

// An issue creation takes at most this many attachments.
inline constexpr std::size_t kMaxCreateAttachments = 16;
// A comment's uploads run at most this many at once.
inline constexpr std::size_t kCommentUploadConcurrency = 5;

struct PreparedAttachment {
  std::string path;  // as typed
  std::string name;  // final path component
  std::string content_type;
  std::int64_t size = 0;
  bool is_image = false;
};

struct ContentKind {
  std::string_view content_type;
  bool is_image = false;
};
// By the file name's extension (ASCII-lower-cased); application/octet-stream
// for none or an unknown one.
ContentKind content_kind_for(std::string_view file_name);

// Each path checked in order (a regular file of at least one byte, metadata
// following links); the first failure is the error.
std::vector<PreparedAttachment> prepare_issue_attachments(const std::vector<std::string>& paths);

api::AssetUploadUrlBody upload_url_body_for(const PreparedAttachment& a);

// The storage address without its query and fragment (the query carries the
// storage signature, which no message may show).
std::string url_without_query(std::string_view url);

// Uploads one file to its grant's upload_url with a streamed PUT of exactly
// the file's length, and returns the grant's asset_link. Only http and https
// addresses are used. Set, `abandon` ends the upload early (another of its
// batch failed).
std::string upload_attachment_file(const core::Context& ctx, const api::HttpClient& http,
                                   const api::IssueAssetUploadURL& grant, const PreparedAttachment& a,
                                   const std::atomic<bool>* abandon = nullptr);

struct UploadPair {
  PreparedAttachment attachment;
  api::IssueAssetUploadURL grant;
};

// Uploads every pair, at most `bound` at once, and returns the links in pair
// order. The first failure abandons the uploads still running or waiting and
// is the error.
std::vector<std::string> upload_all(const core::Context& ctx, const api::HttpClient& http,
                                    const std::vector<UploadPair>& pairs, std::size_t bound);

// Pairs the batch grant of issue creation with the prepared attachments:
// images first, then the other files, each kind by position.
std::vector<UploadPair> pair_asset_group(const api::AssetGroup& group, const std::vector<PreparedAttachment>& images,
                                         const std::vector<PreparedAttachment>& files);

}  // namespace quarn::cli::issue
