// The readers and writers of this area's records, compiled once here.
#include "api/records/missions.h"

#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(MissionViewFieldConfig, MissionViewSort, MissionViewSelector, MissionViewGroupCustom,
                   MissionViewGroup, MissionViewConfig, Missions4User, MissionField, MissionView, MissionResources)

}  // namespace quarn::api
