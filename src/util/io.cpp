#include "util/io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/error.h"
#include "util/fd.h"
#include "util/text.h"
#include "util/utf8_seq.h"

namespace quarn::util {

namespace {

enum class Form { Text, Line, Styled };

// The one pass behind terminal_safe, terminal_line and Output::styled: only
// the styled form lets a colour sequence through, for the program's own.
std::string make_safe(std::string_view text, Form form) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c == 0x1b) {
      std::size_t j = i + 1;
      if (form == Form::Styled && j < n && p[j] == '[') {
        ++j;
        while (j < n && ((p[j] >= '0' && p[j] <= '9') || p[j] == ';')) ++j;
        if (j < n && p[j] == 'm') {
          out.append(text.substr(i, j + 1 - i));
          i = j + 1;
          continue;
        }
      }
      out += "^[";
      ++i;
    } else if (c == '\n' || c == '\t') {
      out += form == Form::Line ? ' ' : static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      out += '^';
      out += static_cast<char>(c + 0x40);
      ++i;
    } else if (c == 0x7f) {
      out += "^?";
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      std::size_t len = utf8_sequence_length(p + i, n - i);
      if (len == 2 && c == 0xC2 && p[i + 1] < 0xA0) {
        out += fmt::format("<U+{:04X}>", static_cast<unsigned>(p[i + 1]));
        i += 2;
      } else if (len == 0) {
        // A lone byte some terminals read as a C1 control.
        if (c < 0xA0) out += fmt::format("<{:02X}>", static_cast<unsigned>(c));
        else out += static_cast<char>(c);
        ++i;
      } else {
        out.append(text.substr(i, len));
        i += len;
      }
    }
  }
  // What is left invalid draws as one replacement character, and is counted so.
  return form == Form::Line ? repair_utf8(out) : out;
}

}  // namespace

std::string terminal_safe(std::string_view text) { return make_safe(text, Form::Text); }

std::string terminal_line(std::string_view text) { return make_safe(text, Form::Line); }

void Output::print(std::string_view text) {
  if (is_terminal()) append(terminal_safe(text));
  else append(text);
}

void Output::styled(std::string_view text) {
  if (is_terminal()) append(make_safe(text, Form::Styled));
  else append(text);
}

std::string Output::shown(std::string_view text) const {
  return is_terminal() ? terminal_safe(text) : std::string(text);
}

std::string Output::shown_line(std::string_view text) const {
  return is_terminal() ? terminal_line(text) : std::string(text);
}

void Output::raw(std::string_view bytes) { append(bytes); }

void Output::append(std::string_view bytes) {
  std::lock_guard lock(mu_);
  before_write();
  const std::size_t limit = buffer_limit();
  if (limit == 0) {
    write_through(bytes);
    return;
  }
  if (bytes.size() >= limit) {
    // A piece that fills the buffer by itself goes straight out after what
    // is buffered: copied in first, a large output would be held twice.
    if (!buf_.empty()) {
      std::string pending;
      pending.swap(buf_);
      write_through(pending);
    }
    write_through(bytes);
    return;
  }
  buf_.append(bytes);
  if (buf_.size() >= buffer_limit()) {
    std::string pending;
    pending.swap(buf_);
    write_through(pending);
  }
}

void Output::flush() {
  std::lock_guard lock(mu_);
  if (buf_.empty()) return;
  std::string pending;
  pending.swap(buf_);
  write_through(pending);
}

namespace {

// True when the write end of fd has no reader any more.
bool pipe_closed(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR);
}

class FdOutput final : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}
  bool is_terminal() const override { return terminal_; }

 protected:
  std::size_t buffer_limit() const override { return fd_ == 1 ? 64 * 1024 : 0; }
  void before_write() override {
    if (fd_ == 2) process_stdout().flush();
  }
  void write_through(std::string_view bytes) override {
    if (failed_) return;
    int e = write_all(fd_, bytes);
    if (e == 0 || fd_ != 1) return;
    // Nothing written later can be shown: drop it instead of failing again.
    failed_ = true;
    if (e == EPIPE || pipe_closed(fd_)) throw ExitStatus{0};
    throw Error(std::string("写入标准输出失败: ") + std::strerror(e));
  }

 private:
  int fd_;
  bool terminal_;
  bool failed_ = false;
};

