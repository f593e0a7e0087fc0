// The game core's stage set-up for play: what it does when a stage has been read (seeding,
// camera targets, level markers, music), the stage's roadmaps and time-scale curve, and what it
// does when actors start play or are placed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_services.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/particle_random.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"
#include "game/modules/combat_random.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/loot_base.h"
#include "game/modules/world_gen_module.h"

namespace {

// A biome whose every playlist entry names the track already playing would otherwise be drawn
// from for ever; after this many draws again the last one is kept.
const int kMaxMusicRedraws = 16;

const char kBoxHintPrefix[] = "roadmap_hints_box_";
// The hub belongs to no biome: it has its own track.
const char kHubMusic[] = "music/hub-theme";


// With a current quest: the quest's seed plus its current level.
bool GetQuestSeed(const LevelFlow& flow, uint32_t* seed) {
    if (!flow.current_quest) return false;
    *seed = static_cast<uint32_t>(flow.GetQuestSeed()) + static_cast<uint32_t>(flow.GetQuestCurrentLevel());
    return true;
}

// No actor flag or AI state singles out the actors that place roadmap hints, so every actor that
// starts play counts as marked; only a type with hint keys adds any.
bool IsMarkedForRoadmapHints(const SOActor* actor) { return actor != nullptr; }

bool IsUnitWithBehaviourKind(SOActor* actor, int32_t kind) {
    return actor && SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT && UnitAIState::HasBattleCapability(actor, kind);
}

// The (x, y) of an offset key: FLOAT2, FLOAT3 or POSITION.
bool ReadOffset(const KeyValue* value, float* x, float* y) {
    if (!value) return false;
    switch (value->GetType()) {
        case KEY_VALUE_TYPE_FLOAT2: {
            const KeyValueFloat2* offset = static_cast<const KeyValueFloat2*>(value);
            *x = offset->x, *y = offset->y;
            return true;
        }
        case KEY_VALUE_TYPE_FLOAT3:
        case KEY_VALUE_TYPE_POSITION: {
            const KeyValueFloat3* offset = static_cast<const KeyValueFloat3*>(value);
            *x = offset->x, *y = offset->y;
            return true;
        }
        default:
            return false;
    }
}

// The point at the local offset (x, y) from the actor, turned with the actor, at its height.
vec3_t AroundActor(const SOActor* actor, float x, float y) {
    const float* at = actor->transform.stage_position;
    const float angle = actor->transform.GetStageAngle();
    const float c = cosf(angle), s = sinf(angle);
    return vec3_t{at[0] + x * c - y * s, at[1] + x * s + y * c, at[2]};
}

// A point light parented to the actor at the type's "light_pos", kept in the actor's "light".
void AttachLight(SOActor* actor, const ActorType* type) {
    const KeyValueStore& keys = type->custom_key_values;
    const KeyValueFloat3* position = keys.FindKeyValueFloat3("light_pos");
    if (!position || !actor->stage) return;
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    info.position[0] = position->x, info.position[1] = position->y, info.position[2] = position->z;
    info.parent = actor;
    SOLight* light = static_cast<SOLight*>(actor->stage->CreateStageObject(info));
    if (!light) return;
    const vec3_t color = keys.GetKeyValueFloat3("light_color", vec3_t{1.0f, 1.0f, 1.0f});
    light->light_type = LIGHT_TYPE_POINT;
    light->SetColor(color.x, color.y, color.z);
    light->SetIntensity(1.0f);
    light->SetRadius(keys.GetKeyValueFloat("light_radius", 120.0f));
    light->SetIntensity(keys.GetKeyValueFloat("light_intensity", 1.0f));
    // Made for play with its actor: stage files do not keep it.
    light->SetSaved(false);
    actor->stage->FinishStageObjectCreation(light, true);
    actor->key_values.SetKeyValueStageObjectReference("light", light);
}

// The hint points the actor's type places on the stage's roadmaps: the numbered single points
// ("roadmap_hint_<b>_<roadmap>", the first roadmap in the manager's order that has one) and the
// boxes of eight points around the actor's model ("roadmap_hints_box_<roadmap>").
void AddRoadmapHints(SOActor* actor, const ActorType* type) {
    RoadmapManager* manager = actor->stage ? actor->stage->roadmaps : nullptr;
    if (!manager) return;
    const KeyValueStore& keys = type->custom_key_values;
    Tags hint_tags;
    hint_tags.SetOnlyTag(0);
    for (int b = 1;; b++) {
        const char* roadmap = nullptr;
        float x = 0.0f, y = 0.0f;
        for (int i = 0; i < manager->GetRoadmapCount() && !roadmap; i++) {
            const char* name = manager->GetRoadmapName(i);
            const String key = String::Format("roadmap_hint_%d_%s", b, name ? name : "");
            if (name && ReadOffset(keys.FindKeyValue(key.c_str()), &x, &y)) roadmap = name;
        }
        if (!roadmap) break;
        // The offset turns with the actor: at its angle plus atan2(y, x), at its length.
        manager->AddHintNode(roadmap, AroundActor(actor, x, y), hint_tags);
    }
    const Model* model = actor->GetCurrentModel();
    const float width = model ? model->bounds_max[0] - model->bounds_min[0] : 0.0f;
    const float depth = model ? model->bounds_max[1] - model->bounds_min[1] : 0.0f;
    const float k = 0.51f * actor->transform.GetStageScale();
    const size_t prefix_length = sizeof(kBoxHintPrefix) - 1;
    for (int i = 0; i < keys.GetCount(); i++) {
        const KeyValue* value = keys.GetKeyValueAt(i);
        const char* key = value ? value->GetName() : nullptr;
        if (!key || strncmp(key, kBoxHintPrefix, prefix_length) != 0) continue;
        const char* roadmap = key + prefix_length;
        if (!manager->FindRoadmap(roadmap)) continue;
        const float margin = manager->GetHintMargin(roadmap);
        const float hx = margin + k * width, hy = margin + k * depth;
        for (int sx = -1; sx <= 1; sx++) {
            for (int sy = -1; sy <= 1; sy++) {
                if (sx == 0 && sy == 0) continue;
                manager->AddHintNode(roadmap, AroundActor(actor, sx * hx, sy * hy), hint_tags);
            }
        }
    }
}

// Skips commas and white space, then reads one number; false when none follows.
bool NextNumber(const char** text, float* value) {
    const char* p = *text;
    while (*p == ',' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    char* end = nullptr;
    const float number = strtof(p, &end);
    if (end == p) return false;
    *value = number;
    *text = end;
    return true;
}

}  // namespace

void GloomkinGame::OnStageLoaded(Stage* stage) {
    enemy_bars.Clear();
    attack_telegraphs.Clear();
    SeedRandomGenerators(stage);
    if (const KeyValueInteger* forced = stage ? stage->key_values.FindKeyValueInteger("force_num_players") : nullptr) {
        players.SetCount(forced->value);
    }

    // The camera targets are the stage's: the previous stage's types lose the tag.
    const int camera_tag = TagRegistry::GetTagById("CAMERA_TARGET");
    for (int i = 0; i < camera_targets.Count(); i++) camera_targets[i]->tags.ClearTag(camera_tag);
    camera_targets.Clear();
    for (int n = 0; stage && n < 10; n++) {
        char key[32];
        snprintf(key, sizeof(key), "cam_target_%d", n);
        const KeyValueActorType* value = stage->key_values.FindKeyValueActorType(key);
        if (!value) break;
        ActorType* type = static_cast<ActorType*>(value->actor_type);
        if (!type) continue;
        type->tags.SetTag(camera_tag);
        camera_targets.Add(type);
    }

    CallHook(&GloomkinModule::OnStageLoaded, stage);

    if (stage) {
        // By handle: deleting a marker deletes its children, which may be markers too.
        Array<StageObjectHandle> jumps;
        for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
            StageObject* marker = stage->GetStageObject(SO_TYPE_MARKER, i);
            if (!marker || strcmp(marker->GetId(), "jump_to_level") != 0) continue;
            StageObjectHandle handle;
            handle.Set(marker);
            jumps.Add(handle);
        }
        for (int i = 0; i < jumps.Count(); i++) {
            if (dr_stage_object_t* marker = jumps[i].Get()) stage->DeleteStageObject(static_cast<StageObject*>(marker));
        }
    }
    DamagerThingManager::Clear();
    // The audio manager is the main thread's: a load on the loading thread leaves the music to
    // the next frame.
    if (DR_Threading_IsMainThread()) {
        PlayBiomeMusic();
    } else {
        music_pending = true;
    }
}

