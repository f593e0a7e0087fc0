// Helpers shared by the stage form readers and writers: placement matrices, the XML attribute
// escaping, the blend mode names, and small text conversions.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/buffer.h"
#include "engine/core/string.h"

class DMNode;

namespace stage_forms {

const double kDegreesToRadians = 0.017453292519943295;
const double kRadiansToDegrees = 57.29577951308232;

// Row-major 4 x 4 matrices; a point p maps to M x p.
void SetIdentity(float* m);
void SetTranslation(float* m, float x, float y, float z);
void SetRotationZ(float* m, float angle);
// out = a x b (out distinct from both).
void Multiply(float* out, const float* a, const float* b);
void TransformPoint(const float* m, const float* in, float* out);
// The rotation about z a matrix applies: atan2(m[4], m[0]) (m10 over m00).
float RotationOf(const float* m);

// Text values go through two layers. The stage layer writes '&' "&amp;", '<' "&lt;" and
// '>' "&gt;"; the XML layer then writes '&' "&amp;", '"' "&quot;" and backslash, line feed,
// return and tab as the backslash pairs the DataManager reader resolves. So the file holds no
// raw '<', '>' or '"' inside a value, and the reader, after the DataManager's own decoding,
// undoes the stage layer once. False when the buffer cannot grow.
bool AppendEscaped(dr_buffer_t* buffer, const char* text);
// Undoes the stage layer of a text value in one pass: "&amp;" '&', "&lt;" '<', "&gt;" '>';
// everything else stays. A file written with the stage layer alone reads the same way.
std::string UnescapeText(const char* text);

// The marker's enter and leave scripts: the backslash escapes of EscapeString, then the same
// two layers as every other stage text.
bool AppendScriptEscaped(dr_buffer_t* buffer, const char* text);
// Undoes the stage layer once (UnescapeText) and then, for a text that is not empty, the
// backslash escapes.
std::string UnescapeScript(const char* text);

// Appends formatted text; false when the buffer cannot grow.
bool Append(dr_buffer_t* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// name="escaped value" followed by a space; the script form for the script variant.
bool AppendAttribute(dr_buffer_t* buffer, const char* name, const char* value);
bool AppendScriptAttribute(dr_buffer_t* buffer, const char* name, const char* value);

// The value truncated toward zero, clamped into the int range (0 for not-a-number), so that
// values from files convert without overflow.
int32_t TruncateToInt(double value);

// Booleans of the XML form: "1", "true" or "TRUE".
bool ParseBoolean(const char* text, bool default_value);
// The default for a missing attribute or one that is no finite number.
float ParseFloat(const DMNode* node, const char* key, float default_value);
int32_t ParseInt(const DMNode* node, const char* key, int32_t default_value);
// "x,y,z" with at most 63 characters per component; false when not three components.
bool ParseVector(const char* text, float* out);

// The stage files' blend mode names: "NULL" 0 .. "MIX_ADD" 8. An unknown name pops up the
// list and gives NORMAL; an unknown value pops up and gives "NORMAL".
int32_t BlendModeFromString(const char* name);
const char* BlendModeToString(int32_t mode);

// A new growable buffer (content in length) of the given first size, or of fallback bytes
// when that cannot be had; null when neither can.
dr_buffer_t* NewBuffer(int32_t first_size, int32_t fallback_size);

}  // namespace stage_forms