class FdInput final : public Input {
 public:
  bool is_terminal() const override { return ::isatty(0) == 1; }

  static constexpr std::size_t kLineMax = std::size_t{1} << 20;

  std::optional<std::string> read_line() override {
    std::string line;
    for (;;) {
      auto nl = buf_.find('\n', pos_);
      if (nl != std::string::npos) {
        line.append(buf_, pos_, nl - pos_);
        pos_ = nl + 1;
        return line;
      }
      line.append(buf_, pos_);
      buf_.clear();
      pos_ = 0;
      // An answer or a credential line is short: endless input without a
      // line break (/dev/zero) ends here instead of filling memory.
      if (line.size() > kLineMax) throw Error(fmt::format("标准输入的一行超过 {} 字节", kLineMax));
      if (!fill()) {
        if (line.empty()) return std::nullopt;
        return line;
      }
    }
  }

  std::string read_all() override {
    std::string all = buf_.substr(pos_);
    buf_.clear();
    pos_ = 0;
    while (fill()) {
      all += buf_;
      buf_.clear();
    }
    return all;
  }

  std::string read_up_to(std::size_t max_bytes) override {
    const std::size_t want = max_bytes < std::string().max_size() ? max_bytes + 1 : max_bytes;
    std::string all;
    for (;;) {
      const std::size_t n = std::min(buf_.size() - pos_, want - all.size());
      // Grown as usual, but never past the bound: a stream just past it
      // holds the bound, not twice that.
      if (all.size() + n > all.capacity()) all.reserve(std::min(want, std::max(all.capacity() * 2, all.size() + n)));
      all.append(buf_, pos_, n);
      pos_ += n;
      if (pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
      }
      if (all.size() >= want || !fill()) return all;
    }
  }

 private:
  // Reads more into buf_; false at the end.
  bool fill() {
    process_stdout().flush();
    char chunk[65536];
    const auto k = read_some(0, chunk, sizeof chunk);
    if (!k) throw Error(fmt::format("{} (os error {})", std::strerror(k.error()), k.error()));
    if (*k == 0) return false;
    buf_.append(chunk, *k);
    return true;
  }

  std::string buf_;
  std::size_t pos_ = 0;
};

}  // namespace

Output& process_stdout() {
  static FdOutput out(1);
  return out;
}
Output& process_stderr() {
  static FdOutput err(2);
  return err;
}
Input& process_stdin() {
  static FdInput in;
  return in;
}

std::string StringOutput::text() {
  flush();
  std::lock_guard lock(mu_);
  return text_;
}

void StringOutput::write_through(std::string_view bytes) {
  std::lock_guard lock(mu_);
  text_.append(bytes);
}

std::optional<std::string> StringInput::read_line() {
  if (pos_ >= text_.size()) return std::nullopt;
  auto nl = text_.find('\n', pos_);
  std::string line = text_.substr(pos_, nl == std::string::npos ? std::string::npos : nl - pos_);
  pos_ = nl == std::string::npos ? text_.size() : nl + 1;
  return line;
}

std::string StringInput::read_up_to(std::size_t max_bytes) {
  const std::size_t left = text_.size() - std::min(pos_, text_.size());
  const std::size_t n = left > max_bytes ? max_bytes + 1 : left;
  std::string part = text_.substr(std::min(pos_, text_.size()), n);
  pos_ += n;
  return part;
}

std::string StringInput::read_all() {
  std::string rest = text_.substr(pos_);
  pos_ = text_.size();
  return rest;
}

}  // namespace quarn::util
