// The UI script API: natives through which UI scripts follow the UI clock and mark texts
// for the localisation collector. The screen, component and localisation natives are the
// screens' and components' (RegisterUIScriptFunctions).
#include "framework/script/script_api_ui.h"

#include <atomic>

#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"

static std::atomic<ScriptUITimeSource> ui_time_source{nullptr};

void SetScriptUITimeSource(ScriptUITimeSource source) { ui_time_source.store(source); }

int64_t GetScriptUITime() {
    ScriptUITimeSource source = ui_time_source.load();
    return source ? source() : 0;
}

float GetAnimationKeyWithCycleLength(int64_t ui_time_ms, float cycle_length) {
    // A shorter cycle truncates to 0 milliseconds, which the modulo cannot take.
    if (!(cycle_length >= 0.001f)) return 0.0f;
    double milliseconds = static_cast<double>(cycle_length) * 1000.0;
    int64_t cycle = milliseconds >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(milliseconds);
    if (cycle < 1) return 0.0f;
    return static_cast<float>(static_cast<double>(ui_time_ms % cycle) * 0.001 / cycle_length);
}

static SQInteger sqf_UI_GetAnimationKeyWithCycleLength(HSQUIRRELVM vm) {
    float cycle_length = 0.0f;
    if (!ScriptArguments(vm).Float(&cycle_length).Lenient()) return 0;
    sq_pushfloat(vm, GetAnimationKeyWithCycleLength(GetScriptUITime(), cycle_length));
    return 1;
}

// Markers for the localisation collector, which reads them in script files; nothing to do
// when they run.
static SQInteger sqf_LOC_COMMENT(HSQUIRRELVM) { return 0; }
static SQInteger sqf_LOC_NEW_LINE(HSQUIRRELVM) { return 0; }

void RegisterUIScriptAPI() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("UI_GetAnimationKeyWithCycleLength", sqf_UI_GetAnimationKeyWithCycleLength, "float",
                        "float cycle_length",
                        "Returns a value rising from 0 towards 1 once per cycle of the given length in seconds.");
    manager.AddFunction("LOC_COMMENT", sqf_LOC_COMMENT, "void", "string comment_text",
                        "Marks a comment for the translators of the following texts. Does nothing when run.");
    manager.AddFunction("LOC_NEW_LINE", sqf_LOC_NEW_LINE, "void", "",
                        "Marks an empty line in the new-strings file. Does nothing when run.");
}
