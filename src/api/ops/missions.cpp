// This area's endpoint rows and the codecs of their query and body records,
// compiled once here.
#include "api/ops/missions.h"

#include "api/ops/endpoint_impl.h"
#include "json/record_codec.h"

namespace quarn::api {

QUARN_RECORD_CODEC(ListMissionsQuery, CreateMissionBody, MissionFieldsQuery, MissionViewMetaBody, MissionViewOrderBody,
                   MissionViewConfigQuery, MissionFilter, MissionResourcesBody)
QUARN_OPS_COMPILE(list_missions, create_mission, delete_mission, list_mission_fields, add_mission_member,
                  list_mission_views, save_mission_view, sort_mission_views, get_mission_view_config,
                  set_mission_view_config, mission_resources_path)

}  // namespace quarn::api