void GloomkinGame::SeedRandomGenerators(Stage* stage) {
    uint32_t seed = 0;
    if (const KeyValueInteger* fixed = stage ? stage->key_values.FindKeyValueInteger("rand_seeds") : nullptr) {
        seed = static_cast<uint32_t>(fixed->value);
    } else if (!GetQuestSeed(level_flow, &seed)) {
        if (GloomkinModuleWorldGen::GetFixedWorldSeed(&seed)) {
            // A run with a fixed seed (the automatic player's): a stage outside a quest, the
            // tutorial or the hub, plays the same each time too.
            for (const char* c = stage ? stage->filename.c_str() : ""; *c; c++) seed = seed * 31u + static_cast<uint8_t>(*c);
        } else {
            seed = dr && dr->DR_GetTimeSecondsElapsedSinceEpoch
                       ? static_cast<uint32_t>(dr->DR_GetTimeSecondsElapsedSinceEpoch())
                       : 0u;
        }
    }
    random.Seed(seed);
    // The play generator, which the actors, their behaviours and the loot draw from: the same
    // level at the same seed plays the same fight. The C library's generator, which the sounds
    // and UI draw from, starts from the seed too, though their draws decide nothing.
    SeedGameplayRandom(seed + 40u);
    srand(seed + 40u);
    SeedParticleRandom(seed + 70u);  // the effects, whose particles hold dead actors back
    CobaltfernFramework::Instance().random_generator.seed(seed + 50u);
    SOActor::SetPhaseSeed(seed + 60u);  // the phases of the actors made from now on
    GetCombatRandomGenerator().Seed(seed + 1u);  // the item and hat functions' spreads
    GetAIRandomGenerator().Seed(seed + 10u);
    players.generator.Seed(seed + 20u);
    if (loot) {
        loot->Seed(static_cast<int32_t>(seed + 30u));
        // The stage is entered: the loot seeds the combat generator anew.
        loot->SeedCombatRandom(stage);
    }
}

