// The minimap's markers, level-load scan, mode switches and per-frame HUD work.
#include "game/modules/minimap_module.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/quest_structure_module.h"

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char kPlayerTypeFile[] = "actors/player.xml";
// The camera's taunt focus holds the map switches while above this.
const float kFocusLimit = 0.01f;
const float kHudSpeed = 5.0f;
// The big map and the overlay keep to this share of the virtual screen.
const float kMaxScreenShare = 0.78f;

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

SOActor* AsActor(StageObject* object) {
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

// The actor's own tags or its type's.
bool HasTag(const SOActor* actor, int32_t tag, const char* name) {
    const int id = tag > 0 ? tag : TagRegistry::FindTagId(name);
    if (!actor || id <= 0) return false;
    return actor->tags.HasTag(id) || (actor->actor_type && actor->actor_type->tags.HasTag(id));
}

bool IsPlayerType(const ActorType* type, const ActorType* player_type) {
    return type && (type == player_type || strcmp(type->GetFileName(), kPlayerTypeFile) == 0);
}

const char* OwnString(const KeyValueStore& values, const char* key) {
    const KeyValueString* value = values.FindKeyValueString(key);
    return value ? value->text.c_str() : "";
}

bool OwnBoolean(const KeyValueStore& values, const char* key) {
    const KeyValueBoolean* value = values.FindKeyValueBoolean(key);
    return value && value->value;
}

float FocusTime(const GloomkinGame& game) { return game.camera.camera.GetFocusTime(); }

// Shows or hides the component through its visibility animation at the HUD's speed.
void ShowAnimated(UIComp* comp, bool on) {
    if (!comp) return;
    comp->visibility_animation_time_multiplier = kHudSpeed;
    comp->SetVisibleWithAnimation(on);
}

float TextWidth(dr_font_t* font, const char* text) {
    const dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !g->DR_Graphics_GetTextWidth || !font || !text) return 0.0f;
    return g->DR_Graphics_GetTextWidth(font, "%s", text);
}

// The scan's test: the object's own text, or an actor type's text or icon.
bool HasMapEntry(StageObject* object) {
    if (object->key_values.FindKeyValueString("minimap_text")) return true;
    const SOActor* actor = AsActor(object);
    const ActorType* type = actor ? actor->actor_type : nullptr;
    return type && (type->custom_key_values.FindKeyValueString("minimap_text") ||
                    type->custom_key_values.FindKeyValueBitmap("minimap_bm"));
}

// The object's "target_1", "target_2" ... while the keys run, at most the link's limit.
bool ReadTargetLink(StageObject* object, MinimapTargetLink* link) {
    const KeyValueStageObjectReference* first = object->key_values.FindKeyValueStageObjectReference("target_1");
    if (!first || !first->GetStageObject()) return false;
    link->source.Set(object);
    for (int32_t n = 1; n <= GloomkinModuleMinimap::kMaxLinkTargets; n++) {
        char key[16];
        snprintf(key, sizeof(key), "target_%d", static_cast<int>(n));
        const KeyValueStageObjectReference* target = object->key_values.FindKeyValueStageObjectReference(key);
        if (!target) break;
        if (dr_stage_object_t* named = target->GetStageObject()) {
            StageObjectHandle handle;
            handle.Set(named);
            link->targets.Add(handle);
        }
    }
    return true;
}

}  // namespace

GloomkinModuleMinimap::GloomkinModuleMinimap(GloomkinGame* owner) : game(owner) {
    // The lists give storage back when they fall to a quarter of their capacity.
    markers.shrink = true;
    player_markers.shrink = true;
    pending_markers.shrink = true;
    links.shrink = true;
}

GloomkinModuleMinimap::~GloomkinModuleMinimap() = default;

GloomkinGame& GloomkinModuleMinimap::Game() const { return game ? *game : GloomkinGame::Instance(); }

