// quarnctl extension registry validate
#include <set>
#include <system_error>

#include <fmt/format.h>

#include <filesystem>
#include "cli/commands/extension/registry/index_file.h"
#include "cli/extension/common.h"
#include "cli/extension/registry.h"
#include "cli/extension/source.h"
#include "cli/kit/kit.h"
#include "util/error.h"

#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension::registry {
namespace {

using namespace defs;

// Has a single field, bound to the required FILE argument in validate_command.
struct ValidateArgs {
  std::filesystem::path file;
};

// Checks entries in file order and throws at the first one that breaks a rule, so one run reports
// at most one problem. The success line is reached only after the loop has passed every entry.
void run(Context& ctx, const ValidateArgs& a) {
  const std::string file = shown(a.file);
  auto reg = read_index_file(a.file);
  std::set<std::string> seen;
  std::size_t n = 0;
  for (const auto& e : reg.extension) {
    // Incremented before the checks, so messages count from 1 and the final value is the number of
    // entries. An index with no entries passes with 0.
    ++n;
    // Doubles as the verdict: it stays empty while the entry is valid. The else-if chain lets the
    // first broken rule set it, so later rules in the chain are not tried for that entry.
    std::string why;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: "quarn-stats" passes, while "my-quarn-stats" does not.
    if (e.name.rfind("quarn-", 0) != 0) why = fmt::format("entry #{}: name '{}' 必须以 'quarn-' 开头", n, e.name);
    else if (e.repo.find('/') == std::string::npos)
      why = fmt::format("entry #{} ({}): repo '{}' 缺 '/' 分隔，应为 'user/repo' 或 'user/group/repo'", n, e.name,
                        e.repo);
    else if (e.kind != "binary" && e.kind != "script")
      why = fmt::format("entry #{} ({}): kind '{}' 必须为 'binary' 或 'script'", n, e.name, e.kind);
    else if (util::trim_unicode_space(e.description).empty())
      why = fmt::format("entry #{} ({}): description 不能为空", n, e.name);
    else if (e.min_quarnctl_version) {
      // The version is optional, and parse_semver is called for its exception alone, its result
      // being dropped. Catching the exception here turns a bad version into the same numbered
      // message form as the other rules.
      try {
        parse_semver(*e.min_quarnctl_version);
      } catch (const std::runtime_error& x) {
        why = fmt::format("entry #{} ({}): min_quarnctl_version '{}' 不是合法 SemVer：{}", n, e.name,
                          *e.min_quarnctl_version, x.what());
      }
    }
    // The insert runs only for entries that passed the checks above, and its second member is
    // false when the name is already present. With names quarn-a, quarn-b, quarn-a, the third
    // insert fails and the message names entry #3.
    if (why.empty() && !seen.insert(e.name).second)
      why = fmt::format("entry #{}: name '{}' 在 registry 中重复出现（每个 name 必须唯一）", n, e.name);
    if (!why.empty()) throw Error("Schema 校验失败：" + file, {why});
  }
  ctx.out().print("✓ {} 校验通过，{} 个 entry\n", file, n);
}

}  // namespace

// FILE is declared required, so run has no case for an absent path.
Command validate_command() {
  return Cmd<ValidateArgs>("validate", run)
      .about_("校验本地 extensions.toml schema")
      .long_about_("校验本地 extensions.toml 是否符合 registry schema")
      .arg(&ValidateArgs::file, pos("file", "FILE", "待校验的 extensions.toml 文件路径")
                                    .required_()
                                    .type_(ValueType::Path)
                                    .hint_(ValueHint::FilePath));
}

}  // namespace quarn::cli::extension::registry
