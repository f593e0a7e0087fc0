// Limits on running scripts. The machines report every script line and call to a native
// debug hook; when a limit is passed, the hook makes the script's next instruction a throw
// of the reason, so the script ends with an ordinary run-time error (its try/catch blocks
// and the machine's error handler see it) and the call returns to native code.
//
// The scripting library offers no call that raises an error from a hook, so the hook sets
// the running frame's instruction pointer itself. That needs the library's frame layout
// (the machine's current-frame pointer, the frame's instruction pointer first in it, eight-
// byte instructions); it is checked against the first line the hook sees, and when it does
// not match, limits are never raised and a runaway script can only be ended with the process.
//
// Every loop round has a line event: the compiler is given loop bodies on lines of their own
// (see script_compiler.h), so time limits and stop requests also end one-line loops.
//
// The memory the machines hold is counted by replacing the library's memory functions. The
// library cannot take a failed allocation, so one that passes the limit is granted and marks
// the running script, which then fails with "out of memory" at its next line or call. Sizes
// a script asks for directly (array(n), resize(n)) are checked before anything is allocated.
#include "framework/script/script_watchdog.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/script/script_compiler.h"

// The scripting library's memory functions: every machine allocates through these.
void* sq_vm_malloc(SQUnsignedInteger size);
void* sq_vm_realloc(void* pointer, SQUnsignedInteger old_size, SQUnsignedInteger size);
void sq_vm_free(void* pointer, SQUnsignedInteger size);

