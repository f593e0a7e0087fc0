// Interaction instances and the stage's manager of them: the scan around the players, the
// per-step update with selection, holds and removal, the controller buttons and the prompts.
#include "framework/actors/interaction_instances.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/engine_settings.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

namespace {

const float kLargestFloat = 3.4028235e38f;
const float kScanRadius = 240.0f;

CobaltfernDelegate* ActiveDelegate() { return FrameworkServices::Instance().GetActiveDelegate(); }

SOActor* ActorOf(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

int32_t StageTimeOf(const SOActor* actor) {
    return actor && actor->stage ? static_cast<int32_t>(actor->stage->GetTimeMilliseconds()) : 0;
}

bool UsesButton(const ActorInteraction* interaction) {
    return interaction &&
           (interaction->trigger == INTERACTION_TRIGGER_PRESS_BUTTON ||
            interaction->trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON) &&
           interaction->controller_button >= 0;
}

bool IsHold(const ActorInteraction* interaction) {
    return interaction && interaction->trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
}

}  // namespace

float GetDefaultInteractionDistance(ActorInteractionInstance* instance, SOActor* actor) {
    if (!instance || !actor) return kLargestFloat;
    const float* p = actor->transform.stage_position;
    const float dx = instance->position[0] - p[0], dy = instance->position[1] - p[1], dz = instance->position[2] - p[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) - actor->collider_bounds.radius_xy;
}

// ---- Instances. ----

ActorInteractionInstance::ActorInteractionInstance(ActorInteraction* definition, SOActor* activator_actor,
                                                   SOActor* owner_actor)
    : interaction(definition) {
    owner.Set(owner_actor);
    activator.Set(activator_actor);
    if (definition && !definition->text.IsEmpty()) {
        text = definition->localize ? LocalizationManager::Localize(definition->text.c_str()) : definition->text;
        if (!text.c_str()) text = definition->text;
    }
    if (definition && definition->trigger == INTERACTION_TRIGGER_ON_INTERVAL) {
        last_interaction_time = StageTimeOf(owner_actor);
    }
}

SOActor* ActorInteractionInstance::GetOwner() const { return ActorOf(owner); }
SOActor* ActorInteractionInstance::GetActivator() const { return ActorOf(activator); }

void ActorInteractionInstance::Start() {
    if (active || !interaction) return;
    active = true;
    if (IsHold(interaction)) hold_duration = interaction->trigger_parameter_float;
    interaction->OnInteractionStarted(GetActivator(), GetOwner());
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnInteractionStarted(this);
}

void ActorInteractionInstance::Perform() {
    if (interaction) {
        SOActor* activator_actor = GetActivator();
        last_interaction_time = StageTimeOf(activator_actor);
        interaction->OnInteraction(activator_actor, GetOwner());
        if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnInteractionEnded(this);
    }
    active = false;
}

void ActorInteractionInstance::Cancel() {
    if (!active) return;
    active = false;
    if (interaction) interaction->OnInteractionCancelled(GetActivator(), GetOwner());
}

float ActorInteractionInstance::GetElapsedSeconds(bool even_when_inactive) const {
    const SOActor* activator_actor = GetActivator();
    if (!activator_actor || start_time == 0 || (!active && !even_when_inactive)) return 0.0f;
    const int64_t elapsed = static_cast<int64_t>(StageTimeOf(activator_actor)) - start_time;
    return elapsed > 0 ? static_cast<float>(elapsed) * 0.001f : 0.0f;
}

float ActorInteractionInstance::GetCompletionFade() const {
    const SOActor* activator_actor = GetActivator();
    if (!activator_actor || start_time == 0 || last_interaction_time == 0 || active) return 1.0f;
    const int64_t d = static_cast<int64_t>(StageTimeOf(activator_actor)) - last_interaction_time;
    if (d < 0) return 0.0f;
    return 1.0f - std::min(static_cast<float>(d) * 0.003f, 1.0f);
}

bool ActorInteractionInstance::IsReady() const {
    return interaction && GetOwner() && interaction->enabled && visible && fade > 0.1f;
}

float ActorInteractionInstance::GetDistance(SOActor* actor) {
    if (CobaltfernDelegate* delegate = ActiveDelegate()) return delegate->GetInteractionDistance(this, actor);
    return GetDefaultInteractionDistance(this, actor);
}

void ActorInteractionInstance::UpdatePosition() {
    SOActor* owner_actor = GetOwner();
    if (!owner_actor || !interaction) return;
    const float* offset = interaction->attach_offset;
    if (!interaction->bone_id.IsEmpty()) {
        const vec3_t p = owner_actor->TransformPointByBone(interaction->bone_id.c_str(), vec3_t{offset[0], offset[1], offset[2]});
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        return;
    }
    for (int i = 0; i < 3; i++) position[i] = 0.5f * (owner_actor->bounds[4 + i] + owner_actor->bounds[7 + i]);
    if (offset[0] == 0.0f && offset[1] == 0.0f && offset[2] == 0.0f) return;
    float q[4];
    owner_actor->transform.GetRotationQuaternion(q);
    const float scale = owner_actor->transform.GetStageScale();
    // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const float w = q[0], ux = q[1], uy = q[2], uz = q[3];
    const float vx = offset[0], vy = offset[1], vz = offset[2];
    const float tx = 2.0f * (uy * vz - uz * vy), ty = 2.0f * (uz * vx - ux * vz), tz = 2.0f * (ux * vy - uy * vx);
    const float rx = vx + w * tx + (uy * tz - uz * ty);
    const float ry = vy + w * ty + (uz * tx - ux * tz);
    const float rz = vz + w * tz + (ux * ty - uy * tx);
    position[0] += rx * scale;
    position[1] += ry * scale;
    position[2] += rz * scale;
}

// ---- The manager. ----

ActorInteractionInstanceManager::~ActorInteractionInstanceManager() { Clear(); }

void ActorInteractionInstanceManager::Clear() {
    for (ActorInteractionInstance* instance : instances) delete instance;
    instances.Clear();
}

ActorInteractionInstance* ActorInteractionInstanceManager::FindOrCreate(ActorInteraction* interaction,
                                                                        SOActor* activator, SOActor* owner) {
    for (ActorInteractionInstance* instance : instances) {
        if (instance->interaction == interaction && instance->GetOwner() == owner &&
            instance->GetActivator() == activator) {
            return instance;
        }
    }
    ActorInteractionInstance* instance = new ActorInteractionInstance(interaction, activator, owner);
    instance->UpdatePosition();
    instances.Add(instance);
    return instance;
}

Array<ActorInteractionInstance*>* ActorInteractionInstanceManager::GetInstancesOfActivator(SOActor* actor) const {
    Array<ActorInteractionInstance*>* out = new Array<ActorInteractionInstance*>();
    for (ActorInteractionInstance* instance : instances) {
        if (instance->active && actor && instance->GetActivator() == actor) out->Add(instance);
    }
    return out;
}

Array<ActorInteractionInstance*>* ActorInteractionInstanceManager::GetInstancesOfOwner(SOActor* actor) const {
    Array<ActorInteractionInstance*>* out = new Array<ActorInteractionInstance*>();
    for (ActorInteractionInstance* instance : instances) {
        if (actor && instance->GetOwner() == actor) out->Add(instance);
    }
    return out;
}

ActorInteractionInstance* ActorInteractionInstanceManager::GetActiveInstanceOfActivator(SOActor* actor) const {
    if (!actor) return nullptr;
    for (ActorInteractionInstance* instance : instances) {
        if (instance->interaction && instance->active && instance->GetActivator() == actor) return instance;
    }
    return nullptr;
}

void ActorInteractionInstanceManager::ForgetInteraction(ActorInteraction* interaction) {
    if (!interaction) return;
    for (ActorInteractionInstance* instance : instances) {
        if (instance->interaction != interaction) continue;
        instance->Cancel();
        instance->interaction = nullptr;
        // Without its definition the instance is no longer offered: it leaves at the next update.
        instance->visible = false;
        instance->selected = false;
        instance->fade = 0.0f;
    }
}

void ActorInteractionInstanceManager::UpdatePlayers() {
    ControllerButtons& buttons = ControllerButtons::Global();
    for (int player = 0; player < buttons.GetPlayerCount(); player++) {
        StageObject* object = static_cast<StageObject*>(buttons.GetPlayerActor(player));
        if (object && object->type == SO_TYPE_ACTOR) UpdateActivator(static_cast<SOActor*>(object));
    }
}

void ActorInteractionInstanceManager::UpdateActivator(SOActor* activator) {
    if (!activator || activator->serial == 0 || !activator->stage || activator->attributes.hit_points <= 0.0f) return;
    StageQueryService* query = activator->stage->query_service;
    if (!query) return;
    const float* p = activator->transform.stage_position;
    ActorResultArray* found = query->QueryActorsInRadius(vec3_t{p[0], p[1], p[2]}, kScanRadius, false);
    if (!found) return;
    for (int i = 0; i < found->count; i++) {
        SOActor* owner = found->items[i];
        if (!owner || owner->interactions.Count() == 0 || !owner->HasFlag(SO_FLAG_ENABLED)) continue;
        // A hook may change the owner's list: walk it by index and look again each time.
        for (int k = 0; k < owner->interactions.Count() && owner->serial != 0; k++) {
            ActorInteraction* interaction = owner->interactions[k];
            if (interaction && interaction->enabled) ActorInteraction::UpdateForActivator(interaction, activator);
        }
    }
    query->ReleaseActorResultArray(found);
}

void ActorInteractionInstanceManager::Update(float dt) {
    if (instances.Count() == 0 || !stage) return;
    const int64_t now = static_cast<int64_t>(stage->GetTimeMilliseconds());
    std::vector<ActorInteractionInstance*> sorted(instances.begin(), instances.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const ActorInteractionInstance* a, const ActorInteractionInstance* b) {
        return a->distance > b->distance;
    });
    for (size_t i = 0; i < sorted.size(); i++) instances[static_cast<int>(i)] = sorted[i];

