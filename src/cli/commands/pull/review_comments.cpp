// quarnctl pr review-comments
#include <cstdint>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"
#include "cli/commands/record_fields.h"

namespace quarn::api {
struct PullReviewComment;
}  // namespace quarn::api

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ReviewCommentsArgs {
  std::string number;
  std::int64_t review_id = 0;
  std::int64_t limit = 50;
  std::int64_t page = 1;
};

}  // namespace

Command review_comments_command() {
  return Cmd<ReviewCommentsArgs>("review-comments")
      .about_("列出 PR review 下的评论（行级 + 整体）")
      .after_help_(fields_of<api::PullReviewComment>())
      .arg(&ReviewCommentsArgs::number, number_pos())
      .arg(&ReviewCommentsArgs::review_id, i64_opt("review_id", "review-id", "ID", "Review ID").required_())
      .arg(&ReviewCommentsArgs::limit, i64_opt("limit", "limit", "LIMIT", "每页数量（默认 50）")
                                           .short_('L')
                                           .default_(default_text(DefaultConst::I64_50)))
      .arg(&ReviewCommentsArgs::page,
           i64_opt("page", "page", "PAGE", "页码（默认 1）").default_(default_text(DefaultConst::I64_1)));
}

}  // namespace quarn::cli::pull
