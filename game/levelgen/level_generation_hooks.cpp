// The hooks level generation calls upwards, each forwarding when set.
#include "game/levelgen/level_generation_hooks.h"

LevelGenerationHooks& GetLevelGenerationHooks() {
    static LevelGenerationHooks hooks;
    return hooks;
}

void AddLevelGenDeveloperMarker(const char* text, const vec3_t& position, const float colour[4]) {
    if (auto hook = GetLevelGenerationHooks().add_developer_marker) hook(text, position, colour);
}

void AddLevelGenTextMarker(const char* text, const vec3_t& position, const float colour[4]) {
    if (auto hook = GetLevelGenerationHooks().add_text_marker) hook(text, position, colour);
}

SOActor* CreateLevelGenRandomTreasure(Stage* stage, const Array<ActorType*>& blocked, const vec3_t& position,
                                      float angle) {
    auto hook = GetLevelGenerationHooks().create_random_treasure;
    return hook ? hook(stage, blocked, position, angle) : nullptr;
}

bool AnyLevelGenPlayerHasCapability(int32_t capability) {
    auto hook = GetLevelGenerationHooks().any_player_has_capability;
    return hook && hook(capability);
}

int32_t GetLevelGenCharacterSeed() {
    auto hook = GetLevelGenerationHooks().character_seed;
    return hook ? hook() : -1;
}

bool IsLevelGenReturningToHub() {
    auto hook = GetLevelGenerationHooks().is_returning_to_hub;
    return hook && hook();
}

Quest* GetLevelGenCurrentQuest() {
    auto hook = GetLevelGenerationHooks().current_quest;
    return hook ? hook() : nullptr;
}

int32_t GetLevelGenWorldDay() {
    auto hook = GetLevelGenerationHooks().world_day;
    return hook ? hook() : 0;
}
