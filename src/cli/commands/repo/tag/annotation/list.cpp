// quarnctl repo tag annotation list
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"

namespace quarn::api {
struct TagAnnotation;
}  // namespace quarn::api

namespace quarn::cli::repo::tag::annotation {
namespace {

using namespace defs;

struct ListArgs {
  std::string tag;
};

}  // namespace

Command list_command() {
  return Cmd<ListArgs>("list")
      .about_("列出指定 tag 的 annotations")
      .after_help_(fields_of<api::TagAnnotation>())
      .arg(&ListArgs::tag, tag_pos());
}

}  // namespace quarn::cli::repo::tag::annotation
