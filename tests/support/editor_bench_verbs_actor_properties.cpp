// The editor bench's steps for the actor type property screens (collider, props, renderer,
// renderables):
//   props-log LABEL TYPE       the type's collider, props, renderer values and renderables
//                              ("prop collider: ...", "prop prop: ...", "prop renderer: ...",
//                              "prop renderables: ...")
//   props-wireframe LABEL      the lines of the collider screen's preview stage ("prop lines: N")
//   props-preview LABEL SCREEN whether that screen's preview holds a stage, and its focus actor's
//                              colour ("prop preview: 1|r,g,b,a" or "prop preview: 0")
#include <stdio.h>
#include <string.h>

#include <string>

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_actor_type_collider_properties.h"
#include "framework/editor/screen_actor_type_renderables.h"
#include "framework/editor/screen_actor_type_renderer_properties.h"
#include "framework/physics/collider_model.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/stage.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

bool Split(const char* rest, std::string* first, std::string* second) {
    if (!rest) return false;
    const char* space = strchr(rest, ' ');
    if (!space) return false;
    first->assign(rest, space - rest);
    second->assign(space + 1);
    return !first->empty() && !second->empty();
}

std::string LogType(const char* rest) {
    std::string label, name;
    if (!Split(rest, &label, &name)) return "it needs a label and an actor type";
    const ActorType* type = ActorType::FindActorType(name.c_str());
    if (!type) return "no such actor type is listed";
    const ColliderModel& c = type->collider;
    BenchLog("Editor host [%s] prop collider: %s|%g,%g,%g|%g,%g,%g|%d|%g,%g", label.c_str(), ColliderTypeName(c.type),
             c.size[0], c.size[1], c.size[2], c.offset[0], c.offset[1], c.offset[2], c.outline.edges.Count(), c.min_z,
             c.max_z);
    for (const ActorTypeProp* prop : type->props) {
        BenchLog("Editor host [%s] prop prop: %s|%s|%s|%g", label.c_str(), prop->id.c_str(),
                 prop->mount_bone_id.c_str(), prop->actor_type ? prop->actor_type->GetFileName() : "",
                 prop->mount_scale);
    }
    const float* rgba = type->attributes.color;
    BenchLog("Editor host [%s] prop renderer: %s|%d|%g|%g|%g,%g,%g,%g|%s", label.c_str(),
             type->renderer ? type->renderer->id.c_str() : "", type->blend_mode, type->shadow_alpha,
             type->visual_bounds_size_multiplier, rgba[0], rgba[1], rgba[2], rgba[3],
             type->ground_decal_type ? type->ground_decal_type->id.c_str() : "");
    std::string names;
    for (const StageObjectRenderable* renderable : type->renderables) {
        names += std::string(names.empty() ? "" : ",") + (renderable ? renderable->name.c_str() : "");
    }
    BenchLog("Editor host [%s] prop renderables: %s", label.c_str(), names.c_str());
    return "";
}

std::string LogWireframe(const char* rest) {
    if (!rest || !*rest) return "it needs a label";
    auto* screen = static_cast<ScreenActorTypeColliderProperties*>(Screen::GetScreen("ActorTypeColliderProperties"));
    Stage* stage = screen ? screen->preview.GetStage() : nullptr;
    if (!stage) return "the collider screen has no preview stage";
    int lines = 0;
    for (int i = 0; i < stage->debug_helpers.Count(); i++) {
        if (dynamic_cast<const DebugHelperLine*>(stage->debug_helpers.Get(i))) lines++;
    }
    BenchLog("Editor host [%s] prop lines: %d", rest, lines);
    return "";
}

std::string LogPreview(const char* rest) {
    std::string label, name;
    if (!Split(rest, &label, &name)) return "it needs a label and a screen";
    StagePreview* preview = nullptr;
    if (name == ScreenActorTypeRendererProperties::kName) {
        auto* screen = static_cast<ScreenActorTypeRendererProperties*>(Screen::GetScreen(name.c_str()));
        if (screen) preview = &screen->preview;
    } else if (name == ScreenActorTypeRenderables::kName) {
        auto* screen = static_cast<ScreenActorTypeRenderables*>(Screen::GetScreen(name.c_str()));
        if (screen) preview = &screen->preview;
    }
    if (!preview) return "no such screen with a preview";
    const SOActor* actor = preview->GetFocusActor();
    if (!preview->GetStage() || !actor) {
        BenchLog("Editor host [%s] prop preview: 0", label.c_str());
        return "";
    }
    const float* rgba = actor->attributes.color;
    BenchLog("Editor host [%s] prop preview: 1|%g,%g,%g,%g", label.c_str(), rgba[0], rgba[1], rgba[2], rgba[3]);
    return "";
}

const BenchVerbRegistration kLogType("props-log", LogType);
const BenchVerbRegistration kLogWireframe("props-wireframe", LogWireframe);
const BenchVerbRegistration kLogPreview("props-preview", LogPreview);

}  // namespace
