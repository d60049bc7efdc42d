#pragma once
// The one way a file is replaced: a temporary file created afresh beside the
// target, renamed over it once complete. A crash never leaves a truncated
// file under the target's name. What a link standing at the target means is
// the writer's stated choice (AtLink). A device or a FIFO at the target is
// written into instead, never replaced.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "util/error.h"
#include "util/mode.h"

namespace quarn::util {

// Leftovers of killed runs, cleared once per folder: a run writing N files
// into one folder reads it once, not N times. One object per run.
class LeftoverSweep {
 public:
  void clear(const std::filesystem::path& dir);  // the first time this folder is named

 private:
  std::mutex mu_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> done_;  // device, inode
};

// Clears the leftovers of ended writers in `dir` now: the temporary files
// StagedFile names whose writer no longer holds them, and nothing else (a
// user's file whose name merely looks like a temporary stays). Only regular
// files of this user; a link or a FIFO of such a name is never opened or
// removed.
void clear_leftovers(const std::filesystem::path& dir);

// The bytes of the longest path a StagedFile for `target` names: the target
// or its temporary file, whichever is longer (the process id counted at its
// widest). A caller that must know before its first write that every path
// fits the system's bound asks this.
std::size_t staged_path_size(const std::filesystem::path& target);

// What a symbolic link standing at the target means.
enum class AtLink {
  // The link itself is replaced by the file; what it led to stays as it was.
  // For what a command writes where its user says (downloads, `-o FILE`).
  Replace,
  // The file the link leads to (a dangling link: where it points) is replaced,
  // through a temporary file beside that file; the link stays. For the
  // program's own files, which a user may keep elsewhere behind a link
  // (configuration, lock file, a file it keeps).
  WriteThrough,
};

struct StagedOptions {
  AtLink at_link = AtLink::Replace;
  unsigned mode = 0666;                            // see ModeOnReplace
  ModeOnReplace on_replace = ModeOnReplace::Keep;  // the bits the file ends with
  // The file and then its folder flushed to disk at commit: for files whose
  // loss costs (configuration, manifests); not for downloads, where syncing
  // would cost more than the transfer itself on a fast link.
  bool durable = false;
  // Small pieces gathered and written in runs of up to 256 KiB: libcurl
  // hands a body over 16 KiB at a time, and one system call per piece adds
  // about a third to the time of a large download.
  bool gather = false;
  // Without one, the folder's leftovers are cleared at each file.
  LeftoverSweep* sweep = nullptr;
};

// A failure of StagedFile: "写文件 {target} 失败" with the system's text as
// its cause; the parts kept for a caller whose own wording is fixed.
class StagedFileError : public Error {
 public:
  StagedFileError(const std::filesystem::path& target, std::filesystem::path temp, int code, bool at_rename);
  int code() const noexcept { return code_; }
  // The temporary file's path (the one tried, when creating it failed), or
  // the target when it is a node written into.
  const std::filesystem::path& temp() const noexcept { return temp_; }
  bool at_rename() const noexcept { return at_rename_; }

 private:
  std::filesystem::path temp_;
  int code_;
  bool at_rename_;
};

// A file being written. The temporary file ".{name}.quarn-{pid}-{16 hex}.tmp" is
// created beside `target` without following links, readable by its owner
// alone until commit, and locked by its writer for its life: a later write
// into the folder clears it only once nobody holds it. It is on the
// fatal-signal registry (util/signals.h) before it exists, so SIGINT, SIGTERM
// or SIGHUP at any moment removes it; after SIGKILL the next write into the
// folder does. Dropped without commit, it is removed. A write past a
// file-size limit (ulimit -f) fails like a full disk. Throws StagedFileError.
//
// With AtLink::WriteThrough the links at `target` are followed first, and
// what follows holds for where they lead (a loop of links fails with ELOOP).
//
// A target that, after links, is neither a regular file nor a folder (a
// device, a FIFO) is opened for writing and written into as it is: no
// temporary file, no sweep, its bits untouched; a FIFO's open waits for a
// reader, as a shell's redirection does. A folder at the target (not a link
// to one) is refused.
class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path target, StagedOptions opts = {});
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void write(std::string_view bytes);
  std::uint64_t size() const { return size_; }  // every byte given to write()
  // Writes what is gathered, sets the bits, flushes when durable, and renames
  // over the target.
  void commit();

  const std::filesystem::path& target() const { return target_; }
  // Empty when the target is written into.
  const std::filesystem::path& temp() const { return temp_; }

 private:
  // The target itself opened; false: a regular file after all (unless it
  // was reached through a descriptor's name).
  bool open_node(bool descriptor);
  void write_out(std::string_view bytes);
  void flush();
  [[noreturn]] void fail(int err, bool at_rename = false) const;

  std::filesystem::path target_;
  StagedOptions opts_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string gathered_;
  bool committed_ = false;
  bool into_node_ = false;  // the target itself is written
  int slot_ = -1;           // where an interrupting signal finds temp_
};

// Writes `data` to `target` through a StagedFile.
void write_file_staged(const std::filesystem::path& target, std::string_view data, const StagedOptions& opts = {});

// The staged writer's form for the program's own files: AtLink::WriteThrough
// and durable (the file and its folder flushed to disk). The mode applies once
// the content is complete (the temporary file is readable by its owner alone
// until then). Creates the missing parent folders of where it lands when
// `create_dirs` is set. Throws quarn::Error "无法写入文件 P" (P as given) with
// the system's text.
//
// An existing target that is not writable (no write permission, or no write
// bit at all) is refused and left as it is, and so is one that is not a
// regular file ("不是普通文件"): what is written here is the program's own,
// which a device or a FIFO cannot hold, where StagedFile writes into such a
// node. The leftovers of ended writers in the target's folder are cleared.
void write_atomic(const std::filesystem::path& path, std::string_view data, unsigned mode = 0666,
                  bool create_dirs = true, ModeOnReplace on_replace = ModeOnReplace::Keep);

}  // namespace quarn::util
