// The level creation pipeline: the stage of one level built from its instructions (a layout or
// the macro plan, lights, fog and water), then populated (per-actor and marker steps, prefabs,
// culling groups, end objects, detailing, enemies) and cleared of its generation markers; and
// the choice of the players' start markers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/features.h"
#include "engine/core/service_messages.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "engine/data/profile.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/engine_settings.h"
#include "framework/services/game_settings.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_check.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_modifiers.h"
#include "game/levelgen/level_random.h"
#include "tools/debug/crash_info.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

const char kWeaponRackType[] = "actors/interactive/weapon-rack.xml";
const char kPerkType[] = "actors/interactive/perk-skeleton.xml";
const char kChestType[] = "actors/interactive/chest-treasure.xml";
const char kArmorType[] = "actors/interactive/armor.xml";
const char kDeedType[] = "actors/interactive/deed.xml";
const char kWinchType[] = "actors/interactive/interactive-winch.xml";
const char kWaterScript[] = "scripts/level-generation/gx-gen-utils.nut";
const char kWaterPlaneType[] = "actors/misc/water-plane-green.xml";
const char kExitCommand[] = "exit_marker_reached";
// The players' capability that lets armour be found as treasure.
constexpr int32_t kArmorCapability = 8;

bool IsType(const SOActor* actor, const char* type_name) {
    const ActorType* type = actor ? actor->GetActorType() : nullptr;
    return type && strcmp(type->GetFileName(), type_name) == 0;
}

bool IsExitInteraction(const ActorInteraction* interaction) {
    return interaction && IsCommandWord(&interaction->command_to_send_to_activator_actor, kExitCommand);
}

const char kRedGateType[] = "actors/interactive/gate-catacomb-locked-red.xml";
const char kRedKeyType[] = "actors/keys/key-red.xml";

// The red key was owed to a place of the level and neither the place nor an enemy there took it.
bool IsRedKeyLeftOver(const PrefabPlacer& placer) {
    for (const PrefabLocation& location : placer.locations) {
        for (const ActorType* type : location.loot_tips) {
            if (type && strcmp(type->GetFileName(), kRedKeyType) == 0) return true;
        }
    }
    return false;
}

// A red gate whose key is nowhere to be found stands raised and lets the players through, so
// that the way to the exit stays open.
void RaiseRedGates(Stage* stage) {
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || actor->serial == 0 || !IsType(actor, kRedGateType)) continue;
        actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
        for (ActorInteraction* interaction : actor->interactions) interaction->enabled = false;
        actor->PlayAnimation("opened");
        SERVICE_LOG(1, "The red key could not be placed: the red gate at %.0f,%.0f stands open.",
                    static_cast<double>(actor->transform.stage_position[0]),
                    static_cast<double>(actor->transform.stage_position[1]));
    }
}

// A new living actor of the type where the object stands, turned as it is; null when there is
// no type or it cannot be made.
SOActor* CreateActorAt(Stage* stage, ActorType* type, const StageObject* at) {
    const float* p = at->transform.stage_position;
    return stage ? stage->CreateActor(type, vec3_t{p[0], p[1], p[2]}, at->transform.GetStageAngle()) : nullptr;
}

// The actor type a type names in its own key values, or null.
ActorType* TypeKeyValueActorType(const SOActor* actor, const char* key) {
    const ActorType* type = actor->GetActorType();
    return type ? static_cast<ActorType*>(type->custom_key_values.GetKeyValueActorType(key, nullptr)) : nullptr;
}

// The horizontal radius of an actor: its collider's when it has one, else its bounds'.
float ActorRadius(const SOActor* actor) {
    if (actor->collider_bounds.collider && actor->actor_type &&
        actor->actor_type->collider.type > ColliderModel::TYPE_NONE) {
        return actor->collider_bounds.radius_xy;
    }
    return actor->bounds[3];
}

Array<SOActor*> AllActors(Stage* stage) {
    Array<SOActor*> actors;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        if (SOActor* actor = stage->GetActorByIndex(i)) actors.Add(actor);
    }
    return actors;
}

