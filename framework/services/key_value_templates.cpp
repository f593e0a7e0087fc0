#include "framework/services/key_value_templates.h"

#include <cstring>

#include "engine/core/service_messages.h"
#include "engine/data/key_value.h"

namespace {

// The registered templates, in registration order, owned.
Array<KeyValueTemplate*>& RegisteredTemplates() {
    static Array<KeyValueTemplate*> templates;
    return templates;
}

}  // namespace

bool ValidateKeyValueTemplateValues(const KeyValueStore* values, int32_t* type) {
    if (!values || values->GetCount() == 0) return false;
    const KeyValue* first = values->GetKeyValueAt(0);
    for (int i = 1; i < values->GetCount(); i++) {
        if (values->GetKeyValueAt(i)->GetType() != first->GetType()) {
            SERVICE_POPUP(1, "Not all value types match in KeyValue template!");
            return false;
        }
    }
    if (type) *type = first->GetType();
    return true;
}

KeyValueTemplate* MakeKeyValueTemplate(const char* template_name, const KeyValueStore* values) {
    int32_t type = 0;
    if (!template_name || !ValidateKeyValueTemplateValues(values, &type)) return nullptr;
    KeyValueTemplate* made = new KeyValueTemplate;
    made->name.Assign(template_name);
    made->type = type;
    made->values.MergeFrom(values);
    KeyValue::RegisterKeyName(template_name, type);
    return made;
}

void AddKeyValueTemplate(const char* template_name, const KeyValueStore* values) {
    if (KeyValueTemplate* made = MakeKeyValueTemplate(template_name, values)) RegisteredTemplates().Add(made);
}

const KeyValueTemplate* FindRegisteredKeyValueTemplate(const char* template_name) {
    if (!template_name) return nullptr;
    for (const KeyValueTemplate* registered : RegisteredTemplates()) {
        if (registered->name.c_str() && strcmp(registered->name.c_str(), template_name) == 0) return registered;
    }
    return nullptr;
}

const Array<KeyValueTemplate*>& GetRegisteredKeyValueTemplates() { return RegisteredTemplates(); }

void ClearRegisteredKeyValueTemplates() {
    for (KeyValueTemplate* registered : RegisteredTemplates()) delete registered;
    RegisteredTemplates().Clear();
}
