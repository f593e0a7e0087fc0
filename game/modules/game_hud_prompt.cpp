// The in-game HUD's interaction prompt: the icon, the line up to the lifted text, the text and
// its completed second line, the hold bubble and pie, and the level exit's preview.
#include "game/modules/game_hud.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/data/tags.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "game/modules/localized_format.h"

namespace {

constexpr float kPi = 3.14159265358979f;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetAlpha(float alpha) {
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&alpha);
}

void DrawBitmapAt(dr_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    dr_graphics_api_t* graphics = Graphics();
    if (bitmap && graphics && graphics->DR_Graphics_DrawBitmapRS) {
        graphics->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    }
}

}  // namespace

void GameHud::DrawHoldProgress(dr_bitmap_t* bubble, float x, float y, float size, float alpha, float elapsed,
                               float duration) const {
    const float r = GetHoldBubbleGrowth(elapsed);
    if (!bubble || r <= 0.0f) return;
    const float scale = size * (r + 0.7f * sinf(r * kPi));
    SetAlpha(alpha * r * 0.3f);
    DrawBitmapAt(bubble, x, y, 0.0f, scale);
    DrawPie(bubble, nullptr, x, y, scale, alpha * r, -kPi / 2.0f, GetHoldPieEnd(elapsed, duration));
}

String GameHud::FormatHealPurchase(int32_t cost, int32_t heal) {
    return FormatLocalized("CRYSTAL_HEAL", "dd", static_cast<int>(cost), static_cast<int>(heal));
}

String GameHud::CompleteSecondLine(SOActor* actor, SOActor* activator, const char* interaction_id,
                                   const char* line) {
    const int sacrifice = TagRegistry::GetTagById("SACRIFICE");
    if (actor && sacrifice >= 0 && actor->tags.HasTag(sacrifice) && interaction_id &&
        strcmp(interaction_id, "buy_heal") == 0) {
        return FormatHealPurchase(ActorCombat::GetSacrificeCost(actor), ActorCombat::GetHealAmount(actor, activator));
    }
    return String(line ? line : "");
}