Array<StageObject*> AllMarkers(Stage* stage) {
    Array<StageObject*> markers;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
        if (StageObject* marker = stage->GetStageObject(SO_TYPE_MARKER, i)) markers.Add(marker);
    }
    return markers;
}

// Deletes every marker whose id is the text.
void DeleteMarkersWithId(Stage* stage, const char* id) {
    for (StageObject* marker : AllMarkers(stage)) {
        if (strcmp(marker->GetId(), id) == 0) stage->DeleteStageObject(marker);
    }
}

// A ground cell whose tile is drawn.
bool HasRenderedGround(const StageCell* cell) {
    return cell && cell->tile_type && !cell->tile_type->skip_rendering;
}

// A value in [0, 1] of the level's scatter stream: decoration that repeats with the level's
// seed and leaves the main stream's draws as they are.
float ScatterUnit() { return LevelGenUnit(&LevelGenerator::Get().scatter); }

// A dirt decal on the ground in front of a wall, when the ground there and at the wall is drawn.
void AddWallDecal(Stage* stage, SOActor* wall) {
    const float* p = wall->transform.stage_position;
    if (!(p[2] > -1.0f && p[2] < 1.0f)) return;
    if (!HasRenderedGround(stage->GetCellByCoordinates(p[0], p[1]))) return;
    const float distance = std::fmin(ActorRadius(wall), 60.0f);
    const float direction = wall->transform.GetStageAngle() - kPi / 2.0f;
    const float x = p[0] + std::cos(direction) * distance;
    const float y = p[1] + std::sin(direction) * distance;
    if (!stage->IsPositionInsideStage(x, y) || !HasRenderedGround(stage->GetCellByCoordinates(x, y))) return;
    const float r1 = ScatterUnit();
    const float r2 = ScatterUnit();
    const float r3 = ScatterUnit();
    StageObjectCreateInfo info;
    info.type = SO_TYPE_DECAL;
    info.position[0] = x;
    info.position[1] = y;
    info.position[2] = p[2];
    info.angles[2] = r1 * 2.0f * kPi;
    info.scale = 0.7f + 0.3f * r2;
    SODecal* decal = static_cast<SODecal*>(stage->CreateStageObject(info));
    if (!decal) return;
    decal->decal_type = DecalType::GetTypeById("dirt-gritty-01");
    const float colour[4] = {1.0f, 1.0f, 1.0f, 0.8f + 0.2f * r3};
    for (int i = 0; i < 4; i++) decal->color[i] = colour[i];
    stage->FinishStageObjectCreation(decal, true);
}

// The stage's bitmap key value: a copy of the biome's, else the named default bitmap.
void SetStageBitmap(Stage* stage, const char* key, const Biome* biome, const char* default_name) {
    stage->key_values.RemoveKeyValue(key);
    const KeyValueBitmap* from_biome = biome ? biome->key_values.FindKeyValueBitmap(key) : nullptr;
    if (from_biome) {
        stage->key_values.CopyOrAddKeyValue(from_biome);
    } else {
        stage->key_values.CreateKeyValue(key, KEY_VALUE_TYPE_BITMAP, default_name);
    }
}

SOLight* CreateDirectionalLight(Stage* stage, const float colour[3], const vec3_t& angles_in_degrees) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    info.angles[0] = angles_in_degrees.x * kDegrees;
    info.angles[1] = angles_in_degrees.y * kDegrees;
    info.angles[2] = angles_in_degrees.z * kDegrees;
    SOLight* light = static_cast<SOLight*>(stage->CreateStageObject(info));
    if (!light) return nullptr;
    light->light_type = LIGHT_TYPE_DIRECTIONAL;
    for (int i = 0; i < 3; i++) light->color[i] = colour[i];
    light->intensity = 1.0f;
    return light;
}

// The script of a biome or of generation, run in a machine of its own that is released after.
// Biome files may come from mods: a path outside the game's content is reported and not run.
void RunScriptFile(const char* vm_name, const char* path, const char* caller) {
    if (!CheckScriptPath(path, caller)) return;
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM(vm_name);
    if (!vm) return;
    scripts.ExecFile(vm, path);
    scripts.DestroyVM(vm);
}

