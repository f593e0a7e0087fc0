#include "game/flow/gloomkin_roadmaps.h"

#include <cstring>

#include "engine/core/program.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "framework/ai/ai_behavior_base.h"
#include "game/ai/actor_ai_player.h"
#include "game/modules/game_input_actions.h"
#include "game/ai/ai_debug_drawing.h"
#include "game/ai/ai_drawing.h"
#include "game/ai/player_ai_services.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "tools/debug/ai_player.h"

namespace {

bool DeveloperMode() { return DRI_Program && DRI_Program->parameters.developer_mode; }

// The boss the enemy catalogue gives the level being played.
ActorType* BossTypeOf(Stage*) {
    LevelGenerator& generator = LevelGenerator::Get();
    return generator.enemy_spawner.ChooseBoss(generator.current);
}

// The actor cache's trap list, which the roadmap kinds' trap tests read.
const Array<StageObjectHandle>* CachedTrapHandles(Stage* stage) {
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    return stage && cache ? &cache->traps : nullptr;
}

float DashRangeSetting() {
    const GloomkinSettingsCache* cache = dynamic_cast<GloomkinSettingsCache*>(GameSettings::Instance().GetSettingsCache());
    return cache ? cache->dash_range : 90.0f;
}

// A player dashes by the input of the player slot its AI's player data holds (slot 0 for an
// actor without player data): towards the pointer with mouse dashing, else its move direction.
vec3_t PlayerDashDirection(SOActor* actor) {
    const PlayerData* data = GetPlayerDataOf(actor);
    const dr_vector2_t move = GetPlayerDashDirection(data ? data->slot : 0, actor);
    return vec3_t{move.x, move.y, 0.0f};
}

// The challenge module's altar, found when the stage loaded, still stands on this stage.
bool StageHasChallengeAltar(const Stage* stage) {
    const GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    const SOActor* altar = challenge && challenge->HasAltar() ? GetActor(challenge->altar) : nullptr;
    return altar && altar->stage == stage;
}

}  // namespace

bool StageHasUnitWithBehaviourKind(Stage* stage, int32_t kind) {
    return GloomkinGame::Instance().StageHasUnitWithBehaviourKind(stage, kind);
}

GloomkinRoadmapChoices GetGloomkinRoadmapChoices(Stage* stage) {
    GloomkinRoadmapChoices choices;
    if (!stage) return choices;
    const char* layout = stage->key_values.GetKeyValueString("layout_class", "");
    choices.boss_layout = layout && strcmp(layout, "BOSS") == 0;
    if (choices.boss_layout) {
        ActorType* boss = BossTypeOf(stage);
        choices.flying_boss = boss && boss->tags.ContainsTag("FLYER");
    }
    // The long dash links serve developers, the automatic player, units that dash and the
    // stage's challenge altar (the challenge's waves spawn anywhere the players can reach).
    choices.dash_reachability = DeveloperMode() || AIPlayerManager::Instance().IsEnabled() ||
                                StageHasUnitWithBehaviourKind(stage, kDashBehaviourKind) || StageHasChallengeAltar(stage);
    choices.level_validity = DeveloperMode();
    return choices;
}

void CreateGloomkinRoadmaps(Stage* stage, const GloomkinRoadmapChoices& choices) {
    if (!stage || !stage->roadmaps) return;
    RoadmapManager* manager = stage->roadmaps;
    manager->CreateDefaultRoadmap(stage);
    manager->RegisterOrDeleteRoadmap(new RoadmapWalk(stage, "walk16", 16.0f, -1.0f));
    if (choices.boss_layout && choices.flying_boss) {
        manager->RegisterOrDeleteRoadmap(new RoadmapFly(stage, "fly32", 32.0f, -41.0f));
    } else if (choices.boss_layout) {
        manager->RegisterOrDeleteRoadmap(new RoadmapWalk(stage, "walk32", 32.0f, -1.0f));
    }
    manager->RegisterOrDeleteRoadmap(new RoadmapFly(stage, "fly", 16.0f, -25.0f));
    manager->RegisterOrDeleteRoadmap(new RoadmapDash(stage, "dash", 16.0f, -1.0f));
    if (choices.dash_reachability) {
        manager->RegisterOrDeleteRoadmap(new RoadmapDashReachability(stage, "dash_reachability", 16.0f, -25.0f));
    }
    if (choices.level_validity) {
        manager->RegisterOrDeleteRoadmap(new RoadmapLevelValidity(stage, "level_validity", 16.0f, -25.0f));
    }
    manager->RegisterOrDeleteRoadmap(new RoadmapWallCull(stage, "wallcull", 16.0f, -25.0f));
}

void CreateGloomkinRoadmaps(Stage* stage) { CreateGloomkinRoadmaps(stage, GetGloomkinRoadmapChoices(stage)); }

void InstallGloomkinRoadmapServices() {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    services.create_roadmaps = static_cast<void (*)(Stage*)>(CreateGloomkinRoadmaps);
    services.handle_ai_debug_key = HandleAIDebugKey;
    services.draw_ai_states = DrawAIStates;
    services.draw_ai_debug = DrawStageAIDebug;
    services.draw_unit_ai_cluster_extras = DrawUnitAIClusterExtras;
    InstallPlayerAIServices(&services);
    GetRoadmapTrapServices().get_trap_handles = CachedTrapHandles;
    ActorMovementServices& movement = GetActorMovementServices();
    movement.dash_range = DashRangeSetting;
    movement.player_move_direction = PlayerDashDirection;
}

void RemoveGloomkinRoadmapServices() {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    services.create_roadmaps = nullptr;
    services.handle_ai_debug_key = nullptr;
    services.draw_ai_states = nullptr;
    services.draw_ai_debug = nullptr;
    services.draw_unit_ai_cluster_extras = nullptr;
    RemovePlayerAIServices(&services);
    GetRoadmapTrapServices() = RoadmapTrapServices();
    // Only the game's own slots: the AI's slots stay with the framework that set them.
    ActorMovementServices& movement = GetActorMovementServices();
    movement.dash_range = nullptr;
    movement.player_move_direction = nullptr;
}
