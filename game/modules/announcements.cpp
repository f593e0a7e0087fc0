// The banner queue: button tags shown as the player's buttons when queued, the first banner's
// countdown and sound, and its drawing at the stage screen's anchor (fading and sliding in, a
// light flash at its start, the title kept within 40 % of the screen width).
#include "game/modules/announcements.h"

#include <math.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hud_drawing.h"
#include "game/modules/minimap_module.h"

using namespace hud_drawing;

namespace {

const float kPi = 3.14159265f;
const float kTitleWidthShare = 0.4f;  // of the screen width
const float kTextWrapShare = 0.9f;
// The renderer's blend modes (its own header clashes with the program information's).
const int kBlendNormal = 1;
const int kBlendAdditive = 2;

void SetTextScale(float scale) {
    const float angle = 0.0f;
    if (dr_graphics_api_t* g = Graphics()) {
        if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    }
}

void DrawText(dr_font_t* font, float x, float y, const char* text) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_DrawText && font) g->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

float TextWidth(dr_font_t* font, const char* text) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_GetTextWidth || !font) return 0.0f;
    return g->DR_Graphics_GetTextWidth(font, "%s", text);
}

void DrawLight(dr_bitmap_t* light, float scale) {
    dr_graphics_api_t* g = Graphics();
    const float x = 0.0f, y = 11.0f, angle = 0.0f;
    if (g && g->DR_Graphics_DrawBitmapRS && light) g->DR_Graphics_DrawBitmapRS(light, &x, &y, &angle, &scale);
}

// Kinds 5 (a trinket) and 6 (a perk) have their own colours; every other kind is white.
void SetKindColour(int32_t kind) {
    if (kind == 5) {
        SetColour(0.94f, 0.4f, 0.2f);
    } else if (kind == 6) {
        SetColour(0.0f, 0.9f, 0.5f);
    } else {
        SetColour(1.0f, 1.0f, 1.0f);
    }
}

bool IsBigMapShown() {
    const GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap;
    return minimap && minimap->IsMapOpen();
}

}  // namespace

void Announcements::Init() {
    first_anchor = second_anchor = control_shader = nullptr;
    if (Screen* stage_screen = Screen::GetScreen("Stage")) {
        first_anchor = stage_screen->GetComp<UICompMarker>("announcements_1");
        second_anchor = stage_screen->GetComp<UICompMarker>("announcements_2");
        control_shader = stage_screen->GetComp<UICompRectangle>("control_shader");
    }
    font = ScreenManager::Instance().small_font;
    dr_graphics_api_t* g = Graphics();
    light = g && g->DR_Graphics_GetBitmap ? g->DR_Graphics_GetBitmap("ui/gfx/announce_light.png") : nullptr;
}

void Announcements::Add(int32_t kind, const char* title, const char* text, dr_sound_t* sound, SOActor* player,
                        float duration) {
    Banner banner;
    banner.kind = kind;
    banner.title = title ? title : "";
    banner.text = text ? text : "";
    banner.player = player ? GloomkinGame::Instance().players.GetPlayerIndex(player) : -1;
    if (banner.player >= 0) {
        banner.title = ReplaceControllerButtonTags(banner.title.c_str(), banner.player, 1.0f);
        banner.text = ReplaceControllerButtonTags(banner.text.c_str(), banner.player, 0.75f);
    }
    banner.sound = sound;
    banner.duration = duration;
    banner.remaining = duration;
    queued.Add(banner);
}

void Announcements::Update(float dt) {
    if (queued.Count() == 0) return;
    Banner& first = queued[0];
    first.remaining -= dt;
    if (!first.started) {
        first.started = true;
        // A banner without its own sound swells in with the game's announcement; a perk's
        // banner is already heard through the perk picker's sound.
        dr_sound_t* sound = first.sound;
        if (!sound && first.kind != 6) sound = GloomkinGame::Instance().resources.sound_announce;
        if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
    }
    if (first.remaining <= 0.0f) queued.RemoveAt(0);
}

void Announcements::Draw(float alpha) {
    if (!first_anchor || !second_anchor || IsBigMapShown() || !Graphics()) return;
    float a = alpha;
    // The controls overlay takes the banner's place while it shows.
    if (control_shader) a *= 1.0f - control_shader->GetFinalAlpha();
    if (a <= 1e-6f) return;
    // The renderer keeps no line width between calls: there is none to reset.
    dr_graphics_api_t* g = Graphics();
    if (queued.Count() > 0) {
        const Banner& first = queued[0];
        UIComp* anchor = first.kind == kKindAtSecondAnchor ? second_anchor : first_anchor;
        dr_matrix4_t transform;
        anchor->CalculateTransform(transform.m);
        if (g->DR_Graphics_PushWorldTransform) g->DR_Graphics_PushWorldTransform(&transform);
        if (first.remaining > 0.0f) DrawBanner(first, a);
        if (g->DR_Graphics_PopWorldTransform) g->DR_Graphics_PopWorldTransform();
    }
    SetAlpha(1.0f);
    SetColour(1.0f, 1.0f, 1.0f);
    SetTextScale(1.0f);
}

void Announcements::DrawBanner(const Banner& banner, float alpha) const {
    const float e = banner.duration > 0.0f ? banner.remaining / banner.duration : 0.0f;  // 1 down to 0
    const bool small_screen = ProgramInfo::ProductFeatureExists("SMALL_SCREEN");
    const ScreenManager& screens = ScreenManager::Instance();
    const float screen_width = static_cast<float>(screens.virtual_width);
    const float ui_scale = screens.minimum_scale;
    const float f = sinf(e * kPi) * alpha;
    SetColour(1.0f, 1.0f, 1.0f);
    SetTextAlign(DR_ALIGN_CENTER);
    SetAlpha(f);
    SetKindColour(banner.kind);
    SetBlend(kBlendAdditive);
    if (e > 0.8f) DrawLight(light, 5.0f * sinf((1.0f - e) * 4.0f * kPi));
    SetBlend(kBlendNormal);
    float t = small_screen ? 2.6f : 2.4f;
    SetTextScale(t);
    const float w = TextWidth(font, banner.title.c_str()) * ui_scale;
    if (w > kTitleWidthShare * screen_width) t *= kTitleWidthShare * screen_width / w;
    // The title slides in from above, lingers near the anchor and slides on downward.
    const float y = -20.0f * powf(2.0f * e - 1.0f, 7.0f);
    SetTextScale(t);
    SetAlpha(f);
    DrawText(font, 0.0f, y, banner.title.c_str());
    if (banner.text.Length() == 0) return;
    SetTextWrap(ui_scale > 0.0f ? kTextWrapShare * screen_width / ui_scale : 0.0f);
    SetTextScale(small_screen ? 1.5f : 0.8f);
    DrawText(font, 0.0f, y + (small_screen ? 70.0f : 50.0f), banner.text.c_str());
    SetTextWrap(0.0f);
}
