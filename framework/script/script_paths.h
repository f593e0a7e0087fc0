// The check for paths that scripts supply lives with the framework's services, since the
// stage and its objects apply it too.
#pragma once

#include "framework/services/script_paths.h"
