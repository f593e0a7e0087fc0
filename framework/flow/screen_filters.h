// Post-processing screen filters as the framework sees them: the filter base, the registry and
// the built-in filters.
#pragma once

#include "framework/render/screen_filter_base.h"
#include "framework/render/screen_filters_builtin.h"
