// How native script functions read their arguments: a strict reader that reports
// the first bad argument with a popup and a lenient one that fails silently.
#include "framework/script/script_arguments.h"

#include <cstring>

#include "engine/core/dr_api.h"

static const char kEllipsisMarker[] = "|#00ff00|...|#ffffff|";

ScriptArguments::ScriptArguments(HSQUIRRELVM vm) : vm(vm), next(2), failed(0) {}

// Integers, floats (truncated) and bools (0 or 1). Squirrel's own integer getter
// refuses bools, so they are read here.
static bool ReadInteger(HSQUIRRELVM vm, SQInteger index, SQInteger* out) {
    if (sq_gettype(vm, index) == OT_BOOL) {
        SQBool value = SQFalse;
        sq_getbool(vm, index, &value);
        *out = value != SQFalse ? 1 : 0;
        return true;
    }
    return SQ_SUCCEEDED(sq_getinteger(vm, index, out));
}

// Hands out the next stack index; a missing argument counts as a failed read.
bool ScriptArguments::Take(SQInteger* index) {
    *index = next++;
    if (*index <= sq_gettop(vm)) return true;
    if (!failed) failed = *index;
    return false;
}

ScriptArguments& ScriptArguments::Integer(int* out) {
    SQInteger value = 0;
    Integer64(&value);
    *out = (int)value;
    return *this;
}

ScriptArguments& ScriptArguments::Integer64(SQInteger* out) {
    *out = 0;
    SQInteger index;
    if (Take(&index) && !ReadInteger(vm, index, out)) {
        *out = 0;
        if (!failed) failed = index;
    }
    return *this;
}

ScriptArguments& ScriptArguments::Float(float* out) {
    *out = 0.0f;
    SQInteger index;
    if (Take(&index) && SQ_FAILED(sq_getfloat(vm, index, out))) {
        *out = 0.0f;
        if (!failed) failed = index;
    }
    return *this;
}

// A bool, or an integer where non-zero is true.
static bool ReadBool(HSQUIRRELVM vm, SQInteger index, bool* out) {
    SQObjectType type = sq_gettype(vm, index);
    if (type == OT_BOOL) {
        SQBool value = SQFalse;
        sq_getbool(vm, index, &value);
        *out = value != SQFalse;
        return true;
    }
    if (type == OT_INTEGER) {
        SQInteger value = 0;
        sq_getinteger(vm, index, &value);
        *out = value != 0;
        return true;
    }
    return false;
}

ScriptArguments& ScriptArguments::Bool(bool* out) {
    *out = false;
    SQInteger index;
    if (Take(&index) && !ReadBool(vm, index, out)) {
        *out = false;
        if (!failed) failed = index;
    }
    return *this;
}

ScriptArguments& ScriptArguments::String(const char** out) {
    *out = nullptr;
    SQInteger index;
    if (Take(&index) && SQ_FAILED(sq_getstring(vm, index, out))) {
        *out = nullptr;
        if (!failed) failed = index;
    }
    return *this;
}

ScriptArguments& ScriptArguments::Pointer(void** out) {
    *out = nullptr;
    SQInteger index;
    SQUserPointer pointer = nullptr;
    if (Take(&index)) {
        if (SQ_SUCCEEDED(sq_getuserpointer(vm, index, &pointer))) {
            *out = pointer;
        } else if (!failed) {
            failed = index;
        }
    }
    return *this;
}

ScriptArguments& ScriptArguments::StringOrInteger(const char** text, int* number) {
    *text = nullptr;
    *number = 0;
    SQInteger index;
    if (!Take(&index)) return *this;
    if (sq_gettype(vm, index) == OT_STRING) {
        sq_getstring(vm, index, text);
        return *this;
    }
    SQInteger value = 0;
    if (ReadInteger(vm, index, &value)) {
        *number = (int)value;
    } else if (!failed) {
        failed = index;
    }
    return *this;
}

ScriptArguments& ScriptArguments::OptionalInteger(int* out, int def) {
    *out = def;
    SQInteger index = next++;
    SQInteger value = 0;
    if (index <= sq_gettop(vm) && ReadInteger(vm, index, &value)) *out = (int)value;
    return *this;
}

ScriptArguments& ScriptArguments::OptionalFloat(float* out, float def) {
    *out = def;
    SQInteger index = next++;
    SQFloat value = 0.0f;
    if (index <= sq_gettop(vm) && SQ_SUCCEEDED(sq_getfloat(vm, index, &value))) *out = value;
    return *this;
}

ScriptArguments& ScriptArguments::OptionalBool(bool* out, bool def) {
    *out = def;
    SQInteger index = next++;
    bool value = false;
    if (index <= sq_gettop(vm) && ReadBool(vm, index, &value)) *out = value;
    return *this;
}

ScriptArguments& ScriptArguments::OptionalString(const char** out, const char* def) {
    *out = def;
    SQInteger index = next++;
    const SQChar* value = nullptr;
    if (index <= sq_gettop(vm) && SQ_SUCCEEDED(sq_getstring(vm, index, &value))) *out = value;
    return *this;
}

bool ScriptArguments::Strict(const char* nativeName) {
    if (!failed) return true;
    SQStackInfos info;
    const char* name = nativeName;
    if (!name && SQ_SUCCEEDED(sq_stackinfos(vm, 0, &info))) name = info.funcname;
    ::String trace;
    for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(vm, level, &info)); level++) {
        trace.AppendFormat("[%d]: %s line #%d\n", (int)level, info.funcname ? info.funcname : "unknown_function",
                           (int)info.line);
    }
    dr->DR_Popup(1, "Error reading parameter #%d for Squirrel function '%s'.\n\nStack trace:\n\n%s", (int)(failed - 1),
                 name ? name : "unknown_function", trace.c_str());
    return false;
}

bool ScriptArguments::Lenient() { return failed == 0; }

int ScriptArguments::Count() const { return (int)sq_gettop(vm) - 1; }

int ScriptArguments::FailedArgument() const { return failed ? (int)(failed - 1) : 0; }

::String TruncateTextWithEllipsis(const char* text, int maximum) {
    if (!text || !*text) return ::String();
    int length = (int)strlen(text);
    if (length <= maximum - 2 && !strchr(text + 1, '\n')) return ::String(text);
    int keep = 0;
    if (maximum >= 3) {
        while (keep < maximum - 2 && text[keep] && text[keep] != '\n') keep++;
    }
    ::String result = ::String(text).Substring(0, keep);
    return result + kEllipsisMarker;
}
