// The item, empty-slot and perk cards and the perk icons, drawn straight through the graphics
// services around a point; every card is laid out again on each call.
#include "game/screens/item_info_panel.h"

#include <math.h>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "framework/render/shader_effect.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_game_services.h"
#include "game/items/item_preview.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/indicator.h"

namespace ItemInfoPanel {
namespace {

const int32_t kAlignTopLeft = 0, kAlignBottom = 2, kAlignVerticalCentre = 4;
const int kBlendNormal = 1, kBlendAdditive = 2;

// One text's fit: alignment, wrap width, first factor and the height it must stay within.
struct TextFit {
    int32_t align;
    float width, first_factor, limit;
};
const TextFit kItemDescription = {kAlignTopLeft, 220.0f, 0.7f, 60.0f};
const TextFit kItemAffixLines = {kAlignTopLeft, 300.0f, 0.6f, 95.0f};
const TextFit kTitle = {kAlignVerticalCentre, 225.0f, 1.0f, 30.0f};
const TextFit kEmptySlotDescription = {kAlignTopLeft, 220.0f, 0.7f, 60.0f};
const TextFit kPerkDescription = {kAlignTopLeft, 230.0f, 0.8f, 70.0f};

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }
GloomkinResourceCache& Resources() { return GloomkinGame::Instance().resources; }
dr_font_t* Font() { return Resources().font_small; }

void SetAlpha(float a) {
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&a);
}

void SetColor(float r, float g, float b) {
    if (Graphics() && Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&r, &g, &b);
}

void SetColor(const float rgba[4]) { SetColor(rgba[0], rgba[1], rgba[2]); }
void SetWhite() { SetColor(1.0f, 1.0f, 1.0f); }

void SetBlend(int mode) {
    if (Graphics() && Graphics()->DR_Graphics_SetBlend) Graphics()->DR_Graphics_SetBlend(mode);
}

void SetTextTransform(float scale) {
    const float angle = 0.0f;
    if (Graphics() && Graphics()->DR_Graphics_SetTextTransform) {
        Graphics()->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
    }
}

void SetTextLayout(int32_t align, float wrap_width) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const int flags = align;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&flags);
    if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&wrap_width);
}

// Nothing for a missing picture.
void DrawBitmapCentred(dr_bitmap_t* bitmap, float x, float y, float s) {
    const float angle = 0.0f;
    if (bitmap && Graphics() && Graphics()->DR_Graphics_DrawBitmapRS) {
        Graphics()->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &s);
    }
}

// Card texts keep "%%" for a literal percent sign (they were written for a format pass); they
// are drawn and measured as plain text, so the pair becomes one sign and nothing in the text is
// ever read as a pattern.
String PlainText(const String& text) {
    String plain(text.c_str() ? text.c_str() : "");
    plain.Replace("%%", "%");
    return plain;
}

float TextHeight(const String& plain) {
    dr_graphics_api_t* g = Graphics();
    return g && g->DR_Graphics_GetTextHeight ? g->DR_Graphics_GetTextHeight(Font(), "%s", plain.c_str()) : 0.0f;
}

float TextWidth(const String& plain) {
    dr_graphics_api_t* g = Graphics();
    return g && g->DR_Graphics_GetTextWidth ? g->DR_Graphics_GetTextWidth(Font(), "%s", plain.c_str()) : 0.0f;
}

void DrawPlainText(const String& plain, float x, float y) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_DrawText) g->DR_Graphics_DrawText(Font(), &x, &y, "%s", plain.c_str());
}

// Fits the text and gives its height at the fitted size.
float Fit(const String& plain, const TextFit& fit, float s) {
    FitText(plain.c_str(), fit.align, fit.width, fit.first_factor, fit.limit, s);
    return TextHeight(plain);
}

void FitAndDraw(const String& plain, const TextFit& fit, float s, float x, float y) {
    FitText(plain.c_str(), fit.align, fit.width, fit.first_factor, fit.limit, s);
    DrawPlainText(plain, x, y);
}

