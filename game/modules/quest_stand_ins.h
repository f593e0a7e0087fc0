// What the level flow and the quest outcomes ask of the parts of the game that are not built
// yet: the quest record, the level instructions, the quest's level network and the level
// generator.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"

class Profile;
class SOMarker;
class Stage;

// Prefab location kinds of the level instructions.
enum PrefabLocationType : int32_t {
    kPrefabNone = 0, kPrefabWeaponRack, kPrefabChestOther, kPrefabHealing, kPrefabSacrifice, kPrefabPerk,
    kPrefabBoss, kPrefabGraves, kPrefabExit, kPrefabStairs, kPrefabRevengeTarget, kPrefabBossRoom,
    kPrefabBloodStones, kPrefabChallengeLevel, kPrefabEndlessChallenge, kPrefabRedDoor, kPrefabMystery,
    kPrefabTypeCount
};

// stand-in(level_generation): the level instructions of one level, as far as the game core
// reads them.
struct LevelInstructions {
    static constexpr int32_t kModeProcedural = 1;
    static constexpr int32_t kModeHandmade = 2;
    int32_t mode = 0;
    String stage_path;   // the hand-made stage to load
    String layout_file;  // the chosen layout's file: the alternative stage
    Array<int32_t> prefab_locations;  // PrefabLocationType of each location
};

// stand-in(saves): a quest of the world state, with the values the game core reads.
class Quest {
public:
    int32_t GetBaseDifficulty() const { return base_difficulty; }
    // The record in the profile's array and node; false when the profile lacks it.
    void SaveToProfile(Profile* profile, const char* array_id, const char* node_id) const;
    bool LoadFromProfile(const Profile* profile, const char* array_id, const char* node_id);

    String id;                  // QUEST_ID
    int32_t seed = 0;
    int32_t seed_offset = 0;    // the quest's retries
    int32_t current_level = 0;  // QCURRENT_LEVEL
    int32_t base_difficulty = 0;
    int32_t length = 0;         // QLENGTH
    int32_t world_index = 0;    // the quest's place among the world state's quests
    String complete_screen;     // COMPLETE_SCR
    String loading_background;  // the bitmap shown behind the stage loading, empty: none
    bool continued = false;
    bool started = false;
    // The levels the quest structure builds the network from; level i links to level i + 1.
    Array<LevelInstructions> levels;
};

// stand-in(level_generation): one node of a quest's level network.
struct LevelNetworkNode {
    int32_t level = 0;
    LevelInstructions instructions;
    Array<int32_t> links;  // the levels that can follow
};

// stand-in(level_generation): the quest structure's network of the current quest; until the
// quest structure exists it is the quest's own list of levels, each linked to the next.
class QuestStructureStandIn {
public:
    void GenerateNetwork(const Quest* quest);
    // The node of the level; logs "Did not find level from network at %d (nodes %d)" at
    // level 2 and answers null when there is none.
    LevelNetworkNode* FindNode(int32_t level);
    LevelNetworkNode* GetLastNode();
    int32_t GetHighestLevel() const;  // -1 without nodes
    Array<LevelNetworkNode> nodes;
};

// stand-in(level_generation): the level generator as the game core uses it.
class LevelGeneratorStandIn {
public:
    // ResetInstructions: no level, no source.
    void Reset();
    void SetInstructions(const LevelInstructions& given) { instructions = given; }
    bool HasPrefabLocation(int32_t type) const;
    // The start marker of the player slot: the stage's marker named "player_start_<slot>", or
    // "player_start" for slot 0; null without one.
    static SOMarker* GetPlayerStartMarker(Stage* stage, int slot);
    // Runs the procedural generation of the level (nothing yet: the stage stays as the script
    // made it); answers whether a level was made.
    bool GenerateLevel(Stage* stage, const LevelInstructions& copy);

    LevelInstructions instructions;
    int32_t level_index = 0;
    int32_t challenge_locations = 0;  // prefab locations of kind CHALLENGE_LEVEL
    bool crypt_start = false;
    int32_t generated = 0;  // GenerateLevel calls
};
