#pragma once
// Arguments and field lists several registry commands share.
#include <string>
#include <vector>

#include "cli/kit/def_helpers.h"

namespace quarn::cli::registry {

inline Arg pkg_type_pos(const char* help = "制品类型（docker/npm/pypi/maven/helm 等）") {
  return defs::pos("pkg_type", "PKG_TYPE", help).required_();
}
inline Arg registry_opt() {
  return defs::opt("registry", "REGISTRY", "制品库路径（组织/制品库）").short_('r').required_();
}
inline Arg name_pos() { return defs::pos("name", "NAME", "制品名称").required_(); }
inline Arg tag_pos() { return defs::pos("tag", "TAG", "标签名").required_(); }

// The tag fields most package kinds share.
inline std::vector<std::string> same_tag_fields() {
  return {"desc", "digest",     "guarded",           "has_provenance", "last_pusher",
          "name", "pull_count", "recent_pull_count", "size",           "status"};
}

}  // namespace quarn::cli::registry
