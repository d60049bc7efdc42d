// gpg-key: the signed-in user's GPG public keys.
#include "cli/kit/def_helpers.h"

namespace quarn::cli {
namespace gpg_key {
Command list_command();
Command add_command();
Command delete_command();
}  // namespace gpg_key

Command define_gpg_key() {
  return top_level_command("gpg-key")
      .sub(gpg_key::list_command())
      .sub(gpg_key::add_command())
      .sub(gpg_key::delete_command())
      .as_group();
}

}  // namespace quarn::cli
