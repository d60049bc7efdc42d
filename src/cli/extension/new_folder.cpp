#include "cli/extension/new_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "cli/extension/common.h"
#include "util/fd.h"
#include "util/folder_swap.h"
#include "util/mode.h"
#include "util/run_folder.h"

namespace quarn::cli::extension {

namespace fs = std::filesystem;

void place_new_folder(const fs::path& target, const std::vector<NewFile>& files) {
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) throw Error("创建父目录失败：" + shown(parent), {ec.message()});
  // The user's folder: neither made nor removed as the area.
  std::string prefix = ".";
  prefix += target.filename().string();
  prefix += ".quarn-";
  const util::WorkArea area{parent, std::move(prefix), false};
  util::settle_ended_runs(area, [](const fs::path&) { return util::Settled::Clear; });
  util::RunFolder work;
  try {
    work = util::RunFolder(area);
  } catch (const Error& e) {
    throw Error::wrap("创建父目录失败：" + shown(parent), e);
  }
  for (const auto& f : files) {
    const fs::path in_place = target / f.path, path = work.path() / f.path;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw Error("创建父目录失败：" + shown(in_place.parent_path()), {ec.message()});
    try {
      util::write_new_file(path, f.text);
    } catch (const Error& e) {
      throw Error("写文件失败：" + shown(in_place), e.causes());
    }
  }
  // The work folder is made for its owner alone; the project gets a new folder's bits.
  if (::chmod(work.path().c_str(), util::new_file_mode(0777)) != 0)
    throw Error("写文件失败：" + shown(target), {std::strerror(errno)});
  // The work folder itself is the project: it arrives whole where nothing is.
  if (const util::SwapResult swap = util::swap_folder(work.path(), target, {}, util::SwapMode::New); !swap) {
    if (swap.error == std::errc::file_exists || swap.error == std::errc::directory_not_empty)
      throw TargetTaken("目标路径已存在：" + shown(target));
    throw Error("写文件失败：" + shown(target), {swap.error.message()});
  }
  // In place now: no work folder of ours is left to remove.
  work.keep();
}

}  // namespace quarn::cli::extension
