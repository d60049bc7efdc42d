// quarnctl registry tag list
#include <optional>
#include <string>
#include <vector>

#include "api/client/special.h"
#include "api/ops/registry_packages.h"
#include "cli/commands/registry/common.h"
#include "cli/kit/def_helpers.h"
#include "core/output.h"

namespace quarn::cli::registry::tag {
namespace {

using namespace defs;

// Lists the tags of one package as JSON, with an optional name search and ordering. Run turns the
// options into a query for one page and prints the reply whole. The help text is built separately,
// from hand-written lists of the JSON keys, so a change to the reply's records has to be repeated
// there.
struct ListArgs {
  std::string pkg_type;
  std::string name;
  std::string registry;
  std::optional<std::string> tag_name;
  std::optional<std::string> ordering;
};

// One section per package kind, after the top level.
std::string tag_list_help() {
  std::vector<JsonFieldSection> s;
  // The reply is grouped by package kind, so its top level has kind names as keys. Each key here
  // has a section below except package.
  s.push_back({"顶层",
               {"cargo", "composer", "conan", "docker", "dockermodel", "generic", "helm", "maven", "npm", "nuget",
                "ohpm", "package", "pypi"}});
  // Kinds with the same tag fields share same_tag_fields(); a change there alters the help of all
  // nine of them.
  s.push_back({"cargo[]", same_tag_fields()});
  s.push_back({"composer[]", same_tag_fields()});
  s.push_back({"conan[]", same_tag_fields()});
  // Docker, dockermodel and helm spell out their own fields because their sets differ: images
  // appears only for docker, config only for dockermodel, digest only for helm.
  s.push_back({"docker[]",
               {"address", "annotations", "git_address", "guarded", "has_provenance", "images", "last_pusher", "name",
                "pull_count", "recent_pull_count", "type"}});
  s.push_back({"dockermodel[]",
               {"address", "config", "descriptor", "git_address", "guarded", "has_provenance", "last_pusher", "name",
                "pull_count", "recent_pull_count", "size"}});
  s.push_back({"generic[]", same_tag_fields()});
  s.push_back({"helm[]",
               {"address", "digest", "git_address", "guarded", "has_provenance", "is_deprecated", "last_pusher",
                "metadata", "name", "pull_count", "recent_pull_count", "size"}});
  s.push_back({"maven[]", same_tag_fields()});
  s.push_back({"npm[]", same_tag_fields()});
  s.push_back({"nuget[]", same_tag_fields()});
  s.push_back({"ohpm[]", same_tag_fields()});
  s.push_back({"pypi[]", same_tag_fields()});
  return append_json_fields_help(s);
}

// Always JSON. Outside JSON mode the text is the same value writer's output
// (every record's declaration order is its keys' byte order), so it is
// deterministic, map members included.
void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  api::TagListQuery query;
  // Only page 1 is requested, so at most kPageSize tags are asked for.
  query.page = 1;
  query.page_size = api::kPageSize;
  // Options not given remain unset in the query.
  query.ordering = a.ordering;
  query.tag_name = a.tag_name;
  core::print_json(ctx, api::list_package_tags(client, a.registry, a.pkg_type, a.name, query));
}

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出制品标签")
      .after_help_(tag_list_help())
      .arg(&ListArgs::pkg_type, pkg_type_pos())
      .arg(&ListArgs::name, name_pos())
      .arg(&ListArgs::registry, registry_opt())
      .arg(&ListArgs::tag_name, opt("tag-name", "TAG_NAME", "按标签名搜索"))
      .arg(&ListArgs::ordering, opt("ordering", "order", "ORDERING", "排序方式"));
}

}  // namespace quarn::cli::registry::tag
