// quarnctl gpg-key list
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/ops/gpg_keys.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "tui/style.h"

namespace quarn::cli::gpg_key {
namespace {

using namespace defs;

struct ListArgs {
  std::optional<std::string> keyword;
};

// Whole days from `today` to the date; none when the text is no calendar date.
std::optional<long> days_until(std::string_view date, std::chrono::sys_days today) {
  // Fixes the shape before any digit is read: ten bytes with dashes at 4 and 7, so the fixed
  // offsets below stay in range.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  // Reads len digits starting at from and gives none at the first other character, so signs and
  // blanks are refused. At most four digits are read, so v cannot overflow.
  auto num = [&](std::size_t from, std::size_t len) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (date[i] < '0' || date[i] > '9') return std::nullopt;
      v = v * 10 + (date[i] - '0');
    }
    return v;
  };
  auto y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (!y || !m || !d) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                                  std::chrono::day(static_cast<unsigned>(*d))};
  // Digits alone do not make a date: 2025-02-30 passes num but is refused here, before the
  // conversion to sys_days.
  if (!ymd.ok()) return std::nullopt;
  // Negative for past dates: with today at 2025-03-01, 2025-02-27 gives -2.
  return static_cast<long>((std::chrono::sys_days(ymd) - today).count());
}

// Painted once it is fitted to its column, so the colour goes round what is shown.
tui::Cell expiry_cell(const std::optional<std::string>& expired_at, std::chrono::sys_days today) {
  // A missing or empty date counts as no expiry, and so do the two boundary dates, whatever time
  // follows them.
  if (!expired_at || expired_at->empty() || expired_at->starts_with("0001-01-01") ||
      expired_at->starts_with("9999-12-31"))
    return "Never";
  const std::string& s = *expired_at;
  // A cut inside a multi-byte character would not be a date either.
  if (s.size() < 10 || (s.size() > 10 && (static_cast<unsigned char>(s[10]) & 0xC0) == 0x80)) return s;
  // Drops a time part: `2025-03-31T08:00:00Z` is shown and counted as 2025-03-31, with no time
  // zone shift. At least ten bytes are certain here.
  std::string date = s.substr(0, 10);
  auto days = days_until(date, today);
  if (!days) return date;
  if (*days <= -1) return tui::Cell(fmt::format("{} (过期 {} 天)", date, -*days), tui::paint_red);
  if (*days == 0) return tui::Cell(fmt::format("{} (今天过期)", date), tui::paint_red);
  // Reached with 1 or more, since the earlier cases took the negatives and 0; 30 days is still
  // yellow and 31 goes out uncoloured.
  if (*days <= 30) return tui::Cell(fmt::format("{} (剩 {} 天)", date, *days), tui::paint_yellow);
  return fmt::format("{} (剩 {} 天)", date, *days);
}

std::string emails_cell(const std::optional<std::vector<api::GPGEmail>>& emails) {
  if (!emails || emails->empty()) return "-";
  std::string out;
  for (std::size_t i = 0; i < emails->size(); ++i) {
    const auto& e = (*emails)[i];
    if (i) out += ", ";
    // An entry without a verified flag is shown as ✗, and one without an address leaves the part
    // before the bracket empty.
    out += fmt::format("{} ({})", e.email.value_or(""), e.verified.value_or(false) ? "✓" : "✗");
  }
  return out;
}

void run(Context& ctx, const ListArgs& a) {
  api::GpgKeysQuery query;
  // Only the first page is asked for, so the table holds at most what one page returns.
  query.page = 1;
  query.page_size = api::kPageSize;
  query.keyword = a.keyword;
  auto keys = api::list_gpg_keys(ctx.client(), query);
  // Taken once, so that every row counts from the same day; system_clock follows UTC, so the day
  // changes at UTC midnight.
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  print_list<api::GPGPublicKey>(
      ctx, keys,
      {.columns = {tui::table_column("ID", 22), tui::table_column("KEY ID", 18), tui::table_column("NAME", 16),
                   tui::table_column_flex("EMAILS", 15), tui::table_column_flex("EXPIRES", 20),
                   tui::table_column("SUBKEYS", 8)},
       .row =
           [&](const api::GPGPublicKey& k) {
             return std::vector<tui::Cell>{k.id.value_or(""),
                                           k.key_id.value_or(""),
                                           k.name.value_or(""),
                                           emails_cell(k.emails),
                                           expiry_cell(k.expired_at, today),
                                           std::to_string(k.subkeys ? k.subkeys->size() : 0)};
           },
       .empty_note = "当前账号未配置 GPG key。运行 `quarnctl gpg-key add <KEY_FILE>` 添加。\n",
       .summary =
           [](std::size_t n) {
             return fmt::format(
                 "共 {} 个 GPG key。提示：删除时用第一列 ID（QUARN 内部主键），不是 KEY ID（GPG 公钥指纹）\n", n);
           }});
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出 GPG 密钥")
      .after_help_(fields_of<api::GPGPublicKey>())
      .arg(&ListArgs::keyword, opt("keyword", "KEYWORD", "搜索关键字").short_('k'));
}

}  // namespace quarn::cli::gpg_key
