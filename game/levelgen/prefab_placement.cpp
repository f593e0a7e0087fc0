// Prefab placement: the requested prefabs first, then every remaining location.
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_type.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_random.h"
#include "game/levelgen/prefab_placer.h"

namespace {

// The fill step gives up after this many consecutive failures past it, or this many iterations.
const int32_t kFillFailureLimit = 100;
const int32_t kFillIterationLimit = 3000;
// The priority step gives up after this many failed passes.
const int32_t kPriorityAttemptLimit = 11;
// The priority step goes on while the next required type is one of the end rooms (above GRAVES).
const int32_t kLastNonPriorityType = TIP_TYPE_GRAVES;

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kFaintWhite[4] = {1.0f, 1.0f, 1.0f, 0.5f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

int32_t NowMilliseconds() { return dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0; }

const char* BiomeId(const LevelInstructions& level) { return level.biome ? level.biome->id.c_str() : ""; }

// The name of a corridor piece in messages: "open" .. "turn", empty for another value.
const char* PieceName(int32_t piece) {
    static const char* const kNames[] = {"open", "straight", "cap", "tcross", "xcross", "turn"};
    return piece >= PREFAB_PIECE_OPEN && piece <= PREFAB_PIECE_TURN ? kNames[piece - PREFAB_PIECE_OPEN] : "";
}

// The piece name in underlay file names; open prefabs have none.
const char* UnderlayName(int32_t piece) { return piece == PREFAB_PIECE_OPEN ? "" : PieceName(piece); }

const char* FileNameOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The reader options of prefabs and underlays: manifest, objects, cells and ground heights into
// the stage, the objects finished and started, new persistent ids (not a whole-stage load), and
// the height of the ground at the paste position.
void SetPasteOptions(StageDefinition* definition) {
    definition->read_manifest = true;
    definition->read_objects = true;
    definition->read_cells = true;
    definition->ground_heights = true;
    definition->keep_puids = false;
    definition->finish_objects = true;
    definition->start_objects = true;
    definition->terrain_placement_allowed = true;
    definition->place_on_terrain = true;
    definition->z_offset = 0.0f;
}

vec3_t At(float x, float y) { return vec3_t{x, y, 0.0f}; }

}  // namespace

void PrefabPlacer::PlacePrefabs(Stage* stage, LevelGenerator* generator) {
    if (!stage || !generator) return;
    next_location_id = 0;
    CollectLocations(stage);
    total_area = 0.0f;
    paste_count = 0;
    for (PrefabInfo* info : prefabs) info->placed_count = 0;
    PlaceRequestedPrefabs(stage, generator);
    FillLocations(stage, generator);
    generator->current.prefab_area = total_area;
}

void PrefabPlacer::ReportUnusedLootTips() {
    for (const PrefabLocation& location : locations) {
        for (const ActorType* type : location.loot_tips) {
            const String text = String::Format("failed to generate %s", type ? type->file_name.c_str() : "");
            AddLevelGenDeveloperMarker(text.c_str(), At(location.x, location.y), kRed);
        }
    }
}

bool PrefabPlacer::IsAvailable(const PrefabInfo& info, const LevelInstructions& level) const {
    if (info.placed_count >= info.max_per_stage || info.biome != level.biome) return false;
    return info.key_values->GetKeyValueInteger("min_diff_level", 0) <= level.base_difficulty &&
           info.key_values->GetKeyValueInteger("max_diff_level", 99999) >= level.base_difficulty;
}

int32_t PrefabPlacer::FirstRequiredPriority(const LevelInstructions& level, bool use_skip_list) const {
    for (int32_t type : priority) {
        if (use_skip_list && skip_list.Contains(type)) continue;
        if (level.required_features.Contains(type)) return type;
    }
    return TIP_TYPE_NONE;
}

void PrefabPlacer::PlaceRequestedPrefabs(Stage* stage, LevelGenerator* generator) {
    const LevelInstructions& level = generator->current;
    SERVICE_DEBUG("PIP: STARTED");

    // Each location's own request; locations that pastes add join the walk.
    for (int32_t i = 0; i < locations.Count(); i++) {
        const int32_t type = locations[i].required_type;
        if (type == TIP_TYPE_NONE) continue;
        Array<PrefabInfo*> candidates;
        for (PrefabInfo* info : prefabs) {
            if (IsAvailable(*info, level) && info->tip_type == type && info->piece_type == locations[i].piece_type &&
                info->cells_width == locations[i].width && info->cells_height == locations[i].height) {
                candidates.Add(info);
            }
        }
        if (candidates.Count() == 0) {
            SERVICE_DEBUG("  PIP: unable to find prefab for tip: %s %d - %d (tip reset)", GetPrefabTypeName(type),
                          locations[i].width, locations[i].height);
            locations[i].required_type = TIP_TYPE_NONE;
            continue;
        }
        PrefabInfo* chosen = candidates[LevelGenRandomIndex(&generator->random, 0, candidates.Count())];
        PlaceAtLocation(chosen, i, stage, generator);
        SERVICE_DEBUG("   PIP: fullfilled creation tip %s (%s) (loc size %d-%d)", GetPrefabTypeName(type),
                      chosen->path.c_str(), locations[i].width, locations[i].height);
        generator->MarkFeaturePlaced(type, 1);
    }

    // The most important required types, each at any location of its prefab's shape.
    int32_t type = FirstRequiredPriority(level, false);
    if (type == TIP_TYPE_NONE) return;
    priority_attempts = 0;
    do {
        Array<PrefabInfo*> candidates;
        for (PrefabInfo* info : prefabs) {
            if (IsAvailable(*info, level) && info->tip_type == type) candidates.Add(info);
        }
        bool placed = false;
        for (PrefabInfo* candidate : candidates) {
            const int32_t at = ChooseLocationForPrefab(*candidate, generator);
            if (at < 0) {
                SERVICE_DEBUG("  PIP Warning: unable to find location for prefab with class: %s",
                              GetPrefabTypeName(type));
                continue;
            }
            PlaceAtLocation(candidate, at, stage, generator);
            SERVICE_DEBUG("  PIP: fullfilled request %s prefab size %d %d (loc size %d-%d)", GetPrefabTypeName(type),
                          candidate->cells_width, candidate->cells_height, locations[at].width, locations[at].height);
            generator->MarkFeaturePlaced(type, 1);
            placed = true;
            break;
        }
        if (!placed) {
            if (candidates.Count() == 0) SERVICE_DEBUG("  PIP: Failed to find prefab with class: %s", GetPrefabTypeName(type));
            SERVICE_DEBUG("  PIP: Failed to fullfill priority requirement: %s", GetPrefabTypeName(type));
            priority_attempts++;
            if (priority_attempts >= kPriorityAttemptLimit) {
                generator->ReportGenerationFailure(
                    String::Format("PIP: failed prefab priorityplacement - last item: %s, seed: %d, biome: %s",
                                   GetPrefabTypeName(type), level.seed, BiomeId(level))
                        .c_str());
                return;
            }
        }
        type = FirstRequiredPriority(level, false);
    } while (type > kLastNonPriorityType);
}

int32_t PrefabPlacer::ChooseLocationForPrefab(const PrefabInfo& info, LevelGenerator* generator) {
    Array<int32_t> free;
    for (int32_t i = 0; i < locations.Count(); i++) {
        const PrefabLocation& location = locations[i];
        if (!location.used && location.piece_type == info.piece_type && location.height == info.cells_height &&
            location.width == info.cells_width) {
            free.Add(i);
        }
    }
    if (free.Count() == 0) return -1;
    return free[LevelGenRandomIndex(&generator->random, 0, free.Count())];
}

void PrefabPlacer::FillLocations(Stage* stage, LevelGenerator* generator) {
    const LevelInstructions& level = generator->current;
    wanted_feature = FirstRequiredPriority(level, false);
    skip_list.Clear();
    fill_failures = 0;
    fill_iterations = 0;
    for (;;) {
        Array<int32_t> free;
        for (int32_t i = 0; i < locations.Count(); i++) {
            if (!locations[i].used) free.Add(i);
        }
        if (free.Count() == 0) return;
        const int32_t at = free[LevelGenRandomIndex(&generator->random, 0, free.Count())];

        PrefabInfo* chosen = ChooseFillPrefab(at, wanted_feature, true, generator);
        if (!chosen && locations[at].piece_type == PREFAB_PIECE_OPEN) {
            chosen = ChooseFillPrefab(at, wanted_feature, false, generator);
        }
        if (chosen) {
            // The type the pasted prefab provides is the one placed: the wanted feature when the
            // location asked for nothing, the location's own type otherwise.
            generator->MarkFeaturePlaced(chosen->tip_type, 1);
            PlaceAtLocation(chosen, at, stage, generator);
            SERVICE_DEBUG("BIP Fullfilled feature %s - cleared skip array if any", GetPrefabTypeName(wanted_feature));
            skip_list.Clear();
            wanted_feature = FirstRequiredPriority(level, false);
            fill_failures = 0;
        } else {
            SERVICE_DEBUG("BIP Warning: to find prefab %dx%d (%s) %s required prefab feature:%s", locations[at].width,
                          locations[at].height, PieceName(locations[at].piece_type), BiomeId(level),
                          GetPrefabTypeName(wanted_feature));
            if (wanted_feature != TIP_TYPE_NONE) {
                SERVICE_DEBUG("BIP adding feature %s into skip list for now, getting new feature",
                              GetPrefabTypeName(wanted_feature));
                skip_list.Add(wanted_feature);
                wanted_feature = FirstRequiredPriority(level, true);
            }
            if (fill_failures++ >= kFillFailureLimit) {
                generator->ReportGenerationFailure(
                    String::Format("More than 100 null prefabs randomized, something is wrong, aborting interior step. "
                                   "Seeking for: %s Location requirement: %s (seed %d, biome %s)",
                                   GetPrefabTypeName(wanted_feature), GetPrefabTypeName(locations[at].required_type),
                                   level.seed, BiomeId(level))
                        .c_str());
                AddLevelGenTextMarker("NO PREFAB FOUND FOR LOCATION", At(locations[at].x, locations[at].y), kFaintWhite);
                SERVICE_DEBUG("Suitable sizes in theme");
                return;
            }
        }
        if (fill_iterations == kFillIterationLimit) {
            const String text = String::Format("%d Failed adding prefabs after thousands of iterations size %d-%d %s",
                                               NowMilliseconds(), locations[at].height, locations[at].width,
                                               BiomeId(level));
            generator->ReportGenerationFailure(text.c_str());
            return;
        }
        fill_iterations++;
    }
}

PrefabInfo* PrefabPlacer::ChooseFillPrefab(int32_t location_index, int32_t wanted, bool exact,
                                           LevelGenerator* generator) {
    const LevelInstructions& level = generator->current;
    if (!BiomeDatabase::GetBiome(level.biome ? level.biome->id.c_str() : nullptr)) return nullptr;
    const PrefabLocation& location = locations[location_index];
    const int32_t sought = location.required_type != TIP_TYPE_NONE ? location.required_type : wanted;
    Array<PrefabInfo*> candidates;
    for (PrefabInfo* info : prefabs) {
        if (!IsAvailable(*info, level) || info->tip_type != sought || info->piece_type != location.piece_type) continue;
        const bool fits = exact ? info->cells_width == location.width && info->cells_height == location.height
                                : info->cells_width <= location.width && info->cells_height <= location.height;
        if (fits) candidates.Add(info);
    }
    if (candidates.Count() == 0) return nullptr;
    SERVICE_DEBUG("Randomizing from %d options (class %d, size %dx%d)", candidates.Count(), wanted, location.width,
                  location.height);
    return candidates[LevelGenRandomIndex(&generator->random, 0, candidates.Count())];
}

void PrefabPlacer::PlaceAtLocation(PrefabInfo* info, int32_t location_index, Stage* stage, LevelGenerator* generator) {
    total_area += static_cast<float>(info->cells_width * info->cells_height);
    // Open prefabs turn by 0, 90 or 180 degrees; corridor pieces follow their location.
    const float angle = info->piece_type == PREFAB_PIECE_OPEN
                            ? static_cast<float>(LevelGenRandomIndex(&generator->random, 0, 3) * (M_PI / 2.0))
                            : locations[location_index].angle;
    const float a = locations[location_index].x - static_cast<float>(info->cells_width * 30);
    const float b = locations[location_index].y - static_cast<float>(info->cells_height * 30);
    // The paste may add locations, so the location is found by index again afterwards.
    PastePrefab(info, a, b, angle, locations[location_index].group_id, stage, generator);
    PrefabLocation& location = locations[location_index];
    location.used = true;
    paste_count++;
    info->placed_count++;

    if (info->piece_type == PREFAB_PIECE_OPEN) return;
    const String underlay = String::Format("stages/biomes/%s/underlay/%dx%d-%s.xml", BiomeId(generator->current),
                                           location.width, location.height, UnderlayName(info->piece_type));
    if (!FileExists(underlay.c_str())) return;
    SERVICE_DEBUG("Found %s", underlay.c_str());
    if (!TextEndsWith(info->path.c_str(), "xml")) return;
    if (DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(underlay.c_str())) {
        StageDefinition definition(stage);
        SetPasteOptions(&definition);
        definition.ReadDatabaseContent(database, a, b, angle);
    }
}

void PrefabPlacer::PastePrefab(PrefabInfo* info, float a, float b, float angle, int32_t group_id, Stage* stage,
                               LevelGenerator* generator) {
    if (info->floor_overwrite) {
        const int32_t first_x = static_cast<int32_t>(std::lround(a / 60.0f));
        const int32_t first_y = static_cast<int32_t>(std::lround(b / 60.0f));
        for (int32_t i = 0; i < info->cells_width; i++) {
            for (int32_t j = 0; j < info->cells_height; j++) {
                StageCell* cell = stage->GetCell(first_x + i, first_y + j);
                if (cell) stage->SetGroundTile(first_x + i, first_y + j, nullptr, cell->tile_angle, cell->tile_scale, nullptr);
            }
        }
    }

    const char* path = info->path.c_str();
    // "xml" names a path of at least 4 characters, "stage" one of at least 6.
    const size_t length = strlen(path);
    const bool xml = length >= 4 && TextEndsWith(path, "xml");
    const bool binary = length >= 6 && TextEndsWith(path, "stage");
    if (!xml && !binary) {
        SERVICE_LOG(2, "Unknown stage format in file '%s'", path);
        return;
    }
    StageDefinition definition(stage);
    SetPasteOptions(&definition);
    bool pasted = false;
    if (xml) {
        DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(path);
        pasted = database && definition.ReadDatabaseContent(database, a, b, angle);
        // Edited prefabs are read afresh at the next paste.
        if (database && IsDeveloperMode()) DataManager::GetProgramInstance().UnloadDatabase(database);
    } else {
        BinaryContainer container;
        if (container.LoadFromFile(path)) {
            pasted = definition.ReadContainerContent(&container, a, b, angle);
            container.Close();
        }
    }
    if (pasted && IsDeveloperMode()) AddLevelGenDeveloperMarker(FileNameOf(path), At(a, b), kWhite);

    // The objects the paste made, checked alive one by one: a treasure may remove objects.
    const int32_t paste_group = paste_count;
    for (const StageDefinitionEntry& entry : definition.created) {
        StageObject* object = entry.object;
        if (!object || object->serial == 0 || object->serial != entry.serial) continue;
        object->key_values.SetKeyValueInteger("paste_group", paste_group);
        object->key_values.SetKeyValueInteger("prefab_loc_group_id", group_id);
        if (strcmp(object->GetId(), "prefab_location") == 0) {
            SERVICE_DEBUG("pasted a prefab marker, adding to list");
            AddLocation(object, group_id);
        } else if (strcmp(object->GetId(), "treasure") == 0) {
            SERVICE_DEBUG("pasted a treasure marker");
            generator->PlaceTreasure(stage, object);
        }
    }
}
