// quarnctl issue properties set
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/issue_properties.h"
#include "cli/commands/issue/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/text.h"

namespace quarn::cli::issue::properties {
namespace {

struct SetArgs {
  std::string number;
  std::vector<std::string> property;
};

// Parsing and sending are separate phases. The loop checks the whole list first, so one malformed
// pair throws before the update request and none of the pairs is applied. With valid pairs, a
// single request carries them all in the order given.
void run(Context& ctx, const SetArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const std::int64_t n = parse_issue_number(a.number);
  std::vector<api::PropertyKeyValue> pairs;
  for (const auto& text : a.property) {
    // The split is at the first '=', so later ones belong to the value: "a=b=c" gives key "a" and
    // value "b=c". Both sides are trimmed, so "env = prod" gives "env" and "prod". An empty value
    // such as "env=" is accepted; an empty key is not.
    const auto eq = text.find('=');
    if (eq == std::string::npos) throw Error(fmt::format("格式错误: `{}`，应为 `KEY=VAL`", text));
    const std::string key(util::trim_unicode_space(std::string_view(text).substr(0, eq)));
    const std::string value(util::trim_unicode_space(std::string_view(text).substr(eq + 1)));
    if (key.empty()) throw Error(fmt::format("KEY 不能为空: `{}`", text));
    pairs.push_back({.key = key, .value = value});
  }
  if (pairs.empty()) throw Error("没有有效的属性键值对；至少传一个 `-p KEY=VAL`");
  const auto result = api::update_issue_properties(c, repo, n, api::IssuePropertiesBody{.properties = pairs});
  // A count missing from the reply is taken as 0, so it does not make the command fail.
  const std::int64_t failed = result.failed_count.value_or(0);
  ctx.err().print(fmt::format("✓ Issue #{} 属性已更新 (success={}, failed={})\n", a.number,
                              result.success_count.value_or(0), failed));
  if (result.failed_keys && !result.failed_keys->empty())
    ctx.err().print(fmt::format("⚠ 失败的属性 key: {}\n", fmt::join(*result.failed_keys, ", ")));
  // Thrown last on purpose of order: the counts and the failed keys are already printed when the
  // error ends the command.
  if (failed > 0) throw Error(fmt::format("{} 个属性更新失败", failed));
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("批量设置指定 Issue 的自定义属性值")
      .arg(&SetArgs::number, number_pos())
      .arg(&SetArgs::property, defs::csv_list("property", "KEY=VAL",
                                              "属性键值对，格式 `KEY=VAL`；可重复传 `-p`，也支持单次以英文逗号分隔多对")
                                   .short_('p'));
}

}  // namespace quarn::cli::issue::properties
