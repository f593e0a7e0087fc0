// Drawing the minimap, the big map and the overlay map with fog, markers, links and hint arrows.
#include <math.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/ai_state.h"
#include "framework/render/shader_effect_image.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/modules/fog_of_war_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hud_drawing.h"
#include "game/modules/minimap_module.h"

using namespace hud_drawing;

namespace {

const float kPi = 3.14159265358979f;
// The minimap's circle and the rim its hint arrows sit on, in UI-scaled pixels.
const float kClipRadius = 65.0f;
const float kHintRadius = 50.0f;
// The big map's and the overlay's frame border, inside which they are drawn.
const float kFrameBorder = 19.0f;
// Fog cells drawn in minimap mode lie within this distance of the view centre (units).
const float kMinimapFogReach = 1450.0f;
// The shade the fog is drawn in: unexplored parts read as darkness, the explored layout shows.
const float kFogShade[3] = {0.03f, 0.03f, 0.05f};
// The overlay picture's alpha at the lowest "overlay_map_alpha".
const float kOverlayLeastAlpha = 0.45f;
// A UNIT's shield ring in the developer view.
const float kShieldRingRadius = 10.0f;
const int kShieldRingSegments = 15;

dr_matrix4_t Translation(float x, float y) { return dr_matrix4_t{{1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1}}; }

dr_matrix4_t Scaling(float s) { return dr_matrix4_t{{s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

void PushWorld(const dr_matrix4_t& matrix) {
    if (Graphics() && Graphics()->DR_Graphics_PushWorldTransform) Graphics()->DR_Graphics_PushWorldTransform(&matrix);
}

// A fresh world transform, whatever the one around it (drawing into a target of its own).
void PushIdentity() {
    if (Graphics() && Graphics()->DR_Graphics_PushWorldTransform) Graphics()->DR_Graphics_PushWorldTransform(nullptr);
}

void PopWorld() {
    if (Graphics() && Graphics()->DR_Graphics_PopWorldTransform) Graphics()->DR_Graphics_PopWorldTransform();
}

void SetShader(dr_shader_t* shader) {
    if (Graphics() && Graphics()->DR_Graphics_SetShader) Graphics()->DR_Graphics_SetShader(shader);
}

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

SOActor* AsActor(StageObject* object) {
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

StageObject* Resolve(const StageObjectHandle& handle) { return static_cast<StageObject*>(handle.Get()); }

// A player actor of the player type without hit points.
bool IsFallenPlayer(const SOActor* actor, const ActorType* player_type) {
    return actor && player_type && actor->GetActorType() == player_type && actor->attributes.hit_points <= 0.0f;
}

// A marker picture's scale: pulsing by the amount over the screen manager's one-second cycle, or
// still.
float MarkerScale(const MinimapMarker& marker, bool pulses, float amount, float m) {
    if (!pulses) return m * marker.scale * 0.85f;
    return (marker.scale * 0.8f + sinf(kPi * ScreenManager::Instance().phase) * amount) * m;
}

// A marker's label, localised, in white 30 m below its point.
void DrawLabel(dr_font_t* font, const String& text, const float at[2], float m, float alpha) {
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(alpha);
    const float transform = 0.25f * m;
    const float angle = 0.0f;
    dr_graphics_api_t* g = Graphics();
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&transform, &transform, &angle);
    const String shown = LocalizationManager::Localize(text.c_str());
    DrawPlainText(font, at[0], at[1] + 30.0f * m, shown.c_str());
}

// Whether one of the actor's interactions is available to the player now.
bool HasAvailableInteraction(SOActor* actor, SOActor* player) {
    if (!actor || !player) return false;
    for (ActorInteraction* interaction : actor->interactions) {
        if (interaction && interaction->IsInteractionAvailable(player)) return true;
    }
    return false;
}

}  // namespace

// This frame's drawing geometry. Map coordinates of a stage point are p x texture / stage
// size; the map's origin on screen is translation - texture x centre.
struct GloomkinModuleMinimap::View {
    int mode = kMinimapMode;
    Stage* stage = nullptr;
    float ui_scale = 1.0f;
    float stage_size[2] = {0.0f, 0.0f};
    float target_size[2] = {0.0f, 0.0f};
    float texture[2] = {0.0f, 0.0f};       // target size x zoom
    float ground[2] = {0.0f, 0.0f};        // the stage point under the screen centre
    float centre[2] = {0.0f, 0.0f};        // the same as a fraction of the stage size
    float frame_centre[2] = {0.0f, 0.0f};  // screen pixels
    float frame_pixels[2] = {0.0f, 0.0f};
    float translation[2] = {0.0f, 0.0f};
    float offset[2] = {0.0f, 0.0f};        // the picture's centre from the translation
    float hud_alpha = 1.0f;

    // Map coordinates of a stage point.
    void MapPoint(float x, float y, float out[2]) const {
        out[0] = x * texture[0] / stage_size[0];
        out[1] = y * texture[1] / stage_size[1];
    }
    // The frame centre in map coordinates.
    void FrameCentreOnMap(float out[2]) const {
        for (int k = 0; k < 2; k++) out[k] = frame_centre[k] - translation[k] + texture[k] * centre[k];
    }
};

bool GloomkinModuleMinimap::BuildView(View* view) const {
    Stage* stage = Stage::GetActive();
    if (!stage || !colour_target || stage->width_units <= 0 || stage->height_units <= 0) return false;
    if (!(zoom > 0.0f) || colour_target->width <= 0 || colour_target->height <= 0) return false;
    const ScreenManager& screens = ScreenManager::Instance();
    view->mode = map_open ? kMapMode : (overlay_on ? kOverlayMode : kMinimapMode);
    view->stage = stage;
    view->ui_scale = screens.minimum_scale;
    view->stage_size[0] = static_cast<float>(stage->width_units);
    view->stage_size[1] = static_cast<float>(stage->height_units);
    view->target_size[0] = static_cast<float>(colour_target->width);
    view->target_size[1] = static_cast<float>(colour_target->height);
    // The map follows the first living player, whom the camera keeps in view; without one, the
    // ground under the screen's centre.
    if (const SOActor* player = Game().players.GetFirstLivingPlayer()) {
        view->ground[0] = player->transform.stage_position[0];
        view->ground[1] = player->transform.stage_position[1];
    } else {
        const vec3_t ground =
            stage->ProjectScreenPointToGroundPlane(SOCamera::ScreenWidth() * 0.5f, SOCamera::ScreenHeight() * 0.5f);
        view->ground[0] = ground.x;
        view->ground[1] = ground.y;
    }
    const float offsets[2] = {screens.offset_x, screens.offset_y};
    for (int k = 0; k < 2; k++) {
        view->texture[k] = view->target_size[k] * zoom;
        view->centre[k] = view->ground[k] / view->stage_size[k];
        view->frame_pixels[k] = frame_size[k] * view->ui_scale;
        view->frame_centre[k] = frame_corner[k] + offsets[k] - view->frame_pixels[k] * 0.5f;
        // The picture keeps covering the frame: near the stage's edges the translation gives way.
        const float o = (0.5f - view->centre[k]) * view->texture[k];
        const float half = (view->texture[k] - view->frame_pixels[k]) * 0.5f;
        view->offset[k] = o;
        view->translation[k] = view->frame_centre[k];
        if (o - half > 0.0f) {
            view->translation[k] -= o - half;
        } else if (o + half < 0.0f) {
            view->translation[k] -= o + half;
        }
    }
    view->hud_alpha = Game().GetHudAlpha();
    return true;
}

void GloomkinModuleMinimap::DrawMap(UIComp*) {
    if (!marker_bitmaps_loaded) LoadMarkerBitmaps();
    View view;
    if (!Graphics() || !BuildView(&view)) return;
    // 1. The renderer keeps no line width between calls: there is none to reset.
    SetColour(1.0f, 1.0f, 1.0f);
    if (view.mode == kMinimapMode) {
        DrawMinimapMode(view);
    } else {
        DrawLargeMap(view);
    }
    SetShader(nullptr);
    SetBlend(1);
    SetAlpha(1.0f);
    SetColour(1.0f, 1.0f, 1.0f);
}

void GloomkinModuleMinimap::DrawIntoProcessingTarget(const View& view, bool with_markers, const int* shown) {
    dr_graphics_api_t* g = Graphics();
    if (!processing_target || !g->DR_Graphics_PushRenderTarget || !g->DR_Graphics_PopRenderTargets) return;
    SetAlpha(1.0f);
    g->DR_Graphics_PushRenderTarget(processing_target);
    const bool scissor = shown && g->DR_Graphics_PushScissorRectangle && g->DR_Graphics_PopScissorRectangle;
    if (scissor) g->DR_Graphics_PushScissorRectangle(shown[0], shown[1], shown[2], shown[3]);
    if (Game().is_hub && g->DR_Graphics_ClearRGBA) g->DR_Graphics_ClearRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    PushIdentity();
    DrawBitmapAt(colour_target, view.target_size[0] * 0.5f, view.target_size[1] * 0.5f, 0.0f, 1.0f);
    DrawFogIntoTarget(view, scissor ? shown : nullptr);
    if (with_markers) {
        // The markers go in at map scale and come out at screen size once the target is drawn
        // zoomed; inside the target they are opaque, the target's draw fades them.
        PushWorld(Scaling(1.0f / zoom));
        const float saved_alpha = map_alpha;
        map_alpha = 1.0f;
        DrawMarkers(view, markers);
        DrawTargetLinks(view);
        DrawMarkers(view, player_markers);
        DrawHintArrows(view);
        map_alpha = saved_alpha;
        PopWorld();
    }
    PopWorld();
    if (scissor) g->DR_Graphics_PopScissorRectangle();
    g->DR_Graphics_PopRenderTargets();
}

bool GloomkinModuleMinimap::CirclePartOfTarget(const View& view, float radius, int* shown) const {
    // The picture is drawn centred on the offset at the zoom: a point p of the target lands on
    // offset + (p - size / 2) x zoom, before the translation the circle's centre leaves out.
    if (!(zoom > 0.0f) || !processing_target) return false;
    for (int k = 0; k < 2; k++) {
        const float centre = (view.frame_centre[k] - view.translation[k] - view.offset[k]) / zoom + view.target_size[k] * 0.5f;
        // A few pixels more for the filtering of the zoomed draw and an odd side's half pixel.
        const float reach = radius / zoom + 4.0f;
        const float low = floorf(centre - reach), high = ceilf(centre + reach);
        if (!(low > -1.0e6f) || !(high < 1.0e6f)) return false;
        shown[k] = static_cast<int>(low);
        shown[k + 2] = static_cast<int>(high - low);
    }
    return true;
}

void GloomkinModuleMinimap::DrawMinimapMode(const View& view) {
    // Through the circle clip only the part of the target under the circle is seen: only it is
    // drawn anew (the stage's whole picture is many times the screen's pixels). The overlay,
    // which shows the whole target, draws all of it again first.
    ShaderEffect* clip = Game().resources.shader_circle_clip;
    ShaderEffectUI* ui = ShaderEffectUI::FromEffect(clip);
    const float radius = kClipRadius * view.ui_scale * minimap_grow;
    int shown[4];
    const bool clipped = clip && ui && CirclePartOfTarget(view, radius, shown);
    DrawIntoProcessingTarget(view, true, clipped ? shown : nullptr);
    // 2. The picture through the circle clip, the circle's centre given from the translation.
    if (ui) {
        const float circle[4] = {view.frame_centre[0] - view.translation[0], view.frame_centre[1] - view.translation[1],
                                 radius, 0.0f};
        ui->SetUserConstant("clip_circle", circle);
        ui->SetFrameConstants();
    }
    // The markers drawn into the target left their colours behind: the picture is drawn untinted.
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(view.hud_alpha);
    PushWorld(Translation(view.translation[0], view.translation[1]));
    if (clip) clip->Bind();
    DrawBitmapAt(processing_target, view.offset[0], view.offset[1], 0.0f, zoom);
    SetShader(nullptr);
    PopWorld();
    SetAlpha(1.0f);
}

void GloomkinModuleMinimap::DrawLargeMap(const View& view) {
    dr_graphics_api_t* g = Graphics();
    const bool overlay = view.mode == kOverlayMode;
    dr_bitmap_t* picture = colour_target;
    if (overlay) {
        // 4. The overlay shows the fogged picture, see-through.
        DrawIntoProcessingTarget(view, false);
        picture = processing_target;
    } else {
        // 3.
        SetBlend(1);
    }
    // 5.
    const float inset = kFrameBorder * view.ui_scale;
    const bool scissor = g->DR_Graphics_PushScissorRectangle && g->DR_Graphics_PopScissorRectangle;
    if (scissor) {
        g->DR_Graphics_PushScissorRectangle(
            static_cast<int>(view.frame_centre[0] - view.frame_pixels[0] * 0.5f + inset * 0.5f),
            static_cast<int>(view.frame_centre[1] - view.frame_pixels[1] * 0.5f + inset * 0.5f),
            static_cast<int>(view.frame_pixels[0] - inset), static_cast<int>(view.frame_pixels[1] - inset));
    }
    PushWorld(Translation(view.translation[0], view.translation[1]));
    ShaderEffect* translucent = overlay ? Game().resources.shader_translucent_map : nullptr;
    if (translucent && translucent->shader && g->DR_Graphics_SetShaderPixelConstant) {
        // The setting runs from a faint overlay to a solid one; even its lowest end keeps the
        // layout readable over a bright scene.
        const float alpha = kOverlayLeastAlpha + (1.0f - kOverlayLeastAlpha) * Clamp01(overlay_alpha);
        const float constant[4] = {1.0f, 1.0f, 1.0f, alpha};
        g->DR_Graphics_SetShaderPixelConstant(translucent->shader, 0, 1, constant);
        SetShader(translucent->shader);
    }
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(overlay ? view.hud_alpha : map_alpha);
    DrawBitmapAt(picture, view.offset[0], view.offset[1], 0.0f, zoom);
    if (overlay) {
        SetBlend(1);
        SetShader(nullptr);
    }
    PushWorld(Translation(-view.texture[0] * view.centre[0], -view.texture[1] * view.centre[1]));
    DrawMarkers(view, markers);
    DrawTargetLinks(view);
    DrawMarkers(view, player_markers);
    if (!overlay) DrawFogOnMap(view);
    PopWorld();
    PopWorld();
    if (scissor) g->DR_Graphics_PopScissorRectangle();
}

bool GloomkinModuleMinimap::FogShown() const { return !developer_view && !Game().is_hub; }

dr_bitmap_t* GloomkinModuleMinimap::BiomeFogBitmap() {
    const Biome* biome = GloomkinGame::GetCurrentBiome();
    return biome ? biome->fog_bitmap : nullptr;
}

void GloomkinModuleMinimap::DrawFogIntoTarget(const View& view, const int* shown) {
    GloomkinGame& owner = Game();
    const GloomkinModuleFogOfWar* fog = owner.fog_of_war;
    if (!fog || !FogShown()) return;
    dr_bitmap_t* bitmap = view.mode == kOverlayMode ? owner.resources.bitmap_minimap_fog_white : BiomeFogBitmap();
    const float span[2] = {view.stage_size[0] - kCellUnits, view.stage_size[1] - kCellUnits};
    if (!bitmap || !(span[0] > 0.0f) || !(span[1] > 0.0f)) return;
    SetColour(kFogShade[0], kFogShade[1], kFogShade[2]);
    SetAlpha(1.0f);
    const float reach = kMinimapFogReach * kMinimapFogReach;
    // A tile drawn at a point, turned any way, stays within half its diagonal of it (and half a
    // pixel more for an odd side's centring); one more pixel for rounding.
    const float tile_reach =
        0.5f * sqrtf(static_cast<float>(bitmap->width) * bitmap->width + static_cast<float>(bitmap->height) * bitmap->height) +
        1.5f;
    for (int32_t j = 0; j < fog->GetHeight(); j++) {
        for (int32_t i = 0; i < fog->GetWidth(); i++) {
            if (!(fog->GetFog(i, j) > 0.0f)) continue;
            const float cx = kCellUnits * static_cast<float>(i), cy = kCellUnits * static_cast<float>(j);
            if (view.mode == kMinimapMode) {
                const float dx = view.ground[0] - cx, dy = view.ground[1] - cy;
                if (!(dx * dx + dy * dy < reach)) continue;
            }
            const float x = cx * view.target_size[0] / span[0];
            const float y = cy * view.target_size[1] / span[1];
            if (shown && (x + tile_reach < shown[0] || x - tile_reach > shown[0] + shown[2] ||
                          y + tile_reach < shown[1] || y - tile_reach > shown[1] + shown[3])) {
                continue;
            }
            // A fixed scatter of angles, so the tiles do not line up.
            DrawBitmapAt(bitmap, x, y, x - 0.3f * y, 1.0f);
        }
    }
}

void GloomkinModuleMinimap::DrawFogOnMap(const View& view) {
    const GloomkinModuleFogOfWar* fog = Game().fog_of_war;
    dr_bitmap_t* bitmap = BiomeFogBitmap();
    if (!fog || !bitmap || !FogShown()) return;
    SetColour(kFogShade[0], kFogShade[1], kFogShade[2]);
    for (int32_t j = 0; j < fog->GetHeight(); j++) {
        for (int32_t i = 0; i < fog->GetWidth(); i++) {
            const float value = fog->GetFog(i, j);
            if (!(value > 0.0f)) continue;
            SetAlpha(overlay_fade > 0.0f ? value * map_alpha : 1.0f);
            float at[2];
            view.MapPoint((static_cast<float>(i) + 0.5f) * kCellUnits, (static_cast<float>(j) + 0.5f) * kCellUnits, at);
            DrawBitmapAt(bitmap, at[0], at[1], at[0] - 0.3f * at[1], zoom);
        }
    }
}

bool GloomkinModuleMinimap::IsFogged(const View& view, float x, float y) const {
    const GloomkinModuleFogOfWar* fog = Game().fog_of_war;
    if (!fog) return false;
    const float cx = std::min(std::max(x, 0.0f), view.stage_size[0]) / kCellUnits;
    const float cy = std::min(std::max(y, 0.0f), view.stage_size[1]) / kCellUnits;
    return fog->GetFog(static_cast<int32_t>(cx), static_cast<int32_t>(cy)) > 0.0f;
}

float GloomkinModuleMinimap::MarkerAlpha(const View& view) const {
    return view.mode == kOverlayMode ? std::max(map_alpha, overlay_alpha) : map_alpha;
}

void GloomkinModuleMinimap::DrawMarkers(const View& view, const Array<MinimapMarker>& list) {
    GloomkinGame& owner = Game();
    const float m = zoom * (1.0f + 0.5f * Clamp01(ScreenManager::Instance().GetExtraWidthFactor()));
    SOActor* first_player = owner.players.GetPlayer(0);
    for (const MinimapMarker& marker : list) {
        if (marker.developer_only && !developer_view) continue;
        StageObject* object = Resolve(marker.object);
        SOActor* actor = AsActor(object);
        if (actor && actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR)) continue;
        const float x = object ? object->transform.stage_position[0] : marker.position[0];
        const float y = object ? object->transform.stage_position[1] : marker.position[1];
        if (!developer_view && IsFogged(view, x, y)) continue;
        float at[2];
        view.MapPoint(x, y, at);
        const float alpha = MarkerAlpha(view);
        float colour[4];
        GetMarkerColor(object, &marker, colour);
        const bool available = HasAvailableInteraction(actor, first_player);
        SetColour(colour[0], colour[1], colour[2]);
        SetAlpha(alpha);
        if (marker.bitmap) {
            const bool pulses = marker.animated && (available || marker.bitmap == owner.resources.bitmap_minimap_enemy);
            const bool fallen = IsFallenPlayer(actor, owner.resources.actor_type_player) && bitmap_dead;
            const float angle = marker.angle_from_actor && object ? object->transform.GetStageAngle() : 0.0f;
            DrawBitmapAt(fallen ? bitmap_dead : marker.bitmap, at[0], at[1], angle,
                         MarkerScale(marker, pulses, 0.25f, m));
        }
        if (actor && developer_view && GloomkinGame::IsDeveloperMode()) DrawDeveloperUnitInfo(actor, at);
        if (marker.arrow_bitmap) {
            const float angle = object ? object->transform.GetStageAngle() + kPi / 2.0f : 0.0f;
            SetColour(colour[0], colour[1], colour[2]);
            SetAlpha(alpha);
            DrawBitmapAt(marker.arrow_bitmap, at[0], at[1], angle,
                         MarkerScale(marker, marker.animated && available, 0.15f, m));
        }
        if (!marker.text.IsEmpty()) DrawLabel(owner.resources.font_medium, marker.text, at, m, alpha);
    }
}

void GloomkinModuleMinimap::DrawDeveloperUnitInfo(SOActor* actor, const float at[2]) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_UNIT) return;
    const GloomkinAIState* state = ActorAIBase::GetState(actor);
    const ActorType* type = actor->GetActorType();
    const char* name = type ? type->GetFileName() : "";
    const int32_t level = state ? state->level : 1;
    char label[256];
    if (level == 1) {
        FormatCString(label, sizeof label, "%s", name);
    } else {
        FormatCString(label, sizeof label, "%s %d", name, level);
    }
    SetColour(1.0f, 1.0f, 1.0f);
    SetTextStyle(DR_ALIGN_CENTER, 0.8f);
    DrawPlainText(Game().resources.font_small, at[0], at[1] + 15.0f, label);
    if (!state || !(state->shield_points > 0.0f) || !Graphics()->DR_Graphics_DrawLine) return;
    for (int k = 0; k < kShieldRingSegments; k++) {
        const float a0 = 2.0f * kPi * static_cast<float>(k) / kShieldRingSegments;
        const float a1 = 2.0f * kPi * static_cast<float>(k + 1) / kShieldRingSegments;
        const float x0 = at[0] + kShieldRingRadius * cosf(a0), y0 = at[1] + kShieldRingRadius * sinf(a0);
        const float x1 = at[0] + kShieldRingRadius * cosf(a1), y1 = at[1] + kShieldRingRadius * sinf(a1);
        Graphics()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    }
}

