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

// The flag word of an actor's attributes; 0 for any other kind of object.
uint32_t GetActorFlags(const StageObject* actor);
// Sets an actor's flag word; other kinds are left alone.
void SetActorFlags(const StageObject* actor, uint32_t flags);
