#include "game/modules/player_data_base.h"

#include "engine/core/array.h"
#include "game/modules/affix_trigger_event.h"

namespace {

struct Attachment {
    const SOActor* actor;
    PlayerDataBase* data;
};

// The registered actors: a handful of players and preview actors, main thread only.
Array<Attachment>& Attachments() {
    static Array<Attachment> attachments;
    return attachments;
}

}  // namespace

PlayerDataBase* FindActorPlayerData(const SOActor* actor) {
    if (!actor) return nullptr;
    for (const Attachment& a : Attachments()) {
        if (a.actor == actor) return a.data;
    }
    return nullptr;
}

void AttachActorPlayerData(const SOActor* actor, PlayerDataBase* data) {
    Array<Attachment>& attachments = Attachments();
    for (int i = 0; i < attachments.Count(); i++) {
        if (attachments[i].actor != actor) continue;
        attachments.RemoveAt(i);
        break;
    }
    if (actor && data) attachments.Add(Attachment{actor, data});
}

bool SendPlayerTriggerEvent(SOActor* player, int32_t kind, SOActor* target, const vec3_t& position) {
    PlayerDataBase* data = FindActorPlayerData(player);
    if (!data) return false;
    AffixTriggerEvent event;
    event.kind = kind;
    event.actor = player;
    if (target) event.targets.Add(target);
    event.position = position;
    data->TriggerAffixes(event);
    return true;
}

float GetPlayerStatFloat(const SOActor* player, const char* key, float default_value) {
    const PlayerDataBase* data = FindActorPlayerData(player);
    return data ? data->stat_modifiers.GetKeyValueFloat(key, default_value) : default_value;
}
