// quarnctl extension create
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "build_info.h"
#include "cli/commands/extension/templates.h"
#include "cli/extension/common.h"
#include "cli/extension/new_folder.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::extension {
namespace {

using namespace defs;

struct CreateArgs {
  std::string name;
  // Empty means a folder named after the extension in the current directory.
  std::optional<std::filesystem::path> path;
};

// Fills a template's markers: with the name "foo", "quarn-{{NAME}}" becomes "quarn-foo". The
// search resumes after the inserted text, so a value that contained its own marker could not loop
// forever.
std::string fill(std::string_view tpl, const std::string& name) {
  std::string out(tpl);
  auto replace = [&](std::string_view from, std::string_view to) {
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
      out.replace(at, from.size(), to);
  };
  replace("@HOST@", ::quarn::build::default_domain);
  // An empty name leaves the {{NAME}} markers standing; run never passes one.
  if (!name.empty()) replace("{{NAME}}", name);
  return out;
}

// Checks the name, settles the target folder, builds the file texts in memory and only then
// writes, so a refused name touches nothing on disk.
void run(Context& ctx, const CreateArgs& a) {
  const std::string name(util::trim_unicode_space(a.name));
  if (name.rfind("quarn-", 0) != 0)
    throw Error(
        fmt::format("extension 名称必须以 'quarn-' 开头，实际：'{}'\n\n示例：quarnctl ext create quarn-foo", name));
  // Six is the length of "quarn-": "quarn-foo" leaves "foo", the part the templates receive.
  const std::string rest = name.substr(6);
  if (rest.empty()) throw Error("extension 名称缺主体（'quarn-' 后必须至少 1 个字符）");
  for (char c : rest) {
    // Explicit ASCII ranges keep the result independent of the locale and refuse the bytes of
    // non-ASCII letters.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok)
      throw Error(
          fmt::format("extension 名称仅支持字母 / 数字 / 短横线，实际：'{}'\n\n提示：避免 _ . 空格 "
                      "等字符（会导致 binary 命名 / git tag / QUARN repo path 问题）",
                      name));
  }
  // The empty check above makes front and back valid here. "quarn--foo" leaves "-foo" and is
  // refused, while "quarn-a-b" passes.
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
  // A trailing slash gives an empty file name; "dir/" becomes "dir", so the target names the
  // folder itself.
  if (!target.has_filename()) target = target.parent_path();  // "--path dir/"
  std::error_code ec;
  // Shared by the early check and the placing step, so both report a taken target in the same
  // words.
  auto taken = [&] {
    return Error(
        fmt::format("目标路径已存在：{}\n\n提示：先 rm 这个目录，或用 -p/--path 指定其他路径。\n本命令故意不提供 "
                    "--force（避免误覆盖已有工作）",
                    shown(target)));
  };
  // symlink_status doesn't follow links, so even a dangling symlink counts as taken.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) throw taken();
  ctx.out().print("→ 在 {} 创建 quarn-{} 项目...\n", shown(target), rest);
  struct File {
    const char* path;
    std::string_view text;
    bool substitute;
  };
  // Paths are relative to the target. LICENSE is copied word for word; the others go through fill.
  // The closing message spells out these six names and their count by hand, so change both
  // together.
  const std::array<File, 6> skeleton = {{{"Cargo.toml", templates::kCargoToml, true},
                                         {".quarn.yml", templates::kQuarnYml, true},
                                         {".gitignore", templates::kGitignore, true},
                                         {"README.md", templates::kReadme, true},
                                         {"src/main.rs", templates::kMainRs, true},
                                         {"LICENSE", templates::kLicense, false}}};
  std::vector<NewFile> files;
  for (const auto& f : skeleton) files.push_back({f.path, f.substitute ? fill(f.text, rest) : std::string(f.text)});
  try {
    // The folder can still appear after the check above; TargetTaken then ends in the same error.
    place_new_folder(target, files);
  } catch (const TargetTaken&) {
    throw taken();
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

// Ties the options to CreateArgs. The path has no default value here, because run works it out
// from the current directory and the name.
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
