// Enemy leveling.
#include "game/levelgen/enemy_leveling.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "game/levelgen/level_generator.h"

namespace {

constexpr const char* kLevelingFile = "enemy-leveling.xml";
// Levels 2 .. kHighestLevel are completed at load and listed for the encyclopedia.
constexpr int32_t kHighestLevel = 81;
// A row whose threat is further than this share of the wanted threat is not taken.
constexpr float kThreatTolerance = 0.6f;

float TypeThreat(const ActorType* type, float default_value) {
    return type ? type->custom_key_values.GetKeyValueFloat("threat_value", default_value) : default_value;
}

// The type whose rows the type uses: its "enemy_leveling_reference", else itself.
ActorType* LevelingReference(ActorType* type) {
    if (!type) return nullptr;
    dr_actor_type_t* reference = type->custom_key_values.GetKeyValueActorType("enemy_leveling_reference", nullptr);
    return reference ? static_cast<ActorType*>(reference) : type;
}

// Among the rows of the type, the first at the level; else the first of the highest level below
// it; else -1.
int FindRowIndex(const Array<EnemyLevelRow>& rows, const ActorType* type, int32_t level) {
    int below = -1;
    for (int i = 0; i < rows.Count(); i++) {
        const EnemyLevelRow& row = rows[i];
        if (row.actor_type != type) continue;
        if (row.level == level) return i;
        if (row.level < level && (below < 0 || row.level > rows[below].level)) below = i;
    }
    return below;
}

// The node id as a level: its decimal value + 1 (a missing id counts as 0).
int32_t NodeLevel(const DMNode* node) {
    const char* id = node->GetId();
    return static_cast<int32_t>(id ? std::strtol(id, nullptr, 10) : 0) + 1;
}

EnemyLevelRow ReadRow(ActorType* type, const DMNode* node) {
    KeyValueStore keys;
    keys.ReadFromNode(node);
    EnemyLevelRow row;
    row.actor_type = type;
    row.attack_speed_multiply = keys.GetKeyValueFloat("attack_speed_multiply", 1.0f);
    row.threat_value = keys.GetKeyValueFloat("threat_value", 0.0f);
    row.hit_points_multiply = keys.GetKeyValueFloat("hit_points_multiply", 1.0f);
    row.damage_multiply = keys.GetKeyValueFloat("damage_multiply", 1.0f);
    row.shield_multiply = keys.GetKeyValueFloat("shield_multiply", 0.0f);
    row.shield_points = keys.GetKeyValueFloat("shield_points", 0.0f);
    row.min_diff = keys.GetKeyValueInteger("min_diff", 0);
    row.default_mod = keys.GetKeyValueBoolean("default_mod", false);
    row.level = NodeLevel(node);
    row.valid = true;
    return row;
}

float Lerp(float from, float to, int32_t step, int32_t distance) {
    return from + (to - from) * static_cast<float>(step) / static_cast<float>(distance);
}

// After the type's own rows: the low levels its reference has no rows for, rising from the
// neutral values to the first row above them (and the same for any later gap).
void CompleteLowLevels(Array<EnemyLevelRow>* rows, ActorType* type) {
    ActorType* reference = LevelingReference(type);
    EnemyLevelRow anchor;  // level 0 with the neutral values
    int32_t gap = 0;
    for (int32_t level = 2; level <= kHighestLevel; level++) {
        const int found = FindRowIndex(*rows, reference, level);
        if (found < 0 || !(*rows)[found].valid) {
            gap++;
            continue;
        }
        const EnemyLevelRow row = (*rows)[found];
        if (gap > 0) {
            const int32_t distance = row.level - anchor.level;
            const int32_t step =
                static_cast<int32_t>(std::lround(static_cast<double>(row.min_diff - anchor.min_diff) / distance));
            for (int32_t l = 0; l <= gap; l++) {
                EnemyLevelRow added;
                added.actor_type = type;
                added.attack_speed_multiply =
                    Lerp(anchor.attack_speed_multiply, row.attack_speed_multiply, l, distance);
                added.threat_value = Lerp(anchor.threat_value, row.threat_value, l, distance);
                added.hit_points_multiply = Lerp(anchor.hit_points_multiply, row.hit_points_multiply, l, distance);
                added.damage_multiply = Lerp(anchor.damage_multiply, row.damage_multiply, l, distance);
                added.shield_multiply = Lerp(anchor.shield_multiply, row.shield_multiply, l, distance);
                added.shield_points = Lerp(anchor.shield_points, row.shield_points, l, distance);
                added.level = anchor.level + l;
                added.valid = true;
                added.default_mod = false;
                added.min_diff = anchor.min_diff + l * step;
                rows->Add(added);
            }
        }
        anchor = row;
        gap = 0;
    }
}

}  // namespace

void EnemyLeveling::Initialize() {
    SERVICE_DEBUG("enemy leveling scan start");
    Load();
    SERVICE_DEBUG("enemy leveling scan end");
    initialized = true;
}

