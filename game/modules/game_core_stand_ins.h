// Members of the game core whose own parts of the game are not built yet: each stands for its
// object in the game core's member list, so the list keeps its order and owners, and answers
// what the game core asks of it with what a game without that part would answer.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_combat.h"
#include "game/modules/actor_notifications.h"
#include "game/modules/announcements.h"
#include "game/modules/taunt_list.h"
#include "game/modules/attack_visualizer.h"

// ---- What the quest outcomes ask of parts not built yet. ----

