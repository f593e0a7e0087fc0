// The script functions that rebuild the active stage's roadmaps around a point:
// UpdateRoadmapsAroundPoint (edges removed and made again) and UpdateRoadmapsAroundPointAddOnly
// (edges only added).
#pragma once

#include <squirrel.h>

void RegisterRoadmapScriptFunctions();

// The natives: x, y and r from the last three arguments; a call with a missing or
// non-numeric argument does nothing.
SQInteger sqf_UpdateRoadmapsAroundPoint(HSQUIRRELVM vm);
SQInteger sqf_UpdateRoadmapsAroundPointAddOnly(HSQUIRRELVM vm);
