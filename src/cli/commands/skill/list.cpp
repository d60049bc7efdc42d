// quarnctl skill list
#include "cli/commands/skill/common.h"
#include "cli/kit/def_helpers.h"
#include "core/output.h"
#include "json/value.h"
#include "skills/lockfile.h"

namespace quarn::cli::skill {
namespace {

using namespace defs;

struct ListArgs {
  bool json = false;
};

std::string pad_chars(std::string s, std::size_t width) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  if (n < width) s.append(width - n, ' ');
  return s;
}

// The last `keep` bytes, moved forward to a character boundary.
std::string tail_bytes(const std::string& s, std::size_t keep) {
  std::size_t start = s.size() - keep;
  while (start < s.size() && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) ++start;
  return s.substr(start);
}

std::string text_member(const json::Value& entry, std::string_view key) {
  const json::Value* v = entry.as_object().find(key);
  return v && v->is_string() ? v->as_string() : "?";
}

void run(Context& ctx, const ListArgs& a) {
  const auto lock_path = skills::lockfile_path();
  auto lock = skills::read_lockfile(lock_path);
  auto own = skills::own_skill_pairs(lock);
  if (own.empty()) {
    ctx.out().print("（无已安装 quarn skill；lockfile: {}）\n", lock_path.string());
    return;
  }
  if (a.json || ctx.json()) {
    json::Array arr;
    for (const auto& [name, v] : own) arr.push_back(json::Value(json::Object{{"entry", *v}, {"name", name}}));
    core::print_json(ctx, json::Value(std::move(arr)));
    return;
  }
  auto& out = ctx.out();
  out.print("{} quarn skill(s) installed:\n\n", own.size());
  out.print("{} {} {} AGENTS\n", pad_chars("SKILL", 24), pad_chars("SOURCE", 32), pad_chars("REF", 10));
  out.print("{} {} {} ------\n", pad_chars("-----", 24), pad_chars("------", 32), pad_chars("---", 10));
  // The lock file is shared with other tools: on a terminal each field is made
  // one safe line before it is cut and padded, so an entry is one row.
  for (const auto& [name, v] : own) {
    std::string source = out.shown_line(text_member(*v, "source"));
    if (source.size() > 30) source = "…" + tail_bytes(source, 29);
    std::string agents = "?";
    if (const json::Value* ag = v->as_object().find("installedAgents"); ag && ag->is_array()) {
      agents.clear();
      bool first = true;  // joined: an empty name still takes its place
      for (const auto& x : ag->as_array()) {
        if (!x.is_string()) continue;
        if (!first) agents += ',';
        first = false;
        agents += x.as_string();
      }
    }
    out.print("{} {} {} {}\n", pad_chars(out.shown_line(name), 24), pad_chars("quarn:" + source, 32),
              pad_chars(out.shown_line(text_member(*v, "ref")), 10), out.shown_line(agents));
  }
  out.print("\n（lockfile: {}）\n", lock_path.string());
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出已装的 skill（alias `ls`）")
      .alias("ls")
      .arg(&ListArgs::json, flag("json", "显示完整 lockfile entry JSON").shadows_global_());
}

}  // namespace quarn::cli::skill
