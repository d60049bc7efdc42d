#include "cli/kit/transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/client/origin.h"
#include "api/client/special.h"
#include "util/base64.h"
#include "util/error.h"
#include "util/fs.h"

namespace quarn::cli::transfer {

namespace {

std::string sys_text(int err) { return std::strerror(err); }

// ".{name}.quarn-{pid}-{random}.part": the pid lets a later run tell a
// leftover of a killed run from the file of a run still writing.
constexpr std::string_view kTempMark = ".quarn-";
constexpr std::string_view kTempEnd = ".part";

std::string temp_prefix(const fs::path& target) { return fmt::format(".{}{}", target.filename().string(), kTempMark); }

// The writer's pid of a temporary file name made by StagedFile
// (".{name}.quarn-{pid}-{16 hex}.part"), or 0 when `entry` is no such name.
long temp_writer(std::string_view entry) {
  if (!entry.starts_with('.') || !entry.ends_with(kTempEnd)) return 0;
  entry.remove_suffix(kTempEnd.size());
  const std::size_t mark = entry.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return 0;
  std::string_view rest = entry.substr(mark + kTempMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9) return 0;
  std::string_view tag = rest.substr(dash + 1);
  if (tag.size() != 16 || tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) return 0;
  long pid = 0;
  auto [p, e] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (e != std::errc() || p != rest.data() + dash || pid <= 0) return 0;
  return pid;
}

// Removes the temporary files a killed run left in the folder `at` (regular
// files of this user, named as StagedFile names them, whose writer is gone).
void remove_leftovers(const char* at) {
  DIR* d = ::opendir(at);
  if (!d) return;
  std::vector<std::string> stale;
  const long self = static_cast<long>(::getpid());
  while (const dirent* e = ::readdir(d)) {
    const long pid = temp_writer(e->d_name);
    if (pid == 0 || pid == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    struct stat es {};
    // A FIFO, a socket or a link of that name is no file of ours.
    if (::fstatat(::dirfd(d), e->d_name, &es, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(es.st_mode) || es.st_uid != ::geteuid()) continue;
    stale.emplace_back(e->d_name);
  }
  for (const auto& name : stale) ::unlinkat(::dirfd(d), name.c_str(), 0);
  ::closedir(d);
}

std::uint64_t random_word() {
  static std::mutex mu;
  static std::mt19937_64 gen{std::random_device{}()};
  std::lock_guard lk(mu);
  return gen();
}

// Temporary files being written, for the handler below: an interrupted run
// (Ctrl-C, a plain kill, a closed terminal) removes what it had not
// finished instead of leaving it beside the user's file. Fixed slots, since a
// signal handler may neither allocate nor lock; a file that finds no free slot
// is left to the next run's clean-up as after SIGKILL.
constexpr std::size_t kTempSlots = 64;
constexpr std::size_t kTempPathMax = 4096;
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 a live path
  char path[kTempPathMax];
};
TempSlot g_temps[kTempSlots];
// Threads between registering a temporary file and its open returning, and
// whether a handler is clearing up: no file may appear after its sweep.
std::atomic<int> g_creating{0};
std::atomic<bool> g_dying{false};

constexpr int kCleanSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_prior[sizeof kCleanSignals / sizeof kCleanSignals[0]];

void remove_temps_and_die(int sig) {
  const int saved = errno;
  g_dying.store(true);
  // A file another thread is creating is registered before it exists: its
  // open ends before the sweep (bounded: it may be this very thread).
  for (int i = 0; i < 200000 && g_creating.load() > 0; ++i) ::sched_yield();
  for (auto& slot : g_temps)
    if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
  // Then as if this handler had never been there: the earlier action (the
  // default ends the process by the same signal, so its exit status stays).
  for (std::size_t i = 0; i < std::size(kCleanSignals); ++i)
    if (kCleanSignals[i] == sig) ::sigaction(sig, &g_prior[i], nullptr);
  errno = saved;
  ::raise(sig);  // delivered once this handler returns
}

// Installed once, over the default action or a handler of the program's own;
// an ignored signal stays ignored.
void install_temp_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < std::size(kCleanSignals); ++i) {
      struct sigaction old {};
      if (::sigaction(kCleanSignals[i], nullptr, &old) != 0) continue;
      if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
      g_prior[i] = old;
      struct sigaction sa {};
      sa.sa_handler = remove_temps_and_die;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      ::sigaction(kCleanSignals[i], &sa, nullptr);
    }
  });
}

