// How native script functions read their arguments: a strict reader that reports
// the first bad argument with a popup and a lenient one that fails silently.
#pragma once

#include <squirrel.h>

#include "engine/core/string.h"

// Reads script arguments in order from stack index 2 (index 1 is `this`).
// Usage in a native:
//   const char* text; int n;
//   if (!ScriptArguments(vm).String(&text).Integer(&n).Strict()) return 0;
// Argument index as a bool, or an integer where non-zero is true; false (out unchanged) for a
// missing argument or any other type.
bool ReadScriptBool(HSQUIRRELVM vm, SQInteger index, bool* out);

class ScriptArguments {
public:
    explicit ScriptArguments(HSQUIRRELVM vm);

    // Required arguments. Integer reads integers, floats (truncated) and bools;
    // Float reads integers and floats; Bool reads bools and integers (non-zero is true).
    ScriptArguments& Integer(int* out);
    ScriptArguments& Integer64(SQInteger* out);
    ScriptArguments& Float(float* out);
    ScriptArguments& Bool(bool* out);
    ScriptArguments& String(const char** out);
    ScriptArguments& Pointer(void** out);
    // A string sets text (number 0), anything the integer reader takes sets number (text null).
    ScriptArguments& StringOrInteger(const char** text, int* number);

    // Optional arguments: missing or of the wrong type, they take the default silently.
    ScriptArguments& OptionalInteger(int* out, int def);
    ScriptArguments& OptionalFloat(float* out, float def);
    ScriptArguments& OptionalBool(bool* out, bool def);
    ScriptArguments& OptionalString(const char** out, const char* def);

    // True when every required argument was read. Strict reports the first failure
    // as a popup naming the argument and the native (nativeName, else the name of
    // stack level 0); Lenient says nothing.
    bool Strict(const char* nativeName = nullptr);
    bool Lenient();

    // Number of script arguments (not counting `this`).
    int Count() const;
    // 1-based number of the first failed argument, 0 when none failed.
    int FailedArgument() const;
    // Stack index of the argument the next read takes (past the last argument when none is left).
    SQInteger NextIndex() const { return next; }
    // Passes over the next argument without reading it; a missing one counts as failed.
    ScriptArguments& Skip();

private:
    bool Take(SQInteger* index);

    HSQUIRRELVM vm;
    SQInteger next;
    SQInteger failed;
};

// Single arguments by stack index, for natives that count their arguments from the end of
// the call. Index 0 stands for a missing argument and fails every read; a failed read
// leaves *out as it was.

// Stack index of the argument fromEnd places from the end of the call (1 = the last); 0
// when the call has fewer script arguments, so a short call never reads its caller's stack.
SQInteger ScriptArgumentFromEnd(HSQUIRRELVM vm, int fromEnd);
// Integers, floats (truncated) and bools (0 or 1).
bool ReadScriptInteger(HSQUIRRELVM vm, SQInteger index, SQInteger* out);
// Floats and integers.
bool ReadScriptFloat(HSQUIRRELVM vm, SQInteger index, float* out);
bool ReadScriptString(HSQUIRRELVM vm, SQInteger index, const char** out);
// A "string/integer" argument: a string sets *text (number 0); anything ReadScriptInteger
// takes sets *number (text null), values outside the int range reading -1, which names no
// table index or key.
bool ReadScriptStringOrInteger(HSQUIRRELVM vm, SQInteger index, const char** text, int* number);

// Shortens a text for one-line display: the first line, at most maximum - 2
// characters, then a green ellipsis marker.
::String TruncateTextWithEllipsis(const char* text, int maximum);
