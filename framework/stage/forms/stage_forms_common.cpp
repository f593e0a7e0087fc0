// Helpers shared by the stage form readers and writers.
#include "framework/stage/forms/stage_forms_common.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/database_writer.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store_forms.h"
#include "engine/graphics/models/model_material.h"

namespace stage_forms {

void SetIdentity(float* m) {
    for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void SetTranslation(float* m, float x, float y, float z) {
    SetIdentity(m);
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

void SetRotationZ(float* m, float angle) {
    SetIdentity(m);
    const float c = std::cos(angle), s = std::sin(angle);
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
}

void Multiply(float* out, const float* a, const float* b) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
}

void TransformPoint(const float* m, const float* in, float* out) {
    float result[3];
    for (int r = 0; r < 3; r++) result[r] = m[r * 4] * in[0] + m[r * 4 + 1] * in[1] + m[r * 4 + 2] * in[2] + m[r * 4 + 3];
    out[0] = result[0];
    out[1] = result[1];
    out[2] = result[2];
}

float RotationOf(const float* m) { return std::atan2(m[4], m[0]); }

bool Append(dr_buffer_t* buffer, const char* format, ...) {
    char stack[512];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(stack, sizeof stack, format, args);
    va_end(args);
    if (length < 0) return false;
    if (static_cast<size_t>(length) < sizeof stack) return KeyValueWriteBytes(buffer, stack, length);
    std::string big(static_cast<size_t>(length) + 1, '\0');
    va_start(args, format);
    vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    return KeyValueWriteBytes(buffer, big.data(), length);
}

namespace {

struct Entity {
    const char* text;
    size_t length;
    char character;
};

// One left-to-right pass replacing each entity of the table by its character; a replaced
// entity is never looked at again, so "&amp;lt;" gives the text "&lt;".
std::string DecodeOnce(const char* text, const Entity* entities, size_t count) {
    std::string out;
    if (!text) return out;
    const size_t length = strlen(text);
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        bool replaced = false;
        if (text[i] == '&') {
            for (size_t e = 0; e < count; e++) {
                if (strncmp(text + i, entities[e].text, entities[e].length) == 0) {
                    out.push_back(entities[e].character);
                    i += entities[e].length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

const Entity kTextEntities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}};

}  // namespace

bool AppendEscaped(dr_buffer_t* buffer, const char* text) {
    if (!text) return true;
    std::string layer;
    for (const char* c = text; *c; c++) {
        switch (*c) {
            case '&': layer += "&amp;"; break;
            case '<': layer += "&lt;"; break;
            case '>': layer += "&gt;"; break;
            default: layer.push_back(*c);
        }
    }
    return DMAppendEscapedValue(buffer, layer.c_str());
}

std::string UnescapeText(const char* text) { return DecodeOnce(text, kTextEntities, 3); }

// Marker scripts: the script's own backslash escapes (EscapeString), then the two layers every
// stage text gets; reading undoes each layer once.
bool AppendScriptEscaped(dr_buffer_t* buffer, const char* text) {
    if (!text) return true;
    char* escaped = EscapeString(text);
    if (!escaped) return false;
    const bool written = AppendEscaped(buffer, escaped);
    free(escaped);
    return written;
}

std::string UnescapeScript(const char* text) {
    std::string decoded = UnescapeText(text);
    if (decoded.empty()) return decoded;
    char* plain = UnescapeString(decoded.c_str());
    if (!plain) return decoded;
    std::string result(plain);
    free(plain);
    return result;
}

bool AppendAttribute(dr_buffer_t* buffer, const char* name, const char* value) {
    return Append(buffer, "%s=\"", name) && AppendEscaped(buffer, value) && KeyValueWriteBytes(buffer, "\" ", 2);
}

bool AppendScriptAttribute(dr_buffer_t* buffer, const char* name, const char* value) {
    return Append(buffer, "%s=\"", name) && AppendScriptEscaped(buffer, value) && KeyValueWriteBytes(buffer, "\" ", 2);
}

int32_t TruncateToInt(double value) { return ClampToInt(value); }

bool ParseBoolean(const char* text, bool default_value) {
    if (!text) return default_value;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

float ParseFloat(const DMNode* node, const char* key, float default_value) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return default_value;
    // A text that is no finite number ("nan", "inf", beyond the float range) gives the default.
    const float value = static_cast<float>(atof(text));
    return std::isfinite(value) ? value : default_value;
}

int32_t ParseInt(const DMNode* node, const char* key, int32_t default_value) {
    const char* text = node ? node->GetValue(key) : nullptr;
    return text ? atoi(text) : default_value;
}

bool ParseVector(const char* text, float* out) {
    if (!text) return false;
    int component = 0;
    const char* start = text;
    for (const char* c = text;; c++) {
        if (*c != ',' && *c != '\0') continue;
        if (component >= 3) return false;
        char part[64];
        size_t length = static_cast<size_t>(c - start);
        if (length > 63) length = 63;
        memcpy(part, start, length);
        part[length] = '\0';
        out[component] = static_cast<float>(atof(part));
        if (!std::isfinite(out[component++])) return false;
        if (*c == '\0') break;
        start = c + 1;
    }
    return component == 3;
}

int32_t BlendModeFromString(const char* name) { return DR_BlendModeFromString(name); }

const char* BlendModeToString(int32_t mode) { return DR_BlendModeToString(mode); }

dr_buffer_t* NewBuffer(int32_t first_size, int32_t fallback_size) {
    dr_buffer_t* buffer = DR_CreateBuffer(first_size);
    if (buffer && !buffer->data) {
        DR_ReleaseBuffer(buffer);
        buffer = DR_CreateBuffer(fallback_size);
    }
    if (!buffer) return nullptr;
    if (!buffer->data) {
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }
    buffer->length = 0;
    buffer->read_position = 0;
    return buffer;
}

}  // namespace stage_forms
