// The registries by type name and the framework's start-up registration of its built-in
// prototypes and command words.
#include "framework/flow/factories.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/actors/animation_controllers.h"
#include "framework/flow/cobaltfern_delegate.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/command_words.h"
#include "framework/ai/actor_ai.h"
#include "framework/ai/actor_ai_null.h"
#include "framework/ai/actor_ai_bullet.h"
#include "framework/ai/actor_ai_scriptable.h"
#include "framework/ai/actor_ai_obstacle.h"
#include "framework/ai/actor_ai_wall.h"
#include "framework/ai/ai_services.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_bitmap.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/renderables.h"

TypeFactory::TypeFactory(const char* duplicate_message, const char* unknown_message,
                         UnknownNameReport unknown_report, bool report_null_name)
    : duplicate_message(duplicate_message),
      unknown_message(unknown_message),
      unknown_report(unknown_report),
      report_null_name(report_null_name) {}

TypeFactory::~TypeFactory() { Clear(); }

bool TypeFactory::Register(const char* name, int kind) {
    if (!name) return false;
    if (duplicate_message) {
        for (const TypePrototype* prototype : prototypes) {
            if (strcmp(prototype->name.c_str(), name) == 0) {
                if (dr && dr->DR_Popup) dr->DR_Popup(1, duplicate_message, name);
                return false;
            }
        }
    }
    TypePrototype* prototype = new TypePrototype();
    prototype->name = name;
    prototype->kind = kind;
    prototypes.Add(prototype);
    return true;
}

const TypePrototype* TypeFactory::Get(const char* name) const {
    if (name) {
        for (const TypePrototype* prototype : prototypes) {
            if (strcmp(prototype->name.c_str(), name) == 0) return prototype;
        }
    } else if (!report_null_name) {
        return nullptr;
    }
    const char* shown = name ? name : "";
    if (unknown_report == UNKNOWN_NAME_POPUP && dr && dr->DR_Popup) dr->DR_Popup(1, unknown_message, shown);
    if (unknown_report == UNKNOWN_NAME_LOG && dr && dr->DR_Log) dr->DR_Log(1, unknown_message, shown);
    return nullptr;
}

const TypePrototype* TypeFactory::GetAt(int index) const {
    return index >= 0 && index < prototypes.Count() ? prototypes[index] : nullptr;
}

void TypeFactory::Clear() {
    for (TypePrototype* prototype : prototypes) delete prototype;
    prototypes.Clear();
}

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
