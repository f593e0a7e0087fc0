// The in-game HUD's interaction prompt: the icon, the line up to the lifted text, the text and
// its completed second line, the hold bubble and pie, and the level exit's preview.
#include "game/modules/game_hud.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/data/tags.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_path.h"
#include "game/modules/challenge_module.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hud_drawing.h"
#include "game/modules/localized_format.h"
#include "game/modules/minimap_module.h"
#include "game/modules/quest_exit_preview.h"

using namespace hud_drawing;

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float value) { return std::min(1.0f, std::max(0.0f, value)); }

float MeasureText(dr_font_t* font, const char* text) {
    dr_graphics_api_t* graphics = Graphics();
    return graphics && graphics->DR_Graphics_GetTextWidth ? graphics->DR_Graphics_GetTextWidth(font, "%s", text) : 0.0f;
}

// The actor types whose prompts show the amount they give the activator.
const char* const kHealingTypes[] = {"actors/interactive/healing-fountain.xml", "actors/interactive/potion-red.xml",
                                     "actors/interactive/potion-full.xml"};
const char kArmourType[] = "actors/interactive/armor.xml";
// The loot-chance scroll: its key value "id" names the upgrade it raises.
const char kScrollType[] = "actors/interactive/deed.xml";

bool IsOfType(const SOActor* actor, const char* file_name) {
    const ActorType* type = actor ? actor->GetActorType() : nullptr;
    return type && strcmp(type->GetFileName(), file_name) == 0;
}

bool IsHealingType(const SOActor* actor) {
    for (const char* name : kHealingTypes) {
        if (IsOfType(actor, name)) return true;
    }
    return false;
}

// The screen point of a stage point: the active camera's projection moved by the UI origin.
void ProjectToUI(Stage* stage, float x, float y, float z, float* out_x, float* out_y) {
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t at = stage->active_camera->ProjectToScreen(vec3_t{x, y, z});
    *out_x = at.x + screens.offset_x;
    *out_y = at.y + screens.offset_y;
}

// Where the prompt's text sits at visibility v: the point lifted up to 100 stage units (up is
// -z), projected, then moved by the font's height in both directions; the prompt record has no
// size of its own, so its size is 1.
void ProjectLiftedText(Stage* stage, const float* position, float v, float fill, const dr_font_t* font,
                       float* out_x, float* out_y) {
    const float lift = v * v * (3.0f - 2.0f * v) * 100.0f;
    const float size = 1.0f;
    const float font_height = font ? static_cast<float>(font->line_height) : 0.0f;
    const float shift = fill * size * (font_height * 0.75f + 4.0f);
    ProjectToUI(stage, position[0], position[1], position[2] - lift, out_x, out_y);
    *out_x += shift;
    *out_y += shift;
}

// The level exit's next level: the integer "next_level_id" of the root of the actor's parent
// chain; false when the root has none.
bool GetExitNextLevel(SOActor* actor, int32_t* next_level) {
    const StageObject* root = actor ? actor->GetRoot() : nullptr;
    const KeyValueInteger* value = root ? root->key_values.FindKeyValueInteger("next_level_id") : nullptr;
    if (!value) return false;
    *next_level = root->key_values.GetKeyValueInteger("next_level_id", 0);
    return true;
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
    String completed(line ? line : "");
    if (!actor) return completed;
    if (IsHealingType(actor)) {
        completed.AppendFormat(" (+%d)", static_cast<int>(ActorCombat::GetHealAmount(actor, activator)));
        return completed;
    }
    if (IsOfType(actor, kArmourType)) {
        completed.AppendFormat(" (+%d)", static_cast<int>(ActorCombat::GetArmorRepairAmount(actor, activator)));
        return completed;
    }
    if (actor->tags.ContainsTag("SACRIFICE") && interaction_id && strcmp(interaction_id, "buy_heal") == 0) {
        return FormatHealPurchase(ActorCombat::GetSacrificeCost(actor), ActorCombat::GetHealAmount(actor, activator));
    }
    if (actor->tags.ContainsTag("CHALLENGE")) {
        String text;
        GloomkinModuleChallenge::GetAltarInfoText(actor, &text);
        return text;
    }
    if (IsOfType(actor, kScrollType)) {
        const char* name = actor->key_values.GetKeyValueString("id", "");
        return name && name[0] ? String::Format("%s +1", name) : String();
    }
    String item;
    bool (*carried_item)(SOActor*, String*) = GloomkinGame::Instance().services.get_carried_item_name;
    if (SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT && carried_item && carried_item(actor, &item)) {
        completed.AppendFormat(" %s", item.c_str());
    }
    return completed;
}

