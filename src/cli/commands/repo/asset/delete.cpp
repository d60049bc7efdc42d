// quarnctl repo asset delete
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/repo_parts.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::asset {
namespace {

using namespace defs;

struct DeleteArgs {
  std::string id;
  std::optional<std::string> repo;
  bool yes = false;
};

void run(Context& ctx, const DeleteArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  if (!confirm(ctx, fmt::format("确认删除资产 {} ？", a.id), a.yes)) return;
  const auto& client = ctx.client();
  // The parser has checked the number; "+42" reads as 42.
  std::int64_t id = 0;
  const char* b = a.id.data();
  if (!a.id.empty() && *b == '+') ++b;
  std::from_chars(b, a.id.data() + a.id.size(), id);
  api::delete_repo_asset(client, repo, id);
  ctx.err().print("✓ 资产已删除 ({})\n", a.id);
}

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete", run)
      .about_("删除仓库资产")
      // Read by the parser as a signed 64-bit number, with its reasons; kept as
      // typed for the question and the result line.
      .arg(&DeleteArgs::id,
           pos("id", "ID", "资产 ID").required_().range(ValueType::I64, INT64_MIN, INT64_MAX).allow_negative_numbers_())
      .arg(&DeleteArgs::repo, repo_opt())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::asset