// The trinket colour for a trinket type, else the rarity's colour.
void PerkColor(const AffixType* type, int32_t rarity, float rgba[4]) {
    if (type && type->slot == ITEM_SLOT_TRINKET) {
        GetTrinketColor(rgba);
    } else {
        GetRarityColor(rarity, rgba);
    }
}

int32_t ForcedRarityOrCommon(const AffixType* type) {
    return type && type->forced_rarity != 0 ? type->forced_rarity : RARITY_COMMON;
}

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

void DrawArmorBar(ItemPreview* preview, const GXItem* item, float max_armor, float x, float y, float s) {
    // The fixed fields are set again each time, so no card depends on the HUD having loaded.
    InitArmorBar(preview);
    BarSolid& bar = GetArmorBar();
    bar.scale = 0.6f * s;
    bar.maximum = max_armor;
    bar.displayed = bar.target = Clamp(item->armor, 0.0f, max_armor);
    const float fraction = Clamp(bar.displayed / max_armor, 0.0f, 1.0f);
    bar.DrawBar(x - 0.5f * bar.width * bar.scale, y + 30.0f * s, fraction, fraction);
}

// The card's frame from the component: its centre on screen, final scale and final alpha.
void FrameOf(UIComp* comp, float* x, float* y, float* s, float* a) {
    comp->GetCenter(x, y);
    *s = comp->final_scale;
    *a = comp->GetFinalAlpha();
}

void DrawPerkName(const String& name, const AffixType* type, int32_t rarity, float s, float x, float y) {
    float rgba[4];
    PerkColor(type, rarity, rgba);
    SetColor(rgba);
    SetTextLayout(kAlignBottom, 0.0f);
    SetTextTransform(1.0f);
    const float w = TextWidth(name);
    SetTextTransform(w > 0.0f ? fminf(228.0f * s / w, 1.1f * s) : 1.1f * s);
    DrawPlainText(name, x, y);
}

void DrawPerkDescription(const String& description, float s, float x, float y) {
    SetWhite();
    FitAndDraw(description, kPerkDescription, s, x, y);
}

}  // namespace

BarSolid& GetArmorBar() {
    static BarSolid bar;
    return bar;
}

void InitArmorBar(ItemPreview* preview) {
    (void)preview;  // the bar is shared by every card, whichever preview draws the model
    BarSolid& bar = GetArmorBar();
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    bool same = true;
    for (int i = 0; i < 4; i++) {
        bar.first_color[i] = yellow[i];
        same = same && fabsf(bar.second_color[i] - yellow[i]) <= 1e-6f;
    }
    bar.foreground = Resources().bitmap_player_hp_bar_full;
    bar.background = Resources().bitmap_player_hp_bar_empty;
    bar.flag = same;
    bar.width = 100.0f;
}

float FitText(const char* text, int32_t align, float W, float f0, float L, float s) {
    SetTextLayout(align, W * s);
    const String plain(text ? text : "");
    if (!(s > 0.0f)) {
        // Nothing but an empty text fits a limit of 0: a card scaled to nothing keeps the first size.
        SetTextTransform(f0 * s);
        return f0;
    }
    // Whole hundredths, so the steps do not drift.
    const int first = static_cast<int>(lroundf(f0 * 100.0f));
    const int last = static_cast<int>(lroundf(kSmallestFactor * 100.0f));
    float factor = f0;
    for (int step = first; step >= last; step--) {
        factor = static_cast<float>(step) / 100.0f;
        SetTextTransform(factor * s);
        if (TextHeight(plain) <= L * s) break;
    }
    return factor;
}

