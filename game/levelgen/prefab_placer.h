// The prefab catalogue and the prefab locations of the level being generated: the place kinds
// prefabs, locations, quests and level instructions share, the corridor piece shapes, the
// classification of a prefab file and the reading of a location from its marker.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class ActorType;
struct dr_bitmap_t;
class Biome;
class DMDatabase;
class KeyValueStore;
class LevelGenerator;
struct LevelInstructions;
class Stage;
class StageObject;

// The kind of place a prefab provides, a location requires or a level must contain. The quest
// map's PrefabLocationType means the same values.
enum TipType : int32_t {
    TIP_TYPE_NONE = 0,
    TIP_TYPE_WEAPON_RACK = 1,
    TIP_TYPE_CHEST_OTHER = 2,
    TIP_TYPE_HEALING = 3,
    TIP_TYPE_SACRIFICE = 4,
    TIP_TYPE_PERK = 5,
    TIP_TYPE_BOSS = 6,
    TIP_TYPE_GRAVES = 7,
    TIP_TYPE_EXIT = 8,
    TIP_TYPE_STAIRS = 9,
    TIP_TYPE_REVENGE_TARGET = 10,
    TIP_TYPE_BOSS_ROOM = 11,
    TIP_TYPE_BLOOD_STONES = 12,
    TIP_TYPE_CHALLENGE_LEVEL = 13,
    TIP_TYPE_ENDLESS_CHALLENGE = 14,
    TIP_TYPE_RED_DOOR = 15,
    TIP_TYPE_MYSTERY = 16,
    TIP_TYPE_MAX = 17,
};

// The shape of a corridor piece.
enum PrefabPieceType : int32_t {
    PREFAB_PIECE_OPEN = 1,
    PREFAB_PIECE_STRAIGHT = 2,
    PREFAB_PIECE_CAP = 3,
    PREFAB_PIECE_TCROSS = 4,
    PREFAB_PIECE_XCROSS = 5,
    PREFAB_PIECE_TURN = 6,
};

// The name of a place kind; values outside 0..17 give "UNKNOWN".
const char* GetPrefabTypeName(int32_t type);
// The place kind of a name 1..16 ("WEAPON_RACK" .. "MYSTERY"), exact and case-sensitive;
// anything else, null too, gives 0.
int32_t GetTipTypeByName(const char* name);
// The file of a place kind's map icon (the UI markup names it); null for NONE and values
// outside 1..16. RED_DOOR shares the bloodstone picture.
const char* GetTipTypeIconName(int32_t type);
// The icon's bitmap from the graphics service (loaded on first use); null where
// GetTipTypeIconName is, or when there is no graphics service.
dr_bitmap_t* GetTipTypeIcon(int32_t type);
// "open", "straight", "cap", "tcross", "xcross", "turn" exactly; null or another text: open.
int32_t ParsePrefabPieceType(const char* text);
// The text of a piece type 1..6 ("open" .. "turn"); null for any other value.
const char* GetPrefabPieceTypeName(int32_t type);

// One prefab file of one biome.
struct PrefabInfo {
    PrefabInfo();
    ~PrefabInfo();
    PrefabInfo(const PrefabInfo&) = delete;
    PrefabInfo& operator=(const PrefabInfo&) = delete;

    Biome* biome = nullptr;                 // not owned
    String path;                            // as the file listing gave it
    int32_t cells_width = 0, cells_height = 0;
    bool floor_overwrite = false;           // clear the ground under the prefab before pasting
    int32_t tip_type = TIP_TYPE_NONE;       // TipType
    int32_t piece_type = PREFAB_PIECE_OPEN; // PrefabPieceType
    int32_t placed_count = 0;               // pastes during the current level
    int32_t max_per_stage = 99999;
    KeyValueStore* key_values;              // owned copy of the prefab's key values
};

// One place where a prefab may go.
struct PrefabLocation {
    float x = 0.0f, y = 0.0f;               // stage position of the marker
    int32_t width = 0, height = 0;          // cells; both the marker's "size"
    float angle = 0.0f;                     // stage angle about the vertical axis, radians
    bool used = false;
    uint32_t marker_puid = 0;
    int32_t piece_type = PREFAB_PIECE_OPEN; // PrefabPieceType
    int32_t required_type = TIP_TYPE_NONE;  // TipType; 0 = any
    Array<ActorType*> loot_tips;            // types the location's enemies drop
    int32_t group_id = 0;
};

