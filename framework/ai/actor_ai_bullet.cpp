#include "framework/ai/actor_ai_bullet.h"

#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

String ActorAIBullet::GetDescription() const {
    return String("Simple bullet projectile AI that keeps moving until travelled for given range.");
}

void ActorAIBullet::OnThink(SOActor* actor, ActorIntent*, float) {
    if (!actor || !actor->stage) return;
    const float dx = actor->transform.stage_position[0] - actor->creation_position[0];
    const float dy = actor->transform.stage_position[1] - actor->creation_position[1];
    if (std::sqrt(dx * dx + dy * dy) >= actor->attributes.range) actor->stage->KillActor(actor);
}

void ActorAIBullet::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    const char* word = GetCommandWordName(command->command_word);
    if (word && CommandWordNameIs(word, "self_destruct")) KillActor(actor->stage, actor);
}
