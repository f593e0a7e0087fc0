// The add-actor-type screen's step on the editor bench:
//   new-type-log LABEL TYPE   the known type of that file name as the screen made it (nothing is
//                             loaded or made for a name not known): "new-type known: 0" when
//                             there is none, else "new-type known: 1", "new-type display: TEXT",
//                             "new-type flags: N", "new-type renderer: ID", "new-type ai: NAME",
//                             "new-type model: NAME", "new-type collider: TYPE|EDGES",
//                             "new-type loaded: STATE|REFERENCES", "new-type unsaved: 0|1" and
//                             "new-type file: PATH" (where the search paths find the file, empty
//                             when they do not)
#include <string>

#include "engine/core/file_text.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_ai.h"
#include "framework/physics/collider_model.h"
#include "framework/render/actor_renderer.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

std::string LogNewType(const char* rest) {
    const std::string text = rest ? rest : "";
    const size_t space = text.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 >= text.size())
        return "it needs a label and an actor type";
    const std::string label = text.substr(0, space), name = text.substr(space + 1);
    const char* l = label.c_str();
    ActorType* type = ActorType::FindActorType(name.c_str());
    BenchLog("Editor host [%s] new-type known: %d", l, type ? 1 : 0);
    if (!type) return "";
    BenchLog("Editor host [%s] new-type display: %s", l, BenchOneLine(type->display_name.c_str()).c_str());
    BenchLog("Editor host [%s] new-type flags: %u", l, type->attributes.actor_flags);
    BenchLog("Editor host [%s] new-type renderer: %s", l, type->renderer ? type->renderer->id.c_str() : "(none)");
    BenchLog("Editor host [%s] new-type ai: %s", l, type->ai ? type->ai->GetName() : "(none)");
    BenchLog("Editor host [%s] new-type model: %s", l, type->model ? type->model->name.c_str() : "(none)");
    BenchLog("Editor host [%s] new-type collider: %d|%d", l, static_cast<int>(type->collider.type),
             type->collider.outline.edges.Count());
    BenchLog("Editor host [%s] new-type loaded: %u|%d", l, type->GetLoadState(), type->GetReferenceCount());
    BenchLog("Editor host [%s] new-type unsaved: %d", l, type->HasUnsavedChanges() ? 1 : 0);
    BenchLog("Editor host [%s] new-type file: %s", l, FindFileInSearchPaths(type->GetFileName()).c_str());
    return "";
}

BenchVerbRegistration new_type_log("new-type-log", LogNewType);

}  // namespace