void EnemyLeveling::Load() {
    rows.Clear();
    // Without a file system (a program that never started the engine) the table stays empty.
    if (!dr || !dr->fs) return;
    // Every load reads the file afresh, so an edited table shows without a restart: the
    // database registered by an earlier load goes and is read again.
    DataManager& data = DataManager::GetProgramInstance();
    data.UnloadDatabaseByName(kLevelingFile);
    const DMDatabase* database = data.GetDatabase(kLevelingFile);
    if (!database) return;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        if (!array) continue;
        ActorType* type = array->GetId() ? ActorType::GetActorType(array->GetId()) : nullptr;
        for (int n = 0; n < array->GetNodeCount(); n++) {
            if (const DMNode* node = array->GetNodeAt(n)) rows.Add(ReadRow(type, node));
        }
        CompleteLowLevels(&rows, type);
    }
}

float EnemyLeveling::SetLevel(SOActor* actor, int32_t level) {
    ActorType* type = actor ? actor->GetActorType() : nullptr;
    const int found = FindRowIndex(rows, LevelingReference(type), level);
    return ApplyRow(actor, found >= 0 ? &rows[found] : nullptr);
}

float EnemyLeveling::LevelToPower(SOActor* actor, LevelGenerator* generator, float wanted_threat) {
    ActorType* type = actor ? actor->GetActorType() : nullptr;
    const float own_threat = TypeThreat(type, 1.0f);
    const ActorType* reference = LevelingReference(type);
    const EnemyLevelRow* chosen = nullptr;
    if (wanted_threat <= own_threat) {
        for (const EnemyLevelRow& row : rows) {
            if (row.actor_type == reference && row.default_mod) {
                chosen = &row;
                break;
            }
        }
    } else {
        const int32_t difficulty = generator ? generator->current.base_difficulty : 0;
        float best_distance = 0.0f;
        for (const EnemyLevelRow& row : rows) {
            if (row.actor_type != reference || row.min_diff > difficulty) continue;
            const float distance = std::fabs(wanted_threat - row.threat_value);
            if (!chosen || distance < best_distance) {
                chosen = &row;
                best_distance = distance;
            }
        }
        if (chosen && best_distance > kThreatTolerance * wanted_threat) chosen = nullptr;
    }
    return ApplyRow(actor, chosen);
}

float EnemyLeveling::ApplyRow(SOActor* actor, const EnemyLevelRow* row) {
    ActorType* type = actor ? actor->GetActorType() : nullptr;
    const float own_threat = TypeThreat(type, 1.0f);
    if (!row || !actor) return row && row->threat_value > 0.0f ? row->threat_value : own_threat;
    if (row->hit_points_multiply > 1.0f) ActorCombat::SetHitPointsFromBase(actor, row->hit_points_multiply);
    if (row->damage_multiply > 1.0f) ActorCombat::SetDamageMultiplier(actor, row->damage_multiply);
    // The unit's attack multiplier divides its attack intervals: its attack speed.
    if (row->attack_speed_multiply > 1.0f) ActorCombat::SetAttackMultiplier(actor, row->attack_speed_multiply);
    if (row->shield_multiply > 0.0f && type) {
        const float shields = row->shield_multiply * type->attributes.hit_points;
        ActorCombat::SetShieldPoints(actor, shields, shields);
    }
    if (row->shield_points > 0.0f) ActorCombat::SetShieldPoints(actor, row->shield_points, row->shield_points);
    if (row->level > 0) ActorCombat::SetLevel(actor, row->level);
    return row->threat_value > 0.0f ? row->threat_value : own_threat;
}

Array<EnemyLevelRow> EnemyLeveling::GetLevelRows(ActorType* type, int32_t count, bool with_base_row) {
    Array<EnemyLevelRow> listed;
    if (with_base_row) {
        EnemyLevelRow base;
        base.actor_type = type;
        base.threat_value = TypeThreat(type, 0.0f);
        base.level = 1;
        base.valid = true;
        listed.Add(base);
    }
    const int32_t last = count < kHighestLevel + 1 ? count : kHighestLevel + 1;
    if (last < 3) return listed;
    const ActorType* reference = LevelingReference(type);
    for (int32_t level = 2; level <= last - 1; level++) {
        const int found = FindRowIndex(rows, reference, level);
        if (found >= 0 && rows[found].valid && !rows[found].default_mod) {
            listed.Add(rows[found]);
        } else {
            listed.Add(EnemyLevelRow());
        }
    }
    return listed;
}

String GetLevelStatName(int32_t index) {
    static const char* const kNames[] = {"atkspd", "threat", "hpmulti", "dmgmulti", "shldmulti", "shldpts"};
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]));
    return String(index >= 0 && index < kCount ? kNames[index] : "unknown");
}

void GetLevelStatColor(int32_t index, float rgba[4]) {
    static const float kColors[][4] = {
        {0.0f, 1.0f, 0.5f, 1.0f},  // any index without its own colour
        {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.2f, 1.0f, 1.0f},
    };
    const float* color = kColors[index >= 1 && index <= 5 ? index : 0];
    for (int i = 0; i < 4; i++) rgba[i] = color[i];
}
