// The text form of the actor flags (the flags word of an actor's attributes): the names used
// in actor-type files, stage files and scripts. The actor class reaches its flags through these.
#pragma once

#include <cstdint>

#include "framework/stage/objects/actor_flag_bits.h"

// The name of one bit (0..29), or null for bits 28 and 29 and outside the range.
const char* GetActorFlagBitName(int bit);
// ORs the bit of every comma-separated token that names a flag exactly; unknown tokens are
// ignored; null or empty gives 0.
uint32_t ActorFlagsFromString(const char* text);
// The names of the set bits 0..29 in ascending order, joined by commas; a set bit without a
// name leaves only its comma. The last character is dropped.
void ActorFlagsToString(uint32_t flags, char* out, int size);
