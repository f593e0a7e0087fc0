// The game's collision rule between two actors, which the game delegate's CanCollide answers
// with.
#pragma once

#include "engine/data/tags.h"
#include "framework/stage/objects/friend_group.h"

class SOActor;

// The game's reference friend group and reference tag set of the collision rule: an empty
// holder (id 0, tolerance 0) and an empty tag set, which every actor's tags contain. The game
// never changes them; a test may, and puts them back.
struct GloomkinCollisionReference {
    ActorFriendGroup friend_group;
    Tags tags;
};
GloomkinCollisionReference& GetGloomkinCollisionReference();

// Actors that are not projectiles pass through their friends unless the friend is static and
// solid, except actors friendly with the game's reference group, which ask their game AI.
// Projectiles: never while dead; always against static actors; against projectiles by friend
// group and tags; never against collectibles; against friend-or-foe actors when they hurt
// foes or heal friends; else always.
bool GloomkinCanCollide(SOActor* actor, SOActor* other);
