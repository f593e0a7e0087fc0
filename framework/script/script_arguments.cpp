// How native script functions read their arguments: a strict reader that reports
// the first bad argument with a popup and a lenient one that fails silently.
#include "framework/script/script_arguments.h"

#include <climits>
#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/script/script_compiler.h"

static const char kEllipsisMarker[] = "|#00ff00|...|#ffffff|";

ScriptArguments::ScriptArguments(HSQUIRRELVM vm) : vm(vm), next(2), failed(0) {}

SQInteger ScriptArgumentFromEnd(HSQUIRRELVM vm, int fromEnd) {
    const SQInteger index = sq_gettop(vm) - fromEnd + 1;
    return index >= 2 ? index : 0;
}

// Squirrel's own integer getter refuses bools, so they are read here.
bool ReadScriptInteger(HSQUIRRELVM vm, SQInteger index, SQInteger* out) {
    if (index == 0) return false;
    if (sq_gettype(vm, index) == OT_BOOL) {
        SQBool value = SQFalse;
        sq_getbool(vm, index, &value);
        *out = value != SQFalse ? 1 : 0;
        return true;
    }
    return SQ_SUCCEEDED(sq_getinteger(vm, index, out));
}

bool ReadScriptFloat(HSQUIRRELVM vm, SQInteger index, float* out) {
    SQFloat value = 0;
    if (index == 0 || SQ_FAILED(sq_getfloat(vm, index, &value))) return false;
    *out = static_cast<float>(value);
    return true;
}

bool ReadScriptString(HSQUIRRELVM vm, SQInteger index, const char** out) {
    const SQChar* text = nullptr;
    if (index == 0 || SQ_FAILED(sq_getstring(vm, index, &text))) return false;
    *out = text;
    return true;
}

bool ReadScriptStringOrInteger(HSQUIRRELVM vm, SQInteger index, const char** text, int* number) {
    *text = nullptr;
    *number = 0;
    if (index == 0) return false;
    if (sq_gettype(vm, index) == OT_STRING) return ReadScriptString(vm, index, text);
    SQInteger value = 0;
    if (!ReadScriptInteger(vm, index, &value)) return false;
    *number = (value < INT_MIN || value > INT_MAX) ? -1 : static_cast<int>(value);
    return true;
}

// Hands out the next stack index; a missing argument counts as a failed read.
bool ScriptArguments::Take(SQInteger* index) {
    *index = next++;
    if (*index <= sq_gettop(vm)) return true;
    if (!failed) failed = *index;
    return false;
}

ScriptArguments& ScriptArguments::Skip() {
    SQInteger index;
    Take(&index);
    return *this;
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
    if (Take(&index) && !ReadScriptInteger(vm, index, out)) {
        *out = 0;
        if (!failed) failed = index;
    }
    return *this;
}

ScriptArguments& ScriptArguments::Float(float* out) {
    *out = 0.0f;
    SQInteger index;
    if (Take(&index) && !ReadScriptFloat(vm, index, out)) {
        *out = 0.0f;
        if (!failed) failed = index;
    }
    return *this;
}

bool ReadScriptBool(HSQUIRRELVM vm, SQInteger index, bool* out) {
    if (index > sq_gettop(vm)) return false;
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
    if (Take(&index) && !ReadScriptBool(vm, index, out)) {
        *out = false;
        if (!failed) failed = index;
    }
    return *this;
}

ScriptArguments& ScriptArguments::String(const char** out) {
    *out = nullptr;
    SQInteger index;
    if (Take(&index) && !ReadScriptString(vm, index, out)) {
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
    if (ReadScriptInteger(vm, index, &value)) {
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
    if (index <= sq_gettop(vm) && ReadScriptInteger(vm, index, &value)) *out = (int)value;
    return *this;
}

ScriptArguments& ScriptArguments::OptionalFloat(float* out, float def) {
    *out = def;
    SQInteger index = next++;
    if (index <= sq_gettop(vm)) ReadScriptFloat(vm, index, out);
    return *this;
}

ScriptArguments& ScriptArguments::OptionalBool(bool* out, bool def) {
    *out = def;
    SQInteger index = next++;
    bool value = false;
    if (index <= sq_gettop(vm) && ReadScriptBool(vm, index, &value)) *out = value;
    return *this;
}

ScriptArguments& ScriptArguments::OptionalString(const char** out, const char* def) {
    *out = def;
    SQInteger index = next++;
    if (index <= sq_gettop(vm)) ReadScriptString(vm, index, out);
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
                           ScriptCompiler::RealLine(info.source, (int)info.line));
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