void GloomkinGame::PlayBiomeMusic() {
    const Stage* active = Stage::GetActive();
    if (active && active->key_values.GetKeyValueBoolean("is_hub", false)) {
        music_track = kHubMusic;
        AudioManager::Get().PlayMusicByName(kHubMusic);
        return;
    }
    if (current_biome_file.IsEmpty()) return;
    const char* biome = current_biome_file.c_str();
    const DMArray* playlist = DataManager::GetProgramInstance().GetArray(biome, "playlist");
    if (!playlist) return;
    const int count = playlist->GetNodeCount();
    if (count < 1) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "no playlist entries found for biome %s", biome);
        return;
    }
    String track(playlist->GetNodeValueAt(0, "m"));
    if (count > 1) {
        // A new track each time, unless every draw gives the one already playing.
        for (int draw = 0; draw <= kMaxMusicRedraws; draw++) {
            track = playlist->GetNodeValueAt(static_cast<int>(random.Next() % static_cast<uint32_t>(count)), "m");
            if (strcmp(track.c_str(), music_track.c_str()) != 0) break;
        }
    }
    music_track = track;
    dr_sound_t* sound = nullptr;
    if (!track.IsEmpty() && dr && dr->audio && dr->audio->DR_Audio_GetSound) {
        sound = dr->audio->DR_Audio_GetSound(track.c_str());
    }
    AudioManager::Get().PlayMusic(sound);
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("mus %s", track.c_str());
}

