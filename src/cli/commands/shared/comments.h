#pragma once
// What the comment commands of issues and pull requests share: the current
// user's latest comment and the view of one comment.
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/special.h"
#include "cli/commands/shared/issue_output.h"
#include "core/context.h"
#include "util/concurrent.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::cli::shared {

// One comment as the comment views print it: "作者: …" (the display name,
// "-" without an author), "创建时间: …" and "更新时间: …" ("-" when absent),
// the body after an empty line when it has one, then its status checks, after
// an empty line when `blank_before_checks`. The checks are painted: write it
// with Output::styled; for a terminal (`out`'s) the server's fields are made
// one safe line each and the body safe first.
template <class Comment>
std::string comment_view_text(const Comment& cm, bool blank_before_checks, const util::Output& out) {
  std::string text =
      fmt::format("作者: {}\n创建时间: {}\n更新时间: {}\n",
                  out.shown_line(cm.author ? issue_user_display_name(*cm.author) : std::string("-")),
                  out.shown_line(cm.created_at.value_or("-")), out.shown_line(cm.updated_at.value_or("-")));
  if (cm.body && !cm.body->empty()) text += "\n" + out.shown(*cm.body) + "\n";
  text += status_checks_text(cm.statuses, "", blank_before_checks, out.is_terminal());
  return text;
}

// The id text (empty when absent) of the current user's latest comment among
// those list() returns: the user and the list are fetched at once and both
// must succeed, the user's failure first. The latest has the greatest
// `created_at` text (absent counts as empty), the later in the list among
// equals; none is the error "没有找到当前用户（{username}）的评论可编辑".
template <class List>
std::string own_latest_comment_id(const api::ApiClient& c, const List& list) {
  using Comments = std::decay_t<std::invoke_result_t<const List&>>;
  std::optional<api::User> me;
  std::optional<Comments> comments;
  auto got = util::map_concurrent(std::vector<int>{0, 1}, 2, [&](int job) {
    if (job == 0) me = api::get_current_user(c);
    else comments = list();
  });
  for (auto& g : got)
    if (!g) std::rethrow_exception(g.error());
  const typename Comments::value_type* last = nullptr;
  for (const auto& cm : *comments) {
    if (!comment_by_user(me->username, cm)) continue;
    if (!last || cm.created_at.value_or("") >= last->created_at.value_or("")) last = &cm;
  }
  if (!last) throw Error(fmt::format("没有找到当前用户（{}）的评论可编辑", me->username));
  return last->id.value_or("");
}

}  // namespace quarn::cli::shared
