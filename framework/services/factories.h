// The registries by type name: the prototypes that actor types, stage files and scripts name
// by text (actor renderers, animation controllers, stage-object renderables), each family in
// registration order with its own messages. The AI classes and behaviours keep their own
// registries (framework/ai).
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"

// Actor renderer kinds.
enum ActorRendererKind {
    ACTOR_RENDERER_MODEL = 1,
    ACTOR_RENDERER_MODEL_SKINNED = 2,
    ACTOR_RENDERER_BITMAP = 3,
    ACTOR_RENDERER_NONE = 4,
};

// One registered prototype: the name it is known by and its family's kind value (the actor
// renderer kind; 0 in the other families). The families' own classes take its place as
// they are built; until then a registry holds these named records.
struct TypePrototype {
    String name;
    int kind = 0;
};

// How a registry reports a name it does not know.
enum UnknownNameReport {
    UNKNOWN_NAME_SILENT,  // no message
    UNKNOWN_NAME_LOG,     // DR_Log at level 1
    UNKNOWN_NAME_POPUP,   // DR_Popup at level 1
};

// A family's registry. Registration happens during framework start-up, before any lookup,
// so the registry has no lock.
class TypeFactory {
public:
    // duplicate_message: reported (DR_Popup level 1) for a name registered twice, which is
    // then refused; null appends duplicates (lookups find the first). unknown_message: the
    // text for a name that is not registered; report_null_name: a null name is reported too
    // (as an empty name) instead of giving null silently.
    TypeFactory(const char* duplicate_message, const char* unknown_message, UnknownNameReport unknown_report,
                bool report_null_name);
    ~TypeFactory();
    TypeFactory(const TypeFactory&) = delete;
    TypeFactory& operator=(const TypeFactory&) = delete;

    // Registers a prototype; false (and the duplicate message) when refused.
    bool Register(const char* name, int kind);
    // The first prototype of that name; null (and the unknown message) otherwise.
    const TypePrototype* Get(const char* name) const;
    int GetCount() const { return prototypes.Count(); }
    // The prototype at a registration position, or null outside the registry.
    const TypePrototype* GetAt(int index) const;
    // Deletes every prototype.
    void Clear();

private:
    Array<TypePrototype*> prototypes;
    const char* duplicate_message;
    const char* unknown_message;
    UnknownNameReport unknown_report;
    bool report_null_name;
};

// The actor renderer registry (GetActorRendererRegistry) is framework/render/actor_renderer.h;
// the stage-object renderables (GetStageObjectRenderableRegistry) are
// framework/stage/objects/stage_object_renderable_registry.h.
