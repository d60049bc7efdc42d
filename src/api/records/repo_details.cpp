// The readers and writers of this area's records, compiled once here.
#include "api/records/repo_details.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(Forks, ListForks, RepoStarUsers, AssetRecords, RepoProperty, RepoLanguage, RepoDisplayModule, Slugs,
                   Meta, Author, Week, ContributorTrend, RepoContribTrend)

}  // namespace quarn::api
