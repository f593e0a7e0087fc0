// Typed attributes of item database nodes.
#include "game/items/node_values.h"

#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"

namespace item_values {

const char* Text(const DMNode* node, const char* key) { return node ? node->GetValue(key) : nullptr; }

bool Boolean(const DMNode* node, const char* key, bool default_value) {
    const char* text = Text(node, key);
    if (!text) return default_value;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

int32_t Integer(const DMNode* node, const char* key, int32_t default_value) {
    const char* text = Text(node, key);
    return text ? ParseInteger(text) : default_value;
}

float Float(const DMNode* node, const char* key, float default_value) {
    const char* text = Text(node, key);
    return text ? ParseFloat(text) : default_value;
}

int32_t ParseInteger(const char* text) {
    if (!text) return 0;
    const long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float ParseFloat(const char* text) { return text ? strtof(text, nullptr) : 0.0f; }

bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

bool Field(const char* text, int index, String* out) {
    if (!text || index < 0) return false;
    const char* start = text;
    for (int i = 0; i < index; i++) {
        start = strchr(start, ',');
        if (!start) return false;
        start++;
    }
    const char* end = strchr(start, ',');
    const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length > static_cast<size_t>(kMaxFieldLength)) return false;
    *out = String(text).Substring(static_cast<int>(start - text), static_cast<int>(length));
    return true;
}

int CountFields(const char* text) {
    if (!text || !*text) return 0;
    int count = 1;
    for (const char* c = text; *c; c++) {
        if (*c == ',') count++;
    }
    return count;
}

}  // namespace item_values
