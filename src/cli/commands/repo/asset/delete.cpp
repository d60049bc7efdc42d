// quarnctl repo asset delete
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

namespace quarn::cli::repo::asset {
namespace {

using namespace defs;

// The platform keys assets by a signed 64-bit number; the id is kept as typed.
std::optional<std::string> signed_64_check(const std::string& v) {
  std::int64_t n = 0;
  const char* b = v.data();
  const char* e = v.data() + v.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, n);
  if (b == e || ec != std::errc() || p != e) return "invalid digit found in string";
  return std::nullopt;
}

struct DeleteArgs {
  std::string id;
  std::optional<std::string> repo;
  bool yes = false;
};

}  // namespace

Command delete_command() {
  return Cmd<DeleteArgs>("delete")
      .about_("删除仓库资产")
      .arg(&DeleteArgs::id, pos("id", "ID", "资产 ID").required_().check_(signed_64_check))
      .arg(&DeleteArgs::repo, repo_opt())
      .arg(&DeleteArgs::yes, yes_flag());
}

}  // namespace quarn::cli::repo::asset