dr_bitmap_t* GloomkinModuleMinimap::ExitBitmap() {
    if (!exit_bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
        exit_bitmap = dr->graphics->DR_Graphics_GetBitmap("minimap/exit.png");
    }
    return exit_bitmap;
}

// ---- Hooks. ----

void GloomkinModuleMinimap::OnStageScreenUILoaded(Screen* screen) {
    OnStageViewSetup(screen, Stage::GetActive(), nullptr);
}

void GloomkinModuleMinimap::OnStageLoaded(Stage* stage) {
    is_hub = stage && stage->key_values.GetKeyValueBoolean("is_hub", false);
    minimized_scale = GameSettings::Instance().GetFloat("MINIMAP_MINIMIZED_SCALE", 0.8f);
    player_markers.Clear();
    markers.Clear();
    links.Clear();
    for (const MinimapMarker& marker : pending_markers) markers.Add(marker);
    pending_markers.Clear();
    if (!stage) return;
    for (StageObject* object : stage->GetAllStageObjects()) {
        if (!object) continue;
        if (HasMapEntry(object)) AddMarker(object, nullptr, kWhite, false);
        MinimapTargetLink link;
        if (ReadTargetLink(object, &link)) links.Add(link);
    }
}

void GloomkinModuleMinimap::OnActorDeathFinished(SOActor* actor) {
    if (SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT) RemoveMarkerOfObject(actor);
}

void GloomkinModuleMinimap::OnActorGameStart(SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_UNIT) return;
    const GloomkinResourceCache& res = Game().resources;
    if (HasTag(actor, res.tag_boss, "BOSS") || HasTag(actor, res.tag_revenge_target, "REVENGE_TARGET")) return;
    AddMarker(actor, res.bitmap_minimap_enemy, kWhite, true);
}

void GloomkinModuleMinimap::OnStageLeave(Screen*, Stage*) { markers.Clear(); }

bool GloomkinModuleMinimap::OnDrawComponent(UIComp* comp) {
    if (!comp || comp != comp_minimap || !colour_target) return false;
    // The map draws on the plane the screen's components lie in, whatever depth the component
    // drawn before it left: off that plane the UI projection's perspective would move and scale
    // the picture and its clip circle away from the ring (and, in the processing target, the
    // markers away from their places on the picture).
    ScreenManager::Instance().ResetDefaultDepth();
    DrawMap(comp);
    return true;
}

void GloomkinModuleMinimap::OnStageViewSetup(Screen* screen, Stage* stage, SOCamera*) {
    map_open = overlay_on = false;
    map_fade = overlay_fade = 0.0f;
    stage_screen = screen;
    comp_keys = screen ? screen->GetComp("keys") : nullptr;
    comp_info_for_players = screen ? screen->GetComp("info_for_players") : nullptr;
    comp_map_ring = screen ? screen->GetComp("map_ring") : nullptr;
    comp_minimap = screen ? screen->GetComp("minimap") : nullptr;
    comp_frame = screen ? screen->GetComp<UICompNinePatch>("np_mm") : nullptr;
    comp_tip = screen ? screen->GetComp<UICompTextbox>("maptip") : nullptr;
    if (comp_minimap) comp_minimap->SetVisible(true);
    if (comp_frame) comp_frame->SetAlign(UI_ALIGN_RIGHT | UI_ALIGN_BOTTOM);
    if (stage) RenderStageMap(stage);
}

void GloomkinModuleMinimap::OnStageScreenUpdate(Stage*, Screen* screen, float dt) {
    const float h = Game().GetHudAlpha();
    const float s = ScreenManager::Instance().ui_scale_modifier;
    UpdateTip(h, s);
    const bool shown = !map_open && !overlay_on;
    for (UIComp* comp : {comp_map_ring, comp_info_for_players, comp_keys}) ShowAnimated(comp, shown);
    if (comp_map_ring) comp_map_ring->alpha = h;
    if (comp_info_for_players) comp_info_for_players->alpha = h;
    if (comp_frame) comp_frame->alpha = h;
    for (int i = markers.Count() - 1; i >= 0; i--) {
        if (!markers[i].object.Get() && markers[i].text.IsEmpty()) markers.RemoveAt(i);
    }
    if (colour_target) UpdateMapFrame(screen, h, dt);
}

