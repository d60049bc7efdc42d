#pragma once
// A download streamed into a file through a staged temporary beside it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "api/client/transport.h"

namespace quarn::util {
class LeftoverSweep;
}

namespace quarn::cli::transfer {

// Progress callbacks of a transfer; either may be empty.
struct Progress {
  std::function<void(std::uint64_t)> length;   // the exact length, once known
  std::function<void(std::uint64_t)> advance;  // bytes moved since the last call
};

// The outcome of a download: 2xx (the file written) or another status with the
// body as text (nothing written).
struct Fetched {
  std::uint16_t status = 0;
  std::string error_text;  // body of a non-2xx answer
  std::uint64_t bytes = 0;
  bool ok() const { return status >= 200 && status <= 299; }
};

// GET `req` streamed into `target` through a util::StagedFile (small pieces
// gathered). A body that breaks off or cannot be written leaves nothing at
// the target (an earlier file there stays as it was). `read_error_body`:
// whether a non-2xx body is read.
Fetched download_to_file(const api::HttpClient& http, const api::Request& req, const std::filesystem::path& target,
                         const Progress& progress = {}, bool read_error_body = true,
                         util::LeftoverSweep* sweep = nullptr);

}  // namespace quarn::cli::transfer