// The slot holding `path`, or -1 when none is free (or the path is too long).
int register_temp(const fs::path& path) {
  const std::string& text = path.native();
  if (text.size() >= kTempPathMax) return -1;
  install_temp_cleanup();
  for (std::size_t i = 0; i < kTempSlots; ++i) {
    int expected = 0;
    if (!g_temps[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
    std::memcpy(g_temps[i].path, text.c_str(), text.size() + 1);
    g_temps[i].state.store(2, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void unregister_temp(int slot) {
  if (slot < 0) return;
  g_temps[slot].state.store(0, std::memory_order_release);
}

}  // namespace

// ---- StagedFile ------------------------------------------------------------

void LeftoverSweep::clear(const fs::path& dir) {
  const char* at = dir.empty() ? "." : dir.c_str();
  struct stat st {};
  if (::stat(at, &st) != 0) return;  // creating the temporary file reports it
  std::lock_guard lk(mu_);
  if (!done_.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)).second) return;
  remove_leftovers(at);
}

StagedFile::StagedFile(fs::path target, LeftoverSweep* sweep) : target_(std::move(target)) {
  std::error_code ec;
  auto st = fs::symlink_status(target_, ec);
  if (!ec && fs::is_directory(st)) throw Error(fmt::format("写文件 {} 失败", target_.string()), {"目标是目录"});
  fs::path dir = target_.parent_path();
  const std::string prefix = temp_prefix(target_);
  if (sweep) sweep->clear(dir);
  else remove_leftovers(dir.empty() ? "." : dir.c_str());
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = fmt::format("{}{}-{:016x}{}", prefix, ::getpid(), random_word(), kTempEnd);
    fs::path temp = dir.empty() ? fs::path(name) : dir / name;
    // Registered before it exists, so that a signal at any point finds it.
    g_creating.fetch_add(1);
    if (g_dying.load()) {
      g_creating.fetch_sub(1);
      throw Error(fmt::format("写文件 {} 失败", target_.string()), {sys_text(EINTR)});
    }
    const int slot = register_temp(temp);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int err = errno;
    if (fd < 0) unregister_temp(slot);
    g_creating.fetch_sub(1);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      slot_ = slot;
      return;
    }
    errno = err;
    if (errno != EEXIST) throw Error(fmt::format("写文件 {} 失败", target_.string()), {sys_text(errno)});
  }
  throw Error(fmt::format("写文件 {} 失败", target_.string()), {sys_text(EEXIST)});
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  // After the unlink or the rename: a signal in between only unlinks a name
  // that is gone.
  unregister_temp(slot_);
}

namespace {
constexpr std::size_t kGather = 256 * 1024;
}  // namespace

void StagedFile::write(std::string_view bytes) {
  size_ += bytes.size();
  if (gathered_.size() + bytes.size() > kGather) flush();
  if (bytes.size() >= kGather) return write_out(bytes);
  // The whole run is set aside only once a second piece shows that more come.
  if (!gathered_.empty() && gathered_.capacity() < kGather) gathered_.reserve(kGather);
  gathered_.append(bytes);
}

void StagedFile::flush() {
  write_out(gathered_);
  gathered_.clear();
}

