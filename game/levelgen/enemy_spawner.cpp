// The enemy catalogue and spawning.
#include "game/levelgen/enemy_spawner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/services/game_settings.h"
#include "framework/services/program_info.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_modifiers.h"
#include "game/levelgen/level_random.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "tools/debug/ai_player.h"

namespace {

constexpr int32_t kMaxBudgetPasses = 10001;
constexpr int32_t kMaxKeptTypesAboveNewGame = 5;

float Setting(const char* name, float default_value) { return GameSettings::Instance().GetFloat(name, default_value); }

int32_t NewGameLevel() {
    auto hook = GetQuestWorldServices().new_game_level;
    return hook ? hook() : 0;
}

const char* TypeString(const ActorType* type, const char* key) {
    const char* text = type->custom_key_values.GetKeyValueString(key, "");
    return text ? text : "";
}

int32_t TypeInteger(const ActorType* type, const char* key, int32_t default_value) {
    return type->custom_key_values.GetKeyValueInteger(key, default_value);
}

int32_t CountOf(const Array<ActorType*>& list, const ActorType* type) {
    int32_t count = 0;
    for (const ActorType* entry : list) count += entry == type ? 1 : 0;
    return count;
}

void Popup(int level, const char* format, const char* argument) {
    if (dr && dr->DR_Popup) dr->DR_Popup(level, format, argument);
}

// The co-op multiplier of a setting family ("..._4P", "_3P", "_2P"); none for one player.
float CoopMultiplier(int32_t players, const char* prefix, float d2, float d3, float d4) {
    if (players == 4) return Setting(String::Format("%s4P", prefix).c_str(), d4);
    if (players == 3) return Setting(String::Format("%s3P", prefix).c_str(), d3);
    if (players == 2) return Setting(String::Format("%s2P", prefix).c_str(), d2);
    return 1.0f;
}

// The marker's radius as the stage reports it: a cylinder's radius, a box's half diagonal.
float MarkerColliderRadius(const StageObject* marker) {
    const SOMarker* so = dynamic_cast<const SOMarker*>(marker);
    if (!so) return 0.0f;
    if (so->collider.kind == MarkerCollider::kCylinder) return so->collider.radius;
    return 0.5f * std::sqrt(so->collider.box_size[0] * so->collider.box_size[0] +
                            so->collider.box_size[1] * so->collider.box_size[1]);
}

// The number of immunities a boosted enemy gets at the new-game level: a draw of 0 .. min(g, 4).
int32_t DrawImmunityCount(LevelGenerator* generator, int32_t new_game_level, int32_t names) {
    const int32_t k = LevelGenRandomIndex(&generator->random, 0, std::min(new_game_level, 4) + 1);
    return std::min(k, names);
}

}  // namespace

// ---- The catalogue. ----

void EnemySpawner::Initialize() {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("enemy types scan start");
    enemy_types.Clear();
    const char* folder = GameSettings::Instance().GetString("ENEMY_DIR");
    if (folder && *folder && dr && dr->fs && dr->fs->DR_FileSystem_FindFiles) {
        // The folder without a trailing separator, as the file system lists it.
        String directory = folder;
        while (directory.Length() > 0 && directory.c_str()[directory.Length() - 1] == '/') {
            directory = directory.Substring(0, directory.Length() - 1);
        }
        if (dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(directory.c_str(), "*.xml", true)) {
            for (int i = 0; i < files->count; i++) {
                const char* path = files->items[i];
                if (!path) continue;
                if (ActorType* type = ActorType::GetLoadedActorType(path)) enemy_types.Add(type);
            }
            if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
        }
    }
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("enemy types scan end");
    immunities.Clear();
    for (const char* name : {"immune_FIRE", "immune_LIGHTNING", "immune_POISON", "immune_NECROTIC", "immune_COLD"}) {
        immunities.Add(String(name));
    }
    initialized = true;
}

bool IsEnemyTypeCompatible(const ActorType* type, const Biome* biome, int32_t new_game_level) {
    if (!type) return false;
    const char* biomes = TypeString(type, "compatible_biomes");
    if (!*biomes) return false;
    if (biome && new_game_level <= 0) return strstr(biomes, biome->id.c_str()) != nullptr;
    for (const char* id : {"sewers", "crypts", "dungeon", "palace"}) {
        if (strstr(biomes, id)) return true;
    }
    return false;
}

