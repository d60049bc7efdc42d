// quarnctl build stage
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "tui/style.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

// Shows one stage of a pipeline, letting the user name it by id or by its display name.
// resolve_stage_id turns the argument into an id, asking the status API only when the text is not
// an id already, and run fetches that stage and prints it as JSON or as text. Names are numbered
// by their place among the user's stages, so the counting loop must agree with the platform's own
// numbering from 0.
struct StageArgs {
  std::string sn;
  std::string pipeline_id;
  std::string stage_id;
};

// Stages the platform adds itself. They are addressed by these names and take no number; the same
// list feeds the error message for an unknown stage.
constexpr std::array<std::string_view, 4> kSystemStages = {"prepare", "beforeEnd", "end", "debugDetection"};

bool is_system_stage(std::string_view name) {
  return std::find(kSystemStages.begin(), kSystemStages.end(), name) != kSystemStages.end();
}

// Accepts "stage-" followed by digits and nothing else: "stage-12" passes, while "stage-",
// "stage-1x" and "stage--1" do not.
bool is_stage_number(std::string_view id) {
  if (!id.starts_with("stage-")) return false;
  std::string_view digits = id.substr(6);
  if (digits.empty()) return false;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Both tests are needed: ec catches a missing or overflowing number, and end catches text left
  // over after the digits.
  return ec == std::errc() && end == digits.data() + digits.size();
}

// Works on any range of strings or string views; an empty range gives an empty string.
template <class Items>
std::string join(const Items& items, std::string_view sep) {
  std::string out;
  bool first = true;
  for (const auto& i : items) {
    if (!first) out += sep;
    out += i;
    first = false;
  }
  return out;
}

// "stage-N" for a stage named by the user; system stages and stage ids pass.
std::string resolve_stage_id(const api::ApiClient& client, const StageArgs& a) {
  // These forms are returned as typed, without a request, so an unknown "stage-99" is left for the
  // stage request itself to answer.
  if (is_stage_number(a.stage_id) || is_system_stage(a.stage_id)) return a.stage_id;
  auto status = api::get_build_status(client, client.repo, a.sn);
  if (!status.pipelinesStatus) throw Error(fmt::format("构建 {} 无 pipelines 数据，无法解析 stage 名字", a.sn));
  auto it = status.pipelinesStatus->find(a.pipeline_id);
  if (it == status.pipelinesStatus->end()) {
    // Collects the known pipeline ids so that the error tells the user what could have been typed.
    std::vector<std::string> keys;
    for (const auto& [k, _] : *status.pipelinesStatus) keys.push_back(k);
    throw Error(fmt::format("找不到流水线 {}，可用流水线：{}", a.pipeline_id, join(keys, ", ")));
  }
  if (!it->second.stages) throw Error(fmt::format("流水线 {} 无 stages，无法解析 stage 名字", a.pipeline_id));
  std::vector<std::string> available;
  std::size_t n = 0;
  for (const auto& st : *it->second.stages) {
    const std::string name = st.name.value_or("");
    // Skipped before n is touched, so system stages do not shift the numbers. With "prepare",
    // "hello", "test", "end" the user's stages become stage-0 and stage-1, and "test" resolves to
    // "stage-1".
    if (is_system_stage(name) || name.starts_with("Prepare") || name.starts_with("End")) continue;
    // The first match wins when two stages share a name; the later one can be reached only by its
    // number.
    if (name == a.stage_id) return fmt::format("stage-{}", n);
    available.push_back(fmt::format("{} (stage-{})", name, n));
    ++n;
  }
  throw Error(fmt::format("找不到 stage `{}`。可用：\n  {}\n或用系统 stage：{}", a.stage_id, join(available, "\n  "),
                          join(kSystemStages, " / ")));
}

void run(Context& ctx, const StageArgs& a) {
  const auto& client = ctx.client();
  // Resolved before the fetch, so an unknown name fails with the list of available stages.
  const std::string id = resolve_stage_id(client, a);
  auto res = api::get_build_stage(client, client.repo, a.sn, a.pipeline_id, id);
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  auto& out = ctx.out();
  out.print("Stage:    {}\n", out.shown_line(res.name.value_or("")));
  out.styled("状态:     {}\n", tui::colorize_status(out.shown_line(res.status.value_or(""))));
  out.print("耗时:     {}\n", format_build_duration(res.duration.value_or(0)));
  if (res.error && !res.error->empty()) out.print("错误:     {}\n", *res.error);
  if (res.content && !res.content->empty()) {
    out.print("日志:\n");
    for (const auto& line : *res.content) out.print("  {}\n", line);
  }
}

}  // namespace

// The long help promises that N starts from 0, which rests on the counter in resolve_stage_id.
Command stage_command() {
  return Cmd<StageArgs>("stage", run)
      .section_("ops", 1)
      .about_("查看 Stage 详情")
      .after_help_(fields({"content", "duration", "endTime", "error", "id", "name", "startTime", "status"}))
      .arg(&StageArgs::sn, sn_pos())
      .arg(&StageArgs::pipeline_id, pipeline_pos())
      .arg(&StageArgs::stage_id,
           pos("stage_id", "STAGE_ID", "Stage ID 或 stage 名字")
               .long_help_("Stage ID 或 stage 名字\n\n接受三种形式： - `stage-N`（QUARN 内部 ID，N 从 0 开始，对应 "
                           "`.quarn.yml` 中第 N 个用户 stage） - 系统 stage：`prepare` / `beforeEnd` / `end` / "
                           "`debugDetection` - stage 名字（如 `hello`）— 自动通过 status API 解析成 `stage-N`")
               .required_());
}

}  // namespace quarn::cli::build
