#pragma once
// Missions of a group, their fields, members, views, view configuration and
// resources. Mission paths ("group/slug") go into the path as segments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/ops/endpoint.h"
#include "api/records/missions.h"

namespace quarn::api::ops {
using MissionPath = TextParam<SegmentKind::Multi, "任务集路径">;
}  // namespace quarn::api::ops

namespace quarn::api {

QUARN_RECORD(ListMissionsQuery, "ListMissionsQuery", (page, "page", std::int64_t),
             (page_size, "page_size", std::int64_t), (filter_type, "filter_type", std::string),
             (order_by, "order_by", std::string), (desc, "desc", bool), (descendant, "descendant", std::string),
             (search, "search", std::string));

QUARN_RECORD(CreateMissionBody, "CreateMissionBody", (description, "description", std::string),
             (name, "name", std::string), (repos, "repos", std::vector<std::string>),
             (visibility, "visibility", std::string));

QUARN_RECORD(MissionFieldsQuery, "MissionFieldsQuery", (type, "type", std::string));

QUARN_RECORD(MissionViewMetaBody, "MissionViewMetaBody", (id, "id", std::string), (name, "name", std::string),
             (type, "type", MissionViewType));

QUARN_RECORD(MissionViewOrderBody, "MissionViewOrderBody", (ids, "ids", std::vector<std::string>));

QUARN_RECORD(MissionViewConfigQuery, "MissionViewConfigQuery", (id, "id", std::string));

QUARN_RECORD(MissionFilter, "MissionFilter", (field, "field", std::string), (operator_, "operator", std::string),
             (value, "value", std::vector<std::string>));

QUARN_RECORD(MissionResourcesBody, "MissionResourcesBody", (fields, "fields", std::vector<std::string>),
             (selectors, "selectors", std::vector<MissionFilter>));

QUARN_OP(list_missions, GET, "{}/{}/-/missions", (Group), ListMissionsQuery, NoBody, std::vector<Missions4User>);
QUARN_OP(create_mission, POST, "{}/{}/-/missions", (Group), NoQuery, CreateMissionBody, json::Value);
QUARN_OP(delete_mission, DELETE, "{}/{}", (MissionPath), NoQuery, NoBody, void);
QUARN_OP(list_mission_fields, GET, "{}/{}/-/mission-resource/fields", (MissionPath), MissionFieldsQuery, NoBody,
         std::vector<MissionField>);
QUARN_OP(add_mission_member, POST, "{}/{}/-/members/{}", (MissionPath, UserName), NoQuery, MemberAccessBody,
         json::Value);

QUARN_OP(list_mission_views, GET, "{}/{}/-/mission/view-list", (MissionPath), NoQuery, NoBody,
         std::vector<MissionView>);
QUARN_OP(save_mission_view, PUT, "{}/{}/-/mission/view-list", (MissionPath), NoQuery, MissionViewMetaBody, json::Value);
QUARN_OP(sort_mission_views, POST, "{}/{}/-/mission/view-list", (MissionPath), NoQuery, MissionViewOrderBody,
         json::Value);

QUARN_OP(get_mission_view_config, GET, "{}/{}/-/mission/view", (MissionPath), MissionViewConfigQuery, NoBody,
         MissionViewConfig);
// The configuration goes out as its JSON value, so that the JSON values it
// holds are written with sorted keys.
QUARN_OP(set_mission_view_config, POST, "{}/{}/-/mission/view", (MissionPath), NoQuery, json::Value, json::Value);

// The resources query is a POST that also carries the cursor in its query;
// the row gives the path, the cursor joins it here.
QUARN_OP(mission_resources_path, POST, "{}/{}/-/mission-resource/resources", (MissionPath), NoQuery,
         MissionResourcesBody, MissionResources);

inline MissionResources list_mission_resources(const ApiClient& c, std::string_view mission, const std::string& cursor,
                                               const MissionResourcesBody& body) {
  std::string url = with_query(mission_resources_path.url(c, mission), form_encode({{"cursor", cursor}}));
  return post_json<MissionResources>(c, url, body);
}

}  // namespace quarn::api
