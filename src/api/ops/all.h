#pragma once
// Every endpoint operation.
#include "api/ops/build.h"
#include "api/ops/git.h"
#include "api/ops/git_settings.h"
#include "api/ops/issues.h"
#include "api/ops/organizations.h"
#include "api/ops/pulls.h"
#include "api/ops/releases.h"
#include "api/ops/repo_labels.h"
#include "api/ops/repositories.h"
#include "api/ops/users.h"
#include "api/ops/workspace.h"
