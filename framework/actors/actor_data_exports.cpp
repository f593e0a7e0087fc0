#include "framework/actors/actor_data_exports.h"

#include "engine/data/data_exports.h"
#include "framework/actors/actor_type.h"

namespace {

dr_actor_type_t* LoadedActorType(const char* name) {
    return name && *name ? ActorType::GetLoadedActorType(name) : nullptr;
}

const char* ActorTypeName(const dr_actor_type_t* actor_type) {
    return actor_type ? static_cast<const ActorType*>(actor_type)->file_name.c_str() : "";
}

}  // namespace

void FillActorDataExports(dr_data_exports_t* exports) {
    if (!exports) return;
    exports->GetLoadedActorType = LoadedActorType;
    exports->GetActorTypeName = ActorTypeName;
}

void ClearActorDataExports(dr_data_exports_t* exports) {
    if (!exports) return;
    exports->GetLoadedActorType = nullptr;
    exports->GetActorTypeName = nullptr;
}
