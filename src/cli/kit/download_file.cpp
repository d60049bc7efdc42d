/*
 * Streams a response body into a staged file and commits it to the target only after the transfer
 * has succeeded. The sink's accept opens the staged file once the head shows success, write
 * appends to it, and commit comes last, so an exception from send leaves before the commit.
 */
#include "cli/kit/download_file.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "cli/kit/http_send.h"
#include "util/staged_file.h"

namespace quarn::cli::transfer {

Fetched download_to_file(const api::HttpClient& http, const api::Request& req, const std::filesystem::path& target,
                         const Progress& progress, bool read_error_body, util::LeftoverSweep* sweep) {
  std::optional<util::StagedFile> staged;
  api::BodySink sink;
  sink.accept = [&](const api::Response& head) {
    // Declining a non-2xx answer keeps its body out of the staged file, so an earlier file at the
    // target is not replaced by an error page.
    if (!head.is_success()) return false;
    staged.emplace(target, util::StagedOptions{.at_link = util::AtLink::Replace, .gather = true, .sweep = sweep});
    if (progress.length) {
      if (auto cl = head.header("Content-Length")) {
        std::uint64_t n = 0;
        auto [p, e] = std::from_chars(cl->data(), cl->data() + cl->size(), n);
        // Reported only when the whole header is one number: "1024" gives 1024, while "1024, 1024"
        // stops at the comma and reports nothing.
        if (e == std::errc() && p == cl->data() + cl->size()) progress.length(n);
      }
    }
    return true;
  };
  sink.write = [&](std::string_view chunk) {
    staged->write(chunk);
    if (progress.advance) progress.advance(chunk.size());
  };
  api::Response resp = send(http, req, &sink);
  Fetched f;
  f.status = resp.status;
  if (!resp.is_success()) {
    if (read_error_body) f.error_text = resp.text();
    return f;
  }
  // If accept opened no staged file, one is made here, so a successful answer still leaves a file,
  // an empty one.
  if (!staged)
    staged.emplace(target, util::StagedOptions{.at_link = util::AtLink::Replace, .gather = true, .sweep = sweep});
  f.bytes = staged->size();
  staged->commit();
  return f;
}

}  // namespace quarn::cli::transfer
