// The registries by type name.
#include "framework/services/factories.h"

#include <cstring>

#include "engine/core/dr_api.h"

TypeFactory::TypeFactory(const char* duplicate_message, const char* unknown_message,
                         UnknownNameReport unknown_report, bool report_null_name)
    : duplicate_message(duplicate_message),
      unknown_message(unknown_message),
      unknown_report(unknown_report),
      report_null_name(report_null_name) {}

TypeFactory::~TypeFactory() { Clear(); }

bool TypeFactory::Register(const char* name, int kind) {
    if (!name) return false;
    if (duplicate_message) {
        for (const TypePrototype* prototype : prototypes) {
            if (strcmp(prototype->name.c_str(), name) == 0) {
                if (dr && dr->DR_Popup) dr->DR_Popup(1, duplicate_message, name);
                return false;
            }
        }
    }
    TypePrototype* prototype = new TypePrototype();
    prototype->name = name;
    prototype->kind = kind;
    prototypes.Add(prototype);
    return true;
}

const TypePrototype* TypeFactory::Get(const char* name) const {
    if (name) {
        for (const TypePrototype* prototype : prototypes) {
            if (strcmp(prototype->name.c_str(), name) == 0) return prototype;
        }
    } else if (!report_null_name) {
        return nullptr;
    }
    const char* shown = name ? name : "";
    if (unknown_report == UNKNOWN_NAME_POPUP && dr && dr->DR_Popup) dr->DR_Popup(1, unknown_message, shown);
    if (unknown_report == UNKNOWN_NAME_LOG && dr && dr->DR_Log) dr->DR_Log(1, unknown_message, shown);
    return nullptr;
}

const TypePrototype* TypeFactory::GetAt(int index) const {
    return index >= 0 && index < prototypes.Count() ? prototypes[index] : nullptr;
}

void TypeFactory::Clear() {
    for (TypePrototype* prototype : prototypes) delete prototype;
    prototypes.Clear();
}
