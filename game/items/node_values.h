// Reading the typed attributes of the item databases' nodes: a missing key gives the default;
// booleans are true only for "1", "true" and "TRUE"; integers read as decimal numbers and floats
// as decimal floats, and a text that is not a number reads as 0.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class DMNode;

namespace item_values {

// The key's text, or null when the node or key is missing.
const char* Text(const DMNode* node, const char* key);
bool Boolean(const DMNode* node, const char* key, bool default_value);
int32_t Integer(const DMNode* node, const char* key, int32_t default_value);
float Float(const DMNode* node, const char* key, float default_value);
// Decimal integer of a text (saturating at the int32 range); 0 when it is not a number.
int32_t ParseInteger(const char* text);
// Decimal float of a text; 0 when it is not a number.
float ParseFloat(const char* text);

}  // namespace item_values

namespace item_values {

// The longest comma-separated field a list entry may hold; a longer one counts as missing.
constexpr int kMaxFieldLength = 1022;
// The text is "1", "true" or "TRUE".
bool IsTrueText(const char* text);
// Field index (from 0) of a comma-separated text into out; false (out untouched) when the text
// is null, has fewer fields or the field is longer than kMaxFieldLength.
bool Field(const char* text, int index, String* out);
// The number of comma-separated fields of the text; 0 for null or empty text.
int CountFields(const char* text);

}  // namespace item_values
