#include "cli/kit/upload_body.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "util/error.h"
#include "util/fd.h"

namespace quarn::cli::transfer {

InputFile::InputFile(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw Error(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw Error(std::strerror(err));
  }
  length_ = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void stream_body_from(api::Request& req, int fd, std::uint64_t length, std::function<void(std::uint64_t)> advance,
                      BodySource source) {
  req.body_length = length;
  auto left = std::make_shared<std::uint64_t>(length);
  req.body_reader = [fd, left, advance = std::move(advance), source = std::move(source)](
                        char* buf, std::size_t max) -> std::size_t {
    if (source.abandon && source.abandon->load()) throw Error("上传已取消");
    // Reads of at most 64 KiB: constant memory, and few enough system calls
    // that a loopback upload keeps pace with curl (4 KiB reads cost a third).
    constexpr std::size_t kRead = 65536;
    std::size_t filled = 0;
    while (filled<max&& * left> 0) {
      const std::size_t want = std::min<std::uint64_t>({kRead, max - filled, *left});
      const auto n = util::read_full(fd, buf + filled, want);
      if (!n) {
        if (source.path.empty()) throw Error(std::strerror(n.error()));
        throw Error(fmt::format("无法读取文件: {}", source.path), {std::strerror(n.error())});
      }
      filled += *n;
      *left -= *n;
      if (advance && *n > 0) advance(*n);
      if (*n < want) {
        // The file shrank: said here when it has a name, else the transport
        // reports the short body.
        if (!source.path.empty() && filled == 0) throw Error(fmt::format("文件在上传过程中变短: {}", source.path));
        break;
      }
    }
    return filled;
  };
}

}  // namespace quarn::cli::transfer
