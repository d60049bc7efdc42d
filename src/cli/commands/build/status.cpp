// quarnctl build status
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "api/ops/build.h"
#include "cli/commands/build/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "tui/style.h"
#include "util/text.h"

namespace quarn::cli::build {
namespace {

using namespace defs;

// Shows the state of one build and, below it, each of its pipelines with their stages. run fetches
// the status once, prints it raw for --json, or else prints a heading and calls print_pipeline for
// each entry of the pipeline map. A build in error with no pipelines gets an explanation and, if a
// second request finds one, a link to its log.
struct StatusArgs {
  std::string sn;
};

// Prints one pipeline block. key is the pipeline's key in the status map, the id that the stage
// command takes; fields the answer leaves out are skipped, except the status, which falls back to
// "?".
void print_pipeline(Context& ctx, const std::string& key, const api::PipelineStatus& p) {
  auto& out = ctx.out();
  out.print("\n");
  // The pipeline's heading and its labels are one line each on a terminal.
  if (p.name && !p.name->empty()) out.print("流水线 {} ({}):\n", out.shown_line(key), out.shown_line(*p.name));
  else out.print("流水线 {}:\n", out.shown_line(key));
  const std::string ps = p.status.value_or("?");
  out.styled("  状态:   {} {}\n", build_status_icon(ps), tui::colorize_status(out.shown_line(ps)));
  if (p.duration) out.print("  耗时:   {}\n", format_build_duration(*p.duration));
  if (p.metricCoreHours) out.print("  核时:   {:.2f}\n", *p.metricCoreHours);
  if (p.labels && !p.labels->empty()) {
    std::string items;
    for (const auto& l : *p.labels) {
      if (!items.empty()) items += ' ';
      std::string values;
      // Joins a label's values with commas and the labels with spaces: key "os" with values "a"
      // and "b" becomes "os=a,b", and a label without values ends at the "=".
      if (l.value)
        for (std::size_t i = 0; i < l.value->size(); ++i) values += (i ? "," : "") + (*l.value)[i];
      items += fmt::format("{}={}", l.key.value_or(""), values);
    }
    out.print("  Labels: {}\n", out.shown_line(items));
  }
  if (p.stages && !p.stages->empty()) {
    // Names are padded as shown: one safe line each on a terminal.
    std::size_t w = 10;
    // First pass over the stages: finds the widest name, with 10 as the minimum, so that the
    // icons, names and durations line up in the second pass. Widths are counted on the shown form,
    // since that is what gets printed.
    for (const auto& st : *p.stages) w = std::max(w, util::char_count(out.shown_line(st.name.value_or(""))));
    out.print("  Stages:\n");
    for (const auto& st : *p.stages) {
      const std::string status = st.status.value_or("");
      const std::string name = out.shown_line(st.name.value_or("?"));
      // The std::min keeps the unsigned subtraction from wrapping. With names of 5 and 14
      // characters w is 14, so the shorter one gets 9 spaces.
      std::string padded = name + std::string(w - std::min(w, util::char_count(name)), ' ');
      // Both spellings are accepted, and either shows the word "skipped" in place of a duration.
      const bool skipped = status == "skipped" || status == "skip";
      out.styled("    {} {} {}\n", build_status_icon(status), padded,
                 skipped ? tui::colorize_status("skipped") : format_build_duration(st.duration.value_or(0)));
    }
  }
}

void run(Context& ctx, const StatusArgs& a) {
  const auto& client = ctx.client();
  auto res = api::get_build_status(client, client.repo, a.sn);
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  const std::string s = res.status.value_or("?");
  ctx.out().print("构建号:   {}\n", a.sn);
  ctx.out().styled("状态:     {} {}\n", build_status_icon(s), tui::colorize_status(ctx.out().shown_line(s)));
  // With no pipelines there is nothing to list below, so the reader would otherwise see a bare
  // error without a cause.
  if ((!res.pipelinesStatus || res.pipelinesStatus->empty()) && status_is(s, "error")) {
    ctx.out().print("流水线配置错误（事件未在 .quarn.yml 定义或配置解析失败），详见构建日志\n");
    // The log link is a courtesy: its look-up never fails the command.
    try {
      api::ListBuildLogsQuery q;
      // The status answer is not used for the link; the build's list entry, found by SN, carries
      // it, and one entry is enough.
      q.page_size = 1;
      q.sn = a.sn;
      auto logs = api::list_build_logs(client, client.repo, q);
      if (logs.data && !logs.data->empty()) {
        const auto& url = logs.data->front().buildLogUrl;
        if (url && !url->empty()) ctx.out().print("构建日志: {}\n", *url);
      }
    } catch (const std::exception&) {}
  }
  if (res.pipelinesStatus)
    for (const auto& [key, p] : *res.pipelinesStatus) print_pipeline(ctx, key, p);
}

}  // namespace

// The key lists in the help are written by hand and do not follow the API types, so a new field
// has to be added here as well.
Command status_command() {
  return Cmd<StatusArgs>("status", run)
      .section_("core", 3)
      .about_("查询构建状态（alias：view）")
      .alias("view")
      .after_help_(
          sections({{"顶层", {"pipelinesStatus", "status"}},
                    {"pipelinesStatus{}",
                     {"duration", "id", "labels", "metricCoreHours", "metricDuration", "name", "stages", "status"}}}))
      .arg(&StatusArgs::sn, sn_pos());
}

}  // namespace quarn::cli::build