    std::map<SOActor*, SOActor*> chosen_owner;
    std::map<SOActor*, ActorInteractionInstance*> chosen_instance;
    std::vector<SOActor*> selected_owners;
    // Seen within two steps and a grace time; compared in 64 bits, so that early in a stage
    // the limit is simply negative.
    const int64_t seen_limit = now - static_cast<int64_t>(dt * 2000.0f + 200.0f);

    for (int i = instances.Count() - 1; i >= 0; i--) {
        ActorInteractionInstance* instance = instances[i];
        ActorInteraction* interaction = instance->interaction;
        SOActor* owner = instance->GetOwner();
        // An instance whose definition was forgotten is never visible again.
        if (owner && interaction) {
            instance->visible = instance->last_seen_time >= seen_limit;
            instance->UpdatePosition();
        } else {
            instance->visible = false;
        }
        if (instance->visible) {
            if (UsesButton(interaction)) {
                SOActor* activator = instance->GetActivator();
                bool is_selected;
                auto found = chosen_instance.find(activator);
                if (found == chosen_instance.end()) {
                    chosen_instance[activator] = instance;
                    chosen_owner[activator] = owner;
                    is_selected = true;
                } else {
                    const ActorInteractionInstance* chosen = found->second;
                    is_selected = chosen == instance ||
                                  (chosen_owner[activator] == owner && chosen->interaction &&
                                   chosen->interaction->controller_button != interaction->controller_button);
                }
                if (is_selected) {
                    instance->stack_index =
                        static_cast<int32_t>(std::count(selected_owners.begin(), selected_owners.end(), owner));
                    instance->stack_smoothed = static_cast<float>(instance->stack_index) * 0.1f + instance->stack_smoothed * 0.9f;
                    selected_owners.push_back(owner);
                } else {
                    instance->stack_index = 0;
                    instance->stack_smoothed *= 0.9f;
                }
                instance->selected = is_selected;
                instance->fade = std::min(instance->fade + dt * 6.0f, 1.0f);
                if (instance->distance > interaction->radius) {
                    instance->selected = false;
                    if (instance->active) instance->Cancel();
                }
                if (instance->selected) {
                    CobaltfernDelegate* delegate = ActiveDelegate();
                    if (delegate && !delegate->AcceptInteractionTooltip(instance)) instance->selected = false;
                }
                if (!instance->selected && IsHold(interaction)) instance->start_time = instance->last_interaction_time = 0;
            }
        } else {
            if (instance->active) instance->Cancel();
            instance->fade -= dt * 6.0f;
            if (instance->fade <= 0.0f) {
                if (instance->interaction && instance->interaction->trigger == INTERACTION_TRIGGER_ON_INTERVAL) {
                    instance->fade = 0.0f;
                } else {
                    instances.RemoveAt(i);
                    delete instance;
                    continue;
                }
            }
        }
        interaction = instance->interaction;
        if (instance->last_interaction_time > 0 && instance->GetCompletionFade() < 0.001f && IsHold(interaction)) {
            instance->start_time = instance->last_interaction_time = 0;
        }
        if (!instance->active && instance->start_time > 0 && instance->last_interaction_time == 0 && interaction) {
            const float per_second = std::max(interaction->trigger_parameter_float, 0.75f) * 5.0f * 1000.0f;
            const int64_t step = static_cast<int64_t>(dt * per_second);
            instance->start_time = static_cast<int32_t>(std::min<int64_t>(now, static_cast<int64_t>(instance->start_time) + step));
        }
        const float change = instance->selected ? dt * 6.0f : -dt * 6.0f;
        instance->highlight = std::max(0.0f, std::min(1.0f, instance->highlight + change));
    }
}

