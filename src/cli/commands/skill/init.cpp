// quarnctl skill init
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <string_view>
#include <system_error>
#include "cli/commands/skill/common.h"
#include "cli/kit/def_helpers.h"
#include "util/error.h"
#include "util/staged_file.h"
#include "util/text.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

// With no dir the current directory is used; with no name it is taken from the directory's last
// component, so --dir /tmp/foo alone names the skill foo.
struct InitArgs {
  std::optional<std::string> name;
  std::optional<std::filesystem::path> dir;
  bool force = false;
};

// The template, "${NAME}" standing for the skill's name.
constexpr std::string_view kTemplate = R"SKILL(---
name: ${NAME}
description: 一句话描述这个 skill 做什么、什么时候用、触发关键词。AI agent 用这段决定要不要加载本 skill，写得越具体（场景/动词/同义词）匹配率越高。
allowed-tools: Bash(quarnctl:) Bash(jq:) Read
license: Apache-2.0
compatibility: Requires quarnctl ≥ 0.13
metadata:
  version: "0.1.0"
---

# ${NAME}

## 适用场景

<!-- 列 3-5 个典型场景，触发动词放前面：
- 当用户问 "怎么 XXX" / "如何 XXX" 时
- 调试 YYY 类问题
- 写 ZZZ 类代码 -->

...

## 步骤

<!-- 一步一行，每步动词开头 -->

1. ...
2. ...
3. ...

## 示例

<!-- 至少给一个完整可复制的示例，含输入 + 期望输出 -->

```
...
```

## 注意事项

<!-- 反模式、限制、版本兼容性等 -->

- ...

<!--
─── 给 skill 作者的备忘 ───

1. frontmatter 关键字段：
   - name           ← 必须，与目录名一致
   - description    ← 必须，AI agent 用它做语义匹配（越具体越好）
   - allowed-tools  ← 推荐，列 agent 需要的工具白名单
   - license        ← 推荐
   - metadata.version  ← 推荐，semver 风格

2. 附属文件按需要在本目录下放：
   - references/*.md   ← 长篇引用资料
   - scripts/*.sh|py   ← 可执行脚本
   - assets/*.png      ← 图片
   - templates/*       ← 模板

3. 推到 QUARN 仓库（`skills/${NAME}/` 路径下），别人即可：
   $ quarnctl skill install <OWNER>/<GROUP>/<REPO> ${NAME}

4. 测试本地修改：
   $ quarnctl skill install . ${NAME} --dir /tmp/preview --copy
   $ tree /tmp/preview/.agents/skills/${NAME}/

5. quarnctl 会在 install 时自动注入 metadata.quarn-host / quarn-repo / quarn-ref / quarn-path —
   你**不**需要也**不应该**手写这些字段。

完整规范见 https://agentskills.io/specification
-->
)SKILL";

// The search resumes after the inserted text, so a replacement that itself contains the pattern is
// not expanded again. The pattern must not be empty, as it would match at every position and the
// loop would not end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Settles directory and name first, then checks for an existing file, and only then touches the
// disk, so a refused run leaves nothing behind.
void run(Context& ctx, const InitArgs& a) {
  namespace fs = std::filesystem;
  fs::path dir;
  if (a.dir) {
    dir = *a.dir;
  } else {
    std::error_code ec;
    // The error_code form keeps a failure, such as a deleted working directory, from escaping as a
    // filesystem exception.
    dir = fs::current_path(ec);
    if (ec) throw Error("无法获取 cwd（创建目标目录失败？）", {ec.message()});
  }
  std::string name;
  if (a.name) {
    name = *a.name;
  } else {
    std::string base = dir.filename().string();
    // A trailing slash leaves filename() empty: "foo/" has the parent "foo", which gives foo. The
    // root directory stays empty and is refused below.
    if (base.empty()) base = dir.parent_path().filename().string();
    // "." and ".." are real last components but no usable names, so --dir . needs an explicit
    // NAME.
    if (!util::is_valid_utf8(base) || base.empty() || base == "." || base == "..")
      throw Error(
          fmt::format("无法从目录路径 '{}' 提取 basename 作为 skill 名\n\n提示：用 quarnctl skill init <NAME> 显式指定",
                      dir.string()));
    name = base;
  }
  // Applies to typed and derived names alike; the backslash is refused on every platform, not just
  // Windows.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    throw Error(fmt::format(
        "skill 名 '{}' 不合法：必须非空且不含路径分隔符\n\n提示：用 quarnctl skill init <NAME> 显式指定一个合法名",
        name));
  const fs::path target = dir / "SKILL.md";
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link called SKILL.md counts as
  // existing and needs --force.
  if (fs::symlink_status(target, ec).type() != fs::file_type::not_found && !ec && !a.force)
    throw Error(
        fmt::format("SKILL.md 已存在：{}\n\n提示：用 --force 覆盖（注意：会丢失手工编辑的内容）", target.string()));
  // Missing parents are made too, and a directory that already exists is no error.
  fs::create_directories(dir, ec);
  if (ec) throw Error(fmt::format("创建目标目录失败：{}", dir.string()), {ec.message()});
  // Fills every place at once: the front matter, the heading and the sample commands.
  const std::string text = replace_all(std::string(kTemplate), "${NAME}", name);
  try {
    util::write_atomic(target, text, 0666, false);
  } catch (const Error& e) {
    // Rethrown with the target path in the message, so the user sees which file failed.
    throw with_io_cause(fmt::format("写 SKILL.md 失败：{}", target.string()), e);
  }
  // The size is in UTF-8 bytes, so a Chinese character counts as three.
  ctx.out().print("✓ 已创建 SKILL.md（{} bytes）→ {}\n\n下一步：\n", text.size(), target.string());
  ctx.out().print("  1. 编辑 SKILL.md，填好 description + 步骤 / 示例\n");
  ctx.out().print("  2. 把目录推到 QUARN 仓库 skills/{}/ 下（与其它 skill 一起）\n", name);
  ctx.out().print("  3. 别人即可用 quarnctl skill install <REPO> {} 装到本地\n", name);
}

}  // namespace

// NAME is not required and has no default, which lets run tell an omitted name from a typed one.
Command init_command() {
  return Cmd<InitArgs>("init", run)
      .about_("在当前目录生成 SKILL.md 模板（脚手架）")
      .arg(&InitArgs::name, pos("name", "NAME", "skill 名（不传则用当前目录 basename）"))
      .arg(&InitArgs::dir, dir_arg("输出目录（默认当前目录）"))
      .arg(&InitArgs::force, flag("force", "覆盖已存在的 SKILL.md"));
}

}  // namespace quarn::cli::skill
