#include "game/modules/actor_cache_module.h"

#include <cmath>

#include "engine/data/command_words.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"

namespace {

// The actor's own tags or its type's.
bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

StageObjectHandle HandleOf(SOActor* actor) {
    StageObjectHandle handle;
    handle.Set(actor);
    return handle;
}

// Removes every entry naming the actor.
void RemoveActor(Array<StageObjectHandle>* list, const SOActor* actor) {
    for (int i = list->Count() - 1; i >= 0; i--) {
        if ((*list)[i].object == actor) list->RemoveAt(i);
    }
}

bool TrapReaches(const SOActor* trap, float x, float y, float radius) {
    const float reach = radius + trap->GetDamagerThingSize() * 0.5f;
    const float dx = x - trap->transform.stage_position[0];
    const float dy = y - trap->transform.stage_position[1];
    if (trap->HasCircleAreaShape()) return dx * dx + dy * dy < reach * reach;
    return std::fabs(dx) < reach && std::fabs(dy) < reach;
}

}  // namespace

GloomkinModuleActorCache::GloomkinModuleActorCache(GloomkinGame* owner) : owner(owner) {
    // The corpse list gives storage back when it falls to a quarter of its capacity.
    corpses.shrink = true;
}

GloomkinGame& GloomkinModuleActorCache::Game() const { return owner ? *owner : GloomkinGame::Instance(); }

void GloomkinModuleActorCache::OnGameStart(Stage*) {
    max_corpses = GameSettings::Instance().GetInt("MAX_CORPSES", 1);
    max_corpses_endless = GameSettings::Instance().GetInt("MAX_CORPSES_ENDLESS_CHALLENGE", 1);
}

void GloomkinModuleActorCache::OnStageUpdated(Stage* stage, float) {
    // On the stage's clock: the UI clock also runs through menus and loads, which take a varying
    // number of frames, and the corpses sliding away change the fight that follows.
    if (stage && stage->HasIntervalElapsed(1.0f, 0.0f)) LimitCorpses(stage);
}

void GloomkinModuleActorCache::OnActorDeathFinished(SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_UNIT) return;
    if (!actor->HasActorFlag(ACTOR_FLAG_SOLID)) corpses.Add(HandleOf(actor));
    RemoveActor(&units, actor);
}

void GloomkinModuleActorCache::OnActorGameStart(SOActor* actor) {
    const int32_t kind = SOActor::GetActorKind(actor);
    Array<StageObjectHandle>* list = ListOf(kind);
    if (!list) return;
    list->Add(HandleOf(actor));
    if (kind == ACTOR_KIND_UNIT && (HasTag(actor, "BOSS") || HasTag(actor, "REVENGE_TARGET"))) boss.Set(actor);
}

void GloomkinModuleActorCache::OnStageLeave(Screen*, Stage*) {
    boss.Set(nullptr);
    traps.Clear();
    units.Clear();
    corpses.Clear();
    breakables.Clear();
    collectibles.Clear();
    affected_actors.Clear();
}

void GloomkinModuleActorCache::AddAffectedActor(SOActor* actor) {
    if (!actor) return;
    for (const StageObjectHandle& handle : affected_actors) {
        if (handle.Get() == actor) return;
    }
    affected_actors.Add(HandleOf(actor));
}

SOActor* GloomkinModuleActorCache::FindTrapAt(float x, float y, float radius) const {
    for (const StageObjectHandle& handle : traps) {
        SOActor* trap = GetActor(handle);
        if (trap && TrapReaches(trap, x, y, radius)) return trap;
    }
    return nullptr;
}

const Array<StageObjectHandle>* GloomkinModuleActorCache::GetList(int32_t kind) const {
    return const_cast<GloomkinModuleActorCache*>(this)->ListOf(kind);
}

bool GloomkinModuleActorCache::GetActors(Stage* stage, int32_t kind, Array<SOActor*>* actors) const {
    actors->Clear();
    const Array<StageObjectHandle>* list = GetList(kind);
    if (!list) return false;
    // Room for all at once: a list of every unit is read for each command told to them all.
    if (actors->Capacity() < list->Count()) actors->SetCapacity(list->Count());
    for (const StageObjectHandle& handle : *list) {
        SOActor* actor = GetActor(handle);
        if (actor && stage && actor->stage == stage) actors->Add(actor);
    }
    return true;
}

SOActor* GloomkinModuleActorCache::GetBoss() const { return GetActor(boss); }

void GloomkinModuleActorCache::LimitCorpses(Stage* stage) {
    const GloomkinModuleChallenge* challenge = Game().challenge;
    const int32_t limit = challenge && challenge->HoldsLevelOpen() ? max_corpses_endless : max_corpses;
    const uint16_t slide = GetCommandWordId("death_slide_body_underground");
    while (corpses.Count() > limit && corpses.Count() > 0) {
        SOActor* corpse = GetActor(corpses[0]);
        corpses.RemoveAt(0);
        // A named corpse (one the level refers to) leaves the list but stays on the stage.
        if (!corpse || !stage || corpse->key_values.FindKeyValue("name") || !slide) continue;
        Command command;
        command.InitWithCommandWord(slide);
        stage->QueueActorCommand(corpse, &command);
    }
}

Array<StageObjectHandle>* GloomkinModuleActorCache::ListOf(int32_t kind) {
    switch (kind) {
        case ACTOR_KIND_UNIT: return &units;
        case ACTOR_KIND_TRAP: return &traps;
        case ACTOR_KIND_BREAKABLE: return &breakables;
        case ACTOR_KIND_COLLECTIBLE: return &collectibles;
        default: return nullptr;
    }
}
