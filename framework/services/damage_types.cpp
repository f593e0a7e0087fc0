#include "framework/services/damage_types.h"

#include <cstring>
#include <string>

#include "engine/core/array.h"
#include "engine/core/string.h"

namespace {

// Written once at start-up on the loader thread, read afterwards.
Array<String>& DamageTypes() {
    static Array<String> types;
    return types;
}

}  // namespace

int GetDamageTypeCount() { return DamageTypes().Count(); }

const char* GetDamageTypeName(int id) {
    if (id < 0 || id >= DamageTypes().Count()) return nullptr;
    return DamageTypes()[id].text;
}

int FindDamageType(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < DamageTypes().Count(); i++) {
        if (DamageTypes()[i].text && strcmp(DamageTypes()[i].text, name) == 0) return i;
    }
    return -1;
}

void ResetDamageTypes() {
    DamageTypes().Clear();
    DamageTypes().Add(String("UNSPECIFIED"));
}

void AddDamageTypes(const char* comma_separated) {
    if (!comma_separated) return;
    const char* start = comma_separated;
    while (true) {
        const char* end = strchr(start, ',');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        if (length > 0) {
            std::string name(start, length);
            DamageTypes().Add(String(name.c_str()));
        }
        if (!end) break;
        start = end + 1;
    }
}
