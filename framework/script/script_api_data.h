// Script natives that every machine gets: the math helpers, Include, read access to the
// DataManager databases and read and write access to the current profile.
#pragma once

#include <cstdint>

#include <squirrel.h>

// m_randf, m_clamp01f, m_smooth01f, m_anglemod.
void RegisterScriptMathHelpers();
// Include: runs a script file in the calling machine.
void RegisterScriptInclude();
// DM_* over the program's DataManager and Profile_* over the current profile.
void RegisterDataScriptAPI();

// The angle in radians quantised to 1/65536 of a turn and brought into (-pi, pi].
// Non-finite angles give 0.
float ScriptAngleMod(float angle);
