// The game core's input: the stage screen's events the game implementation left, the tap on an
// interaction, the developer keys and the auto-path switch.
#include <math.h>

#include <algorithm>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/movement.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/tutorial_manager_module.h"
#include "game/modules/loot_base.h"
#include "game/modules/minimap_module.h"

namespace {

constexpr int kKeyControl = 17;
constexpr int kKeyF5 = 116;
// The camera is fading while its focus time is above this.
constexpr float kFadeLimit = 0.01f;


bool IsKeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

// Whether the minimap shows its big map (none in set-ups without a minimap).
bool IsMapOpen(const GloomkinModuleMinimap* minimap) { return minimap && minimap->IsMapOpen(); }

// The enemy count and, per AI level 0..49 that occurs, the count of that level.
String EnemyLevelReport(Stage* stage) {
    int total = 0;
    int per_level[50] = {};
    Array<SOActor*> units;
    GloomkinGame::GetActorsOfKind(stage, ACTOR_KIND_UNIT, &units);
    for (SOActor* actor : units) {
        total++;
        const GloomkinAIState* ai = SOActor::GetAttackingAIState(actor);
        if (ai && ai->level >= 0 && ai->level < 50) per_level[ai->level]++;
    }
    String text = String::Format("num enemies: %d", total);
    for (int level = 0; level < 50; level++) {
        if (per_level[level] != 0) text.AppendFormat("\nnum lvl %d: %d", level, per_level[level]);
    }
    return text;
}

void ShowPopup(const char* title, const char* text) {
    if (DRI_DataExports.ShowEditorPopup) {
        DRI_DataExports.ShowEditorPopup(title, text);
    } else if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "%s: %s", title, text);
    }
}

}  // namespace

int32_t GloomkinGame::GetEventDevice(const dr_event_t* event) {
    if (!event) return -1;
    if (event->type == DR_EVENT_KEY_DOWN) {
        const int32_t key = event->key.key;
        if (key <= 254) return 4;
        const int32_t gamepad_starts[4] = {800, 864, 928, 992};
        for (int pad = 0; pad < 4; pad++) {
            if (key >= gamepad_starts[pad] && key <= gamepad_starts[pad] + 64) return pad;
        }
        return -1;
    }
    if (event->type == DR_EVENT_POINTER_DOWN && ProgramInfo::HasControlInterface(PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD)) {
        return 4;
    }
    return -1;
}

bool GloomkinGame::OnKeyEvent(const dr_event_t* event) {
    if (!event) return false;
    // In the hub every key and pointer press tells the tutorials which control was used, also
    // the ones handled below.
    if (is_hub && tutorial_manager) {
        const int32_t device = GetEventDevice(event);
        if (device >= 0) tutorial_manager->OnControlUsedInHub(device);
    }
    const bool touch = ProgramInfo::HasControlInterface(PROGRAM_INTERFACE_TOUCH);
    switch (event->type) {
        case DR_EVENT_POINTER_MOVE:
            pointer_position[0] = static_cast<float>(event->pointer.x);
            pointer_position[1] = static_cast<float>(event->pointer.y);
            break;
        case DR_EVENT_POINTER_DOWN:
            if (!touch) break;
            if (!IsMapOpen(minimap) && !VirtualControls::IsButtonDown("USE")) {
                TapInteraction(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y));
            }
            if (minimap) minimap->CloseMapOnTouch();
            break;
        case DR_EVENT_POINTER_UP:
            if (!touch) break;
            if (!IsMapOpen(minimap) && !VirtualControls::IsButtonDown("USE") && tap_interaction) {
                tap_interaction->Cancel();
                tap_interaction = nullptr;
            }
            if (SOActor* player = players.GetPlayer(0)) player->CancelInteractions();
            break;
        case DR_EVENT_FOCUS:
            if (!GloomkinGame::IsDeveloperMode() && !ScreenManager::Instance().IsNamedScreenInStack("PauseMenu") &&
                !IsMapOpen(minimap)) {
                pause_requested = true;
            }
            break;
        case DR_EVENT_KEY_DOWN: {
            const int32_t key = event->key.key;
            if (IsMapOpen(minimap) && ScreenManager::GetBackActionSource(key) != 0) {
                minimap->ToggleMap();
                return true;
            }
            ControllerButtons& buttons = ControllerButtons::Global();
            for (int slot = 0; slot < std::min(players.count, static_cast<int32_t>(kMaxPlayers)); slot++) {
                if (!IsMapOpen(minimap) && IsPlayerInputBlocked(players.GetPlayer(slot))) continue;
                const int type = buttons.GetLastControlType(slot);
                // The minimap holds either switch back while the other map fades or the
                // camera's taunt focus runs.
                if (g_game_buttons.map >= 0 && buttons.IsKeyBoundToButton(key, slot, type, g_game_buttons.map)) {
                    if (minimap) minimap->ToggleMap();
                    return true;
                }
                if (g_game_buttons.overlay_map >= 0 &&
                    buttons.IsKeyBoundToButton(key, slot, type, g_game_buttons.overlay_map)) {
                    if (minimap) minimap->ToggleOverlayMap();
                    return true;
                }
            }
            if (!GloomkinGame::IsDeveloperMode()) break;
            if (IsKeyHeld(kKeyControl)) {
                Stage* stage = Stage::GetActive();
                switch (key) {
                    case '1': ScreenManager::Instance().PushScreenByName("Cheats"); break;
                    case '2': ScreenManager::Instance().PushScreenByName("CamInfo"); break;
                    case '3':
                        // The loot rolls an item for the first living player and throws it out.
                        if (loot) loot->ThrowRandomItemFor(players.GetFirstLivingPlayer());
                        break;
                    case '4': ShowPopup("info", EnemyLevelReport(stage).c_str()); break;
                    case 'F': SetAutoPath(!auto_path); break;
                    case 'K': freeze_time = !freeze_time; break;
                    default: break;
                }
            }
            if (key == kKeyF5) Movement::ReloadMovements();
            break;
        }
        default: break;
    }
    return services.handle_ai_debug_key ? services.handle_ai_debug_key(Stage::GetActive(), event) : false;
}

