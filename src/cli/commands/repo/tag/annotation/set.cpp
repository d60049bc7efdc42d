// quarnctl repo tag annotation set
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::tag::annotation {
namespace {

using namespace defs;

// Sets one or more annotations on a tag in a single request. run splits each key=value argument
// into a pair, gathers the pairs in one body and sends it, so one malformed argument stops the
// whole command.
struct SetArgs {
  std::string tag;
  std::vector<std::string> pairs;
};

void run(Context& ctx, const SetArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  // Every pair is checked before anything is sent.
  std::vector<api::TagAnnotationPair> pairs;
  for (const auto& p : a.pairs) {
    // Splits at the first equals sign: a=b=c gives key a and value b=c, and a= gives an empty
    // value.
    const auto eq = p.find('=');
    if (eq == std::string::npos) throw Error(fmt::format("无效的 `key=value` 对：`{}`，缺少 `=` 分隔符", p));
    api::TagAnnotationPair pair;
    pair.key = p.substr(0, eq);
    pair.value = p.substr(eq + 1);
    pairs.push_back(std::move(pair));
  }
  api::TagAnnotationsBody body;
  body.annotations = std::move(pairs);
  api::put_tag_annotations(client, repo, a.tag, body);
  // Counts the arguments, because the local pairs vector has been moved into the body.
  ctx.err().print("✓ 已为 Tag {} 设置 {} 个 annotation\n", a.tag, a.pairs.size());
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("设置 annotation（已有 key 会被覆盖；支持多个 key=value）")
      .arg(&SetArgs::tag, tag_pos())
      .arg(&SetArgs::pairs,
           pos("pairs", "KEY=VALUE", "一个或多个 `key=value` 对（必填，可多次指定）").multiple_().required_());
}

}  // namespace quarn::cli::repo::tag::annotation
