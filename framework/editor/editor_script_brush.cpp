// The script brush and its script protocol.
#include "framework/editor/editor_script_brush.h"
