// Value access on a profile's database and the process-wide current profile.
#include "engine/data/profile.h"

#include <cstring>

#include "engine/data/data_manager.h"

namespace {

Profile* current_profile = nullptr;

}  // namespace

Profile* Profile::GetCurrent() { return current_profile; }

void Profile::SetCurrent(Profile* profile) { current_profile = profile; }

int Profile::RemoveArray(const char* array_id) {
    if (!database || !array_id) return 0;
    if (!database->RemoveArray(array_id)) return 0;
    modified = true;
    return 1;
}

void Profile::SetValue(const char* array_id, const char* node_id, const char* key, const char* value) {
    if (!database || !array_id || !node_id || !key) return;
    if (!value) {
        DMNode* node = database->FindNode(array_id, node_id);
        if (node && node->RemoveValue(key)) modified = true;
        return;
    }
    const char* stored = database->GetNodeValue(array_id, node_id, key);
    if (stored && strcmp(stored, value) == 0) return;
    database->SetNodeValue(array_id, node_id, key, value);
    modified = true;
}

const char* Profile::GetValue(const char* array_id, const char* node_id, const char* key) const {
    if (!database || !array_id || !node_id || !key) return nullptr;
    return database->GetNodeValue(array_id, node_id, key);
}

DMArray* Profile::CopyArray(const char* array_id) const {
    if (!database || !array_id) return nullptr;
    const DMArray* array = database->FindArray(array_id);
    return array ? array->Clone() : nullptr;
}