void StagedFile::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(fmt::format("写文件 {} 失败", target_.string()), {sys_text(errno)});
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void StagedFile::commit() {
  auto fail = [&](int err) { throw Error(fmt::format("写文件 {} 失败", target_.string()), {sys_text(err)}); };
  flush();
  // A replaced file keeps its bits, a new one gets 0666 less the umask; the
  // temporary file stays owner-only until now.
  if (::fchmod(fd_, util::mode_for_write(target_)) != 0) fail(errno);
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail(errno);
  // rename replaces a link at the target itself, never the file behind it.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
  committed_ = true;
}

void write_file_staged(const fs::path& target, std::string_view data, LeftoverSweep* sweep) {
  StagedFile f(target, sweep);
  f.write(data);
  f.commit();
}

// ---- paths -----------------------------------------------------------------

namespace {

bool within(const fs::path& inner, const fs::path& outer) {
  auto [a, b] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  if (a == outer.end()) return true;
  // A trailing empty component of `outer` ("dir/") still contains.
  return std::next(a) == outer.end() && a->empty();
}

}  // namespace

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

LocalFolder::LocalFolder(fs::path base) : base_(std::move(base)), root_(base_.empty() ? fs::path(".") : base_) {}

void LocalFolder::refuse(std::string_view rel) const {
  throw Error(fmt::format("拒绝写入 {}：路径不在目标目录 {} 之内", rel, root_.string()));
}

// Whether the link `link` (an existing path below the root) leads inside it.
bool LocalFolder::leads_inside(const fs::path& link) {
  std::error_code ec;
  if (!canonical_root_) {
    fs::path c = fs::weakly_canonical(fs::absolute(root_, ec), ec);
    // Kept only once the root exists: a root made later may resolve otherwise.
    if (fs::exists(root_, ec)) canonical_root_ = c;
    else return false;  // a link below a missing root cannot be
  }
  std::error_code cec;
  fs::path target = fs::canonical(link, cec);
  return !cec && within(target, *canonical_root_);
}

fs::path LocalFolder::check(std::string_view rel) { return resolve(rel, false); }
fs::path LocalFolder::place(std::string_view rel) { return resolve(rel, true); }

fs::path LocalFolder::resolve(std::string_view rel, bool make) {
  if (rel.empty() || rel.find('\0') != std::string_view::npos) refuse(rel);
  fs::path r{std::string(rel)};
  if (r.is_absolute() || r.has_root_name() || r.has_root_directory()) refuse(rel);
  fs::path clean;
  for (const auto& c : r) {
    if (c == "..") refuse(rel);
    if (c.empty() || c == ".") continue;
    clean /= c;
  }
  if (clean.empty()) refuse(rel);

  std::lock_guard lk(mu_);
  std::error_code ec;
  if (make && !root_made_) {
    if (!fs::exists(root_, ec)) {
      fs::create_directories(root_, ec);
      if (ec) throw Error(fmt::format("创建目录 {} 失败", root_.string()), {ec.message()});
    }
    root_made_ = true;
  }
  // The folders not yet known, deepest first: usually only the file's own
  // folder, so each path costs what it is long.
  std::vector<fs::path> unknown;
  for (fs::path p = clean.parent_path(); !p.empty(); p = p.parent_path()) {
    if (folders_.contains(p.native())) break;
    if (!make && missing_.contains(p.native())) break;
    unknown.push_back(p);
  }
  // Shallowest first: an existing one (a link included) must lead inside the
  // root before anything is looked for or made in it.
  bool absent = false;
  for (auto it = unknown.rbegin(); it != unknown.rend(); ++it) {
    if (absent) {  // below a missing folder nothing exists yet
      missing_.insert(it->native());
      continue;
    }
    const fs::path cur = root_ / *it;
    auto st = fs::symlink_status(cur, ec);
    if (!ec && fs::exists(st)) {
      if (fs::is_symlink(st) && !leads_inside(cur)) refuse(rel);
      if (!fs::is_directory(cur, ec)) throw Error(fmt::format("创建目录 {} 失败", cur.string()), {"不是目录"});
      missing_.erase(it->native());
      folders_.insert(it->native());
      continue;
    }
    if (!make) {
      absent = true;
      missing_.insert(it->native());
      continue;
    }
    const int made = ::mkdir(cur.c_str(), 0777);  // less the umask
    if (made != 0 && errno != EEXIST) throw Error(fmt::format("创建目录 {} 失败", cur.string()), {sys_text(errno)});
    if (made != 0) {
      // Made meanwhile by someone else: looked at as an existing one.
      auto again = fs::symlink_status(cur, ec);
      if (fs::is_symlink(again) && !leads_inside(cur)) refuse(rel);
      if (!fs::is_directory(cur, ec)) throw Error(fmt::format("创建目录 {} 失败", cur.string()), {"不是目录"});
    }
    missing_.erase(it->native());
    folders_.insert(it->native());
  }
  // An empty base is the current folder, and the path stays as written.
  return base_.empty() ? clean : root_ / clean;
}

