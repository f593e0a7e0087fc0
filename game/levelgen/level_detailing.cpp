// Level detailing: the biomes' detailing lists, the areas of a stage's markers and the pieces
// placed in them.
#include "game/levelgen/level_detailing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/collider_model.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_modifiers.h"
#include "game/levelgen/level_random.h"
#include "game/levelgen/prefab_placer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

float AttributeFloat(const DMNode* node, const char* key, float default_value) {
    const char* text = node->GetValue(key);
    return text ? static_cast<float>(atof(text)) : default_value;
}

// The entry's actor, or else its prefab, at (x, y, 0) turned by angle.
void PlaceEntry(Stage* stage, const DetailEntry& entry, float x, float y, float angle) {
    if (entry.actor_type) {
        stage->CreateActor(entry.actor_type, vec3_t{x, y, 0.0f}, angle);
    } else {
        stage->LoadPrefab(entry.prefab.c_str(), x, y, angle);
    }
}

// One piece in the middle of the area.
void PlaceSinglePiece(Stage* stage, const DetailEntry& entry, const DetailArea& area, MersenneTwister* random) {
    float angle = random->RandomFloat(0.0f, kTwoPi);
    if (entry.cardinal) angle = static_cast<float>(LevelGenRandomIndex(random, 0, 3)) * kPi;
    PlaceEntry(stage, entry, area.x, area.y, angle);
}

// The area angle on the 16-bit circle, in [-pi, pi].
float SixteenBitAngle(float angle) {
    const int64_t steps = static_cast<int64_t>(angle * 65536.0f / kTwoPi) & 0xffff;
    float theta = static_cast<float>(steps) * kTwoPi / 65536.0f;
    if (theta > kPi) theta -= kTwoPi;
    if (theta < -kPi) theta += kTwoPi;
    return theta;
}

// Cells of the pitch max(width, height) x 1.1 over the area, each used when its density draw
// passes, turned with the area; then every used cell gets a piece.
void PlaceScatteredGrid(Stage* stage, const DetailEntry& entry, const DetailArea& area, MersenneTwister* random) {
    const float pitch = std::max(entry.width, entry.height) * 1.1f;
    const int32_t columns = static_cast<int32_t>(std::floor(area.width / pitch));
    if (columns <= 0) return;
    const int32_t rows = static_cast<int32_t>(std::floor(area.height / pitch));
    if (rows <= 0) return;
    const float row_step = area.height / static_cast<float>(rows);
    const float column_step = area.width / static_cast<float>(columns);
    const float y0 = area.y - area.height / 2.0f + row_step / 2.0f;
    const float x0 = area.x - area.width / 2.0f + column_step / 2.0f;
    const float theta = SixteenBitAngle(area.angle);
    const float c = std::cos(theta), s = std::sin(theta);

    Array<float> points;  // x, y pairs
    for (int32_t j = 0; j < columns; j++) {
        for (int32_t k = 0; k < rows; k++) {
            const float u = random->RandomFloat(0.0f, 1.0f);
            if (!(u > entry.density)) continue;
            const float cx = area.x - (x0 + static_cast<float>(j) * column_step);
            const float cy = area.y - (y0 + static_cast<float>(k) * row_step);
            points.Add(area.x + cx * c - cy * s);
            points.Add(area.y + cx * s + cy * c);
        }
    }
    for (int32_t i = 0; i + 1 < points.Count(); i += 2) {
        float angle = static_cast<float>(LevelGenRandomIndex(random, 0, 6));
        if (entry.cardinal) angle = static_cast<float>(LevelGenRandomIndex(random, 0, 3)) * kPi;
        PlaceEntry(stage, entry, points[i], points[i + 1], angle);
    }
}

// An entry of the biome with a chance that fits an area of that larger side. One without a
// size never is: its grid would have a pitch of 0.
bool IsCandidate(const DetailEntry& entry, const Biome* biome, float area_side) {
    return entry.biome == biome && entry.chance >= 1 && std::max(entry.width, entry.height) > 0.0f &&
           std::min(entry.width, entry.height) < area_side;
}

DetailArea ReadArea(SOMarker* marker, bool treasure) {
    DetailArea area;
    area.shape = marker->collider.kind;
    area.x = marker->transform.stage_position[0];
    area.y = marker->transform.stage_position[1];
    area.z = marker->transform.stage_position[2];
    area.angle = marker->transform.GetStageAngle();
    if (area.shape == MarkerCollider::kCylinder) {
        area.radius = marker->collider.radius;
        area.width = area.height = 2.0f * area.radius;
        area.area = kPi * area.radius * area.radius;
    } else {
        // The collider keeps the box's full size.
        area.width = marker->collider.box_size[0];
        area.height = marker->collider.box_size[1];
        area.area = area.width * area.height;
    }
    if (marker->key_values.FindKeyValueInteger("prefab_loc_group_id")) {
        const int32_t id = marker->key_values.GetKeyValueInteger("prefab_loc_group_id", 0);
        area.location = LevelGenerator::Get().prefab_placer.FindLocationByGroupId(id);
    }
    area.is_treasure = treasure ? 1 : 0;
    return area;
}