void MakeWater(const Biome* biome, MersenneTwister* random) {
    const int32_t min_level = biome->key_values.GetKeyValueInteger("make_water_with_min_level", 0);
    if (min_level <= 0) return;
    const int32_t max_level = biome->key_values.GetKeyValueInteger("make_water_with_max_level", 210);
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("watermaker");
    const int32_t level = LevelGenRandomIndex(random, min_level, max_level);
    if (!vm) return;
    scripts.ExecFile(vm, kWaterScript);
    const SQInteger top = scripts.BeginCall(vm, "MakeWaterLayers");
    sq_pushstring(vm, kWaterPlaneType, -1);
    sq_pushinteger(vm, level);
    scripts.CallFunction(vm, 2);
    sq_settop(vm, top);
    scripts.DestroyVM(vm);
}

const char* ProfileTutorialAck() {
    const Profile* profile = Profile::GetCurrent();
    return profile ? profile->GetValue("tutorial", "done", "ack") : nullptr;
}

// The "feature missing" line of each feature the level still requires.
void ReportMissingFeatures(const LevelInstructions& level) {
    for (int32_t type : level.required_features) {
        SERVICE_LOG(2, "feature missing: %s , base layout: %s, seed: %d", GetPrefabTypeName(type),
                    level.base_layout_name.c_str(), static_cast<int>(level.seed));
    }
}

// The levels the instructions lead to, with whether an exit was bound to each before the first
// try: a failed try's exits are bound again by the next.
struct ExitBindings {
    explicit ExitBindings(const LevelInstructions& level) {
        for (LevelInstructions* next : level.next_levels) {
            if (next) bound.Add(next->exit_bound);
            levels.Add(next);
        }
    }
    void Restore() const {
        for (int i = 0, b = 0; i < levels.Count(); i++) {
            if (levels[i]) levels[i]->exit_bound = bound[b++];
        }
    }
    Array<LevelInstructions*> levels;
    Array<int32_t> bound;
};

}  // namespace

void LevelGenerator::GenerateAndEnter(Stage* stage, const LevelInstructions& instructions) {
    const bool generated = stage && (instructions.mode == LEVEL_MODE_PROCEDURAL ||
                                     (instructions.mode == LEVEL_MODE_LAYOUT && instructions.layout));
    const int32_t tries = generated ? kGenerationAttempts : 1;
    const ExitBindings bindings(instructions);
    LevelInstructions attempt = instructions;
    for (int32_t t = 0; t < tries; t++) {
        attempt.seed = instructions.seed + t * kRetrySeedStride;
        retry_possible = t + 1 < tries;
        generation_failures.Clear();
        if (t > 0) bindings.Restore();
        BuildLevel(stage, attempt);
        String problems;
        for (const String& failure : generation_failures) problems.AppendFormat("%s; ", failure.c_str());
        if (generated) problems.AppendFormat("%s", CheckGeneratedLevel(stage, current).c_str());
        const char* biome = current.biome ? current.biome->id.c_str() : "";
        if (!problems.IsEmpty() && retry_possible) {
            SERVICE_LOG(1, "Level generation: seed %d (biome %s, base %s) failed its check: %s; trying seed %d",
                        attempt.seed, biome, current.base_layout_name.c_str(), problems.c_str(),
                        attempt.seed + kRetrySeedStride);
            continue;
        }
        if (!problems.IsEmpty()) {
            SERVICE_LOG(2, "Level generation: no try of the level of seed %d (biome %s) passed its check; the last: %s",
                        instructions.seed, biome, problems.c_str());
        } else if (t > 0) {
            SERVICE_LOG(1, "Level generation: the level of seed %d was built from seed %d", instructions.seed,
                        attempt.seed);
        }
        // The level keeps its own seed; the enemies are placed only for the try that is kept
        // (the check does not depend on them).
        built_seed = current.seed;
        current.seed = instructions.seed;
        FinishLevel(stage);
        break;
    }
    retry_possible = false;
}

