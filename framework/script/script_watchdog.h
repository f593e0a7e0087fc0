// Limits on running scripts: how long one call from native code may run, how deep script
// calls may nest and how much memory all machines hold together, and the stop request that
// ends the scripts running when the program is asked to quit. A limit that is passed raises
// a run-time error in the script, so the call returns to native code.
#pragma once

#include <cstddef>
#include <cstdint>

#include <squirrel.h>

#include "engine/core/string.h"

struct ScriptLimits {
    double call_seconds;  // one call from native code into a machine; 0: no limit
    int call_depth;       // nested script calls in one machine
    size_t memory_bytes;  // memory held by all machines together
};

// Where the watchdog stopped a script, for the error report.
struct ScriptStopSite {
    String message;  // "out of memory", "stack overflow", ...
    String source;
    String function;
    int line;
};

class ScriptWatchdog {
public:
    // 30 seconds a call, 10000 levels, 512 MiB.
    static ScriptLimits DefaultLimits();
    static void SetLimits(const ScriptLimits& limits);
    static ScriptLimits GetLimits();

    // Installs the watchdog's hook and the line information it needs in a new machine.
    static void Attach(HSQUIRRELVM vm);

    // Asks every running script to stop at its next line or call. Safe in a signal handler.
    static void RequestStop();
    static bool IsStopRequested();
    static void ClearStopRequest();

    // While the program starts up (set before the engine starts, cleared when the program's
    // Init returns), a stop request also ends the calls that begin after it: a stop that came
    // before the start-up script must not let that script run. Off by default.
    static void SetStartingUp(bool starting_up);

    // Bytes the machines hold now.
    static size_t GetMemoryInUse();

    // Takes the site of the stop the watchdog raised in vm and that its error handler has
    // not reported yet; false when there is none.
    static bool TakeStopSite(HSQUIRRELVM vm, ScriptStopSite* site);

    // Marks one call from native code into a machine; the time limit counts from the
    // outermost one on the thread. Calls that begin after the stop request still run (the
    // shutdown's), unless the program is still starting up.
    class CallScope {
    public:
        CallScope();
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
    };
};