void GloomkinGame::CreateRoadmaps(Stage* stage) {
    if (services.create_roadmaps) services.create_roadmaps(stage);
}

bool GloomkinGame::StageHasUnitWithBehaviourKind(Stage* stage, int32_t kind) {
    if (!stage) return false;
    // The actor cache's units when it lists any; before they start (or without a cache) every
    // actor of the stage is tested.
    if (actor_cache && actor_cache->units.Count() > 0) {
        for (const StageObjectHandle& unit : actor_cache->units) {
            if (IsUnitWithBehaviourKind(GetActor(unit), kind)) return true;
        }
        return false;
    }
    for (int i = 0; i < stage->GetNumActors(); i++) {
        if (IsUnitWithBehaviourKind(stage->GetActorByIndex(i), kind)) return true;
    }
    return false;
}

void GloomkinGame::ReadTimeScaleGraph(Stage* stage) {
    time_scale_graph.Clear();
    time_scale_end = 1.0f;
    if (!stage) return;
    const KeyValueString* graph = stage->key_values.FindKeyValueString("tdelta_graph");
    if (graph) {
        const char* text = graph->text.c_str();
        float time = 0.0f;
        while (NextNumber(&text, &time)) {
            float value = 0.0f;
            const bool more = NextNumber(&text, &value);
            time_scale_graph.Add(std::make_pair(time, value));
            if (!more) break;
        }
    }
    time_scale_end = stage->key_values.GetKeyValueFloat("tdelta_graph_endtime", 1.0f);
}

float GloomkinGame::GetTimeScale(Stage* stage) {
    const int count = time_scale_graph.Count();
    if (count == 0 || !stage) return 1.0f;
    const float x = static_cast<float>(stage->GetTimeMilliseconds()) / (time_scale_end * 1000.0f);
    if (x <= 0.0f) return time_scale_graph[0].second;
    if (x >= 1.0f) return time_scale_graph[count - 1].second;
    for (int i = count - 1; i >= 0; i--) {
        const std::pair<float, float>& pair = time_scale_graph[i];
        if (!(pair.first <= x)) continue;
        if (i == count - 1) return pair.second;
        const std::pair<float, float>& next = time_scale_graph[i + 1];
        const float f = (x - pair.first) / (next.first - pair.first);
        return pair.second * (1.0f - f) + next.second * f;
    }
    // Before the first pair's time, as at the start: the first pair's value. A scale of 0
    // there would stop the stage clock, and the curve would never move on.
    return time_scale_graph[0].second;
}

void GloomkinGame::OnActorGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (type) {
        AttachLight(actor, type);
        const KeyValueFloat* per_level = type->custom_key_values.FindKeyValueFloat("hp_mul_by_ng");
        const int32_t new_game_level = GetNewGameLevel();
        if (new_game_level > 0 && per_level) {
            const float factor = per_level->value * static_cast<float>(new_game_level) + 1.0f;
            actor->attributes.hit_points *= factor;
            actor->attributes.max_hit_points *= factor;
        }
    }
    CallHook(&GloomkinModule::OnActorGameStart, actor);
    if (!actor || actor->serial == 0) return;
    // Developer mode: a CAMERA_TARGET actor becomes the camera's target, as on births.
    if (GloomkinGame::IsDeveloperMode()) camera.OnActorBorn(actor);
    if (type && IsMarkedForRoadmapHints(actor)) AddRoadmapHints(actor, type);
}

void GloomkinGame::OnActorSpawned(SOActor* actor) {
    CallHook(&GloomkinModule::OnActorPlaced, actor);
    if (!actor || actor->serial == 0) return;
    const KeyValueString* animation = actor->key_values.FindKeyValueString("set_anim_end");
    if (animation) actor->SetAnimationToEnd(animation->text.c_str(), 1.0f);
}
