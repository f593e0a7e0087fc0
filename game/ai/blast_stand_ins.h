// What barrels, shooting traps and ballistic throwers use of the game around them: the game
// core's trap switch and the enemy health bar, which waits for the attack visualiser.
#pragma once

class SOActor;

// The game core's trap switch ("hazards active"): on from each level's start until the level is
// cleared or its target killed; shooting traps think only while it is on.
bool& BlastTrapSwitch();

// stand-in(game_modules): the enemy health bar of an actor is refreshed; the refreshes are
// counted until the attack visualiser draws the bars.
void BlastRefreshEnemyHealthBar(SOActor* actor);
int& BlastHealthBarRefreshes();
