/*
 * Resolves which user a command reports on and prints profiles and follow lists for the user
 * commands. Labelled rows pass through one padding helper that counts characters instead of bytes,
 * so Chinese and Latin labels get the same character width. Server text printed through
 * print_labelled_line is first reduced to one line by shown_line. The follow list resolves its
 * user, fetches one page and leaves the choice of output form to print_list.
 */
#include "cli/commands/user/common.h"

#include <fmt/format.h>

#include "api/ops/users.h"
#include "api/records/users.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::user {
namespace {

// Left-aligned in `width` characters (code points); a longer text is kept whole.
std::string pad_chars(std::string_view s, std::size_t width) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, and skipping them counts code points. "外观" is
  // 6 bytes but 2 characters, so at width 14 it gets 12 spaces.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  std::string out(s);
  if (n < width) out.append(width - n, ' ');
  return out;
}

// A count missing from the reply is shown as 0.
std::int64_t count(const std::optional<std::int64_t>& v) { return v.value_or(0); }

}  // namespace

// A given name is returned unchanged, even an empty one, and costs no request. Only a missing name
// triggers the profile lookup.
std::string resolve_target_user(const core::Context& ctx, const std::optional<std::string>& username) {
  if (username) return *username;
  return api::get_user_info(ctx.client()).username.value_or("");
}

// Formats only: the value goes in unchanged, so server text has to pass through shown_line before
// it gets here, as print_labelled_line does.
std::string labelled_line(std::string_view label, std::string_view value) {
  return fmt::format("  {} {}\n", pad_chars(label, 14), value);
}

// A field from the server is one line on a terminal: a line break in it cannot
// add a field of its own.
void print_labelled_line(const core::Context& ctx, std::string_view label, const std::optional<std::string>& value) {
  // Null and empty are both skipped, so no label appears without a value.
  if (value && !value->empty()) ctx.out().print(labelled_line(label, ctx.out().shown_line(*value)));
}

void print_user_profile(const core::Context& ctx, const api::UsersResult& u) {
  auto& out = ctx.out();
  // The "-" stands in for a missing name only; a name that is present but empty prints as empty.
  out.print(
      fmt::format("@{}  ({})\n\n", out.shown_line(u.username.value_or("-")), out.shown_line(u.nickname.value_or("-"))));
  if (u.bio && !u.bio->empty()) out.print(fmt::format("    {}\n\n", *u.bio));
  print_labelled_line(ctx, "ID", u.id);
  print_labelled_line(ctx, "Email", u.email);
  print_labelled_line(ctx, "外观", u.appearance);
  print_labelled_line(ctx, "Company", u.company);
  print_labelled_line(ctx, "Location", u.location);
  print_labelled_line(ctx, "Address", u.address);
  print_labelled_line(ctx, "Site", u.site);
  print_labelled_line(ctx, "Social MP", u.social_mp);
  // Built directly with labelled_line because the timestamp has to be formatted first.
  if (u.created_at) out.print(labelled_line("Created", core::format_timestamp(*u.created_at)));
  out.print("\n  统计:\n");
  // Unlike the labelled rows above, these rows are printed even when the count is missing. They
  // are indented by four and padded to 12 characters.
  auto stat = [&](std::string_view label, std::string rest) {
    out.print(fmt::format("    {} {}\n", pad_chars(label, 12), rest));
  };
  stat("Repos", fmt::format("{} (public {})", count(u.repo_count), count(u.public_repo_count)));
  stat("Missions", fmt::format("{} (public {})", count(u.mission_count), count(u.public_mission_count)));
  stat("Registries", fmt::format("{} (public {})", count(u.registry_count), count(u.public_registry_count)));
  stat("Groups", std::to_string(count(u.group_count)));
  stat("Stars", std::to_string(count(u.stars_count)));
  stat("Followers", std::to_string(count(u.follower_count)));
  stat("Following", fmt::format("{} (repos {}, missions {})", count(u.follow_count), count(u.follow_repo_count),
                                count(u.follow_mission_count)));
}

void print_follow_list(const core::Context& ctx, const std::optional<std::string>& username, std::int64_t limit,
                       bool followers) {
  const auto& client = ctx.client();
  const std::string user = resolve_target_user(ctx, username);
  // The limit becomes the page size of a single request for page 1; no further page is fetched.
  api::PageQuery q{.page = 1, .page_size = limit};
  // Both calls have to yield one common type for the conditional, which is why a single row
  // function can serve both lists.
  auto list = followers ? api::list_user_followers(client, user, q) : api::list_user_following(client, user, q);
  print_list<api::UserFollowResult>(ctx, list,
                                    {.columns = {tui::table_column("USERNAME", 20), tui::table_column("NICKNAME", 20),
                                                 tui::table_column("FOLLOWING", 10)},
                                     .row =
                                         [](const api::UserFollowResult& f) {
                                           return std::vector<std::string>{f.username.value_or(""),
                                                                           f.nickname.value_or(""),
                                                                           f.is_following.value_or(false) ? "✓" : "✗"};
                                         },
                                     .empty_note = followers ? "没有找到粉丝\n" : "没有找到关注的用户\n"});
}

}  // namespace quarn::cli::user
