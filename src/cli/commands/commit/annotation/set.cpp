// quarnctl commit annotation set
#include <string>
#include <vector>

#include <algorithm>
#include "cli/commands/commit/common.h"
#include "cli/kit/def_helpers.h"

#include <fmt/format.h>

#include "api/ops/commits.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"

namespace quarn::cli::commit::annotation {
namespace {

using namespace defs;

struct SetArgs {
  std::string sha;
  std::vector<std::string> pairs;
};

// All pairs are parsed before the commit is looked up, so one malformed pair stops the command
// before any request.
void run(Context& ctx, const SetArgs& a) {
  api::CommitAnnotationsBody body;
  // The list is optional in the body and has to exist before the loop appends to it.
  body.annotations.emplace();
  for (const auto& pair : a.pairs) {
    // Only the first `=` separates: `a=b=c` gives key `a` and value `b=c`, and `k=` gives an empty
    // value.
    auto eq = pair.find('=');
    if (eq == std::string::npos) throw Error(fmt::format("无效的 `key=value` 对：`{}`，缺少 `=` 分隔符", pair));
    api::AnnotationKeyValue kv;
    kv.key = pair.substr(0, eq);
    kv.value = pair.substr(eq + 1);
    body.annotations->push_back(std::move(kv));
  }
  const auto& client = ctx.client();
  const std::string sha = resolve_commit_sha(client, client.repo, a.sha);
  // One request carries all the pairs.
  api::put_commit_annotations(client, client.repo, sha, body);
  // The count is of pairs as given, so `a=1 a=2` reports 2.
  ctx.err().print(fmt::format("✓ 已为 Commit {} 设置 {} 个 annotation\n", a.sha, a.pairs.size()));
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("设置 annotation（已有 key 会被覆盖；支持多个 key=value 一次设置）")
      .arg(&SetArgs::sha, sha_pos().required_())
      .arg(&SetArgs::pairs,
           pos("pairs", "KEY=VALUE", "一个或多个 `key=value` 对（必填，可多次指定）").multiple_().required_());
}

}  // namespace quarn::cli::commit::annotation
