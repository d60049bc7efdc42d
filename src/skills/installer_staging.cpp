// The run's work folder below the base's staging folder: its step folders,
// the files a skill is staged in, and what a later run makes of an ended
// run's folder.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "skills/installer.h"
#include "skills/installer_internal.h"
#include "util/error.h"
#include "util/fd.h"
#include "util/folder_swap.h"
#include "util/log.h"
#include "util/paths.h"

namespace quarn::skills {

namespace fs = std::filesystem;
using detail::kLog;

StagingRun::~StagingRun() {
  if (!holds_old_copy) return;  // the folder's own destructor removes it
  log::warn(kLog, "保留 {}：其中有未能放回的旧 skill 目录，由下次运行放回", folder.path().string());
  folder.keep();
}

util::WorkArea detail::staging_area(const fs::path& base) { return {staging_root(base), "", true}; }

std::shared_ptr<StagingRun> detail::staging_run(const fs::path& base) {
  static std::mutex mu;
  static std::map<fs::path, std::weak_ptr<StagingRun>> runs;
  std::error_code ec;
  const fs::path root = fs::absolute(staging_root(base), ec).lexically_normal();
  const std::lock_guard lock(mu);
  std::erase_if(runs, [](const auto& r) { return r.second.expired(); });
  if (auto live = runs[root].lock()) return live;
  // The staging folder's own parent is the base's `.agents`, which a first
  // install makes (the run folder makes only the staging folder itself).
  fs::create_directories(staging_root(base).parent_path(), ec);
  auto run = std::make_shared<StagingRun>();
  run->folder = util::RunFolder(staging_area(base));
  runs[root] = run;
  return run;
}

fs::path detail::new_step(StagingRun& run) {
  fs::path dir = run.folder.path() / std::to_string(run.steps++);
  if (::mkdir(dir.c_str(), 0700) != 0)
    throw Error(fmt::format("创建暂存目录失败：{}", dir.string()), {std::strerror(errno)});
  return dir;
}

void detail::drop_step(const fs::path& step) noexcept {
  std::error_code ignored;
  fs::remove_all(step, ignored);
}

fs::path detail::stage_files(const std::vector<FetchedSkillFile>& files, const std::vector<fs::path>& places,
                             const fs::path& canonical, StagingRun& run) {
  const fs::path step = new_step(run);
  const fs::path fresh = step / "new" / canonical.filename();
  try {
    std::error_code ec;
    fs::create_directories(fresh, ec);
    if (ec) throw Error(fmt::format("创建 skill 目录失败：{}", canonical.string()), {ec.message()});
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path target = fresh / places[i];
      fs::create_directories(target.parent_path(), ec);
      if (ec)
        throw Error(fmt::format("创建子目录失败：{}", (canonical / places[i]).parent_path().string()), {ec.message()});
      util::write_new_file(target, files[i].content);
    }
  } catch (...) {
    drop_step(step);
    throw;
  }
  return step;
}

namespace {

// Whether a name in a run's folder is one of its step folders.
bool is_step_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What an ended run left. Killed between the two moves of a swap the file
// system could not make in one, it left a skill only in its old copy: that
// goes back; an old copy whose skill is in place is stale. The rest goes with
// the folder, unless an old copy could not go back. A folder holding anything
// but step folders is none this version made (a development build's): it
// stays as it is, neither read nor removed.
util::Settled settle_run(const fs::path& base, const fs::path& run) {
  std::vector<fs::path> olds;
  for (const fs::path& step : util::dir_entries(run)) {
    if (!is_step_name(step.filename().native())) return util::Settled::Keep;
    olds.push_back(step / "old");
  }
  bool kept = false;
  for (const fs::path& dir : olds) {
    if (!util::is_real_dir(dir.parent_path()) || !util::is_real_dir(dir)) continue;  // a link leads nowhere of ours
    for (const fs::path& old : util::dir_entries(dir)) {
      const std::string name = old.filename().string();
      const fs::path canonical = canonical_skill_dir(base, name);
      if (!is_plain_skill_name(name) || !util::is_real_dir(old) || util::lexists(canonical)) continue;
      std::error_code ec;
      if (parent_leaves_base(base, canonical)) ec = std::make_error_code(std::errc::operation_not_permitted);
      if (!ec) fs::create_directories(canonical.parent_path(), ec);
      if (!ec) {
        const util::AsideSettled back = util::settle_aside(old, canonical, detail::install_moves());
        if (back.fate == util::AsideFate::Stuck) ec = back.error;
        else if (back.fate != util::AsideFate::PutBack) continue;  // in place meanwhile
      }
      if (ec) {
        log::warn(kLog, "无法把中断的安装留下的旧 skill 目录 {} 放回 {}：{}；保留，由下次运行放回", old.string(),
                  canonical.string(), ec.message());
        kept = true;
      } else {
        log::info(kLog, "已把中断的安装留下的旧 skill 目录放回 {}", canonical.string());
      }
    }
  }
  return kept ? util::Settled::Keep : util::Settled::Clear;
}

}  // namespace

void recover_staging(const fs::path& base) {
  util::settle_ended_runs(detail::staging_area(base), [&](const fs::path& run) { return settle_run(base, run); });
}

}  // namespace quarn::skills
