// Ground tile types: the texture sets (diffuse, normals, specular) painted on stage cells,
// each covering span x by span y cells, loaded once from "ground-tiles/" into one process-wide
// registry and found by id, following renamed ids through GROUND_TILE_MAPPINGS.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model_material.h"

class DMArray;
class DMNode;
class PhysicsMaterial;
struct dr_bitmap_t;

// Finds the physics material of a name, null for none. The physics area registers it before
// any tile is read; without it every tile reads as having no material.
typedef PhysicsMaterial* (*GroundTilePhysicsMaterialLookup)(const char* name);
void SetGroundTilePhysicsMaterialLookup(GroundTilePhysicsMaterialLookup lookup);

class GroundTileType {
public:
    // Renamed ids are followed at most this many steps; a longer or circular chain ends at
    // the placeholder.
    static const int kMaxMappingSteps = 32;

    // Reads every "ground-tiles/*.xml", then every diffuse image without a file, and
    // finishes each type.
    static void LoadAll();
    // The registered type with the id, after following GROUND_TILE_MAPPINGS of
    // "cobaltfern.xml"; an unknown id gets a placeholder type for the session.
    static GroundTileType* GetByName(const char* id);
    // The same with the mappings array given (null for none).
    static GroundTileType* GetByNameWithMappings(const char* id, const DMArray* mappings);
    // The registered type with exactly this id, or null.
    static GroundTileType* Find(const char* id);
    // A new empty type appended to the registry.
    static GroundTileType* Create(const char* id);
    static int GetCount();
    static GroundTileType* GetByIndex(int index);
    // Deletes every type (shutdown).
    static void DeleteAll();
    // Whether the tag text holds the word (delimited by the text's ends, " ", "," or ";").
    static bool TagTextHasWord(const char* text, const char* word);
    // The display name made from an id: "-" and "_" become spaces, the first letter upper case.
    static String DisplayNameFromId(const char* id);

    void ReadFromNode(const DMNode* node);
    void InitFromImage(const char* path);
    void Finish();

    String id;
    String name;
    int index = -1;
    dr_bitmap_t* diffuse = nullptr;
    dr_bitmap_t* normals = nullptr;
    dr_bitmap_t* specular = nullptr;
    int span_x = 1, span_y = 1;
    float z_offset = 0.0f;
    PhysicsMaterial* physics_material = nullptr;  // by name; null when absent or unknown
    ModelSurfaceMaterial material;
    float texture_scale[2] = {1, 1};
    bool skip_rendering = false;
    bool transparent = false;  // its diffuse has an alpha channel: kept out of the ground models
    char forced_tile_pattern_marker = 0;
    KeyValueStore key_values;
    float temperature_modifier = 0.0f;
    Tags tags;
};