void GloomkinModuleMinimap::OnShutdown() {
    markers.Clear();
    player_markers.Clear();
    pending_markers.Clear();
    links.Clear();
}

// The tip under the ring: shown in minimap mode, its text rebuilt when a binding, the language
// or the size factor changed, and moved left when it is wider than the room right of the ring.
void GloomkinModuleMinimap::UpdateTip(float h, float s) {
    if (!comp_tip) return;
    ShowAnimated(comp_tip, !map_open && !overlay_on);
    comp_tip->alpha = h;
    comp_tip->ui_scale_modifier = Clamp01(s * 0.5f);
    const int32_t map_binding = GetPlayerButtonKey(g_game_buttons.map, 0);
    const int32_t overlay_binding = GetPlayerButtonKey(g_game_buttons.overlay_map, 0);
    const char* language = LocalizationManager::Instance().GetCurrentLanguage();
    if (map_binding != tip_map_binding || overlay_binding != tip_overlay_binding || s != tip_size_factor ||
        strcmp(language, tip_language.c_str()) != 0) {
        tip_map_binding = map_binding;
        tip_overlay_binding = overlay_binding;
        tip_size_factor = s;
        tip_language = language;
        const String map_label = GetPlayerButtonMarkup(g_game_buttons.map, 0, 1.0f);
        const String overlay_label = GetPlayerButtonMarkup(g_game_buttons.overlay_map, 0, 1.0f);
        const String text = FormatLocalized("MAPTIP", "ss", map_label.c_str(), overlay_label.c_str());
        comp_tip->SetText("%s", text.c_str());
    }
    UIComp* parent = comp_tip->parent;
    if (!parent || !comp_map_ring || !(parent->width > 0.0f)) return;
    const ScreenManager& sm = ScreenManager::Instance();
    const float w = TextWidth(comp_tip->font, comp_tip->text.c_str()) * comp_tip->final_scale;
    float ring_x = 0.0f;
    comp_map_ring->GetScreenPosition(&ring_x, nullptr);
    const float room = 2.0f * (static_cast<float>(sm.virtual_width) - ring_x + sm.offset_x);
    comp_tip->position_offset_x = (w > room ? (w - room) * -0.5f : 0.0f) / parent->width;
}

