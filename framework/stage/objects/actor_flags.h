// The text form of the actor flags (the flags word of an actor's attributes): the names used
// in actor-type files, stage files and scripts. The actor class reaches its flags through these.
#pragma once

#include <cstdint>

enum ActorFlag : uint32_t {
    ACTOR_FLAG_STATIC = 0x1,
    ACTOR_FLAG_PERMANENT = 0x2,
    ACTOR_FLAG_SOLID = 0x4,
    ACTOR_FLAG_IGNORE_GROUND_COLLISIONS = 0x8,
    ACTOR_FLAG_SEETHROUGH = 0x10,
    ACTOR_FLAG_PROJECTILE = 0x20,
    ACTOR_FLAG_FRIEND_OR_FOE = 0x40,
    ACTOR_FLAG_AFFECTED_BY_GRAVITY = 0x80,
    ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES = 0x100,
    ACTOR_FLAG_NO_2D_COLLISIONS = 0x200,
    ACTOR_FLAG_SET_NONSOLID_ON_DEATH_END = 0x400,
    ACTOR_FLAG_INDESTRUCTIBLE = 0x800,
    ACTOR_FLAG_PROP = 0x1000,
    ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR = 0x2000,
    ACTOR_FLAG_WALL = 0x4000,
    ACTOR_FLAG_WALL_CAP = 0x8000,
    ACTOR_FLAG_DOOR = 0x10000,
    ACTOR_FLAG_STAYS_ON_GROUND = 0x20000,
    ACTOR_FLAG_SKIP_DEATH_EFFECTS = 0x40000,
    ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS = 0x80000,
    ACTOR_FLAG_ALIVE = 0x100000,
    ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH = 0x200000,
    ACTOR_FLAG_CAN_STAND_ON_ACTORS = 0x400000,
    ACTOR_FLAG_CAN_BE_STOOD_ON = 0x800000,
    ACTOR_FLAG_SEND_COMMANDS_TO_PROPS = 0x1000000,
    ACTOR_FLAG_FADE_OUT_PARTICLES_ON_DEATH = 0x2000000,
    ACTOR_FLAG_PROCESS_COMMANDS_AFTER_DEATH = 0x4000000,
    ACTOR_FLAG_IGNORE_COLLIDER_WHEN_PICKING = 0x8000000,
};

// The name of one bit (0..29), or null for bits 28 and 29 and outside the range.
const char* GetActorFlagBitName(int bit);
// ORs the bit of every comma-separated token that names a flag exactly; unknown tokens are
// ignored; null or empty gives 0.
uint32_t ActorFlagsFromString(const char* text);
// The names of the set bits 0..29 in ascending order, joined by commas; a set bit without a
// name leaves only its comma. The last character is dropped.
void ActorFlagsToString(uint32_t flags, char* out, int size);