void GloomkinModuleMinimap::DrawHintArrows(const View& view) {
    dr_bitmap_t* arrow = Game().resources.bitmap_minimap_hint_arrow;
    float centre[2];
    view.FrameCentreOnMap(centre);
    const float rim = kHintRadius * view.ui_scale;
    for (const MinimapMarker& marker : markers) {
        if (!marker.hint) continue;
        StageObject* object = Resolve(marker.object);
        float at[2];
        view.MapPoint(object ? object->transform.stage_position[0] : marker.position[0],
                      object ? object->transform.stage_position[1] : marker.position[1], at);
        const float dx = at[0] - centre[0], dy = at[1] - centre[1];
        const float distance = sqrtf(dx * dx + dy * dy);
        if (!(distance > rim)) continue;
        const float x = centre[0] + dx / distance * rim, y = centre[1] + dy / distance * rim;
        SetColour(marker.colour[0], marker.colour[1], marker.colour[2]);
        SetAlpha(map_alpha);
        DrawBitmapAt(marker.bitmap, x, y, 0.0f, marker.scale * 0.85f * zoom);
        DrawBitmapAt(arrow, x, y, atan2f(dy, dx), 1.8f * zoom);
    }
}

void GloomkinModuleMinimap::DrawTargetLinks(const View& view) {
    dr_graphics_api_t* g = Graphics();
    const float alpha = MarkerAlpha(view) * view.hud_alpha;
    for (const MinimapTargetLink& link : links) {
        StageObject* source = Resolve(link.source);
        if (!source) continue;
        const float sx = source->transform.stage_position[0], sy = source->transform.stage_position[1];
        const bool source_fogged = IsFogged(view, sx, sy);
        float from[2];
        view.MapPoint(sx, sy, from);
        for (const StageObjectHandle& handle : link.targets) {
            StageObject* target = Resolve(handle);
            if (!target) continue;
            const float tx = target->transform.stage_position[0], ty = target->transform.stage_position[1];
            if (source_fogged && IsFogged(view, tx, ty)) continue;
            float to[2];
            view.MapPoint(tx, ty, to);
            float colour[4];
            GetMarkerColor(target, nullptr, colour);
            const dr_color_t drawn = {colour[0], colour[1], colour[2], alpha};
            SetColour(colour[0], colour[1], colour[2]);
            SetAlpha(alpha);
            if (bitmap_line && g->DR_Graphics_DrawBitmapLine) {
                g->DR_Graphics_DrawBitmapLine(bitmap_line, from, to, &drawn, &drawn, 5.0f * zoom, 5.0f * zoom);
            }
            const float angle = atan2f(from[1] - to[1], from[0] - to[0]);
            DrawBitmapAt(bitmap_connector, from[0], from[1], angle, 0.7f * zoom);
            DrawBitmapAt(bitmap_connector, to[0], to[1], angle + kPi, 0.7f * zoom);
        }
    }
}

