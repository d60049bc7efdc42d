// quarnctl extension create
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include "build_info.h"
#include "cli/commands/extension/templates.h"
#include "cli/extension/common.h"
#include "cli/kit/kit.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/text.h"

#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  std::optional<std::filesystem::path> path;
};

std::string fill(std::string_view tpl, const std::string& name) {
  std::string out(tpl);
  auto replace = [&](std::string_view from, std::string_view to) {
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
      out.replace(at, from.size(), to);
  };
  replace("@HOST@", ::quarn::build::default_domain);
  if (!name.empty()) replace("{{NAME}}", name);
  return out;
}

void run(Context& ctx, const CreateArgs& a) {
  const std::string name(util::trim_unicode_space(a.name));
  if (name.rfind("quarn-", 0) != 0)
    throw Error(
        fmt::format("extension 名称必须以 'quarn-' 开头，实际：'{}'\n\n示例：quarnctl ext create quarn-foo", name));
  const std::string rest = name.substr(6);
  if (rest.empty()) throw Error("extension 名称缺主体（'quarn-' 后必须至少 1 个字符）");
  for (char c : rest) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok)
      throw Error(
          fmt::format("extension 名称仅支持字母 / 数字 / 短横线，实际：'{}'\n\n提示：避免 _ . 空格 "
                      "等字符（会导致 binary 命名 / git tag / QUARN repo path 问题）",
                      name));
  }
  if (rest.front() == '-' || rest.back() == '-')
    throw Error(fmt::format("extension 名称的字母数字部分不能以短横线开头/结尾，实际：'{}'", name));
  std::filesystem::path target;
  if (a.path) {
    target = *a.path;
  } else {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec) throw Error("无法获取当前工作目录", {ec.message()});
    target = cwd / ("quarn-" + rest);
  }
  if (!target.has_filename()) target = target.parent_path();  // "--path dir/"
  std::error_code ec;
  auto taken = [&] {
    return Error(
        fmt::format("目标路径已存在：{}\n\n提示：先 rm 这个目录，或用 -p/--path 指定其他路径。\n本命令故意不提供 "
                    "--force（避免误覆盖已有工作）",
                    shown(target)));
  };
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) throw taken();
  ctx.out().print("→ 在 {} 创建 quarn-{} 项目...\n", shown(target), rest);
  struct File {
    const char* path;
    std::string_view text;
    bool substitute;
  };
  const std::array<File, 6> files = {{{"Cargo.toml", templates::kCargoToml, true},
                                      {".quarn.yml", templates::kQuarnYml, true},
                                      {".gitignore", templates::kGitignore, true},
                                      {"README.md", templates::kReadme, true},
                                      {"src/main.rs", templates::kMainRs, true},
                                      {"LICENSE", templates::kLicense, false}}};
  // Assembled in a hidden work folder of this run beside the target and
  // moved into place in one rename: a run that fails or dies never leaves a
  // half project there, which would refuse the next run.
  const auto parent = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::filesystem::create_directories(parent, ec);
  if (ec) throw Error("创建父目录失败：" + shown(parent), {ec.message()});
  const std::string work_prefix = "." + target.filename().string() + ".quarn-";
  // What runs no longer alive left here.
  for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (!n.starts_with(work_prefix)) continue;
    const auto owner = util::run_folder_owner(std::string_view(n).substr(work_prefix.size()));
    std::error_code gone;
    if (owner && !util::process_alive(*owner)) std::filesystem::remove_all(it->path(), gone);
  }
  const auto work = parent / (work_prefix + util::run_folder_name());
  if (!std::filesystem::create_directory(work, ec) || ec)
    throw Error("创建父目录失败：" + shown(parent), {ec ? ec.message() : std::strerror(EEXIST)});
  try {
    for (const auto& f : files) {
      auto shown_path = target / f.path;
      auto path = work / f.path;
      std::filesystem::create_directories(path.parent_path(), ec);
      if (ec) throw Error("创建父目录失败：" + shown(shown_path.parent_path()), {ec.message()});
      try {
        // Never replaces anything: the work folder is this run's own.
        util::replace_through_temp(path.string() + ".tmp", path,
                                   f.substitute ? fill(f.text, rest) : std::string(f.text),
                                   "写文件失败：" + shown(shown_path), "写文件失败：" + shown(shown_path));
      } catch (const Error& e) {
        throw Error("写文件失败：" + shown(shown_path), e.causes());
      }
    }
    // Never over something that took the target's place meanwhile.
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      const int err = errno;
      if (err == EEXIST || err == ENOTEMPTY) throw taken();
      throw Error("写文件失败：" + shown(target), {std::strerror(err)});
    }
  } catch (...) {
    std::error_code gone;
    std::filesystem::remove_all(work, gone);
    throw;
  }
  ctx.out().print(
      "✓ 项目骨架已生成（6 个文件）:\n  - Cargo.toml\n  - .quarn.yml\n  - .gitignore\n  - README.md\n  - src/main.rs\n "
      " - "
      "LICENSE  (Apache-2.0)\n\n下一步：\n  cd {}\n  cargo build --release   # 验证模板能编译\n  # 修改 src/main.rs "
      "实现你的逻辑\n  # quarnctl ext install .   # Local kind 安装（Phase 5 后续 task）\n  # 或 push 到 QUARN → 发 "
      "release → quarnctl ext install <user>/quarn-{}\n",
      shown(target), rest);
}

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .about_("创建新 extension 项目脚手架（Rust 极简模板）")
      .long_about_("创建新 extension 项目脚手架（Rust 极简模板，Phase 5）")
      .arg(&CreateArgs::name,
           pos("name", "NAME", "extension 名称（必须以 `quarn-` 开头，与最终 binary 名一致）").required_())
      .arg(&CreateArgs::path, opt("path", "PATH", "目标路径（默认 `$PWD/<NAME>`）")
                                  .short_('p')
                                  .type_(ValueType::Path)
                                  .hint_(ValueHint::DirPath));
}

}  // namespace quarn::cli::extension