void LevelGenerator::ReportGenerationFailure(const char* text) {
    if (!text) return;
    generation_failures.Add(String(text));
    if (retry_possible) {
        SERVICE_LOG(1, "%s", text);
    } else {
        SERVICE_POPUP(2, "%s", text);
    }
}

void LevelGenerator::BuildLevel(Stage* stage, const LevelInstructions& instructions) {
    current = instructions;
    SeedRandom(static_cast<uint32_t>(current.seed));
    SERVICE_DEBUG("GenerateAndEnter()");
    hard_level_chest_placed = false;
    if (!stage) return;

    if (current.mode == LEVEL_MODE_PROCEDURAL) {
        Biome* biome = current.biome;
        char context[512];
        snprintf(context, sizeof(context), "generating proc level seed %d, biome %s", static_cast<int>(current.seed),
                 biome ? biome->id.c_str() : "");
        CrashInfo::Instance().SetContext(context);

        KeyValueStore base_values;
        const char* base = biome ? biome->procedural_base.c_str() : "";
        bool initialised = false;
        if (*base) {
            // The procedural base is the level's base layout: "feature missing" names it.
            current.base_layout_name = base;
            DMDatabase database;
            database.Load(base);
            if (const DMArray* info = database.FindArray("INFO")) {
                if (const DMNode* node = info->FindNode("key_values")) base_values.ReadFromNode(node);
                const char* width = info->GetNodeValue("cells_width", "value");
                const char* height = info->GetNodeValue("cells_height", "value");
                stage->Initialize(width ? static_cast<int32_t>(strtol(width, nullptr, 10)) : 10,
                                  height ? static_cast<int32_t>(strtol(height, nullptr, 10)) : 10, false, 2);
                stage->PasteStageFile(base, nullptr, false, 0.0f, 0.0f, kPi);
                initialised = true;
            } else {
                // Without its INFO the base cannot size the stage: the plan gets the standard
                // stage instead of whatever was loaded before.
                SERVICE_LOG(1, "procedural base %s has no INFO array; generating on a 60 x 60 stage", base);
            }
        }
        if (!initialised) stage->Initialize(60, 60, false, 2);

        if (biome) MakeWater(biome, &random);
        current.generator_margin = base_values.GetKeyValueInteger("margin_for_generator", 0);
        SetUpLighting(stage);
        macro.Generate(stage, current);
        base_values.Clear();
    } else {
        char context[512];
        snprintf(context, sizeof(context), "entering level seed %d, layout %s", static_cast<int>(current.seed),
                 current.layout ? current.layout->path.c_str() : "");
        CrashInfo::Instance().SetContext(context);
        if (LayoutInfo* layout = current.layout) {
            const char* path = layout->path.c_str();
            current.base_layout_name = path;
            stage->Initialize(static_cast<int32_t>(layout->width), static_cast<int32_t>(layout->height), false, 2);
            const int32_t flip = LevelGenRandomIndex(&random, 0, 2);
            DMDatabase database;
            database.Load(path);
            if (const DMArray* info = database.FindArray("INFO")) {
                if (const DMNode* node = info->FindNode("key_values")) stage->key_values.ReadFromNode(node);
            }
            stage->PasteStageFile(path, nullptr, false, 0.0f, 0.0f, flip == 1 ? 0.0f : kPi);
            if (layout->layout_class == LEVEL_LAYOUT_CHALLENGE) MarkFeaturePlaced(TIP_TYPE_CHALLENGE_LEVEL, 1);
            SERVICE_DEBUG("base layout %s", path);
            stage->SetAmbientLight(layout->ambient_r, layout->ambient_g, layout->ambient_b);
        } else {
            // A hand-made level keeps the stage as loaded; its file is the level's base.
            current.base_layout_name = current.stage_path;
        }
    }
    PlaceLevelContent(stage);
}

