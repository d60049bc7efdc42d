#pragma once
// Upload bodies read from disk piece by piece.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "api/client/transport.h"

namespace quarn::cli::transfer {

// What a streamed body says of its file. With a `path`, a read failure is
// "无法读取文件: {path}" (the system's text its cause) and a file that ends
// before its announced length is "文件在上传过程中变短: {path}"; without one,
// the failure is the system's text and a short file ends the body (the
// transport reports the short body). `abandon`, once set, stops the body
// with "上传已取消".
struct BodySource {
  std::string path;
  const std::atomic<bool>* abandon = nullptr;
};

// A request body streamed from the open file `fd` in reads of at most 64 KiB,
// `length` bytes announced (bytes the file gains meanwhile are not sent);
// each read is reported through `advance`.
void stream_body_from(api::Request& req, int fd, std::uint64_t length, std::function<void(std::uint64_t)> advance,
                      BodySource source = {});

// An open file for reading (closed on destruction) and its current length.
class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path);  // throws quarn::Error with the system's text
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }
  std::uint64_t length() const { return length_; }

 private:
  int fd_ = -1;
  std::uint64_t length_ = 0;
};

}  // namespace quarn::cli::transfer
