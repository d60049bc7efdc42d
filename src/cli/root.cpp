/*
 * Fills a Cli record from the root's matches, with one take per option.
 */
#include "cli/root.h"

#include "cli/tree/extract.h"

namespace quarn::cli {

Cli extract_cli(Matches& m) {
  Cli cli;
  take(m, "domain", cli.domain);
  take(m, "repo", cli.repo);
  take(m, "json", cli.json);
  take(m, "jq", cli.jq);
  return cli;
}

}  // namespace quarn::cli