void LevelGenerator::SetUpLighting(Stage* stage) {
    if (!stage) return;
    const Biome* biome = current.biome;
    static const KeyValueStore kNoValues;
    const KeyValueStore& values = biome ? biome->key_values : kNoValues;

    stage->key_values.SetKeyValueString("ground_material_tags", "GROUND_TEXTURE_DETAILED");
    SetStageBitmap(stage, "ground_detail_texture", biome, "textures/ground-ornate-large-3.png");
    SetStageBitmap(stage, "sky_reflection", nullptr, "models/textures/water-reflection-generic.jpg");
    // The biome's "ambient_light" colour keeps its levels readable; the dusky purple without one.
    const color_t ambient = values.GetKeyValueColor("ambient_light", color_t{0.22f, 0.12f, 0.20f, 1.0f});
    stage->SetAmbientLight(ambient.r, ambient.g, ambient.b);

    const float main_colour[3] = {0.19f, 0.78f, 0.99f};
    if (SOLight* main_light =
            CreateDirectionalLight(stage, main_colour, values.GetKeyValueFloat3("mainlight_angles", vec3_t{90, 0, 272}))) {
        main_light->intensity = values.GetKeyValueFloat("mainlight_intensity", 1.0f);
        main_light->shadow_method = SHADOW_METHOD_NO_SHADOWS;
        stage->FinishStageObjectCreation(main_light, true);
    }
    const float shadow_colour[3] = {1.0f, 0.65f, 0.25f};
    if (SOLight* shadow_light = CreateDirectionalLight(stage, shadow_colour,
                                                       values.GetKeyValueFloat3("shadowlight_angles", vec3_t{45, 6, 90}))) {
        shadow_light->intensity = values.GetKeyValueFloat("shadowlight_intensity", 0.7f);
        shadow_light->shadow_method = SHADOW_METHOD_SHADOW_MAP;
        shadow_light->shadow_intensity = values.GetKeyValueFloat("shadowlight_shadowintensity", 1.0f);
        stage->FinishStageObjectCreation(shadow_light, true);
    }
}

void LevelGenerator::ApplyBiomeFog(Stage* stage) {
    if (!stage || stage->key_values.GetKeyValueBoolean("fog_enabled", false)) return;
    const Biome* biome = current.biome;
    static const KeyValueStore kNoValues;
    const KeyValueStore& values = biome ? biome->key_values : kNoValues;
    const char* suffix = current.required_features.Contains(TIP_TYPE_BOSS) ? "_boss" : "";
    char key[64];
    StageFog fog;
    fog.enabled = true;
    snprintf(key, sizeof(key), "fog_color%s", suffix);
    const color_t colour = values.GetKeyValueColor(key, color_t{1, 1, 1, 1});
    fog.color[0] = colour.r;
    fog.color[1] = colour.g;
    fog.color[2] = colour.b;
    fog.color[3] = colour.a;
    snprintf(key, sizeof(key), "fog_range_start%s", suffix);
    fog.range_start = values.GetKeyValueFloat(key, 800.0f);
    snprintf(key, sizeof(key), "fog_range_end%s", suffix);
    fog.range_end = values.GetKeyValueFloat(key, 1000.0f);
    stage->SetFog(fog);
    if (values.GetKeyValueBoolean("fog_color_to_bg", false)) stage->key_values.SetKeyValueBoolean("bgcolor_from_fog", true);
}