// The fades, the frame's size and corner, the zoom and the alphas of this frame.
void GloomkinModuleMinimap::UpdateMapFrame(Screen* screen, float h, float dt) {
    const ScreenManager& sm = ScreenManager::Instance();
    map_fade = Clamp01(map_fade + (map_open ? 2.0f * dt : -3.0f * dt));
    overlay_fade = Clamp01(overlay_fade + (overlay_on ? 2.0f * dt : -3.0f * dt));
    if (comp_minimap) {
        minimap_comp_size[0] = comp_minimap->width;
        minimap_comp_size[1] = comp_minimap->height;
    }
    // The scale the map's drawing uses too (the screen's fit scale).
    const float u = sm.minimum_scale;
    const float vw = static_cast<float>(sm.virtual_width), vh = static_cast<float>(sm.virtual_height);
    const float tw = static_cast<float>(colour_target->width), th = static_cast<float>(colour_target->height);
    const float k = std::max(vw > 0.0f ? tw * u / vw : 0.0f, vh > 0.0f ? th * u / vh : 0.0f);
    const float fit = k > kMaxScreenShare ? kMaxScreenShare / k : 1.0f;
    const bool minimap_mode = !map_open && !overlay_on;
    // On a portrait window the HUD's layout grows past the screen's fit scale (its components'
    // own factor): the map in the ring grows with it, so it still fills the ring.
    const float grow = comp_minimap && u > 0.0f && comp_minimap->scale_type_factor > u ? comp_minimap->scale_type_factor / u : 1.0f;
    if (minimap_mode) {
        frame_size[0] = u != 0.0f ? minimap_comp_size[0] * grow / u : 0.0f;
        frame_size[1] = u != 0.0f ? minimap_comp_size[1] * grow / u : 0.0f;
        float x = sm.offset_x, y = sm.offset_y;
        if (comp_minimap) comp_minimap->GetScreenPosition(&x, &y);
        // The frame grows about the centre the component's own size gives it.
        frame_corner[0] = x - sm.offset_x + 0.5f * minimap_comp_size[0] * (grow - 1.0f);
        frame_corner[1] = y - sm.offset_y + 0.5f * minimap_comp_size[1] * (grow - 1.0f);
    } else {
        frame_size[0] = tw * fit;
        frame_size[1] = th * fit;
        frame_corner[0] = 0.5f * vw + tw * u * 0.5f * fit;
        frame_corner[1] = (map_fade > 0.0f ? 0.42f : 0.5f) * vh + th * u * 0.5f * fit;
    }
    minimap_grow = minimap_mode ? grow : 1.0f;
    zoom = (minimap_mode ? minimized_scale * grow : fit) * u;
    map_alpha = (minimap_mode ? minimap_alpha : map_fade > 0.0f ? 1.0f : 0.5f) * h;
    if (comp_frame) {
        comp_frame->alpha = map_open ? 1.0f : 0.0f;
        comp_frame->SetSize(frame_size[0], frame_size[1]);
        if (vw > 0.0f && vh > 0.0f) {
            comp_frame->position_x = frame_corner[0] / vw;
            comp_frame->position_y = frame_corner[1] / vh;
        }
    }
    overlay_alpha = CobaltfernFramework::Instance().settings.GetKeyValueFloat("overlay_map_alpha", 0.13f);
    if (UIComp* questmap = screen ? screen->GetComp("questmap") : nullptr) questmap->alpha = map_open ? map_fade : 0.0f;
    if (UIComp* devs = screen ? screen->GetComp("mm_devs") : nullptr) {
        const float f = map_fade > 0.0f ? map_fade : overlay_fade;
        devs->alpha = f * f * (3.0f - 2.0f * f);
    }
}

// ---- Operations. ----

MinimapMarker* GloomkinModuleMinimap::AddMarker(StageObject* object, dr_bitmap_t* bitmap, const float colour[4],
                                                bool animated) {
    if (!object) return nullptr;
    MinimapMarker marker;
    marker.object.Set(object);
    for (int i = 0; colour && i < 4; i++) marker.colour[i] = colour[i];
    SOActor* actor = AsActor(object);
    const ActorType* type = actor ? actor->actor_type : nullptr;
    dr_bitmap_t* icon = bitmap;
    if (bitmap) {
        marker.animated = animated;
    } else if (type) {
        const KeyValueStore& values = type->custom_key_values;
        icon = values.GetKeyValueBitmap("minimap_bm", nullptr);
        marker.arrow_bitmap = values.GetKeyValueBitmap("minimap_arrow", nullptr);
        marker.angle_from_actor = OwnBoolean(values, "minimap_angle_from_actor");
        marker.scale = values.GetKeyValueFloat("minimap_scale", 1.0f);
        marker.animated = OwnBoolean(values, "minimap_animated") || OwnBoolean(object->key_values, "minimap_animated");
        marker.hint = OwnBoolean(values, "minimap_hint");
    }
    Array<MinimapMarker>& list = IsPlayerType(type, Game().resources.actor_type_player) ? player_markers : markers;
    const char* text = OwnString(object->key_values, "minimap_text");
    if (!*text && type) text = OwnString(type->custom_key_values, "minimap_text");
    const bool exit = strcmp(text, "Exit") == 0;
    const KeyValueBitmap* own_icon = object->key_values.FindKeyValueBitmap("minimap_bm");
    if (icon && !exit) {
        marker.bitmap = icon;
        marker.text = text;
    } else if (!icon && own_icon) {
        marker.bitmap = own_icon->bitmap;
    } else if (exit) {
        // An exit shows the exit icon, pulsing, without its label.
        marker.bitmap = ExitBitmap();
        marker.animated = true;
    } else {
        marker.text = text;
    }
    list.Add(marker);
    return &list[list.Count() - 1];
}