fs::path contained_path(const fs::path& base, std::string_view rel, bool make_parents) {
  LocalFolder folder(base);
  return make_parents ? folder.place(rel) : folder.check(rel);
}

namespace {

// Every http(s) URL inside `text` redacted.
std::string redact_urls_in(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t h = text.find("http", i);
    if (h == std::string_view::npos) break;
    std::string_view rest = text.substr(h);
    if (!(rest.starts_with("http://") || rest.starts_with("https://"))) {
      out += text.substr(i, h + 4 - i);
      i = h + 4;
      continue;
    }
    std::size_t e = h;
    while (e < text.size() && text[e] != ' ' && text[e] != ')' && text[e] != '\n' && text[e] != '"') ++e;
    out += text.substr(i, h - i);
    out += redact_url(text.substr(h, e - h));
    i = e;
  }
  out += text.substr(i);
  return out;
}

[[noreturn]] void throw_redacted(const Error& e) {
  std::vector<std::string> causes;
  for (const auto& c : e.causes()) causes.push_back(redact_urls_in(c));
  throw Error(redact_urls_in(e.message()), std::move(causes));
}

}  // namespace

api::Response send(const api::HttpClient& http, const api::Request& req, api::BodySink* sink) {
  try {
    return api::send_request(http, req, sink);
  } catch (const api::ApiError& e) {
    throw_redacted(e);
  } catch (const api::TransportError& e) {
    throw_redacted(e);
  }
}

bool to_api_origin(const api::ApiClient& c, std::string_view url) {
  try {
    return api::same_origin(url, c.base_url);
  } catch (const std::exception&) {
    return false;
  }
}

void add_auth(api::Headers& h, const api::ApiClient& c, std::string_view url, bool even_empty) {
  if (c.token.empty() && !even_empty) return;
  if (!to_api_origin(c, url)) return;
  h.emplace_back("Authorization", "Bearer " + c.token);
}

// ---- downloads -------------------------------------------------------------

