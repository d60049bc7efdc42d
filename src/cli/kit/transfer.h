#pragma once
// Streamed file transfers of the release, asset and download commands: files
// are written through a temporary file beside their target and renamed only
// when complete, names from the server stay inside their folder, uploads are
// read from disk piece by piece, and the token goes only to the API origin.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/client/client.h"
#include "api/client/transport.h"
#include "api/client/url_display.h"

namespace quarn::cli::transfer {

namespace fs = std::filesystem;

// Leftovers of killed runs, cleared once per folder: a run writing N files
// into one folder reads it once, not N times. One object per run.
class LeftoverSweep {
 public:
  void clear(const fs::path& dir);  // the first time this folder is named

 private:
  std::mutex mu_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> done_;  // device, inode
};

// A file being written: a temporary file beside `target` (created without
// following links, readable by its owner alone) that commit() renames over the
// target. Dropped without commit, the temporary file is removed, so a failed
// transfer never leaves a file that looks complete; a symbolic link at the
// target is replaced, never written through. A write past a file-size limit
// (ulimit -f) fails like a full disk, with the file's own write error. A run
// ended by SIGINT, SIGTERM or SIGHUP removes its temporary files first; one
// killed outright (SIGKILL) leaves only its temporary files, which the next
// write into the same folder removes.
class StagedFile {
 public:
  // Without `sweep`, the folder's leftovers are cleared now, for this one file.
  explicit StagedFile(fs::path target, LeftoverSweep* sweep = nullptr);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Small pieces are gathered and written in runs of up to 256 KiB: libcurl
  // hands a body over 16 KiB at a time, and one system call per piece adds
  // about a third to the time of a large download.
  void write(std::string_view bytes);
  std::uint64_t size() const { return size_; }  // every byte given to write()
  // Writes what is gathered, sets the bits (a replaced regular file keeps
  // its own, a new one gets 0666 less the umask) and renames over the
  // target. No fsync: the rename is what makes a killed run harmless, and
  // syncing every download would cost more than the transfer itself on a
  // fast link.
  void commit();

  const fs::path& target() const { return target_; }

 private:
  void write_out(std::string_view bytes);
  void flush();

  fs::path target_;
  fs::path temp_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string gathered_;
  bool committed_ = false;
  int slot_ = -1;  // where an interrupting signal finds temp_
};

// Writes `data` to `target` through a StagedFile.
void write_file_staged(const fs::path& target, std::string_view data, LeftoverSweep* sweep = nullptr);

// A local folder that relative paths from outside (names from the server, a
// pattern's match, repository paths) are placed in. Refused with
// quarn::Error: an empty or absolute path, a ".." component, and a path whose
// existing folders lead outside the folder through links. An empty `base` is
// the current folder (a path is then `rel` cleaned, without "./").
//
// Each folder on the way is looked at once per object, whatever number of
// files go below it, so placing many files costs what their paths are long,
// not that times their depth. Thread-safe.
class LocalFolder {
 public:
  explicit LocalFolder(fs::path base);
  LocalFolder(const LocalFolder&) = delete;
  LocalFolder& operator=(const LocalFolder&) = delete;

  // The path `rel` would be written at; nothing is made.
  fs::path check(std::string_view rel);
  // The same, with the folder itself and every missing parent made (each
  // one checked before anything is made in it).
  fs::path place(std::string_view rel);

 private:
  fs::path resolve(std::string_view rel, bool make);
  void refuse(std::string_view rel) const;
  bool leads_inside(const fs::path& link);

  fs::path base_;
  fs::path root_;  // base_, or "." for the current folder
  std::mutex mu_;
  std::optional<fs::path> canonical_root_;  // once the root exists
  bool root_made_ = false;
  std::unordered_set<std::string> folders_;  // relative folders known to be real and inside
  std::unordered_set<std::string> missing_;  // relative folders known not to exist (check only)
};

// One path through a LocalFolder of its own: `place` when `make_parents`,
// else `check`.
fs::path contained_path(const fs::path& base, std::string_view rel, bool make_parents);

// A file name that is one plain path component ("a.zip", not "x/a.zip", "..").
bool is_plain_name(std::string_view name);

// `url` without its query, fragment and user information (api/client).
using api::redact_url;

// Sends `req` on `http` (optionally streaming the answer into `sink`).
// Transport failures are quarn::Error whose texts hold `req.url` only in
// redacted form.
api::Response send(const api::HttpClient& http, const api::Request& req, api::BodySink* sink = nullptr);

// Whether `url` goes to the API origin of `c` (an unreadable URL does not).
bool to_api_origin(const api::ApiClient& c, std::string_view url);

// "Authorization: Bearer {token}" for a request to `url`, only when it goes to
// the API origin (and, unless `even_empty`, the token is not empty).
void add_auth(api::Headers& h, const api::ApiClient& c, std::string_view url, bool even_empty);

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

// GET `req` streamed into `target` through a StagedFile. A body that breaks off
// or cannot be written leaves nothing at the target (an earlier file there
// stays as it was). `read_error_body`: whether a non-2xx body is read.
Fetched download_to_file(const api::HttpClient& http, const api::Request& req, const fs::path& target,
                         const Progress& progress = {}, bool read_error_body = true, LeftoverSweep* sweep = nullptr);

// A request body streamed from the open file `fd` in reads of at most 64 KiB,
// `length` bytes announced; each read is reported through `advance`.
void stream_body_from(api::Request& req, int fd, std::uint64_t length, std::function<void(std::uint64_t)> advance);

// An open file for reading (closed on destruction) and its current length.
class InputFile {
 public:
  explicit InputFile(const fs::path& path);  // throws quarn::Error with the system's text
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }
  std::uint64_t length() const { return length_; }

 private:
  int fd_ = -1;
  std::uint64_t length_ = 0;
};

// The wait before a repeated upload attempt; tests make it free.
void retry_wait(std::chrono::milliseconds d);
void set_retry_wait(std::function<void(std::chrono::milliseconds)> wait);

// --concurrency 0 would leave no slot for any transfer: a usage error.
void require_concurrency(std::uint64_t value, std::string_view flag_display, std::uint64_t max);

// ---- glob patterns ---------------------------------------------------------

// A shell-style pattern: "?" one character, "*" any run, "[abc]", "[a-z]",
// "[!abc]" one character of (or outside) a set; case-sensitive; a leading "."
// needs no literal match. Characters are Unicode characters (UTF-8).
class Glob {
 public:
  // Throws quarn::Error describing the syntax fault (an unclosed "[").
  explicit Glob(std::string_view pattern);
  // `slash_is_plain`: "*" and "?" match "/" too (whole repository paths).
  bool matches(std::string_view text, bool slash_is_plain = false) const;
  bool has_wildcards() const { return wild_; }

 private:
  struct Token {
    enum Kind { Char, Any, Star, Set } kind = Char;
    char32_t ch = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  std::vector<Token> tokens_;
  bool wild_ = false;
};

// Matches of a file-system pattern split at "/" (a "**" component any number
// of folder levels), folders visited in ascending name order, depth first; the
// paths keep the pattern's own prefix. Only regular files (after links).
// Throws quarn::Error on a syntax fault ("**" not a whole component included).
std::vector<std::string> glob_files(std::string_view pattern);

// ---- content ---------------------------------------------------------------

// Standard Base64 with "=" padding; any other character is an error.
std::string base64_decode(std::string_view text);

}  // namespace quarn::cli::transfer