class PrefabPlacer {
public:
    // The key-value cache of the prefab files (res:// is the content folder).
    static const char* const kCacheFile;

    PrefabPlacer() = default;
    ~PrefabPlacer();
    PrefabPlacer(const PrefabPlacer&) = delete;
    PrefabPlacer& operator=(const PrefabPlacer&) = delete;

    // Once at start: every biome's prefab files, then the location room and the priority.
    void GatherPrefabs();
    // Fills a record from the cache file or the prefab file and classifies it by its contents.
    void ReadPrefabInfo(PrefabInfo* info, const char* path);
    // Rebuilds locations from the stage's "prefab_location" markers.
    void CollectLocations(Stage* stage);
    // Appends a location read from the marker; group id -1 takes a fresh one. A marker without
    // an INTEGER "size" gives the popup "Prefabs must have size!" and no location.
    void AddLocation(StageObject* marker, int32_t group_id);
    PrefabLocation* FindLocationByGroupId(int32_t id);
    // The generator's MarkFeaturePlaced with a count of 1.
    void MarkFeaturePlaced(int32_t type);
    // PERK, else WEAPON_RACK, else CHEST_OTHER when the current level still requires it; NONE.
    int32_t GetRequiredTreasureFeature() const;
    // ---- Placement (prefab_placement.cpp). ----
    // The prefab step of a generation: the locations of the stage, the requested prefabs, then
    // every remaining location; current.prefab_area receives the pasted area.
    void PlacePrefabs(Stage* stage, LevelGenerator* generator);
    // A developer marker for every loot tip a location still holds.
    void ReportUnusedLootTips();

    // Frees the catalogue (tests, shutdown).
    void ClearPrefabs();

    Array<PrefabInfo*> prefabs;  // owned, in gathering order
    Array<PrefabLocation> locations;
    Array<int32_t> priority;     // TipType, most important first
    float total_area = 0.0f;
    int32_t paste_count = 0;
    int32_t next_location_id = 0;
    bool gathered = false;       // GatherPrefabs ran
    // The state of the last placement run, kept until the next one.
    Array<int32_t> skip_list;        // TipType the fill step has given up on for the moment
    int32_t wanted_feature = TIP_TYPE_NONE;  // the type the fill step steers towards; 0 none
    int32_t fill_failures = 0;       // consecutive locations the fill step found nothing for
    int32_t fill_iterations = 0;
    int32_t priority_attempts = 0;   // failed passes of the priority step

private:
    // ---- Placement steps (prefab_placement.cpp). ----
    // Under the per-level limit, of the level's biome and inside its difficulty range.
    bool IsAvailable(const PrefabInfo& info, const LevelInstructions& level) const;
    // The first type of priority the level still requires (skipping the skip list when
    // asked); 0 when none.
    int32_t FirstRequiredPriority(const LevelInstructions& level, bool use_skip_list) const;
    // Every location's own request, then the most important required room types.
    void PlaceRequestedPrefabs(Stage* stage, LevelGenerator* generator);
    // Every remaining location, steered towards the types still required.
    void FillLocations(Stage* stage, LevelGenerator* generator);
    // A free location of the prefab's piece and exact size, drawn; -1 when none.
    int32_t ChooseLocationForPrefab(const PrefabInfo& info, LevelGenerator* generator);
    // A prefab for the location (its own request, else the wanted type) of its exact size or
    // of any size that fits, drawn; null when none.
    PrefabInfo* ChooseFillPrefab(int32_t location_index, int32_t wanted, bool exact, LevelGenerator* generator);
    // Pastes the prefab (and its underlay) at the location and marks the location used.
    void PlaceAtLocation(PrefabInfo* info, int32_t location_index, Stage* stage, LevelGenerator* generator);
    // The prefab's file with its corner at (a, b); the objects it brings join the run.
    void PastePrefab(PrefabInfo* info, float a, float b, float angle, int32_t group_id, Stage* stage,
                     LevelGenerator* generator);

    // The cache file, read once for a whole gathering; null outside it or when it is not used.
    const DMDatabase* gather_cache_ = nullptr;
    // The cache as ReadPrefabInfo uses it: the gathering's, or read into own; null when unused.
    const DMDatabase* UsedCache(DMDatabase* own) const;
};
