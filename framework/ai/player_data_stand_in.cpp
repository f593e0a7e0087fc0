#include "framework/ai/player_data_stand_in.h"

namespace {

struct Attachment {
    SOActor* actor;
    PlayerData* data;
};

Array<Attachment>& Attachments() {
    static Array<Attachment> attachments;
    return attachments;
}

}  // namespace

PlayerData* GetActorPlayerData(SOActor* actor) {
    if (!actor) return nullptr;
    for (const Attachment& a : Attachments()) {
        if (a.actor == actor) return a.data;
    }
    return nullptr;
}

void AttachActorPlayerData(SOActor* actor, PlayerData* data) {
    Array<Attachment>& attachments = Attachments();
    for (int i = 0; i < attachments.Count(); i++) {
        if (attachments[i].actor == actor) {
            attachments.RemoveAt(i);
            break;
        }
    }
    if (actor && data) attachments.Add(Attachment{actor, data});
}
