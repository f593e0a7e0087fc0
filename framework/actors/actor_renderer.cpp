// The registry of actor renderers.
#include "framework/actors/actor_renderer.h"

#include <cstring>

#include "engine/core/dr_api.h"

bool ActorRendererRegistry::Register(ActorRenderer* renderer) {
    if (!renderer) return false;
    if (!renderer->id.IsEmpty()) {
        for (ActorRenderer* existing : renderers) {
            if (existing && strcmp(existing->id.c_str(), renderer->id.c_str()) == 0) {
                if (dr && dr->DR_Popup) dr->DR_Popup(1, "ActorRenderer with id '%s' already registered!", renderer->id.c_str());
                return false;
            }
        }
    }
    renderer->registry_index = counter++;
    renderers.Add(renderer);
    return true;
}

ActorRenderer* ActorRendererRegistry::Find(const char* name) const {
    if (!name) return nullptr;
    for (ActorRenderer* renderer : renderers) {
        if (renderer && strcmp(renderer->id.c_str(), name) == 0) return renderer;
    }
    return nullptr;
}

ActorRenderer* ActorRendererRegistry::Get(const char* name) const {
    ActorRenderer* renderer = name && *name ? Find(name) : nullptr;
    if (!renderer && dr && dr->DR_Popup) dr->DR_Popup(1, "Unknown Actor Renderer '%s'.", name ? name : "");
    return renderer;
}

ActorRenderer* ActorRendererRegistry::GetAt(int index) const {
    return index >= 0 && index < renderers.Count() ? renderers[index] : nullptr;
}

void ActorRendererRegistry::Clear() {
    for (ActorRenderer* renderer : renderers) delete renderer;
    renderers.Clear();
}

ActorRendererRegistry& GetActorRendererRegistry() {
    static ActorRendererRegistry registry;
    return registry;
}
