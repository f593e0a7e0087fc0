// The item functions that hit with projectiles instead of a hit query: one shoots a projectile
// straight out at each action moment, fanning successive shots by a fixed angle step; the other
// lobs a volley of projectiles onto points chosen around the attacker.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "game/items/item_function.h"

class ActorType;
class GXItem;
class KeyValueStore;
class SOActor;

// Kind "SHOOT_PROJECTILES". Parameters: ACTOR_TYPE "projectile", FLOAT "angle" and
// "angle_increment" (degrees, default 0).
class GXItemFunctionShootProjectiles : public GXItemFunction {
public:
    explicit GXItemFunctionShootProjectiles(GXItem* item);

    // A blocking attack keeps playing (the shot counter too); else animation 0 starts and the
    // counter restarts.
    void Attack(SOActor* actor) override;
    // One projectile at facing + angle + angle increment x shots so far.
    void DoAction(SOActor* actor, int32_t index) override;
    void ReadParameters(const KeyValueStore& keys) override;

    ActorType* projectile_type = nullptr;  // not owned; null: nothing is fired
    int32_t shot_counter = 0;              // shots since the attack started
    float angle = 0.0f;                    // radians added to the facing
    float angle_increment = 0.0f;          // radians added once more per earlier shot
    bool reported_missing_type = false;
};

// Kind "BALLISTIC_PROJECTILES". Parameters: ACTOR_TYPE "projectile", INTEGER "num_projectiles"
// (default 1), FLOAT "velocity" (default 1).
class GXItemFunctionBallisticProjectiles : public GXItemFunction {
public:
    explicit GXItemFunctionBallisticProjectiles(GXItem* item);

    // A blocking attack keeps playing; else animation 0 starts.
    void Attack(SOActor* actor) override;
    // One projectile onto each chosen target point.
    void DoAction(SOActor* actor, int32_t index) override;
    void ReadParameters(const KeyValueStore& keys) override;

    // Appends n points: the nodes of the actor's route cache in shuffled order, each kept away
    // from the points chosen before it (99 units, one less per retry down to 49, then taken
    // untried), the actor's own position once the nodes run out; each scattered by up to 20.
    // Every draw comes from the combat generator (game/modules/combat_random.h).
    static void ChooseTargetPoints(SOActor* actor, int32_t n, Array<vec3_t>* out);

    ActorType* projectile_type = nullptr;  // not owned; null: nothing is launched
    int32_t num_projectiles = 1;           // per action moment
    float velocity = 1.0f;                 // launch speed
    bool reported_missing_type = false;
};
