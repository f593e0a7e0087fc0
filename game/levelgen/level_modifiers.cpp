// The level modifiers' names and the hooks of generation.
#include "game/levelgen/level_modifiers.h"

#include <cstring>

#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_random.h"

namespace {

const char kGateType[] = "actors/interactive/gate-catacomb-locked-red.xml";
const char kBarricadeType[] = "actors/destroyables/terrain-barricade.xml";
const char kChestType[] = "actors/interactive/chest-treasure.xml";
const char kRatType[] = "actors/enemies/gutter-rat.xml";
const char kFireMageType[] = "actors/enemies/fire-mage.xml";
const char kTrollType[] = "actors/enemies/minibosses/cave-troll.xml";

int32_t CurrentModifier() { return LevelGenerator::Get().current.modifier; }

// A new living actor of the named type at the stage position turned by angle (radians); null
// when the type cannot be had or the stage's pools are exhausted.
SOActor* CreateActorAt(Stage* stage, const char* type_name, const float* position, float angle) {
    if (!stage) return nullptr;
    return stage->CreateActor(ActorType::GetLoadedActorType(type_name), vec3_t{position[0], position[1], position[2]},
                              angle);
}

SOActor* CreateChestAt(StageObject* marker, Stage* stage) {
    if (!marker) return nullptr;
    return CreateActorAt(stage, kChestType, marker->transform.stage_position, marker->transform.GetStageAngle());
}

float ThreatOf(const ActorType* type) { return type->custom_key_values.GetKeyValueFloat("threat_value", 1.0f); }

}  // namespace

const char* LevelModifiers::GetName(int32_t modifier) {
    switch (modifier) {
        case LEVEL_MODIFIER_DOORS_TO_SPIKES: return "DOORS_TO_SPIKES";
        case LEVEL_MODIFIER_GOLD_RUSH: return "GOLD_RUSH";
        case LEVEL_MODIFIER_HARDLEVEL: return "HARDLEVEL";
        case LEVEL_MODIFIER_NONE: return "";
        default: return "UNKNOWN";
    }
}

int32_t LevelModifiers::FromName(const char* name) {
    if (!name) return LEVEL_MODIFIER_NONE;
    if (strcmp(name, "DOORS_TO_SPIKES") == 0) return LEVEL_MODIFIER_DOORS_TO_SPIKES;
    if (strcmp(name, "HARDLEVEL") == 0) return LEVEL_MODIFIER_HARDLEVEL;
    if (strcmp(name, "GOLD_RUSH") == 0) return LEVEL_MODIFIER_GOLD_RUSH;
    return LEVEL_MODIFIER_NONE;
}

Array<int32_t> LevelModifiers::GetSelectableModifiers() {
    Array<int32_t> modifiers;
    modifiers.Add(LEVEL_MODIFIER_DOORS_TO_SPIKES);
    modifiers.Add(LEVEL_MODIFIER_GOLD_RUSH);
    return modifiers;
}

int32_t LevelModifiers::GetRandomModifier() { return LevelGenRandomIndex(&LevelGenerator::Get().random, 0, 2); }

SOActor* LevelModifiers::OnGeneratedActor(SOActor* actor) {
    if (CurrentModifier() != LEVEL_MODIFIER_DOORS_TO_SPIKES || !actor || !actor->stage) return actor;
    const ActorType* type = actor->GetActorType();
    if (!type || strcmp(type->GetFileName(), kGateType) != 0) return actor;
    Stage* stage = actor->stage;
    const float position[3] = {actor->transform.stage_position[0], actor->transform.stage_position[1],
                               actor->transform.stage_position[2]};
    SOActor* barricade = CreateActorAt(stage, kBarricadeType, position, actor->transform.GetStageAngle());
    // Without a barricade the gate stays, so the level keeps its passage blocked as designed.
    if (!barricade) return actor;
    stage->DeleteStageObject(actor);
    return barricade;
}

bool LevelModifiers::OnTreasure(StageObject* marker, Stage* stage) {
    const int32_t modifier = CurrentModifier();
    if (modifier == LEVEL_MODIFIER_GOLD_RUSH) return CreateChestAt(marker, stage) != nullptr;
    LevelGenerator& generator = LevelGenerator::Get();
    if (modifier == LEVEL_MODIFIER_HARDLEVEL && !generator.hard_level_chest_placed) {
        SOActor* chest = CreateChestAt(marker, stage);
        if (!chest) return false;
        chest->key_values.SetKeyValueFloat("override_loot_type_chance", 1.0f);
        chest->key_values.SetKeyValueString("override_loot_type", "bloodstone");
        generator.hard_level_chest_placed = true;
        return true;
    }
    return false;
}

bool LevelModifiers::VetoDetail(const DetailArea*) { return false; }

float LevelModifiers::ScaleLevelDifficulty(float difficulty) {
    return CurrentModifier() == LEVEL_MODIFIER_HARDLEVEL ? 2.0f * difficulty : difficulty;
}

ActorType* LevelModifiers::SubstituteEnemyType(ActorType* type) {
    const char* candidate_name = nullptr;
    switch (CurrentModifier()) {
        case LEVEL_MODIFIER_RATS: return ActorType::GetLoadedActorType(kRatType);
        case LEVEL_MODIFIER_FIRE_MAGES: candidate_name = kFireMageType; break;
        case LEVEL_MODIFIER_TROLLS: candidate_name = kTrollType; break;
        default: return type;
    }
    if (!type) return type;
    ActorType* candidate = ActorType::GetLoadedActorType(candidate_name);
    if (!candidate) return type;
    return ThreatOf(type) * 2.2f >= ThreatOf(candidate) ? candidate : type;
}