void GameHud::DrawInteractionPrompt(Stage* stage, ActorInteractionInstance* prompt, float alpha, dr_bitmap_t* bubble,
                                    dr_bitmap_t* line, float prompt_scale) {
    // The engine keeps no line width between calls: there is none to reset.
    if (IsCinemaModeOn() || !stage || !stage->active_camera || !prompt || !Graphics()) return;
    const float fill = ScreenManager::Instance().ui_scale;
    float px = 0.0f, py = 0.0f;
    ProjectToUI(stage, prompt->position[0], prompt->position[1], prompt->position[2], &px, &py);
    // The prompt's fade is its alpha; its highlight (rising while selected) its visibility.
    const float a = alpha * prompt->fade;
    const float v = prompt->highlight;
    const bool has_text = !prompt->text.IsEmpty();

    // The icon fades out as the text comes in; the record has no icon of its own.
    const float g = Clamp01(a - v);
    SetAlpha(0.85f * g);
    if (has_text && g > 0.0f) DrawBitmapAt(bubble, px, py, 0.0f, 0.16f * fill * g * prompt_scale);

    // The drawing leaves the alpha opaque, as the framework's own prompt does.
    if (v <= 0.0f || !has_text) {
        SetAlpha(1.0f);
        return;
    }
    const float w = fill * 0.75f * prompt_scale;
    const float s = sinf(v * kPi / 2.0f);
    const float k = VirtualControls::IsEnabled() ? 0.5f : prompt_scale;
    float qx = 0.0f, qy = 0.0f;
    ProjectLiftedText(stage, prompt->position, v, fill, font, &qx, &qy);

    SetAlpha(a * v * 0.5f);
    DrawBitmapBetweenPoints(line, px, py, qx, qy, 0.2f, true, 0.25f, 0.25f);

    SetAlpha(a * v);
    SetTextStyle(DR_ALIGN_CENTER, s * w * k);
    DrawPlainText(font, qx, qy, prompt->text.c_str());
    const float text_width = MeasureText(font, prompt->text.c_str());

    // The record has no second text of its own: the line is what the actor completes.
    SOActor* owner = prompt->GetOwner();
    SOActor* activator = prompt->GetActivator();
    const ActorInteraction* interaction = prompt->interaction;
    const String second = CompleteSecondLine(owner, activator, interaction ? interaction->id.c_str() : "", "");
    SetTextStyle(DR_ALIGN_VCENTER, w);
    if (!second.IsEmpty()) DrawPlainText(font, qx + text_width / 2.0f + 2.0f * fill, qy, second.c_str());

    if (interaction && interaction->trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON) {
        DrawHoldProgress(bubble, qx, qy, s * w, a * v, prompt->GetElapsedSeconds(true), prompt->hold_duration);
    }

    GloomkinGame& game = GloomkinGame::Instance();
    int32_t next_level = 0;
    const bool map_open = game.minimap && game.minimap->IsMapOpen();
    if (owner && !map_open && GetExitNextLevel(owner, &next_level) && activator) {
        DrawQuestExitPreview(game.quest_structure, next_level, activator, a * v);
    }
    SetAlpha(1.0f);
}
