#include "game/items/item_game_services.h"

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/localization_manager.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_preview.h"
#include "game/modules/gloomkin_game.h"

namespace {

// The perk's localised name, followed by its icon when the type has one, and its description
// at the level and rarity; false for an id no perk type has.
bool DescribePerk(const char* type_id, int32_t level, int32_t rarity, String* name, String* description) {
    const AffixType* type = ItemDatabase::Instance().GetAffixType(type_id);
    if (!type) return false;
    *name = LocalizationManager::GetTextById(type->name.c_str());
    if (!type->icon_name.IsEmpty()) name->AppendFormat(" |img src='%s' scale=0.3|", type->icon_name.c_str());
    *description = type->GetDescription(level, rarity);
    return true;
}

// stand-in(game_screens): the item panel's perk drawing draws the perk in full once it exists;
// until then the HUD's perk row shows the type's icon alone, centred at the point.
void DrawPerkIcon(const GXItemAffix* perk, float x, float y, float scale, float alpha) {
    dr_bitmap_t* icon = perk && perk->affix_type ? perk->affix_type->icon : nullptr;
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!icon || !g || !g->DR_Graphics_DrawBitmapRS) return;
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    const float angle = 0.0f;
    g->DR_Graphics_DrawBitmapRS(icon, &x, &y, &angle, &scale);
}

// A unit carries the item the level handed it as loot (its ACTOR_TYPE key value "loot"); the
// item's name is that type's display name, localised when the type says so.
bool GetCarriedItemName(SOActor* unit, String* name) {
    if (!unit || !name || SOActor::GetActorKind(unit) != ACTOR_KIND_UNIT) return false;
    const ActorType* loot = static_cast<const ActorType*>(unit->key_values.GetKeyValueActorType("loot", nullptr));
    if (!loot || loot->display_name.IsEmpty()) return false;
    *name = loot->name_is_localized ? LocalizationManager::Localize(loot->display_name.c_str()) : loot->display_name;
    return true;
}

}  // namespace

void InstallItemGameServices(GloomkinGameServices* services) {
    services->describe_perk = DescribePerk;
    services->draw_perk_icon = DrawPerkIcon;
    services->get_carried_item_name = GetCarriedItemName;
    ItemSlotDisplay::InstallHudDrawing();
}

void RemoveItemGameServices(GloomkinGameServices* services) {
    services->describe_perk = nullptr;
    services->draw_perk_icon = nullptr;
    services->get_carried_item_name = nullptr;
    ItemSlotDisplay::RemoveHudDrawing();
}