Array<ActorType*> EnemySpawner::GetEnemyTypesForLevel(int32_t difficulty, int32_t new_game_level) {
    LevelGenerator& generator = LevelGenerator::Get();
    const int32_t day = GetLevelGenWorldDay();
    Array<ActorType*> types;
    for (ActorType* type : enemy_types) {
        if (!type || type->tags.ContainsTag("BOSS")) continue;
        if (TypeInteger(type, "min_level", 0) > difficulty || TypeInteger(type, "max_level", 999999) < difficulty) {
            continue;
        }
        if (!IsEnemyTypeCompatible(type, generator.current.biome, new_game_level)) continue;
        if (TypeInteger(type, "min_day", 0) > day) continue;
        types.Add(type);
    }
    if (types.Count() > kMaxKeptTypesAboveNewGame && new_game_level > 0) {
        // The same types for every level of the quest: a generator of the quest's own seed.
        const Quest* quest = GetLevelGenCurrentQuest();
        MersenneTwister thinning;
        thinning.Seed(static_cast<uint32_t>(quest ? quest->GetSeed() : generator.current.seed));
        while (types.Count() > kMaxKeptTypesAboveNewGame) {
            types.RemoveAt(static_cast<int>(thinning.Next() % static_cast<uint32_t>(types.Count())));
        }
    }
    return types;
}

ActorType* EnemySpawner::ChooseBoss(const LevelInstructions& instructions) {
    Array<ActorType*> bosses;
    const char* biome = instructions.biome ? instructions.biome->id.c_str() : nullptr;
    for (ActorType* type : enemy_types) {
        if (!type || !type->tags.ContainsTag("BOSS")) continue;
        if (!biome || !strstr(TypeString(type, "compatible_biomes"), biome)) continue;
        if (TypeInteger(type, "min_level", 0) > instructions.level_number ||
            TypeInteger(type, "max_level", 999999) < instructions.level_number) {
            continue;
        }
        bosses.Add(type);
    }
    if (bosses.Count() == 0) {
        if (biome) Popup(2, "There are no bosses for biome %s", biome);
        return nullptr;
    }
    return bosses[LevelGenRandomIndex(&LevelGenerator::Get().random, 0, bosses.Count())];
}

// ---- Locations. ----

void EnemySpawner::CollectLocations(Stage* stage) {
    groups.Clear();
    if (!stage) return;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
        StageObject* marker = stage->GetStageObject(SO_TYPE_MARKER, i);
        if (!marker || strcmp(marker->GetId(), "enemy_location") != 0) continue;
        EnemyLocation location;
        location.x = marker->transform.stage_position[0];
        location.y = marker->transform.stage_position[1];
        location.z = marker->transform.stage_position[2];
        if (const SOMarker* so = dynamic_cast<const SOMarker*>(marker)) {
            if (so->collider_bounds[3] > 0.0f) location.ring_radius = so->collider_bounds[3];
        }
        const char* hint = marker->key_values.GetKeyValueString("location_hint", "");
        location.boss = hint && strstr(hint, "BOSS");
        location.revenge_target = hint && strstr(hint, "REVENGE_TARGET");
        location.marker = marker;
        location.paste_group = marker->key_values.GetKeyValueInteger("paste_group", -1);
        if (marker->key_values.FindKeyValueInteger("prefab_loc_group_id")) {
            const int32_t id = marker->key_values.GetKeyValueInteger("prefab_loc_group_id", 0);
            location.prefab_location = LevelGenerator::Get().prefab_placer.FindLocationByGroupId(id);
        }
        EnemyLocationGroup* group = nullptr;
        for (EnemyLocationGroup& existing : groups) {
            if (existing.paste_group == location.paste_group) group = &existing;
        }
        if (!group) {
            EnemyLocationGroup added;
            added.paste_group = location.paste_group;
            groups.Add(added);
            group = &groups[groups.Count() - 1];
        }
        group->locations.Add(location);
    }
}

