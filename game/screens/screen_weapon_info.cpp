// The developer screen "WeaponInfo", a view of weapon attack timing: per weapon item type its name
// and, for each attack animation of its two item functions, a bar as long as the animation and a
// tick where its "action" event fires.
//
// The view scales both the bar and the tick by the animation's playback speed (a faster animation
// draws longer), as tuners read it; the item functions time an attack's action at trigger time
// divided by the speed instead.
#include "game/screens/screen_weapon_info.h"

#include <string.h>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/modules/gloomkin_game.h"

namespace {

const int kAlignVerticalCentre = 4;
const int32_t kWeaponSlot = 0;
// Longest animation id read from a list; a longer item counts as an empty id.
const size_t kMaxIdLength = 1022;
const float kTickHalfHeight = 3.0f;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetColor(float r, float g, float b) {
    if (Graphics() && Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&r, &g, &b);
}

void DrawLine(float x0, float y0, float x1, float y1) {
    if (Graphics() && Graphics()->DR_Graphics_DrawLine) Graphics()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
}

// The name as stored (not localised), drawn as plain text.
void DrawName(const char* name, float y) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float scale = 0.5f, angle = 0.0f, x = 0.0f;
    const int align = kAlignVerticalCentre;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    SetColor(1.0f, 1.0f, 1.0f);
    dr_font_t* font = GloomkinGame::Instance().resources.font_small;
    if (g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(font, &x, &y, "%s", name);
}

const ActorAnimationEvent* FindActionEvent(const ActorAnimation& animation) {
    for (const ActorAnimationEvent* event : animation.events) {
        if (event && strcmp(event->id.c_str(), "action") == 0) return event;
    }
    return nullptr;
}

// The animation of that id in the player character's set; null for an empty id or none.
const ActorAnimation* FindPlayerAnimation(const char* id) {
    const ActorType* player = GloomkinGame::Instance().resources.actor_type_player;
    if (!player || !*id) return nullptr;
    return player->FindAnimation(id);
}

}  // namespace

ScreenWeaponInfo::ScreenWeaponInfo() { SetName(kName); }

bool ScreenWeaponInfo::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenWeaponInfo::OnDraw() { DrawComponents(); }

void ScreenWeaponInfo::OnDrawComp(UIComp* comp) {
    if (!comp || strncmp(comp->name.c_str(), "draw", 4) != 0) return;
    comp->PushTransform();
    Array<ItemType*> weapons;
    ItemDatabase::Instance().GetItemTypesForSlot(kWeaponSlot, &weapons, 0);
    for (int i = 0; i < weapons.Count(); i++) {
        const ItemType* type = weapons[i];
        const float y = kRowHeight * static_cast<float>(i);
        DrawName(type->name.c_str(), y);
        DrawFunctionLine(type->primary, y);
        DrawFunctionLine(type->secondary, y + kSecondLineOffset);
    }
    comp->PopTransform();
}

void ScreenWeaponInfo::DrawFunctionLine(const ItemFunctionDescription& function, float line) {
    float x = kBarsStartX;
    const char* item = function.animations.c_str();
    if (!item || !*item) return;
    char id[kMaxIdLength + 1];
    while (true) {
        const char* comma = strchr(item, ',');
        const size_t length = comma ? static_cast<size_t>(comma - item) : strlen(item);
        const size_t kept = length > kMaxIdLength ? 0 : length;
        memcpy(id, item, kept);
        id[kept] = '\0';
        if (const ActorAnimation* animation = FindPlayerAnimation(id)) x = DrawAnimation(*animation, x, line);
        if (!comma) break;
        item = comma + 1;
    }
}

float ScreenWeaponInfo::DrawAnimation(const ActorAnimation& animation, float x, float line) {
    const float end = x + animation.length * animation.playback_speed * kUnitsPerSecond;
    SetColor(1.0f, 1.0f, 1.0f);
    DrawLine(x, line, end, line);
    if (const ActorAnimationEvent* action = FindActionEvent(animation)) {
        const float tick = x + animation.playback_speed * action->trigger_time * kUnitsPerSecond;
        SetColor(1.0f, 0.3f, 0.3f);
        DrawLine(tick, line - kTickHalfHeight, tick, line + kTickHalfHeight);
    }
    return end + 1.0f;
}

void ScreenWeaponInfo::OnUpdate(float dt) { (void)dt; }

void ScreenWeaponInfo::OnEnter() {}

void ScreenWeaponInfo::OnLeave() {}

void ScreenWeaponInfo::OnBackAction() {
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.IsScreenInStack(this)) screens.PopScreen(this);
}

bool ScreenWeaponInfo::OnClick(UIComp* comp) {
    (void)comp;
    return false;
}

bool ScreenWeaponInfo::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenWeaponInfo::OnScreenMessage(const char* key, const char* value) { (void)key, (void)value; }

void ScreenWeaponInfo::OnScreenPointer(const char* key, void* value) { (void)key, (void)value; }
