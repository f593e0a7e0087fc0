// The framework's start-up registration of its built-in prototypes, command words and damage
// types into the registries of the services, each family followed by the delegates' own.
#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/actor_ai.h"
#include "framework/ai/actor_ai_bullet.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/ai/actor_ai_obstacle.h"
#include "framework/ai/actor_ai_wall.h"
#include "framework/ai/ai_services.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_bitmap.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/renderables.h"
#include "framework/script/actor_ai_scriptable.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/command_words.h"
#include "framework/services/damage_types.h"
#include "framework/services/factories.h"

namespace {

// Registers a renderer, deleting it when the registry refuses it.
void RegisterActorRenderer(ActorRenderer* renderer) {
    if (!GetActorRendererRegistry().Register(renderer)) delete renderer;
}

}  // namespace

void CobaltfernFramework::RegisterActorRenderers() {
    RegisterActorRenderer(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
    RegisterActorRenderer(new ActorRendererMissing());
    RegisterActorRenderer(new ActorRendererBitmap());
    RegisterActorRenderer(new ActorRendererBitmapBillboard());
    RegisterActorRenderer(new ActorRendererBitmapBillboardUnit());
    RegisterActorRenderer(new ActorRendererModel());
    // Constructed as a static model renderer, then marked skinned.
    ActorRendererModelSkinned* skinned = new ActorRendererModelSkinned("ModelSkinned", ACTOR_RENDERER_MODEL);
    skinned->type = ACTOR_RENDERER_MODEL_SKINNED;
    RegisterActorRenderer(skinned);
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterActorRenderers(); });
}

void CobaltfernFramework::RegisterAnimationControllers() {
    ActorAnimationController::RegisterFrameworkControllers();
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterAnimationControllers(); });
}

void CobaltfernFramework::RegisterAIClasses() {
    InstallAIServices();
    // "Null" first: it is the fallback of an unknown AI name.
    ActorAI::RegisterActorAI(new ActorAINull());
    ActorAI::RegisterActorAI(new ActorAIScriptable());
    ActorAI::RegisterActorAI(new ActorAIScriptableBehavioral());
    ActorAI::RegisterActorAI(new ActorAIBullet());
    ActorAI::RegisterActorAI(new ActorAIWall());
    ActorAI::RegisterActorAI(new ActorAIPerformanceTestRunner());
    ActorAI::RegisterActorAI(new ActorAIObstacle());
    ActorAI::RegisterActorAI(new ActorAIObstacleAnimated());
    ActorAI::RegisterActorAI(new ActorAIObstacleInvisibleWall());
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterAIClasses(); });
    // The registries are complete from here on and read-only while stages run. The AI classes
    // and behaviours keep no step after registration (their two reserved slots have no
    // behaviour and no class fills them), so nothing more runs here.
}

void CobaltfernFramework::RegisterStageObjectRenderables() {
    StageObjectRenderableRegistry& registry = GetStageObjectRenderableRegistry();
    registry.Register(new StageObjectRenderableGlow());
    registry.Register(new StageObjectRenderableHealthBar());
    registry.Register(new StageObjectRenderableText());
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterStageObjectRenderables(); });
}

void CobaltfernFramework::RegisterFrameworkCommandWords() { RegisterFrameworkCommandWordTable(); }

void CobaltfernFramework::RegisterGameCommandWords() {
    RegisterGameCommandWordTable();
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterCommandWords(); });
}

// A second start-up in one process rebuilds the list instead of appending to it, so the ids
// stay 0 to 12.
void CobaltfernFramework::RegisterDamageTypes() {
    ResetDamageTypes();
    AddDamageTypes(",FIRE,POISON,ACID,NECROTIC,LIGHTNING,COLD,BIOBURST,PSYCHIC,PIERCING,SLASHING,BLUDGEONING,RADIANT");
}
