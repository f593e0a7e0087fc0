// The registries by type name and the framework's start-up registration of its built-in
// prototypes and command words.
#include "framework/flow/factories.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/flow/cobaltfern_delegate.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/command_words.h"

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

TypeFactory& GetActorRendererRegistry() {
    static TypeFactory registry("ActorRenderer with id '%s' already registered!", "Unknown Actor Renderer '%s'.",
                                UNKNOWN_NAME_POPUP, true);
    return registry;
}

TypeFactory& GetAnimationControllerRegistry() {
    static TypeFactory registry(nullptr, "Unknown SOActor Animation Controller '%s'.", UNKNOWN_NAME_LOG, true);
    return registry;
}

TypeFactory& GetActorAIRegistry() {
    static TypeFactory registry(nullptr, "Unknown SOActor AI '%s'.", UNKNOWN_NAME_POPUP, false);
    return registry;
}

TypeFactory& GetAIBehaviorRegistry() {
    static TypeFactory registry(nullptr, "Unknown SOActor AI Behavior '%s'.", UNKNOWN_NAME_POPUP, true);
    return registry;
}

TypeFactory& GetStageObjectRenderableRegistry() {
    static TypeFactory registry(nullptr, "", UNKNOWN_NAME_SILENT, false);
    return registry;
}

namespace {

struct BuiltInPrototype {
    const char* name;
    int kind;
};

const BuiltInPrototype kActorRenderers[] = {
    {"Null", ACTOR_RENDERER_NONE},
    {"Missing", ACTOR_RENDERER_NONE},
    {"Bitmap", ACTOR_RENDERER_BITMAP},
    {"BitmapBillboard", ACTOR_RENDERER_BITMAP},
    {"BitmapBillboardUnit", ACTOR_RENDERER_BITMAP},
    {"Model", ACTOR_RENDERER_MODEL},
    {"ModelSkinned", ACTOR_RENDERER_MODEL_SKINNED},
};

const char* const kAnimationControllers[] = {
    "Playback", "PlaybackReversed", "PlaybackRootTransform", "SingleAnimationFrame",
    "PhysicsMaterialBasedDeath", "ScaleUp", "ScaleDown", "EnemyMove",
    "EnemyMoveWithStrafe", "HumanoidTwinStick", "BoneScales", "BitmapSequence",
};

const char* const kActorAIs[] = {
    "Null", "Scriptable", "ScriptableBehavioral", "Bullet", "Obstacle",
    "ObstacleAnimated", "ObstacleInvisibleWall", "Wall", "PerformanceTestRunner",
};

const char* const kStageObjectRenderables[] = {"Glow", "HealthBar", "Text"};

}  // namespace

void CobaltfernFramework::RegisterActorRenderers() {
    for (const BuiltInPrototype& renderer : kActorRenderers) {
        GetActorRendererRegistry().Register(renderer.name, renderer.kind);
    }
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterActorRenderers(); });
}

void CobaltfernFramework::RegisterAnimationControllers() {
    for (const char* name : kAnimationControllers) GetAnimationControllerRegistry().Register(name, 0);
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterAnimationControllers(); });
}

void CobaltfernFramework::RegisterAIClasses() {
    for (const char* name : kActorAIs) GetActorAIRegistry().Register(name, 0);
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterAIClasses(); });
    // stand-in(ai): every registered behaviour and AI class runs its two post-registration
    // hooks here once the AI classes exist.
}

void CobaltfernFramework::RegisterStageObjectRenderables() {
    for (const char* name : kStageObjectRenderables) GetStageObjectRenderableRegistry().Register(name, 0);
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterStageObjectRenderables(); });
}

void CobaltfernFramework::RegisterFrameworkCommandWords() { RegisterFrameworkCommandWordTable(); }

void CobaltfernFramework::RegisterGameCommandWords() {
    RegisterGameCommandWordTable();
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterCommandWords(); });
}
