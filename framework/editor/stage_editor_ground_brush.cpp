// The ground tile brush.
#include "framework/editor/stage_editor_ground_brush.h"
