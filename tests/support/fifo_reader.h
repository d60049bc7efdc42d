#pragma once
// A reader of a FIFO made by a test, open before the writer under test starts:
// an end held open both ways spares the reader's open a wait for a writer that
// might never come (one that replaced the FIFO), and is closed by finish(),
// once the writer is done, so the reader sees its end of file.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>

namespace quarn::test {

class FifoReader {
 public:
  explicit FifoReader(const std::filesystem::path& fifo) : keep_(::open(fifo.c_str(), O_RDWR | O_CLOEXEC)) {
    std::latch opened(1);
    reader_ = std::thread([&, path = fifo] {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      opened.count_down();
      char buf[4096];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) got_.append(buf, static_cast<size_t>(n));
      if (fd >= 0) ::close(fd);
    });
    opened.wait();
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() { finish(); }

  bool ok() const { return keep_ >= 0; }
  // What was read, once the writer has ended.
  const std::string& finish() {
    if (keep_ >= 0) ::close(keep_);
    keep_ = -1;
    if (reader_.joinable()) reader_.join();
    return got_;
  }

 private:
  int keep_;
  std::string got_;
  std::thread reader_;
};

}  // namespace quarn::test