// The last loot tip the area's location still owes, at the area's position; true when it was
// created (the type then leaves the list).
bool PlaceOwedLootTip(Stage* stage, const DetailArea& area) {
    if (!area.location || area.location->loot_tips.Count() == 0) return false;
    Array<ActorType*>& tips = area.location->loot_tips;
    ActorType* type = tips[tips.Count() - 1];
    if (type) type = ActorType::GetLoadedActorType(type->GetFileName());
    if (!stage->CreateActor(type, vec3_t{area.x, area.y, area.z}, 0.0f)) return false;
    tips.RemoveAt(tips.Count() - 1);
    return true;
}

}  // namespace

void LevelGenerationDetailing::OnEngineOneTimeInitializationComplete() {
    SERVICE_DEBUG("LevelGenerationDetailing::OnEngineOneTimeInitializationComplete start");
    entries.Clear();
    for (int32_t b = 0; b < BiomeDatabase::GetBiomeCount(); b++) {
        Biome* biome = BiomeDatabase::GetBiomeAt(b);
        DMDatabase database;
        database.Load(biome->file.c_str());
        const DMArray* list = database.FindArray("detailing");
        if (!list) continue;
        for (int32_t i = 0; i < list->GetNodeCount(); i++) {
            const DMNode* node = list->GetNodeAt(i);
            const char* id = node->GetId();
            if (!id) continue;
            DetailEntry entry;
            if (strstr(id, "actors")) {
                entry.actor_type = ActorType::LoadActorType(id);
                if (entry.actor_type) {
                    // The type's bounding box is its collider's.
                    ColliderBounds bounds;
                    entry.actor_type->collider.GetBounds(&bounds);
                    entry.width = 2.0f * bounds.half_extents[0];
                    entry.height = 2.0f * bounds.half_extents[1];
                }
            } else if (strstr(id, "stages/prefabs")) {
                entry.prefab = id;
                entry.width = AttributeFloat(node, "width", 2.0f);
                entry.height = AttributeFloat(node, "height", 2.0f);
            }
            entry.area = entry.width * entry.height;
            entry.density = AttributeFloat(node, "density", 0.025f);
            const char* chance = node->GetValue("chance");
            entry.chance = chance ? static_cast<int32_t>(atoi(chance)) : 1;
            const char* align = node->GetValue("align");
            entry.cardinal = align && strcmp(align, "CARDINAL") == 0;
            if (!entry.actor_type && entry.prefab.IsEmpty()) continue;
            // Without a size the grid's pitch would be 0 and its columns endless: such an entry
            // is never usable.
            if (!(std::max(entry.width, entry.height) > 0.0f)) {
                SERVICE_LOG(1, "Detailing entry %s of biome %s has no size and is left out", id, biome->id.c_str());
                continue;
            }
            entry.biome = biome;
            entries.Add(entry);
        }
    }
    initialized = true;
    SERVICE_DEBUG("LevelGenerationDetailing::OnEngineOneTimeInitializationComplete end");
}

void LevelGenerationDetailing::PlaceDetails(Stage* stage, const LevelInstructions& instructions) {
    areas.Clear();
    if (!stage) return;
    for (int32_t i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
        StageObject* object = stage->GetStageObject(SO_TYPE_MARKER, i);
        if (!object) continue;
        const char* id = object->GetId();
        const bool treasure = strcmp(id, "treasure") == 0;
        if (!treasure && strcmp(id, "detailing") != 0) continue;
        areas.Add(ReadArea(static_cast<SOMarker*>(object), treasure));
    }

    MersenneTwister* random = &LevelGenerator::Get().random;
    const char* biome_id = instructions.biome ? instructions.biome->id.c_str() : nullptr;
    for (int32_t i = 0; i < areas.Count(); i++) {
        const DetailArea& area = areas[i];
        if (area.is_treasure) continue;
        if (PlaceOwedLootTip(stage, area)) continue;
        if (LevelModifiers::VetoDetail(&area)) continue;
        DetailEntry* entry = ChooseEntry(biome_id, area);
        if (!entry) continue;
        if (area.area / entry->area < 2.0f) {
            PlaceSinglePiece(stage, *entry, area, random);
        } else {
            PlaceScatteredGrid(stage, *entry, area, random);
        }
    }
}

DetailEntry* LevelGenerationDetailing::ChooseEntry(const char* biome_id, const DetailArea& area) {
    const Biome* biome = BiomeDatabase::GetBiome(biome_id);
    if (!biome) return nullptr;
    const float area_side = std::max(area.width, area.height);
    // Each candidate counts chance times: a draw over the summed weights.
    int64_t total = 0;
    for (const DetailEntry& entry : entries) {
        if (IsCandidate(entry, biome, area_side)) total += entry.chance;
    }
    if (total == 0) return nullptr;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    int64_t drawn = LevelGenRandomIndex(&LevelGenerator::Get().random, 0, count);
    for (DetailEntry& entry : entries) {
        if (!IsCandidate(entry, biome, area_side)) continue;
        if (drawn < entry.chance) return &entry;
        drawn -= entry.chance;
    }
    return nullptr;
}
