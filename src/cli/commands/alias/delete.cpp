// quarnctl alias delete
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/commands/alias/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::alias {
namespace {

using namespace defs;

struct DeleteArgs {
  std::optional<std::string> name;
  bool all = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  if (!a.name && !a.all) throw Error("请指定 alias 名称或加 --all");
  // Without a file there is nothing to delete: the lock is not taken, so
  // neither the folder nor the lock file is created.
  std::error_code ec;
  if (!std::filesystem::exists(core::config_path(), ec)) {
    ctx.err().print("当前未配置任何 alias，无需删除\n");
    return;
  }
  // What the locked change found; the file is saved only when it removed something.
  enum class Found { NoTable, Empty, Missing, Removed } found = Found::NoTable;
  std::size_t removed = 0;
  update_config_if([&](core::Config& cfg) {
    if (!has_table(cfg)) {
      found = Found::NoTable;
      return false;
    }
    if (a.all) {
      removed = cfg.aliases.size();
      if (removed == 0) {
        found = Found::Empty;
        return false;
      }
      drop_table(cfg);
      found = Found::Removed;
      return true;
    }
    if (cfg.aliases.erase(*a.name) == 0) {
      found = Found::Missing;
      return false;
    }
    if (cfg.aliases.empty()) drop_table(cfg);
    found = Found::Removed;
    return true;
  });
  switch (found) {
    case Found::NoTable:
    case Found::Empty: ctx.err().print("当前未配置任何 alias，无需删除\n"); break;
    case Found::Missing: ctx.err().print("alias `{}` 不存在\n", *a.name); break;
    case Found::Removed:
      if (a.all) ctx.err().print("✓ 已删除全部 {} 个 alias\n", removed);
      else ctx.err().print("✓ alias `{}` 已删除\n", *a.name);
      break;
  }
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除指定 alias 或 --all 清空全部")
      .arg(&DeleteArgs::name, pos("name", "NAME", "要删除的 alias 名称（与 --all 互斥）"))
      .arg(&DeleteArgs::all, flag("all", "删除全部 alias").conflicts({"name"}));
}

}  // namespace quarn::cli::alias
