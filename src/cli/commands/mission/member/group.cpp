// mission member: the members of a mission.
#include "cli/kit/def_helpers.h"

namespace quarn::cli::mission {
namespace member {
Command add_command();
}  // namespace member

Command member_group() { return group_command("member", "管理任务集成员").sub(member::add_command()); }

}  // namespace quarn::cli::mission
