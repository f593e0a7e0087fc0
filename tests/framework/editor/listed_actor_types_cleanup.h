// What the actor type screens' in-process tests do last: their previews' actors parked the
// listed types in the framework's type cache; those entries are taken out of it (without
// touching entries other tests left there) before every listed type is released and deleted.
#pragma once

#include "engine/core/array.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"

namespace stage_editor_test {

inline void ReleaseListedActorTypes() {
    Array<ActorType*> listed;
    for (int i = 0; i < ActorType::GetActorTypeCount(); i++) listed.Add(ActorType::GetActorTypeAt(i));
    Array<ActorType*>& parked = ActorTypeCache::Instance().parked;
    for (int i = parked.Count() - 1; i >= 0; i--) {
        for (const ActorType* type : listed) {
            if (parked[i] != type) continue;
            parked.RemoveAt(i);
            break;
        }
    }
    ActorType::ReleaseAllActorTypes();
}

// A test's own actor type (a member, not a listed type) taken out of the type cache, where its
// preview's actors parked it, before the test object that holds it goes.
inline void ForgetParkedActorType(const ActorType* type) {
    Array<ActorType*>& parked = ActorTypeCache::Instance().parked;
    for (int i = parked.Count() - 1; i >= 0; i--) {
        if (parked[i] == type) parked.RemoveAt(i);
    }
}

}  // namespace stage_editor_test
