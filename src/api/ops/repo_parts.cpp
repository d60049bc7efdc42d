// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/repo_parts.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(TopActivityUsersQuery, ContributorTrendQuery, DailyRankQuery, WeeklyRankQuery, MonthlyRankQuery,
                   AnnualRankQuery, RankLanguagesQuery)
QUARN_OPS_COMPILE(list_repo_assets, delete_repo_asset, list_group_pinned_repos, set_group_pinned_repos,
                  list_top_activity_users, get_contributor_trend, get_daily_rank, get_weekly_rank, get_monthly_rank,
                  get_annual_rank, get_rank_languages)

}  // namespace quarn::api
