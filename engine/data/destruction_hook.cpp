// The one hook through which dying data objects are reported upward.
#include "engine/data/destruction_hook.h"

std::atomic<void (*)(const void*)> g_on_data_object_destroyed{nullptr};