void GloomkinGame::TapInteraction(float x, float y) {
    if (camera.camera.GetFocusTime() > kFadeLimit) return;
    SOActor* player = players.GetPlayer(0);
    Stage* stage = player ? player->stage : nullptr;
    ActorInteractionInstanceManager* manager = stage ? stage->GetInteractionInstances() : nullptr;
    if (!manager) return;
    CobaltfernDelegate* delegate = CobaltfernFramework::Instance().GetActiveDelegate();
    Array<ActorInteractionInstance*>* active = manager->GetInstancesOfActivator(player);
    SOActor* target = nullptr;
    for (int i = 0; active && i < active->Count() && !target; i++) {
        ActorInteractionInstance* instance = (*active)[i];
        ActorInteraction* interaction = instance->interaction;
        if (!interaction) continue;
        if (interaction->radius > 0.0f && delegate &&
            delegate->GetInteractionDistance(instance, player) > interaction->radius) {
            continue;
        }
        SOActor* owner = instance->GetOwner();
        ActorType* type = owner ? owner->GetActorType() : nullptr;
        if (!type) continue;
        bool hit = false;
        if (type->collider.type == ColliderModel::TYPE_CYLINDER) {
            // A circle collider: the tap's point on the ground plane within the radius on
            // each horizontal axis.
            const vec3_t point = stage->ProjectScreenPointToPlane(x, y, -5.0f);
            const float radius = type->collider.radius_xy;
            hit = fabsf(point.x - owner->transform.stage_position[0]) <= radius &&
                  fabsf(point.y - owner->transform.stage_position[1]) <= radius;
        } else if (stage->collision_detection && stage->active_camera) {
            const vec3_t from = stage->active_camera->GetPosition();
            const vec3_t to = stage->ProjectScreenPointToPlane(x, y, 0.0f);
            BulletCollisionDetection::RayResult result;
            hit = stage->collision_detection->RayTestActor(from, to, owner, &result);
        }
        if (hit) target = owner;
    }
    delete active;
    if (!target) return;
    ActorInteraction* chosen = nullptr;
    for (int i = target->interactions.Count() - 1; i >= 0 && !chosen; i--) {
        ActorInteraction* interaction = target->interactions[i];
        if (!interaction || !interaction->IsInteractionAvailable(player)) continue;
        if (interaction->trigger == INTERACTION_TRIGGER_PRESS_BUTTON ||
            interaction->trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON) {
            chosen = interaction;
        }
    }
    if (tap_interaction) tap_interaction->Cancel();
    tap_interaction = nullptr;
    if (!chosen) return;
    tap_interaction = manager->FindOrCreate(chosen, player, target);
    if (!tap_interaction) return;
    tap_interaction->Start();
    if (chosen->trigger == INTERACTION_TRIGGER_PRESS_BUTTON) {
        tap_interaction->Perform();
    } else {
        tap_interaction->start_time = static_cast<int32_t>(stage->GetTimeMilliseconds());
    }
}

void GloomkinGame::SetAutoPath(bool on) {
    auto_path = on;
    Command command;
    command.InitWithCommandWord(GetCommandWordId("auto_path"));
    command.boolean_value = on ? 1 : 0;
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    for (int slot = 0; slot < std::min(players.count, static_cast<int32_t>(kMaxPlayers)); slot++) {
        if (SOActor* player = players.GetPlayer(slot)) stage->QueueActorCommand(player, &command);
    }
    Array<SOActor*> units;
    CachedActorsOfKind(stage, ACTOR_KIND_UNIT, &units);
    for (SOActor* actor : units) {
        stage->QueueActorCommand(actor, &command);
        actor->KeepAwake(99999.0f);
    }
}
