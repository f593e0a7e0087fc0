#include "framework/physics/spatial/actor_flags.h"

#include <unordered_map>

namespace {

std::unordered_map<const StageObject*, uint32_t>& FlagTable() {
    static std::unordered_map<const StageObject*, uint32_t> table;
    return table;
}

}  // namespace

uint32_t GetActorFlags(const StageObject* actor) {
    auto found = FlagTable().find(actor);
    return found == FlagTable().end() ? 0u : found->second;
}

void SetActorFlags(const StageObject* actor, uint32_t flags) {
    if (flags == 0) {
        FlagTable().erase(actor);
    } else {
        FlagTable()[actor] = flags;
    }
}
