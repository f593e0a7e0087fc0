// The macro level generator: the coarse plan of a procedural level, a tree of square room and
// corridor pieces grown from a start at the stage border, written into the stage as one
// "prefab_location" marker per piece, the stage fitted to the plan, and the special pieces
// (start stairs, graves, exit, red door and its key) chosen.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"
#include "game/levelgen/prefab_placer.h"

class Biome;
class LevelGenerator;
class Stage;
struct LevelInstructions;

// The piece types written into the markers.
enum MacroNodeType : int32_t {
    MACRO_NODE_OPEN = 1,
    MACRO_NODE_STRAIGHT = 2,
    MACRO_NODE_CAP = 3,
    MACRO_NODE_TCROSS = 4,
    MACRO_NODE_XCROSS = 5,
    MACRO_NODE_TURN = 6,
};

// One square piece of the plan; positions are in world units (a cell is 60).
struct MacroNode {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // centre, whole numbers
    int32_t size = 0;                    // side in cells
    int32_t serial = 0;                  // 0 for the root, else node_count once counted
    int32_t depth = 0;                   // 0 for the root, else parent's + 1
    bool visited = false;                // search flag
    int32_t type = 0;                    // MacroNodeType
    StageObjectHandle marker;            // the piece's latest marker
    int32_t kind = TIP_TYPE_NONE;        // TipType
    Array<MacroNode*> connections;       // a child's parent first, then its children in order
    MacroNode* search_parent = nullptr;  // predecessor found by the last search
};

class MacroGenerator {
public:
    // Runs that may not reach the minimum node count stop after this many; the run with the
    // most nodes (the first of them) is then grown again and used.
    static constexpr int32_t kMaxAttempts = 100;

    MacroGenerator() = default;
    ~MacroGenerator();
    MacroGenerator(const MacroGenerator&) = delete;
    MacroGenerator& operator=(const MacroGenerator&) = delete;

    // The whole plan on the initialised stage: runs until one reaches the game setting
    // MINIMUM_NODE_COUNT_FOR_GENERATOR (default 8), each with the next seed, writes the
    // markers, fits the stage to the plan (biomes without a procedural base), picks the
    // special pieces and writes their creation tips. The nodes are deleted at the end.
    void Generate(Stage* stage, const LevelInstructions& instructions);

    // ---- Steps, public for the tools and tests that drive one of them on a plan. ----
    // The angles (radians) of the free directions taken for a child of size k: all of them,
    // or a drawn number; in draw order.
    Array<float> ChooseDirections(MacroNode* node, bool all, int32_t k);
    // Whether a node of that size fits at the centre: inside the stage less the margin and
    // overlapping no placed node.
    bool Fits(int32_t size, float x, float y) const;
    // Stairs, graves, exit and, on a plan whose exit is a dead end, red door and key.
    void ChooseSpecialNodes();
    // The red key's loot tip on a node reachable from the stairs without passing the red door;
    // the warning "AddKeyTip error, could not add key!" when there is none.
    void AddKeyTip();
    // Deletes every node of the run.
    void DeleteNodes();

    // The piece type's marker text ("open" .. "turn"); empty for any other type.
    static const char* GetTypeName(int32_t type);

    LevelGenerator* generator = nullptr;  // whose random generator the runs draw from
    Stage* stage = nullptr;               // the stage of the current run

    Array<MacroNode*> nodes;  // owned, in placing order
    MacroNode* root = nullptr;
    int32_t node_count = 0;
    float bounds_max_x = 0.0f, bounds_max_y = 0.0f, bounds_min_x = 99999.0f, bounds_min_y = 99999.0f;
    int32_t max_depth = 0;
    int32_t tile_size = 10;
    int32_t extended_tile_size = -1;
    float extended_chance = 0.0f;
    int32_t node_budget = 0;
    int32_t seed = 0;
    float variation = 0.0f;
    int32_t margin = 0;
    MacroNode* stairs_node = nullptr;
    MacroNode* exit_node = nullptr;
    MacroNode* graves_node = nullptr;
    MacroNode* red_door_node = nullptr;

private:
    LevelGenerator* Generator();
    // The seed, margin and node sizes of attempt a.
    void ConfigureRun(int32_t attempt, const LevelInstructions& instructions);
    // A run from the configured seed: the start point, the budget and the root, grown.
    void Run();
    void Grow(MacroNode* node);
    void PlaceMarkers(MacroNode* node);
    void ClearSearch();
    // Hops from the node to the target by a breadth-first search (search_parent recorded).
    int32_t CountHops(MacroNode* from, MacroNode* to);
    float StageWidth() const;
    float StageHeight() const;
};
