// registry member: who may use a registry.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::registry {
namespace member {
Command add_command();
}  // namespace member

Command member_group() { return Command("member").about_("管理制品库成员").sub(member::add_command()).as_group(); }

}  // namespace quarn::cli::registry
