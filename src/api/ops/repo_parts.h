#pragma once
// What stands around a repository: stored assets, pinned walls, the most
// active users and the contributor trend, and the public rankings.
#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/repo_details.h"
#include "api/records/repos.h"
#include "api/records/users.h"

namespace quarn::api {

QUARN_OP(list_repo_assets, GET, "{}/{}/-/list-assets", (Repo), NoQuery, NoBody, std::vector<AssetRecords>);
QUARN_OP(delete_repo_asset, DELETE, "{}/{}/-/assets/{}", (Repo, IntNumber), NoQuery, NoBody, void);

// An organisation's wall; a user's is list_user_pinned_repos.
QUARN_OP(list_group_pinned_repos, GET, "{}/{}/-/pinned-repos", (Group), NoQuery, NoBody, std::vector<Repos4UserBase>);
// The body is the bare list of repository paths, in order.
QUARN_OP(set_group_pinned_repos, PUT, "{}/{}/-/pinned-repos", (Group), NoQuery, std::vector<std::string>,
         std::vector<Repos4UserBase>);

QUARN_RECORD(TopActivityUsersQuery, "TopActivityUsersQuery", (top, "top", std::int64_t));
QUARN_RECORD(ContributorTrendQuery, "ContributorTrendQuery", (limit, "limit", std::int64_t),
             (exclude_external_users, "exclude_external_users", bool));

QUARN_OP(list_top_activity_users, GET, "{}/{}/-/top-activity-users", (Repo), TopActivityUsersQuery, NoBody,
         std::vector<UsersResult>);
QUARN_OP(get_contributor_trend, GET, "{}/{}/-/contributor/trend", (Repo), ContributorTrendQuery, NoBody,
         RepoContribTrend);

// One query shape for the four boards: the period key differs per board.
QUARN_RECORD(DailyRankQuery, "DailyRankQuery", (language, "language", std::string), (flags, "flags", std::string),
             (date, "date", std::string), (top_n, "topN", std::int64_t));
QUARN_RECORD(WeeklyRankQuery, "WeeklyRankQuery", (language, "language", std::string), (flags, "flags", std::string),
             (start, "start", std::string), (top_n, "topN", std::int64_t));
QUARN_RECORD(MonthlyRankQuery, "MonthlyRankQuery", (language, "language", std::string), (flags, "flags", std::string),
             (month, "month", std::string), (top_n, "topN", std::int64_t));
QUARN_RECORD(AnnualRankQuery, "AnnualRankQuery", (language, "language", std::string), (flags, "flags", std::string),
             (year, "year", std::string), (top_n, "topN", std::int64_t));
QUARN_RECORD(RankLanguagesQuery, "RankLanguagesQuery", (rank_type, "rankType", std::string),
             (date, "date", std::string));

QUARN_OP(get_daily_rank, GET, "{}/ranks/repo/daily", (), DailyRankQuery, NoBody, GetRankResult);
QUARN_OP(get_weekly_rank, GET, "{}/ranks/repo/weekly", (), WeeklyRankQuery, NoBody, GetRankResult);
QUARN_OP(get_monthly_rank, GET, "{}/ranks/repo/monthly", (), MonthlyRankQuery, NoBody, GetRankResult);
QUARN_OP(get_annual_rank, GET, "{}/ranks/repo/annual", (), AnnualRankQuery, NoBody, GetRankResult);
QUARN_OP(get_rank_languages, GET, "{}/ranks/repo/language-list", (), RankLanguagesQuery, NoBody, RankLanguageList);

}  // namespace quarn::api