Array<EnemyLocation*> EnemySpawner::GetCandidateLocations(const char* kind, float threshold) {
    Array<EnemyLocation*> candidates;
    const char* wanted = kind ? kind : "";
    const bool boss = strcmp(wanted, "boss") == 0;
    const bool revenge = strcmp(wanted, "revenge_target") == 0;
    const bool plain = !*wanted;
    if (!boss && !revenge && !plain) return candidates;
    for (EnemyLocationGroup& group : groups) {
        for (EnemyLocation& location : group.locations) {
            if (location.assigned_power > 0.0f && location.remaining_power / location.assigned_power < threshold) {
                continue;
            }
            bool in_boss_group = false;
            for (int32_t held : boss_groups) in_boss_group = in_boss_group || held == location.paste_group;
            if (in_boss_group) continue;
            if (boss && !location.boss) continue;
            if (revenge && !location.revenge_target) continue;
            if (plain && (location.boss || location.revenge_target)) continue;
            candidates.Add(&location);
        }
    }
    return candidates;
}

EnemyLocation* EnemySpawner::ChooseLocation(const char* kind, float threshold) {
    Array<EnemyLocation*> candidates = GetCandidateLocations(kind, threshold);
    if (candidates.Count() == 0) return nullptr;
    return candidates[LevelGenRandomIndex(&LevelGenerator::Get().random, 0, candidates.Count())];
}

bool HasRevengeTargetPlacement(Stage* stage) {
    if (!stage) return false;
    EnemySpawner spawner;
    spawner.CollectLocations(stage);
    return spawner.ChooseLocation("revenge_target", 0.0f) != nullptr;
}

// ---- Types for a location. ----

Array<ActorType*> EnemySpawner::GetEnemyTypesForLocation(const EnemyLocation* location, bool strict) {
    LevelGenerator& generator = LevelGenerator::Get();
    Array<ActorType*> kept;
    const EnemyLocationGroup* own = nullptr;
    for (const EnemyLocationGroup& group : groups) {
        if (location && group.paste_group == location->paste_group) own = &group;
    }
    const KeyValueTags* hint =
        location && location->marker ? location->marker->key_values.FindKeyValueTags("enemy_type_hint") : nullptr;
    for (ActorType* type : GetEnemyTypesForLevel(generator.current.base_difficulty, NewGameLevel())) {
        const int32_t in_group = own ? CountOf(own->spawned_types, type) : 0;
        if (in_group >= TypeInteger(type, "max_per_prefab", 999999)) continue;
        if (strstr(TypeString(type, "notes"), "NEVER_SPAWN_ALONE") && (!own || own->spawned_types.Count() == 0)) {
            continue;
        }
        int32_t in_level = 0;
        for (const EnemyLocationGroup& group : groups) in_level += CountOf(group.spawned_types, type);
        if (in_level >= TypeInteger(type, "max_per_level", 999999)) continue;
        if (strict) {
            const KeyValueTags* tags = type->custom_key_values.FindKeyValueTags("enemy_type");
            if (!hint || !tags || !hint->tags.ContainsAny(tags->tags)) continue;
        }
        kept.Add(type);
    }
    return kept;
}

ActorType* EnemySpawner::ChooseEnemyType(const EnemyLocation* location) {
    LevelGenerator& generator = LevelGenerator::Get();
    Array<ActorType*> types = GetEnemyTypesForLocation(location, true);
    if (types.Count() == 0) types = GetEnemyTypesForLocation(location, false);
    if (types.Count() == 0) {
        Popup(2, "There's no enemies for biome %s", generator.current.biome ? generator.current.biome->id.c_str() : "");
        return nullptr;
    }
    return types[LevelGenRandomIndex(&generator.random, 0, types.Count())];
}

// ---- Spawning. ----