namespace {

// One instruction of the library's machine.
struct VmInstruction {
    int32_t arg1;
    uint8_t op;
    uint8_t arg0;
    uint8_t arg2;
    uint8_t arg3;
};
static_assert(sizeof(VmInstruction) == 8, "the machine's instructions are eight bytes");

enum { kOpLine = 0x00, kOpThrow = 0x39 };
enum { kHighestRegister = 255 };
enum { kClockCheckInterval = 16 };  // hook events between two looks at the clock

#if defined(__x86_64__)
// Where the machine keeps its current frame; the frame starts with its instruction pointer.
constexpr size_t kCurrentFrameOffset = 264;
constexpr bool kLayoutKnown = true;
#else
constexpr size_t kCurrentFrameOffset = 0;
constexpr bool kLayoutKnown = false;
#endif

enum LayoutState { LAYOUT_UNCHECKED, LAYOUT_MATCHES, LAYOUT_DIFFERS };

std::atomic<int> layout_state{kLayoutKnown ? LAYOUT_UNCHECKED : LAYOUT_DIFFERS};
std::atomic<bool> stop_requested{false};
std::atomic<bool> starting_up{false};
std::atomic<int64_t> memory_in_use{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop request is set from signal handlers");

// Written by SetLimits before scripts run; read by the hook on any thread.
std::atomic<double> limit_seconds{30.0};
std::atomic<int> limit_depth{10000};
std::atomic<size_t> limit_memory{size_t(512) << 20};

// Per thread: the outermost call from native code, and the stop raised and not yet reported.
thread_local int scope_depth = 0;
thread_local std::chrono::steady_clock::time_point scope_start;
thread_local bool scope_started_after_stop = false;
thread_local unsigned hook_ticks = 0;
thread_local VmInstruction pending_throw;
thread_local HSQUIRRELVM pending_vm = nullptr;
thread_local ScriptStopSite pending_site;
thread_local char time_reason[64];
// Set by an allocation a running script made past the memory limit; cleared once the stop
// it calls for is raised.
thread_local bool allocation_passed_limit = false;

// The size of one array slot in the library's machine.
constexpr size_t kArraySlotBytes = sizeof(SQObject);

VmInstruction** FrameInstructionPointer(HSQUIRRELVM vm) {
    char* frame = *reinterpret_cast<char**>(reinterpret_cast<char*>(vm) + kCurrentFrameOffset);
    return frame ? reinterpret_cast<VmInstruction**>(frame) : nullptr;
}

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// At a line event the instruction just run is the line instruction with that line.
void CheckLayout(HSQUIRRELVM vm, SQInteger line) {
    if (layout_state.load(std::memory_order_relaxed) != LAYOUT_UNCHECKED) return;
    VmInstruction** ip = FrameInstructionPointer(vm);
    const bool matches = ip && *ip && (*ip)[-1].op == kOpLine && (*ip)[-1].arg1 == static_cast<int32_t>(line);
    layout_state.store(matches ? LAYOUT_MATCHES : LAYOUT_DIFFERS);
    if (!matches && dr) {
        dr->DR_Log(1, "Script watchdog: the scripting library's frames are not laid out as expected; script "
                      "limits are off.");
    }
}

// The reason to stop the running script, or null.
const char* StopReason(HSQUIRRELVM vm, SQInteger type) {
    if (stop_requested.load(std::memory_order_relaxed) && !(scope_depth > 0 && scope_started_after_stop)) {
        return "script stopped: the program is quitting";
    }
    if (allocation_passed_limit || static_cast<int64_t>(limit_memory.load(std::memory_order_relaxed)) <
                                        memory_in_use.load(std::memory_order_relaxed)) {
        return "out of memory";
    }
    const int depth = limit_depth.load(std::memory_order_relaxed);
    SQStackInfos info;
    if (type == 'c' && depth > 0 && SQ_SUCCEEDED(sq_stackinfos(vm, depth, &info))) return "stack overflow";
    const double seconds = limit_seconds.load(std::memory_order_relaxed);
    if (seconds > 0.0 && scope_depth > 0 && ++hook_ticks % kClockCheckInterval == 0 && !DeveloperMode()) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - scope_start;
        if (spent.count() > seconds) {
            snprintf(time_reason, sizeof(time_reason), "script ran longer than %g seconds", seconds);
            return time_reason;
        }
    }
    return nullptr;
}

// Makes the frame's next instruction a throw of the reason, pushed above the frame's registers.
void RaiseStop(HSQUIRRELVM vm, const char* reason, const SQChar* source, SQInteger line, const SQChar* function) {
    if (layout_state.load(std::memory_order_relaxed) != LAYOUT_MATCHES) return;
    VmInstruction** ip = FrameInstructionPointer(vm);
    if (!ip || !*ip || *ip == &pending_throw) return;
    sq_pushstring(vm, reason, -1);
    SQInteger reg = sq_gettop(vm) - 1;
    if (reg > kHighestRegister) {  // out of an instruction's reach: throw the frame's `this`
        sq_pop(vm, 1);
        reg = 0;
    }
    pending_throw = VmInstruction{0, kOpThrow, static_cast<uint8_t>(reg), 0, 0};
    *ip = &pending_throw;
    pending_vm = vm;
    pending_site.message = reason;
    pending_site.source = source ? source : "unknown_source_file";
    pending_site.function = function ? function : "unknown_function";
    pending_site.line = ScriptCompiler::RealLine(source, static_cast<int>(line));
    allocation_passed_limit = false;
}

// Counts an allocation of grown bytes (negative: freed); one a running script makes past the
// limit marks it.
void CountAllocation(int64_t grown) {
    const int64_t total = memory_in_use.fetch_add(grown, std::memory_order_relaxed) + grown;
    if (grown > 0 && scope_depth > 0 && total > static_cast<int64_t>(limit_memory.load(std::memory_order_relaxed))) {
        allocation_passed_limit = true;
    }
}

// Whether bytes more fit under the memory limit.
bool Fits(size_t bytes) {
    const int64_t in_use = memory_in_use.load(std::memory_order_relaxed);
    const size_t limit = limit_memory.load(std::memory_order_relaxed);
    const size_t used = in_use > 0 ? static_cast<size_t>(in_use) : 0;
    return used <= limit && bytes <= limit - used;
}

// Calls the library's own function (the native closure's free variable, last on the stack)
// with the same arguments; its result, or its error.
SQInteger CallOriginal(HSQUIRRELVM vm) {
    const SQInteger top = sq_gettop(vm);
    sq_push(vm, top);
    for (SQInteger i = 1; i < top; i++) sq_push(vm, i);
    if (SQ_FAILED(sq_call(vm, top - 1, SQTrue, SQFalse))) return SQ_ERROR;
    return 1;
}

// The slot count a script asked for at index, refused when negative (the library would
// crash) or when the slots beyond have do not fit under the memory limit.
SQInteger CheckSlots(HSQUIRRELVM vm, SQInteger index, SQInteger have) {
    SQInteger count = 0;
    if (SQ_FAILED(sq_getinteger(vm, index, &count))) return sq_throwerror(vm, "the size is not a number");
    if (count < 0) return sq_throwerror(vm, "negative size");
    const SQUnsignedInteger more = count > have ? static_cast<SQUnsignedInteger>(count - have) : 0;
    if (more > 0 && (more > SIZE_MAX / kArraySlotBytes || !Fits(static_cast<size_t>(more) * kArraySlotBytes))) {
        return sq_throwerror(vm, "out of memory");
    }
    return 0;
}

// array(size [, fill]).
SQInteger CheckedArray(HSQUIRRELVM vm) {
    if (CheckSlots(vm, 2, 0) < 0) return SQ_ERROR;
    return CallOriginal(vm);
}

// an_array.resize(size [, fill]).
SQInteger CheckedResize(HSQUIRRELVM vm) {
    if (CheckSlots(vm, 2, sq_getsize(vm, 1)) < 0) return SQ_ERROR;
    return CallOriginal(vm);
}

// Replaces the native function under name in the table on top of the stack with checked,
// which calls it after its check.
void WrapNative(HSQUIRRELVM vm, const char* name, SQFUNCTION checked, SQInteger parameters, const char* mask) {
    sq_pushstring(vm, name, -1);
    sq_pushstring(vm, name, -1);
    if (SQ_FAILED(sq_rawget(vm, -3))) {
        sq_pop(vm, 1);
        return;
    }
    sq_newclosure(vm, checked, 1);
    sq_setparamscheck(vm, parameters, mask);
    sq_setnativeclosurename(vm, -1, name);
    sq_rawset(vm, -3);
}

void Hook(HSQUIRRELVM vm, SQInteger type, const SQChar* source, SQInteger line, const SQChar* function) {
    if (type != 'l' && type != 'c') return;
    if (type == 'l') CheckLayout(vm, line);
    const char* reason = StopReason(vm, type);
    if (reason) RaiseStop(vm, reason, source, line, function);
}

}  // namespace