namespace {

// Culling groups 0 to 3: one member of each survives, drawn from the generator's random.
void CullGroups(Stage* stage, MersenneTwister* random) {
    constexpr int32_t kGroups = 4;
    Array<SOActor*> groups[kGroups];
    for (SOActor* actor : AllActors(stage)) {
        const int32_t group = actor->key_values.GetKeyValueInteger("culling_group", -1);
        if (group >= 0 && group < kGroups) groups[group].Add(actor);
    }
    for (Array<SOActor*>& members : groups) {
        if (members.Count() == 0) continue;
        const int32_t survivor = LevelGenRandomIndex(random, 0, members.Count());
        for (int32_t i = 0; i < members.Count(); i++) {
            if (i != survivor) stage->DeleteStageObject(members[i]);
        }
    }
}

// Creates the type's blocker, then its replacement; true when the replacement was made and the
// actor must go.
bool PlaceBlockerAndReplacement(Stage* stage, SOActor* actor, const char* blocker_key, const char* replace_key) {
    CreateActorAt(stage, TypeKeyValueActorType(actor, blocker_key), actor);
    ActorType* replacement = TypeKeyValueActorType(actor, replace_key);
    if (!replacement) return false;
    CreateActorAt(stage, replacement, actor);
    return true;
}

// The end-object rule: true when the actor is to be deleted.
bool IsEndObjectToDelete(LevelGenerator* generator, Stage* stage, SOActor* actor) {
    LevelInstructions& current = generator->current;
    if (actor->HasActorFlag(ACTOR_FLAG_WALL) && actor->GetPUIDRandomValue() < 0.5f &&
        !DRI_ProductFeatureExists("NO_DECAL_GENERATION")) {
        AddWallDecal(stage, actor);
    }
    if (actor->tags.ContainsTag("EXIT") && !actor->key_values.FindKeyValueInteger("next_level_id")) {
        LevelInstructions* next = nullptr;
        for (LevelInstructions* level : current.next_levels) {
            if (level && level->exit_bound == 0) {
                next = level;
                break;
            }
        }
        if (next) next->exit_bound = 1;
        if (!next || next->node_index < 0) {
            CreateActorAt(stage, TypeKeyValueActorType(actor, "replace_actor_last_level"), actor);
            return true;
        }
        actor->key_values.SetKeyValueInteger("next_level_id", next->node_index);
    }
    if (IsType(actor, kWinchType) && !actor->key_values.GetKeyValueStageObject("target_1", nullptr)) return true;
    if (generator->IsCryptStart(stage) &&
        PlaceBlockerAndReplacement(stage, actor, "blocker_actor_first_level", "replace_actor_first_level")) {
        return true;
    }
    if (current.required_features.Contains(TIP_TYPE_BOSS) || current.required_features.Contains(TIP_TYPE_REVENGE_TARGET)) {
        return PlaceBlockerAndReplacement(stage, actor, "blocker_actor_last_level", "replace_actor_last_level");
    }
    return false;
}

}  // namespace

void LevelGenerator::PopulateStage(Stage* stage) {
    PlaceLevelContent(stage);
    FinishLevel(stage);
}

void LevelGenerator::PlaceLevelContent(Stage* stage) {
    if (!stage) return;
    ApplyBiomeFog(stage);
    const Biome* biome = current.biome;
    if (!stage->stage_editor_open) {
        for (SOActor* actor : AllActors(stage)) {
            actor = LevelModifiers::OnGeneratedActor(actor);
            if (!actor) continue;
            if (ActorType* related =
                    static_cast<ActorType*>(actor->key_values.GetKeyValueActorType("generate_related_item", nullptr))) {
                current.related_items.Add(related);
            }
            if (IsType(actor, kWeaponRackType)) MarkFeaturePlaced(TIP_TYPE_WEAPON_RACK, 1);
            for (const ActorInteraction* interaction : actor->interactions) {
                if (IsExitInteraction(interaction)) MarkFeaturePlaced(TIP_TYPE_EXIT, 1);
            }
        }

        for (StageObject* marker : AllMarkers(stage)) {
            const char* id = marker->GetId();
            if (strstr(id, "player_marker")) {
                MarkFeaturePlaced(marker->key_values.GetKeyValueBoolean("crypt", false) ? TIP_TYPE_GRAVES : TIP_TYPE_STAIRS,
                                  1);
            }
            if (strstr(id, "treasure")) PlaceTreasure(stage, marker);
        }

        GameSettings& settings = GameSettings::Instance();
        if (settings.GetBool("PLACE_PREFABS", true)) {
            prefab_placer.PlacePrefabs(stage, this);
            CullGroups(stage, &random);
            if (current.required_features.Contains(TIP_TYPE_BOSS) ||
                current.required_features.Contains(TIP_TYPE_REVENGE_TARGET)) {
                for (SOActor* actor : AllActors(stage)) {
                    for (ActorInteraction* interaction : actor->interactions) {
                        if (IsExitInteraction(interaction)) interaction->enabled = false;
                    }
                }
            }
        }

        Array<SOActor*> ended;
        for (SOActor* actor : AllActors(stage)) {
            if (IsEndObjectToDelete(this, stage, actor)) ended.Add(actor);
        }
        for (SOActor* actor : ended) stage->DeleteStageObject(actor);

        const char* script = biome ? biome->key_values.GetKeyValueString("run_script_after_proc_gen", nullptr) : nullptr;
        if (script) RunScriptFile("script_runner", script, "run_script_after_proc_gen");

        current.open_cell_count = static_cast<float>(CountOpenCells(stage));
        if (settings.GetBool("PLACE_DETAILS", true)) detailing.PlaceDetails(stage, current);
    }
}