void GloomkinModuleMinimap::AddTextMarker(const char* text, const vec3_t& position, const float colour[4]) {
    MinimapMarker marker;
    marker.text = text ? text : "";
    marker.position[0] = position.x;
    marker.position[1] = position.y;
    for (int i = 0; colour && i < 4; i++) marker.colour[i] = colour[i];
    markers.Add(marker);
}

void GloomkinModuleMinimap::AddDeveloperMarker(const char* text, const vec3_t& position, const float colour[4]) {
    MinimapMarker marker;
    marker.text = text ? text : "";
    marker.position[0] = position.x;
    marker.position[1] = position.y;
    for (int i = 0; colour && i < 4; i++) marker.colour[i] = colour[i];
    marker.developer_only = true;
    pending_markers.Add(marker);
}

void GloomkinModuleMinimap::RemoveMarkerOfObject(StageObject* object) {
    if (!object) return;
    for (int i = 0; i < markers.Count(); i++) {
        if (RefersTo(markers[i].object, object)) {
            markers.RemoveAt(i);
            return;
        }
    }
}

void GloomkinModuleMinimap::RemoveMarker(const MinimapMarker* marker) {
    for (int i = 0; marker && i < markers.Count(); i++) {
        if (&markers[i] == marker) {
            markers.RemoveAt(i);
            return;
        }
    }
}

void GloomkinModuleMinimap::ResetTipCache() { tip_map_binding = -1; }

bool GloomkinModuleMinimap::IsActorDrawnInMap(SOActor* actor) const {
    if (!actor) return false;
    const int32_t kind = SOActor::GetActorKind(actor);
    if (kind != ACTOR_KIND_NONE && kind != ACTOR_KIND_TRAP && kind != ACTOR_KIND_OBSTACLE) return false;
    return !(actor->actor_type && OwnBoolean(actor->actor_type->custom_key_values, "hide_in_minimap"));
}

// The map and the overlay exclude each other: also in the frame one of them was switched on,
// before its fade has grown.
void GloomkinModuleMinimap::ToggleMap() {
    GloomkinGame& core = Game();
    if (overlay_fade > 0.0f || (!map_open && overlay_on)) return;
    if ((!map_open && map_fade >= 1e-6f) || FocusTime(core) > kFocusLimit) return;
    map_open = !map_open;
    if (map_open) return;
    // Walking orders given while the map was open are not carried out once it closes.
    for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
        SOActor* player = core.players.GetPlayer(slot);
        if (player && player->stage) player->stage->ForgetQueuedCommandsOf(player);
    }
}

void GloomkinModuleMinimap::CloseMapOnTouch() {
    if (map_open && !(overlay_fade > 0.0f) && !(FocusTime(Game()) > kFocusLimit)) ToggleMap();
}

void GloomkinModuleMinimap::ToggleOverlayMap() {
    if (map_fade > 0.0f || map_open || FocusTime(Game()) > kFocusLimit) return;
    overlay_on = !overlay_on;
}

void GloomkinModuleMinimap::ToggleDeveloperView() {
    developer_view = !developer_view;
    if (GloomkinModuleQuestStructure* quests = Game().quest_structure) quests->SetShowLevelInfo(developer_view);
}

void GloomkinModuleMinimap::HideHud() {
    for (UIComp* comp : {static_cast<UIComp*>(comp_frame), static_cast<UIComp*>(comp_tip), comp_map_ring}) {
        if (comp) comp->alpha = 0.0f;
    }
}