SOActor* EnemySpawner::SpawnEnemy(Stage* stage, ActorType* type, float x, float y, float z,
                                  const EnemyLocation* location) {
    if (!stage || !type) return nullptr;
    SOActor* actor = stage->CreateActor(type, vec3_t{x, y, z}, 0.0f);
    if (!actor) return nullptr;
    StageObjectHandle handle;
    handle.Set(actor);
    spawned.Add(handle);
    for (EnemyLocationGroup& group : groups) {
        if (location && group.paste_group == location->paste_group) {
            group.spawned_types.Add(type);
            break;
        }
    }
    return actor;
}

void EnemySpawner::AddImmunities(SOActor* actor, int32_t count) {
    const int32_t names = immunities.Count();
    if (names == 0) return;
    for (int32_t i = 0; i < names; i++) {
        const int32_t j = LevelGenRandomIndex(&LevelGenerator::Get().scatter, 0, names);
        String held = immunities[i];
        immunities[i] = immunities[j];
        immunities[j] = held;
    }
    if (!actor) return;
    for (int32_t i = 0; i < count && i < names; i++) actor->key_values.SetKeyValueBoolean(immunities[i].c_str(), true);
}

void ApplyStoryMultipliers(SOActor* actor, const KeyValueStore* store, int32_t new_game_level) {
    if (!actor || !store) return;
    const float a = 1.0f + 0.3f * static_cast<float>(new_game_level);
    auto value_of = [](const KeyValueString* text) {
        return text ? static_cast<float>(atof(text->text.c_str())) : 1.0f;
    };
    if (const KeyValueString* text = store->FindKeyValueString("hitpoints_multiply")) {
        ActorCombat::SetHitPointsFromBase(actor, a * value_of(text));
    }
    if (const KeyValueString* text = store->FindKeyValueString("damage_multiply")) {
        const int32_t level = static_cast<int32_t>(a * value_of(text));
        ActorCombat::SetDamageMultiplier(actor,
                                         Setting("ENEMY_DAMAGE_LEVELING_FACTOR", 0.5f) * static_cast<float>(level));
        ActorCombat::SetLevel(actor, level);
    }
    if (const KeyValueString* text = store->FindKeyValueString("shield_points_from_hp_multi")) {
        const float v = value_of(text);
        if (v > 0.0f) {
            const float shield = a * actor->attributes.max_hit_points * v;
            ActorCombat::SetShieldPoints(actor, shield, shield);
        }
    }
}

void EnemySpawner::MarkTarget(SOActor* actor, const char* name, LevelGenerator* generator) {
    if (!actor) return;
    // Without a story name the target is called by its type's name, never left blank.
    const ActorType* type = actor->actor_type;
    const char* type_name = type ? type->custom_key_values.GetKeyValueString("name", "") : "";
    const char* text = name && *name ? name : type_name ? type_name : "";
    actor->key_values.SetKeyValueString("name", text);
    actor->key_values.SetKeyValueString("minimap_text", text);
    if (dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) {
        actor->key_values.SetKeyValueBitmap("minimap_bm", dr->graphics->DR_Graphics_LoadBitmap("minimap/target.png", 4));
    }
    actor->key_values.SetKeyValueBoolean("minimap_animated", true);
    // The minimap's level-load scan reads the key values above for the target's marker.
    const int32_t g = NewGameLevel();
    if (actor->tags.ContainsTag("REVENGE_TARGET")) {
        if (g >= 1) {
            const int32_t k = DrawImmunityCount(generator, g, immunities.Count());
            if (k >= 1) AddImmunities(actor, k);
        }
    } else {
        const int32_t players = generator->current.player_count;
        const float base = players < 2 ? 1.0f : static_cast<float>(players) * 0.85f;
        ActorCombat::SetHitPointsFromBase(actor, base + 0.3f * static_cast<float>(g));
        ActorCombat::SetDamageMultiplier(actor, 1.0f + 0.3f * static_cast<float>(g));
        actor->tags.AddTag("REVENGE_TARGET");
    }
    actor->key_values.SetKeyValueFloat("loot_coins_chance", 1.0f);
    actor->key_values.SetKeyValueFloat("coin_mul", static_cast<float>(generator->current.base_difficulty) + 30.0f);
    if (Quest* quest = GetLevelGenCurrentQuest()) {
        const int32_t reward = quest->GetBloodstoneReward();
        if (reward > 0) {
            actor->key_values.SetKeyValueInteger("bloodstones_on_death", reward);
            generator->MarkFeaturePlaced(TIP_TYPE_BLOOD_STONES, reward);
        }
    }
    if (generator->current.story) {
        KeyValueStore* merged = generator->current.story->GetMergedKeyValues();
        ApplyStoryMultipliers(actor, merged, g);
        delete merged;
    }
}