void GloomkinModuleMinimap::GetMarkerColor(StageObject* object, const MinimapMarker* marker, float out[4]) const {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float* chosen = marker ? marker->colour : kBlue;
    GloomkinGame& owner = Game();
    const GloomkinResourceCache& resources = owner.resources;
    SOActor* actor = AsActor(object);
    const ActorType* type = actor ? actor->GetActorType() : nullptr;
    if (!object) {
        chosen = marker ? marker->colour : kWhite;
    } else if (owner.is_hub) {
        chosen = kWhite;
    } else if (type && resources.tag_gate > 0 && type->tags.HasTag(resources.tag_gate)) {
        const bool open = resources.tag_door_open > 0 && object->tags.HasTag(resources.tag_door_open);
        const char* key = open ? "minimap_color_open" : "minimap_color_closed";
        const color_t colour = type->custom_key_values.GetKeyValueColor(key, color_t{1.0f, 1.0f, 1.0f, 1.0f});
        out[0] = colour.r, out[1] = colour.g, out[2] = colour.b, out[3] = colour.a;
        return;
    } else if (resources.tag_interaction_status_on_map > 0 &&
               object->tags.HasTag(resources.tag_interaction_status_on_map)) {
        SOActor* first_player = owner.players.GetPlayer(0);
        chosen = HasAvailableInteraction(actor, first_player) ? kWhite : kBlack;
    }
    for (int i = 0; i < 4; i++) out[i] = chosen[i];
}