void LevelGenerator::FinishLevel(Stage* stage) {
    if (!stage) return;
    if (!stage->stage_editor_open) {
        if (GameSettings::Instance().GetBool("PLACE_ENEMIES", true)) enemy_spawner.PlaceEnemies(stage, this);
        ReportMissingFeatures(current);
    }

    if (IsRedKeyLeftOver(prefab_placer)) RaiseRedGates(stage);
    prefab_placer.ReportUnusedLootTips();
    if (!CobaltfernFramework::Instance().GetSettingBoolean(SETTING_show_fps)) {
        DeleteMarkersWithId(stage, "enemy_location");
        for (StageObject* marker : AllMarkers(stage)) {
            const char* id = marker->GetId();
            if (strcmp(id, "detailing") == 0 || strcmp(id, "treasure") == 0) stage->DeleteStageObject(marker);
        }
    }
    AssignActorPhases(stage);
}

void LevelGenerator::AssignActorPhases(Stage* stage) {
    if (!stage) return;
    for (SOActor* actor : AllActors(stage)) {
        actor->random_phase = ScatterUnit();
        // Two 16-bit halves, as an actor's creation makes them.
        const uint32_t a = scatter.Next(), b = scatter.Next();
        actor->think_phase = (b % 65535u) | ((a % 65535u) << 16);
    }
}

// The cells with ground that no wall standing on the ground covers. A wall can only block a
// cell whose centre lies within its reach, so each cell tests only the walls whose x lies
// within the largest reach of its centre (the walls sorted by x), instead of every wall.
int32_t LevelGenerator::CountOpenCells(Stage* stage) {
    if (!stage) return 0;
    struct Wall {
        SOActor* actor;
        float x, reach;
    };
    std::vector<Wall> walls;       // on the ground, sorted by x
    std::vector<Wall> everywhere;  // a position or reach no distance excludes: tested for every cell
    float widest = 0.0f;
    for (SOActor* actor : AllActors(stage)) {
        if (!actor->HasActorFlag(ACTOR_FLAG_WALL)) continue;
        const float* p = actor->transform.stage_position;
        if (p[2] != 0.0f) continue;
        const Wall wall = {actor, p[0], ActorRadius(actor) + 1.0f};
        if (!std::isfinite(wall.x) || !std::isfinite(wall.reach)) {
            everywhere.push_back(wall);
            continue;
        }
        walls.push_back(wall);
        widest = std::fmax(widest, wall.reach);
    }
    std::stable_sort(walls.begin(), walls.end(), [](const Wall& a, const Wall& b) { return a.x < b.x; });
    // A margin over the widest reach, so that rounding never leaves out a wall the distance keeps.
    const float window = widest + 1.0f;
    const auto blocks = [stage](const Wall& wall, const vec3_t& centre) {
        const float* p = wall.actor->transform.stage_position;
        const float dx = p[0] - centre.x, dy = p[1] - centre.y, dz = p[2] - centre.z;
        if (dx * dx + dy * dy + dz * dz > wall.reach * wall.reach) return false;
        BulletCollisionDetection::CollisionResult contact;
        return stage->collision_detection && stage->collision_detection->SphereTestActor(centre, wall.actor, &contact, 10.0f);
    };
    int32_t open = 0;
    for (int32_t y = 0; y < stage->height; y++) {
        for (int32_t x = 0; x < stage->width; x++) {
            const StageCell* cell = stage->GetCell(x, y);
            if (!cell || !cell->tile_type) continue;
            const vec3_t centre = {cell->centre[0], cell->centre[1], cell->centre[2]};
            bool blocked = false;
            for (const Wall& wall : everywhere) {
                if ((blocked = blocks(wall, centre))) break;
            }
            auto first = walls.begin(), last = walls.end();
            if (std::isfinite(centre.x)) {
                first = std::lower_bound(walls.begin(), walls.end(), centre.x - window,
                                         [](const Wall& wall, float at) { return wall.x < at; });
                last = std::upper_bound(first, walls.end(), centre.x + window,
                                        [](float at, const Wall& wall) { return at < wall.x; });
            }
            for (auto wall = first; wall != last && !blocked; ++wall) blocked = blocks(*wall, centre);
            if (!blocked) open++;
        }
    }
    return open;
}

