// The UI script API: natives through which UI scripts follow the UI clock and mark texts
// for the localisation collector. The screen, component and localisation natives are the
// screens' and components' (RegisterUIScriptFunctions).
#pragma once

#include <cstdint>

// Where the UI natives read the UI time in milliseconds. The program's start-up installs the
// screen manager's clock; until then (or after null is installed) the UI time reads 0.
typedef int64_t (*ScriptUITimeSource)();
void SetScriptUITimeSource(ScriptUITimeSource source);
int64_t GetScriptUITime();

// (t mod n) * 0.001 / cycle_length with n = cycle_length * 1000 truncated: a value rising
// from 0 towards 1 once per cycle. Cycles under 0.001 seconds (and NaN) give 0.
float GetAnimationKeyWithCycleLength(int64_t ui_time_ms, float cycle_length);

// Registers the UI natives in their documented order.
void RegisterUIScriptAPI();
