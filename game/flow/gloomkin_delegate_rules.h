// The game's collision rule between two actors, which the game delegate's CanCollide answers
// with.
#pragma once

class SOActor;

// Actors that are not projectiles pass through their friends unless the friend is static and
// solid, except actors friendly with the game's reference group, which ask their game AI.
// Projectiles: never while dead; always against static actors; against projectiles by friend
// group and tags; never against collectibles; against friend-or-foe actors when they hurt
// foes or heal friends; else always.
bool GloomkinCanCollide(SOActor* actor, SOActor* other);
