// The readers and writers of this area's records, compiled once here.
#include "api/records/repos.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(Repos4UserBase, Repos4User, RankDetailWithIncr, GetRankResult, RankLanguageList)

}  // namespace quarn::api