bool LevelGenerator::IsCryptStart(Stage* stage) {
    const char* ack = ProfileTutorialAck();
    if (!ack || strcmp(ack, "1") != 0) return true;
    if (current.depth == 0) return true;
    return stage && stage->key_values.GetKeyValueBoolean("force_crypt_start", false);
}

SOMarker* LevelGenerator::GetPlayerStartMarker(Stage* stage, int32_t player_index) {
    if (!stage) return nullptr;
    const bool hub = stage->key_values.GetKeyValueBoolean("is_hub", false);
    const bool wanted_crypt = hub ? GetLevelGenCharacterSeed() < 0 : IsCryptStart(stage);
    const bool returning = hub && IsLevelGenReturningToHub();
    char wanted_id[64];
    snprintf(wanted_id, sizeof(wanted_id), "player_marker_%d", static_cast<int>(player_index));

    Array<StageObject*> candidates;
    StageObject* partial = nullptr;  // the id or the crypt value matches
    StageObject* other = nullptr;    // neither matches; the first marker until there is one
    for (StageObject* marker : AllMarkers(stage)) {
        const char* id = marker->GetId();
        if (returning && strcmp(id, "tuto_start") == 0) return static_cast<SOMarker*>(marker);
        if (!other) other = marker;
        if (strncmp(id, "player_marker", 13) != 0) continue;
        const bool id_matches = strcmp(id, wanted_id) == 0;
        const bool crypt_matches = marker->key_values.GetKeyValueBoolean("crypt", false) == wanted_crypt;
        if (id_matches && crypt_matches) {
            candidates.Add(marker);
        } else if (id_matches || crypt_matches) {
            partial = marker;
        } else {
            other = marker;
        }
    }
    if (candidates.Count() > 0) {
        return static_cast<SOMarker*>(candidates[LevelGenRandomIndex(&random, 0, candidates.Count())]);
    }
    return static_cast<SOMarker*>(partial ? partial : other);
}

void LevelGenerator::PlaceTreasure(Stage* stage, StageObject* marker) {
    if (!stage || !marker) return;
    const int32_t kind = prefab_placer.GetRequiredTreasureFeature();
    const char* type_name = kind == TIP_TYPE_PERK          ? kPerkType
                            : kind == TIP_TYPE_WEAPON_RACK ? kWeaponRackType
                            : kind == TIP_TYPE_CHEST_OTHER ? kChestType
                                                           : nullptr;
    if (type_name) {
        if (CreateActorAt(stage, ActorType::GetLoadedActorType(type_name), marker)) MarkFeaturePlaced(kind, 1);
        return;
    }
    if (LevelModifiers::OnTreasure(marker, stage)) return;
    Array<ActorType*> blocked;
    if (!AnyLevelGenPlayerHasCapability(kArmorCapability)) blocked.Add(ActorType::GetActorType(kArmorType));
    if (current.required_features.Contains(TIP_TYPE_ENDLESS_CHALLENGE)) blocked.Add(ActorType::GetActorType(kDeedType));
    const float* p = marker->transform.stage_position;
    CreateLevelGenRandomTreasure(stage, blocked, vec3_t{p[0], p[1], p[2]}, marker->transform.GetStageAngle());
}
