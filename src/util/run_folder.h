#pragma once
// Work folders of runs that change a shared folder (extensions, skills, a new
// project): what a run assembles or moves aside waits in a folder of its own
// on the same file system, so that things arrive or leave in one rename, and
// what a killed run left there the next run puts back or clears.
//
// A run holds a lock on its folder (flock on the folder itself) for the
// folder's whole life. A later run tells an ended run's folder from a live
// one's by that lock alone, never by the process number in the name: a
// number may be reused, be 1, or be this very process's own in a container.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quarn::util {

// Where one kind of work folder lives: `dir` holds them, each named `prefix`
// followed by "<pid>-<8 hex digits>" (the pid only tells people whose it was).
struct WorkArea {
  std::filesystem::path dir;
  std::string prefix;
  // `dir` is this program's own: made when missing, removed once empty, and
  // refused when it is a link or not a folder (what is moved in, and what a
  // later run clears, could otherwise be led anywhere). When false (a user's
  // folder beside which a project is assembled) it is neither made nor removed.
  bool own_dir = true;
};

// Throws quarn::Error "拒绝使用暂存目录 D：它不是普通目录（符号链接或文件）" when
// the area's own folder is a link or not a folder.
void refuse_foreign_area(const WorkArea& area);

// This run's work folder, made afresh in `area` and locked until it is
// removed or the object dies. Whatever other runs clear meanwhile (the
// area's folder removed as empty, a folder not yet locked taken for an ended
// run's) it is made again; a missing area's folder is made with the run's
// folder already in it (one rename of a folder made beside it, named
// "<area's name>.<run's name>"), so that removals of the empty area cannot
// take it away time after time. Throws quarn::Error "创建暂存目录失败：P" with
// the system's text.
class RunFolder {
 public:
  RunFolder() = default;
  explicit RunFolder(WorkArea area);
  RunFolder(RunFolder&& o) noexcept;
  RunFolder& operator=(RunFolder&& o) noexcept;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  // remove(), unless keep() was called.
  ~RunFolder();

  explicit operator bool() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  const WorkArea& area() const { return area_; }

  // Removes the folder and all it holds, then gives up its lock (a later run
  // settles what could not be removed). Then the area's folder goes when empty.
  void remove() noexcept;
  // Gives up the lock and leaves the folder for a later run to settle: it
  // holds what could not be put back.
  void keep() noexcept;

 private:
  WorkArea area_;
  std::filesystem::path path_;
  int fd_ = -1;
};

// What a later run does with an ended run's folder.
enum class Settled {
  Clear,  // done with: removed
  Keep,   // holds what could not go back: left for a later run
};

// Gives each folder of `area` whose run has ended (its lock free) to
// `settle`, holding that folder's lock meanwhile, so no other run settles it
// at once; a live run's folder (this process's own included) is never given,
// nor a link, nor a name this program does not make. What a run killed while
// making the area's folder left beside it goes too. Then the area's own
// folder is removed when empty. Never fails: an area that cannot be read has
// nothing to settle.
void settle_ended_runs(const WorkArea& area, const std::function<Settled(const std::filesystem::path& run)>& settle);

}  // namespace quarn::util