namespace {

String ComposedStoryText(const Story* story, const char* element_name) {
    String text;
    if (story) StoryElement::ComposeText(story->GetElement(element_name), &text);
    return text;
}

}  // namespace

void EnemySpawner::SpawnRevengeTarget(Stage* stage, LevelGenerator* generator) {
    EnemyLocation* location = ChooseLocation("revenge_target", 0.0f);
    if (!location) location = ChooseLocation("", 0.0f);
    if (!location) return;
    const Story* story = generator->current.story;
    const StoryElement* element = story ? story->GetElement("boss_desc") : nullptr;
    const char* type_name = element ? element->key_values.GetKeyValueString("actor_type", "") : "";
    ActorType* type = type_name && *type_name ? ActorType::GetActorType(type_name) : nullptr;
    if (!type) return;
    SOActor* actor = SpawnEnemy(stage, type, location->x, location->y, location->z, location);
    if (!actor) return;
    const String name = ComposedStoryText(story, "target_name");
    actor->key_values.SetKeyValueBoolean("never_stagger", true);
    actor->key_values.SetKeyValueFloat("loot_chance_hp_potion", 1.0f);
    generator->MarkFeaturePlaced(TIP_TYPE_REVENGE_TARGET, 1);
    MarkTarget(actor, name.c_str(), generator);
}

void EnemySpawner::SpawnBoss(Stage* stage, LevelGenerator* generator) {
    EnemyLocation* location = ChooseLocation("boss", 0.0f);
    if (!location) return;
    const Story* story = generator->current.story;
    ActorType* type = nullptr;
    if (story) {
        KeyValueStore* merged = story->GetMergedKeyValues();
        const KeyValueString* boss_type = merged ? merged->FindKeyValueString("boss_type") : nullptr;
        if (boss_type) type = ActorType::LoadActorTypeOnce(boss_type->text.c_str());
        delete merged;
    }
    // The story's boss fights only in a biome it belongs to; elsewhere the biome's own boss comes,
    // called by its own name rather than the story's.
    const bool story_boss = type && IsEnemyTypeCompatible(type, generator->current.biome, 0);
    if (!story_boss) type = ChooseBoss(generator->current);
    if (!type) return;
    // The location is copied: its group's spawned types grow below.
    const EnemyLocation at = *location;
    SOActor* actor = SpawnEnemy(stage, type, at.x, at.y, at.z, &at);
    if (!actor) return;
    bool listed = false;
    for (int32_t held : boss_groups) listed = listed || held == at.paste_group;
    if (!listed) boss_groups.Add(at.paste_group);
    generator->MarkFeaturePlaced(TIP_TYPE_BOSS, 1);
    actor->key_values.SetKeyValueFloat("loot_chance_full_hp_potion", 1.0f);
    MarkTarget(actor, story_boss ? ComposedStoryText(story, "target_name").c_str() : "", generator);

    const Biome* biome = generator->current.biome;
    if (!biome || biome->file.Length() == 0) return;
    DMDatabase database;
    database.Load(biome->file.c_str());
    const DMArray* friends = database.FindArray("coop-boss-friends");
    if (!friends) return;
    const int32_t g = NewGameLevel();
    for (int i = 0; i < friends->GetNodeCount(); i++) {
        const DMNode* node = friends->GetNodeAt(i);
        if (!node || !node->GetId()) continue;
        const char* players = node->GetValue("players");
        const int32_t needed = players ? atoi(players) : 1;
        ActorType* companion = ActorType::LoadActorTypeOnce(node->GetId());
        if (!companion || generator->current.player_count < needed) continue;
        const float angle = LevelGenUnit(&generator->scatter) * 6.2831853f;
        SOActor* spawned_companion = SpawnEnemy(stage, companion, at.x + std::cos(angle) * at.ring_radius,
                                                at.y + std::sin(angle) * at.ring_radius, 0.0f, &at);
        if (!spawned_companion) continue;
        const int32_t p = LevelGenRandomIndex(&generator->random, 1, 3);
        const int32_t q = LevelGenRandomIndex(&generator->random, 1, 3);
        generator->enemy_leveling.SetLevel(spawned_companion, g * q + p);
        spawned_companion->PlayAnimation("taunt");
    }
}

