// What level generation asks of the game above it: the minimap's developer markers, the loot
// module's random treasure, the players' capabilities, the world state's character and the game
// core's hub return. The game sets these at start-up; an unset hook does nothing and answers
// null, false or -1.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class ActorType;
class Quest;
class SOActor;
class Stage;

struct LevelGenerationHooks {
    // A developer marker or a text marker on the minimap (text, stage position, colour).
    void (*add_developer_marker)(const char* text, const vec3_t& position, const float colour[4]) = nullptr;
    void (*add_text_marker)(const char* text, const vec3_t& position, const float colour[4]) = nullptr;
    // A random treasure actor of none of the blocked types at the position and angle; null when
    // none was made.
    SOActor* (*create_random_treasure)(Stage* stage, const Array<ActorType*>& blocked, const vec3_t& position,
                                       float angle) = nullptr;
    // Whether some player of the running game has the capability.
    bool (*any_player_has_capability)(int32_t capability) = nullptr;
    // The world state's character seed; negative while no character is chosen.
    int32_t (*character_seed)() = nullptr;
    // Whether the game core is bringing the players back to the hub.
    bool (*is_returning_to_hub)() = nullptr;
    // The quest being played; null when none.
    Quest* (*current_quest)() = nullptr;
    // The world's day counter (how many times the world has advanced); 0 when unset.
    int32_t (*world_day)() = nullptr;
};

// The process's hooks.
LevelGenerationHooks& GetLevelGenerationHooks();

// The hooks, each answering as unset when it is.
void AddLevelGenDeveloperMarker(const char* text, const vec3_t& position, const float colour[4]);
void AddLevelGenTextMarker(const char* text, const vec3_t& position, const float colour[4]);
SOActor* CreateLevelGenRandomTreasure(Stage* stage, const Array<ActorType*>& blocked, const vec3_t& position,
                                      float angle);
bool AnyLevelGenPlayerHasCapability(int32_t capability);
int32_t GetLevelGenCharacterSeed();
bool IsLevelGenReturningToHub();
Quest* GetLevelGenCurrentQuest();
int32_t GetLevelGenWorldDay();