// --- The library's memory functions ---

void* sq_vm_malloc(SQUnsignedInteger size) {
    void* pointer = malloc(size);
    if (!pointer && size) {
        static const char kMessage[] = "Scripts: out of memory; the machine cannot go on.\n";
        fwrite(kMessage, 1, sizeof(kMessage) - 1, stderr);
        abort();
    }
    CountAllocation(static_cast<int64_t>(size));
    return pointer;
}

void* sq_vm_realloc(void* pointer, SQUnsignedInteger old_size, SQUnsignedInteger size) {
    void* grown = realloc(pointer, size);
    if (!grown && size) {
        static const char kMessage[] = "Scripts: out of memory; the machine cannot go on.\n";
        fwrite(kMessage, 1, sizeof(kMessage) - 1, stderr);
        abort();
    }
    CountAllocation(static_cast<int64_t>(size) - static_cast<int64_t>(old_size));
    return grown;
}

void sq_vm_free(void* pointer, SQUnsignedInteger size) {
    free(pointer);
    memory_in_use.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
}

// --- ScriptWatchdog ---

ScriptLimits ScriptWatchdog::DefaultLimits() { return ScriptLimits{30.0, 10000, size_t(512) << 20}; }

void ScriptWatchdog::SetLimits(const ScriptLimits& limits) {
    limit_seconds.store(limits.call_seconds > 0.0 ? limits.call_seconds : 0.0);
    limit_depth.store(limits.call_depth > 0 ? limits.call_depth : 0);
    limit_memory.store(limits.memory_bytes);
}

ScriptLimits ScriptWatchdog::GetLimits() {
    return ScriptLimits{limit_seconds.load(), limit_depth.load(), limit_memory.load()};
}

void ScriptWatchdog::Attach(HSQUIRRELVM vm) {
    if (!vm) return;
    // A machine that has run nothing has no current frame.
    if (kLayoutKnown && FrameInstructionPointer(vm) != nullptr) layout_state.store(LAYOUT_DIFFERS);
    sq_enabledebuginfo(vm, SQTrue);  // line events
    sq_setnativedebughook(vm, Hook);
    // The sizes scripts ask for are checked before the library allocates them.
    sq_pushroottable(vm);
    WrapNative(vm, "array", CheckedArray, -2, ".n");
    sq_pop(vm, 1);
    if (SQ_SUCCEEDED(sq_getdefaultdelegate(vm, OT_ARRAY))) {
        WrapNative(vm, "resize", CheckedResize, -2, "an");
        sq_pop(vm, 1);
    }
}

void ScriptWatchdog::RequestStop() { stop_requested.store(true, std::memory_order_relaxed); }

bool ScriptWatchdog::IsStopRequested() { return stop_requested.load(std::memory_order_relaxed); }

void ScriptWatchdog::ClearStopRequest() { stop_requested.store(false); }

void ScriptWatchdog::SetStartingUp(bool starting) { starting_up.store(starting); }

size_t ScriptWatchdog::GetMemoryInUse() {
    const int64_t bytes = memory_in_use.load(std::memory_order_relaxed);
    return bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

bool ScriptWatchdog::TakeStopSite(HSQUIRRELVM vm, ScriptStopSite* site) {
    if (!vm || pending_vm != vm) return false;
    pending_vm = nullptr;
    if (site) *site = pending_site;
    return true;
}

ScriptWatchdog::CallScope::CallScope() {
    if (scope_depth++ == 0) {
        scope_start = std::chrono::steady_clock::now();
        scope_started_after_stop =
            stop_requested.load(std::memory_order_relaxed) && !starting_up.load(std::memory_order_relaxed);
        hook_ticks = 0;
        allocation_passed_limit = false;
    }
}

ScriptWatchdog::CallScope::~CallScope() {
    if (--scope_depth == 0) pending_vm = nullptr;
}