void EnemySpawner::DistributeLoot(LevelGenerator* generator) {
    Array<ActorType*>& items = generator->current.related_items;
    while (items.Count() > 0) {
        SOActor* receiver = nullptr;
        for (const StageObjectHandle& handle : spawned) {
            SOActor* actor = dynamic_cast<SOActor*>(static_cast<StageObject*>(handle.Get()));
            if (!actor || actor->attributes.hit_points <= 0.0f || actor->key_values.FindKeyValue("loot")) continue;
            if (!receiver || actor->attributes.hit_points > receiver->attributes.hit_points) receiver = actor;
        }
        if (!receiver) return;
        receiver->key_values.SetKeyValueActorType("loot", items[items.Count() - 1]);
        items.RemoveAt(items.Count() - 1);
    }
}

// ---- The enemy step. ----

void EnemySpawner::PlaceEnemies(Stage* stage, LevelGenerator* generator) {
    if (!stage || !generator) return;
    LevelInstructions& current = generator->current;
    CollectLocations(stage);
    boss_groups.Clear();
    spawned.Clear();

    float density = GetLevelThreatDensity(current);
    if (current.required_features.Contains(TIP_TYPE_BOSS) || current.placed_features.Contains(TIP_TYPE_BOSS)) {
        density *= Setting("BOSS_QUEST_THREAT_DENSITY_MUL", 0.5f);
    }
    if (current.required_features.Contains(TIP_TYPE_CHALLENGE_LEVEL) ||
        current.placed_features.Contains(TIP_TYPE_CHALLENGE_LEVEL)) {
        density *= Setting("CHALLENGE_THREAT_DENSITY_MUL", 0.5f);
    }
    if (current.required_features.Contains(TIP_TYPE_REVENGE_TARGET)) SpawnRevengeTarget(stage, generator);
    if (current.required_features.Contains(TIP_TYPE_BOSS)) SpawnBoss(stage, generator);
    if (stage->key_values.GetKeyValueBoolean("prevent_non_boss_spawns", false)) return;

    const int32_t places = GetCandidateLocations("", 0.3f).Count();
    const int32_t open_cells = static_cast<int32_t>(current.open_cell_count);
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Enemy living area %.1f, Level num runnning %d", current.open_cell_count,
                          current.level_number);
    }
    const float total = density * static_cast<float>(open_cells);
    current.threat_total = total;
    const float per_location = total / static_cast<float>(places) * 1.1f;
    for (EnemyLocationGroup& group : groups) {
        for (EnemyLocation& location : group.locations) {
            location.assigned_power = per_location;
            location.remaining_power = per_location;
            location.spawned_count = 0;
        }
    }
    current.threat_left = total;

    float target_density = Setting("DENSITY_TARGET", 0.04f) *
                           CoopMultiplier(current.player_count, "COOP_DENSITY_MULTI_", 1.0f, 2.0f, 3.0f);
    if (ProgramInfo::ProductFeatureExists("LOW_DENSITY")) target_density *= Setting("LOW_DENSITY_MULTI", 0.85f);
    const float density_multi = current.biome ? current.biome->key_values.GetKeyValueFloat("density_multi", 1.0f) : 1.0f;
    const int32_t recommended =
        static_cast<int32_t>(std::ceil(current.open_cell_count * target_density * density_multi));
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint(
            "total power: %.3f Power per loc: %.3f places: %d recommended amount: %d, target avg power: %.4f", total,
            total / static_cast<float>(places), places, recommended, total / static_cast<float>(recommended));
    }

    const int32_t g = NewGameLevel();
    int32_t spawned_by_loop = 0;
    for (int32_t pass = 0; pass < kMaxBudgetPasses && current.threat_left > 0.0f; pass++) {
        EnemyLocation* location = ChooseLocation("", 0.3f);
        if (!location) continue;
        PrefabLocation* prefab = location->prefab_location;
        ActorType* drop = prefab && prefab->loot_tips.Count() > 0 ? prefab->loot_tips[prefab->loot_tips.Count() - 1]
                                                                  : nullptr;
        ActorType* type = ChooseEnemyType(location);
        if (!type) continue;
        const int32_t pack = TypeInteger(type, "pack_size", 1);
        for (int32_t member = 0; member < pack; member++) {
            const int32_t slots = std::max(recommended - spawned_by_loop, 3);
            const float u = generator->random.RandomFloat(0.4f, 2.5f);
            const float radius = std::max(MarkerColliderRadius(location->marker) - type->collider.radius_xy, 10.0f);
            float x = location->x, y = location->y;
            LevelGenPointInDisc(&generator->scatter, location->x, location->y, radius, &x, &y);
            SOActor* actor = SpawnEnemy(stage, LevelModifiers::SubstituteEnemyType(type), x, y, 0.0f, location);
            if (!actor) continue;
            spawned_by_loop++;
            if (member == 0 && drop) {
                actor->key_values.SetKeyValueActorType("drop_actor_on_death", drop);
                prefab->loot_tips.RemoveAt(prefab->loot_tips.Count() - 1);
            }
            const float target = current.threat_left / static_cast<float>(slots) * u;
            float power = generator->enemy_leveling.LevelToPower(actor, generator, target);
            if (g >= 1) {
                const int32_t k = DrawImmunityCount(generator, g, immunities.Count());
                if (k >= 1) {
                    AddImmunities(actor, k);
                    power *= 1.0f + 0.3f * static_cast<float>(k);
                }
            }
            if (dr && dr->DR_DebugPrint) {
                const ActorType* spawned_type = actor->GetActorType();
                dr->DR_DebugPrint("%.1f : Spawned |#ff0000|%s(%d) at %.2f|#ffffff|, target power: %.3f remaining: %d",
                                  current.threat_left, spawned_type ? spawned_type->GetFileName() : "",
                                  ActorCombat::GetLevel(actor), power, target, slots);
            }
            current.threat_left -= power;
            location->remaining_power -= power;
            location->spawned_count += 1;
        }
    }

    const float limit = Setting("DENSITY_LIMIT", 0.05f) * density_multi;
    const float reached = static_cast<float>(spawned_by_loop) / current.open_cell_count;
    if (reached > limit && !AIPlayerManager::Instance().IsEnabled() && dr && dr->DR_Popup) {
        dr->DR_Popup(0, "Warning enemy density is %.4f - recommended max is %.4f", reached, limit);
    }
    DistributeLoot(generator);
    if (current.required_features.Contains(TIP_TYPE_REVENGE_TARGET)) Popup(2, "%s", "revenge_target was not spawned");
}

// ---- The threat rules. ----

float GetEffectiveDifficulty(const LevelInstructions& instructions) {
    return LevelModifiers::ScaleLevelDifficulty(Setting("PER_LEVEL_DIFF_INCREASE", 0.2f) *
                                                    static_cast<float>(instructions.level_number - 1) +
                                                static_cast<float>(instructions.base_difficulty));
}

float GetThreatDensity(int32_t player_count, float x) {
    float m = CoopMultiplier(player_count, "COOP_DIFF_MULTI_", 2.0f, 3.0f, 4.0f);
    if (ProgramInfo::ProductFeatureExists("LOW_DIFF")) m *= Setting("LOW_DIFF_MULTI", 0.85f);
    return Setting("ENEMY_THREAT_START_DENSITY", 0.02f) + Setting("ENEMY_THREAT_DENSITY_INCREASE", 0.01f) * x * m;
}

float GetLevelThreatDensity(const LevelInstructions& instructions) {
    const float factor = instructions.base_difficulty < 3 ? 1.2f : 0.7f;
    return GetThreatDensity(instructions.player_count, GetEffectiveDifficulty(instructions) * factor);
}
