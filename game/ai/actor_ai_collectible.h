// The AI of dropped coins, blood crystals, items and affixes ("Collectible"): a dropped
// collectible falls and settles, spins, slides out of walls it was dropped into, drifts to a
// nearby player (from anywhere while the level ends), and is collected automatically by a
// player close enough (coins, blood crystals) or through its "pickup" interaction (items).
// Every collectible owns its clone.
#pragma once

#include "engine/core/string.h"
#include "framework/ai/actor_ai_base.h"

class ActorInteraction;
class GXItem;
class GXItemAffix;

class CollectibleAIState : public GloomkinAIState {
public:
    CollectibleAIState() { actor_kind = ACTOR_KIND_COLLECTIBLE; }
    // Deletes what it still carries.
    ~CollectibleAIState() override;

    // The item or affix lying in the world with this collectible; owned until a player takes it.
    GXItem* item = nullptr;
    GXItemAffix* affix = nullptr;
};

// Gives the collectible actor the item or affix to carry (deleting what it carried before);
// without a collectible state the record is deleted, so nothing is lost track of.
void CarryInCollectible(SOActor* actor, GXItem* item, GXItemAffix* affix);
// Takes the item and the affix the collectible carries out of it (the caller owns them then; a
// null out-pointer leaves that one carried); false for an actor without a collectible state.
bool TakeCollectibleContent(SOActor* actor, GXItem** item, GXItemAffix** affix);

class ActorAICollectible : public ActorAIBase {
public:
    ActorAICollectible() : ActorAIBase("Collectible") {}

    bool IsShared() const override { return false; }
    ActorAI* Clone() const override { return new ActorAICollectible(*this); }
    // Reads the type's keys, makes the state, disables the "pickup" interaction, adds the
    // minimap marker of a type with "minimap_bm", then the "override_actor_class" handling.
    void OnAllocateActor(SOActor* actor) override;
    void OnDeallocateActor(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float dt) override;
    // Nothing collides with it once the level-ending magnet caught it (after its age rule).
    bool CanCollideWith(SOActor* actor, SOActor* other) override;

    // A player collects it: coins and blood crystals send the player their command and die;
    // another type logs the error and stays. True when collected.
    bool CollectBy(SOActor* actor, SOActor* player);

    bool magnet_all = false;
    float seek_player_range = -1.0f;
    float rotation_speed = 0.0f;  // radians per second
    bool rotate_in_air = true;
    bool rotate_on_ground = true;
    bool on_ground = false;
    float stuck_time = 0.0f;
    float auto_collect_radius = -1.0f;
    ActorInteraction* pickup_interaction = nullptr;

private:
    void Unstick(SOActor* actor);
    void Magnet(SOActor* actor, float dt);
    void Spin(SOActor* actor, float ground, float dt);
};