Fetched download_to_file(const api::HttpClient& http, const api::Request& req, const fs::path& target,
                         const Progress& progress, bool read_error_body, LeftoverSweep* sweep) {
  std::optional<StagedFile> staged;
  api::BodySink sink;
  sink.accept = [&](const api::Response& head) {
    if (!head.is_success()) return false;
    staged.emplace(target, sweep);
    if (progress.length) {
      if (auto cl = head.header("Content-Length")) {
        std::uint64_t n = 0;
        auto [p, e] = std::from_chars(cl->data(), cl->data() + cl->size(), n);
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
  if (!staged) staged.emplace(target, sweep);
  f.bytes = staged->size();
  staged->commit();
  return f;
}

// ---- uploads ---------------------------------------------------------------

InputFile::InputFile(const fs::path& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw Error(sys_text(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw Error(sys_text(err));
  }
  length_ = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void stream_body_from(api::Request& req, int fd, std::uint64_t length, std::function<void(std::uint64_t)> advance) {
  req.body_length = length;
  auto left = std::make_shared<std::uint64_t>(length);
  req.body_reader = [fd, left, advance = std::move(advance)](char* buf, std::size_t max) -> std::size_t {
    // Reads of at most 64 KiB: constant memory, and few enough system calls
    // that a loopback upload keeps pace with curl (4 KiB reads cost a third).
    constexpr std::size_t kRead = 65536;
    std::size_t filled = 0;
    while (filled<max&& * left> 0) {
      std::size_t want = std::min<std::uint64_t>({kRead, max - filled, *left});
      ssize_t n = ::read(fd, buf + filled, want);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw Error(sys_text(errno));
      }
      if (n == 0) break;  // the file shrank: the transport reports the short body
      filled += static_cast<std::size_t>(n);
      *left -= static_cast<std::uint64_t>(n);
      if (advance) advance(static_cast<std::uint64_t>(n));
    }
    return filled;
  };
}

namespace {
std::mutex g_wait_mu;
std::function<void(std::chrono::milliseconds)> g_wait;
}  // namespace

void retry_wait(std::chrono::milliseconds d) {
  std::function<void(std::chrono::milliseconds)> w;
  {
    std::lock_guard lk(g_wait_mu);
    w = g_wait;
  }
  if (w) w(d);
  else std::this_thread::sleep_for(d);
}

void set_retry_wait(std::function<void(std::chrono::milliseconds)> wait) {
  std::lock_guard lk(g_wait_mu);
  g_wait = std::move(wait);
}

void require_concurrency(std::uint64_t value, std::string_view flag_display, std::uint64_t max) {
  if (value == 0) throw UsageError(fmt::format("invalid value '0' for '{}': 0 is not in 1..={}", flag_display, max));
}

// ---- glob ------------------------------------------------------------------

namespace {

// UTF-8 into code points; a byte of no valid sequence stands for itself.
std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out.push_back(0xDC00 + c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace

Glob::Glob(std::string_view pattern) {
  std::u32string p = decode_utf8(pattern);
  for (std::size_t i = 0; i < p.size(); ++i) {
    Token t;
    if (p[i] == U'?') {
      t.kind = Token::Any;
      wild_ = true;
    } else if (p[i] == U'*') {
      if (!tokens_.empty() && tokens_.back().kind == Token::Star) continue;
      t.kind = Token::Star;
      wild_ = true;
    } else if (p[i] == U'[') {
      wild_ = true;
      t.kind = Token::Set;
      std::size_t j = i + 1;
      if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
        t.negated = true;
        ++j;
      }
      bool first = true;
      while (j < p.size() && (p[j] != U']' || first)) {
        char32_t lo = p[j];
        if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
          char32_t hi = p[j + 2];
          if (hi < lo)
            throw Error(
                fmt::format("字符范围 {}-{} 无效", static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)));
          t.ranges.emplace_back(lo, hi);
          j += 3;
        } else {
          t.ranges.emplace_back(lo, lo);
          ++j;
        }
        first = false;
      }
      if (j >= p.size()) throw Error(fmt::format("第 {} 个字符处的 `[` 没有闭合", i + 1));
      i = j;
    } else {
      t.ch = p[i];
    }
    tokens_.push_back(std::move(t));
  }
}

bool Glob::matches(std::string_view text, bool slash_is_plain) const {
  std::u32string s = decode_utf8(text);
  auto one = [&](const Token& t, char32_t c) {
    if (!slash_is_plain && c == U'/' && t.kind != Token::Char) return false;
    switch (t.kind) {
      case Token::Char: return t.ch == c;
      case Token::Any: return true;
      case Token::Set: {
        bool in = false;
        for (auto [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
        return in != t.negated;
      }
      case Token::Star: return false;
    }
    return false;
  };
  // Greedy with one back-track point per star: linear for ordinary patterns.
  std::size_t ti = 0, si = 0, star_t = SIZE_MAX, star_s = 0;
  while (si < s.size()) {
    if (ti < tokens_.size() && tokens_[ti].kind == Token::Star) {
      star_t = ti++;
      star_s = si;
    } else if (ti < tokens_.size() && one(tokens_[ti], s[si])) {
      ++ti;
      ++si;
    } else if (star_t != SIZE_MAX && (slash_is_plain || s[star_s] != U'/')) {
      ti = star_t + 1;
      si = ++star_s;
    } else {
      return false;
    }
  }
  while (ti < tokens_.size() && tokens_[ti].kind == Token::Star) ++ti;
  return ti == tokens_.size();
}

namespace {

std::string join_text(const std::string& prefix, const std::string& name) {
  if (prefix.empty()) return name;
  if (prefix.ends_with('/')) return prefix + name;
  return prefix + "/" + name;
}

std::vector<std::string> sorted_entries(const fs::path& dir, bool dirs_only) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (dirs_only) {
      std::error_code tec;
      // Links to folders are not descended into: a loop of links would never end.
      if (it->is_symlink(tec) || !it->is_directory(tec)) continue;
    }
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct FsGlob {
  struct Comp {
    std::string text;
    bool globstar = false;
    std::optional<Glob> glob;  // set when the component has wildcards
  };
  std::vector<Comp> comps;
  std::vector<std::string> out;

  void walk(const std::string& prefix, std::size_t idx) {
    const fs::path here = prefix.empty() ? fs::path(".") : fs::path(prefix);
    if (idx == comps.size()) {
      std::error_code ec;
      if (!prefix.empty() && fs::is_regular_file(here, ec)) out.push_back(prefix);
      return;
    }
    const Comp& c = comps[idx];
    if (c.globstar) {
      walk(prefix, idx + 1);
      for (const auto& name : sorted_entries(here, true)) walk(join_text(prefix, name), idx);
      return;
    }
    if (!c.glob) {
      std::error_code ec;
      std::string next = join_text(prefix, c.text);
      if (fs::exists(fs::symlink_status(next, ec))) walk(next, idx + 1);
      return;
    }
    std::error_code ec;
    if (!fs::is_directory(here, ec)) return;
    for (const auto& name : sorted_entries(here, false))
      if (c.glob->matches(name)) walk(join_text(prefix, name), idx + 1);
  }
};

}  // namespace

std::vector<std::string> glob_files(std::string_view pattern) {
  FsGlob g;
  std::string prefix;
  std::string_view rest = pattern;
  if (rest.starts_with('/')) {
    prefix = "/";
    while (rest.starts_with('/')) rest.remove_prefix(1);
  }
  bool dirs_only = rest.ends_with('/');
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    std::string_view comp =
        rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!comp.empty()) {
      FsGlob::Comp c;
      c.text = std::string(comp);
      if (comp == "**") {
        c.globstar = true;
      } else {
        if (comp.find("**") != std::string_view::npos) throw Error("`**` 只能单独作为一级路径");
        Glob gl(comp);
        if (gl.has_wildcards()) c.glob = std::move(gl);
      }
      g.comps.push_back(std::move(c));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (dirs_only) return {};  // a pattern ending in "/" names folders only
  g.walk(prefix, 0);
  // "**" can reach one file along several ways ("**/**"); keep the first.
  std::vector<std::string> unique;
  for (auto& p : g.out)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(std::move(p));
  return unique;
}

// ---- Base64 ----------------------------------------------------------------

std::string base64_decode(std::string_view text) {
  auto decoded = util::base64_decode(text, /*canonical=*/false);
  if (!decoded.fault) return std::move(decoded.bytes);
  if (decoded.fault->kind == util::Base64Fault::Kind::Length) throw Error("Base64 解码失败", {"长度不是 4 的倍数"});
  throw Error("Base64 解码失败", {fmt::format("第 {} 个字符无效", decoded.fault->offset + 1)});
}

}  // namespace quarn::cli::transfer
