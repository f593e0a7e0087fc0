// What barrels, shooting traps and ballistic throwers use of the game around them: the game
// core's trap switch.
#pragma once

// The game core's trap switch ("hazards active"): on from each level's start until the level is
// cleared or its target killed; shooting traps think only while it is on.
bool& BlastTrapSwitch();