void ActorInteractionInstanceManager::Draw(float* draw_factor) {
    // The prompts start from a plain drawing state: white, unscaled text, left aligned, opaque,
    // normal blending.
    if (dr && dr->graphics) {
        dr_graphics_api_t* g = dr->graphics;
        const float one = 1.0f, zero = 0.0f;
        const int left = 0;
        if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &one, &one);
        if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&left);
        if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&one);
        if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &one, &one);
        if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
    }
    if (!draw_factor || *draw_factor < 1e-6f) return;
    if (!FrameworkServices::Instance().GetSettingBoolean(SETTING_draw_interaction_tooltips)) return;
    CobaltfernDelegate* delegate = ActiveDelegate();
    if (!delegate) return;
    for (int i = instances.Count() - 1; i >= 0; i--) {
        if (instances[i]->fade >= 1e-6f) delegate->DrawInteractionTooltip(stage, instances[i], draw_factor);
    }
}

void ActorInteractionInstanceManager::OnControllerButton(SOActor* actor, int button, int mode) {
    if (!actor) return;
    if (mode == INTERACTION_BUTTON_PRESSED) {
        for (int i = instances.Count() - 1; i >= 0; i--) {
            ActorInteractionInstance* instance = instances[i];
            ActorInteraction* interaction = instance->interaction;
            if (!instance->IsReady() || interaction->controller_button != button) continue;
            if (instance->distance > interaction->radius || !instance->selected) continue;
            if (instance->GetActivator() != actor || !interaction->IsInteractionAvailable(actor)) continue;
            const int32_t now = StageTimeOf(actor);
            if (interaction->trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON) {
                if (instance->active) return;
                instance->Start();
                instance->start_time = instance->start_time != 0 ? std::min(now, instance->start_time) : now;
            } else if (interaction->trigger == INTERACTION_TRIGGER_PRESS_BUTTON) {
                instance->Start();
                instance->Perform();
            }
            return;
        }
        return;
    }
    for (ActorInteractionInstance* instance : instances) {
        if (instance->GetActivator() == actor && instance->interaction && instance->interaction->controller_button == button) {
            instance->Cancel();
        }
    }
}
