// The base of the game's AIs: it creates and keeps the actor's GloomkinAIState (shields, hit
// flash, immunities, status effects), handles the shared command words and the actor's emit
// effect, and adds the game's collision, drawing and debug-drawing hooks.
#pragma once

#include <cstdint>

#include "framework/actors/actor_ai.h"
#include "framework/ai/ai_state.h"

struct dr_particle_effect_t;

class ActorAIBase : public ActorAI {
public:
    explicit ActorAIBase(const char* ai_name);
    ActorAIBase(const ActorAIBase& other);

    // The actor's game state, or null.
    static GloomkinAIState* GetState(const SOActor* actor);
    // A non-empty type key value "override_actor_class" sets the state's kind by name (a name
    // that is no kind sets 0).
    static void ApplyActorClassOverride(ActorAIBase* ai, SOActor* actor);
    // Sets the colour of every surface of the actor's model.
    static void SetModelColor(SOActor* actor, float r, float g, float b, float a);

    // Every actor owns its clone: the emit timer is per actor.
    bool IsShared() const override { return false; }
    ActorAI* Clone() const override { return new ActorAIBase(*this); }
    void OnAllocateActor(SOActor* actor) override;
    // Deletes the state; a dead static object that is not a prop gives its space back to
    // pathfinding while the game runs.
    void OnDeallocateActor(SOActor* actor) override;
    // Shield, name, immune status effects, model colour, emit effect, then "set_immunities".
    void OnGameStart(SOActor* actor) override;
    // Flash, status effects, route-cache centre, immunity text cooldowns and the emit effect.
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    void OnDeathStart(SOActor* actor) override;
    // The base words, then "create_decal", "flash", "custom_heal", "spawn_puddle",
    // "set_immunities" and "reset_or_add_status_effect".
    void OnCommand(SOActor* actor, Command* command) override;
    // The base filter, then shields absorb and the target flashes.
    void OnTakeDamage(DamageInfo* damage) override;

    // ---- The game's hooks, after those of ActorAI. ----
    virtual bool CanCollideWith(SOActor* actor, SOActor* other);
    virtual void DrawEffects(SOActor* actor);
    // The pass number and its argument are the game drawing's; they are passed on unchanged.
    virtual void DrawLayer(SOActor* actor, int32_t pass, int32_t argument);
    // Draws the route cache when the state has one.
    virtual void DebugDraw(SOActor* actor);

    dr_particle_effect_t* emit_effect = nullptr;
    float emit_timer = 0.0f;     // seconds
    float emit_interval = 0.0f;  // seconds

    // The emit effect's spawns, counted over the process.
    static int emitted_effect_count;
};