String BuildTitleLine(const GXItem* item, float a) {
    if (!item) return String("");
    const String name = item->GetColoredName(a);
    Array<float> all;
    item->CollectDamages(&all);
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < all.Count(); i++) {
        if (!(all[i] > 0.0f)) continue;
        lo = any ? fminf(lo, all[i]) : all[i];
        hi = any ? fmaxf(hi, all[i]) : all[i];
        any = true;
    }
    if (!any) return String::Format("%s", name.c_str());
    if (lo < hi) {
        return String::Format("%s (|img src='ui/gfx/sword.png' scale=0.7|%0.f-%.0f)", name.c_str(),
                              static_cast<double>(lo), static_cast<double>(hi));
    }
    return String::Format("%s (|img src='ui/gfx/sword.png' scale=0.7|%0.f)", name.c_str(), static_cast<double>(lo));
}

void DrawItemCard(ItemPreview* preview, const GXItem* item, UIComp* comp) {
    if (!item || !comp) return;
    if (item->item_type && item->item_type->slot == ITEM_SLOT_TRINKET && item->affixes.Count() > 0) {
        const AffixType* type = item->affixes[0]->affix_type;
        DrawPerkCard(type, 1, ForcedRarityOrCommon(type), comp);
        return;
    }
    float x, y, s, a;
    FrameOf(comp, &x, &y, &s, &a);
    DrawItemCardAt(preview, item, x, y, s, a);
}

void DrawItemCardAt(ItemPreview* preview, const GXItem* item, float x, float y, float s, float a) {
    if (!item) return;
    SetAlpha(a);
    SetWhite();
    const String description = PlainText(item->GetTooltipText());
    const String affix_lines = PlainText(item->GetAffixListText(false));
    const float description_height = Fit(description, kItemDescription, s);
    const float affix_height = Fit(affix_lines, kItemAffixLines, s);
    const float max_armor = item->GetMaxArmor();
    const bool armored = max_armor > 0.0f;

    const float base = y - 0.55f * affix_height;
    const float model_x = x - 110.0f * s, model_y = armored ? base - 5.0f * s : base;
    const float title_x = x - 60.0f * s, title_y = base - 0.7f * description_height;
    const float affix_x = x - 145.0f * s, affix_y = model_y + (armored ? 52.0f : 45.0f) * s;

    float rgba[4];
    item->GetColor(rgba);
    SetColor(rgba);
    SetAlpha(a);
    DrawBitmapCentred(Resources().bitmap_light_blob, model_x, model_y, s);
    SetWhite();
    if (preview) preview->DrawItemAt(item, s, model_x, model_y, a);
    ScreenManager::Instance().ResetLineWidth();
    SetAlpha(a);
    if (armored) DrawArmorBar(preview, item, max_armor, model_x, model_y, s);
    // The texts in white with normal blending whatever the bar and the model left behind; the
    // title's colour comes from its own markup.
    SetAlpha(a);
    SetWhite();
    SetBlend(kBlendNormal);
    FitAndDraw(PlainText(BuildTitleLine(item, a)), kTitle, s, title_x, title_y);
    FitAndDraw(description, kItemDescription, s, title_x, title_y + 20.0f * s);
    FitAndDraw(affix_lines, kItemAffixLines, s, affix_x, affix_y);
}

void DrawEmptySlotCard(int32_t slot, UIComp* comp) {
    if (!comp) return;
    float x, y, s, a;
    FrameOf(comp, &x, &y, &s, &a);
    DrawEmptySlotCardAt(slot, x, y, s, a);
}

void DrawEmptySlotCardAt(int32_t slot, float x, float y, float s, float a) {
    SetAlpha(a);
    SetWhite();
    const char* slot_name = GetItemSlotName(slot);
    const String name_id = String::Format("EMPTY_ITEM_SLOT_NAME_%s", slot_name);
    const String description_id = String::Format("EMPTY_ITEM_SLOT_DESC_%s", slot_name);
    const String name = PlainText(LocalizationManager::GetTextById(name_id.c_str()));
    const String description = PlainText(LocalizationManager::GetTextById(description_id.c_str()));
    const float description_height = Fit(description, kEmptySlotDescription, s);

    GloomkinResourceCache& cache = Resources();
    dr_bitmap_t* const pictures[] = {nullptr, cache.bitmap_empty_slot_torso, cache.bitmap_empty_slot_head,
                                     cache.bitmap_empty_slot_feet, cache.bitmap_empty_slot_trinket};
    if (slot >= 0 && slot < 5) DrawBitmapCentred(pictures[slot], x - 110.0f * s, y, s);
    ScreenManager::Instance().ResetLineWidth();
    SetAlpha(a);
    SetColor(0.5f, 0.5f, 0.5f);
    const float title_x = x - 60.0f * s, title_y = y - 0.8f * description_height;
    FitAndDraw(name, kTitle, s, title_x, title_y);
    FitAndDraw(description, kEmptySlotDescription, s, title_x, title_y + 20.0f * s);
}

