// The actor flag word as the spatial queries read it.
#pragma once

#include <cstdint>

class StageObject;

// Bits of an actor's flag word.
namespace ActorFlags {
const uint32_t STATIC = 0x1;
const uint32_t SOLID = 0x4;
const uint32_t ALIVE = 0x100000;
}  // namespace ActorFlags

// stand-in(actors): the flag word belongs to the actor; until actors carry it, it is kept
// beside the object here (0 for an object never given flags).
uint32_t GetActorFlags(const StageObject* actor);
void SetActorFlags(const StageObject* actor, uint32_t flags);
