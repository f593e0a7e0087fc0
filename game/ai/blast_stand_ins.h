// What barrels, shooting traps and ballistic throwers use of systems not built yet: the game
// core's trap switch, the damage rules' death preparation and ballistic throw and the enemy
// health bar. Each piece is replaced by the real service as that
// is built.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"

class ActorType;
class SOActor;

// The game core's trap switch ("hazards active"): on from each level's start until the level is
// cleared or its target killed; shooting traps think only while it is on.
bool& BlastTrapSwitch();

// stand-in(items): the damage rules' death preparation of a unit that dies by other means than
// a hit; each call is recorded in the combat calls ("prepare_death <id>").
void BlastPrepareUnitDeath(SOActor* actor);

// stand-in(game_modules): the enemy health bar of an actor is refreshed; the refreshes are
// counted until the attack visualiser draws the bars.
void BlastRefreshEnemyHealthBar(SOActor* actor);
int& BlastHealthBarRefreshes();

// stand-in(items): the damage rules' ballistic throw. A projectile of the type shot from the
// thrower (as ProjectileDamageRules::ShootProjectile does), then put on the high arc onto the
// point at the speed (SOActor::SetBallisticVelocityTowards). Recorded in the combat calls
// ("throw_ballistic <thrower> <type> <x> <y> <speed>"). Null without thrower, stage or type.
SOActor* BlastThrowBallisticProjectile(SOActor* thrower, ActorType* type, const vec3_t& point, float speed);
