// Key-value templates: named lists of candidate values for keys of one name, which the
// key-value editor offers through a row's "Pick" button. Any area registers the lists it
// knows (the names of its records, say) for the whole run; the editor reads them.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

// A named list of candidate values for one key name; every value has the template's type.
// A value's key is the label the picker offers, its text form what is written on a pick.
struct KeyValueTemplate {
    String name;
    int32_t type = 0;
    KeyValueStore values;
};

// Whether the store's values make a template: false for an empty store (silently) and for
// values of more than one type (with the popup line "Not all value types match in KeyValue
// template!"); otherwise true with the first value's type.
bool ValidateKeyValueTemplateValues(const KeyValueStore* values, int32_t* type);
// A new template (a copy of the store's replicated values, its key name registered with the
// type), owned by the caller; null when the values make none or the name is null.
KeyValueTemplate* MakeKeyValueTemplate(const char* template_name, const KeyValueStore* values);

// Registers a template for the whole run; an empty store or one of mixed types gives none.
void AddKeyValueTemplate(const char* template_name, const KeyValueStore* values);
// The first registered template of that name, or null.
const KeyValueTemplate* FindRegisteredKeyValueTemplate(const char* template_name);
// The registered templates, in registration order.
const Array<KeyValueTemplate*>& GetRegisteredKeyValueTemplates();
// Deletes every registered template (at shutdown, and between tests).
void ClearRegisteredKeyValueTemplates();