void DrawPerkCard(const AffixType* type, int32_t level, int32_t rarity, UIComp* comp) {
    if (!comp) return;
    const String name = PlainText(type ? LocalizationManager::Localize(type->name.c_str()) : String(""));
    const String description = PlainText(type ? type->GetDescription(level, rarity) : String(""));
    float x, y, s, a;
    FrameOf(comp, &x, &y, &s, &a);
    SetWhite();
    const float description_height = Fit(description, kPerkDescription, s);
    const float name_x = x - 65.0f * s, name_y = y - 0.4f * description_height;
    SetAlpha(a);
    DrawPerkName(name, type, rarity, s, name_x, name_y);
    DrawPerkDescription(description, s, name_x, name_y + 5.0f * s);
    DrawPerkIcon(type, rarity, x - 120.0f * s, y, 0.3f * s);
}

void DrawPerkCardForType(const AffixType* type, UIComp* comp) { DrawPerkCard(type, 1, ForcedRarityOrCommon(type), comp); }

void DrawPerkCardForAffix(const GXItemAffix* affix, UIComp* comp) {
    if (!affix) return;
    const AffixType* type = affix->affix_type;
    const int32_t level = type && type->no_leveling ? 1 : affix->level;
    DrawPerkCard(type, level, affix->rarity, comp);
}

void DrawPerkIcon(const AffixType* type, int32_t rarity, float x, float y, float s) {
    SetBlend(kBlendNormal);
    SetWhite();
    DrawBitmapCentred(type ? type->icon : Resources().bitmap_unknown_trinket, x, y, s);
    float rgba[4];
    PerkColor(type, rarity, rgba);
    SetColor(rgba);
    dr_bitmap_t* frame = Resources().bitmap_perk_border;
    DrawBitmapCentred(frame, x, y, s);
    SetBlend(kBlendAdditive);
    DrawBitmapCentred(frame, x, y, s);
    SetWhite();
}

void DrawPerkIconInComponent(const AffixType* type, UIComp* comp, int32_t rarity) {
    if (!comp) return;
    float x = 0.0f, y = 0.0f;
    comp->GetCenter(&x, &y);
    DrawPerkIcon(type, rarity, x, y, 0.3f * comp->final_scale);
}

void DrawCirclePerkIcon(const AffixType* type, int32_t rarity, float x, float y, float s) {
    if (ShaderEffect* effect = Resources().shader_circle_perk) effect->Bind();
    SetBlend(kBlendNormal);
    SetWhite();
    DrawBitmapCentred(type ? type->icon : nullptr, x, y, s);
    if (Graphics() && Graphics()->DR_Graphics_SetShader) Graphics()->DR_Graphics_SetShader(nullptr);
    float rgba[4];
    PerkColor(type, rarity, rgba);
    SetColor(rgba);
    dr_bitmap_t* overlay = Resources().bitmap_circle_perk_overlay;
    DrawBitmapCentred(overlay, x, y, 4.0f * s);
    SetBlend(kBlendAdditive);
    DrawBitmapCentred(overlay, x, y, 4.0f * s);
    SetWhite();
}

void InstallGameDrawing() { SetPerkIconDrawing(DrawPerkIcon); }
void RemoveGameDrawing() { SetPerkIconDrawing(nullptr); }

}  // namespace ItemInfoPanel
