#include "game/items/item_game_services.h"

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/localization_manager.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_preview.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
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

PerkIconDrawing perk_icon_drawing = nullptr;

// The HUD's perk row: the perk's framed icon at the point, faded by the row's alpha.
void DrawPerkIcon(const GXItemAffix* perk, float x, float y, float scale, float alpha) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!perk || !perk_icon_drawing || !g) return;
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    perk_icon_drawing(perk->affix_type, perk->rarity, x, y, scale);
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

const ItemType* FindItemType(const char* id) { return id ? ItemDatabase::Instance().GetItemType(id) : nullptr; }

// Perks are the affix types of slot GLOBAL.
const AffixType* FindPerk(const char* id) {
    const AffixType* type = id ? ItemDatabase::Instance().GetAffixType(id) : nullptr;
    return type && type->slot == ITEM_SLOT_GLOBAL ? type : nullptr;
}

const char* GetItemTypeId(const ItemType* type) { return type ? type->id.c_str() : nullptr; }

const char* GetPerkId(const AffixType* perk) { return perk ? perk->id : nullptr; }

// The perks a single player can use: slot GLOBAL at any difficulty, needing at most one player.
void GetSoloPerkTypes(Array<const AffixType*>* out) {
    out->Clear();
    for (const AffixType* type : ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, -1, false)) {
        if (type->require_min_players <= 1) out->Add(type);
    }
}

void GetTrinketTypes(Array<const AffixType*>* out) {
    out->Clear();
    for (const AffixType* type : ItemDatabase::Instance().affix_types) {
        if (type->slot == ITEM_SLOT_TRINKET) out->Add(type);
    }
}

// The generatable item types of the slots 0 to 3 together.
int32_t CountGeneratableItemTypes() {
    int32_t count = 0;
    for (int32_t slot = 0; slot <= 3; slot++) {
        Array<ItemType*> types;
        ItemDatabase::Instance().GetItemTypesForSlot(slot, &types, 0);
        count += types.Count();
    }
    return count;
}

int32_t GetItemTypeSlot(const ItemType* type) { return type ? type->slot : -1; }

bool DescribeItem(const GXItem* item, const ItemType** type, int32_t* affix_count) {
    if (!item) return false;
    if (type) *type = item->item_type;
    if (affix_count) *affix_count = item->affixes.Count();
    return true;
}

}  // namespace

void SetPerkIconDrawing(PerkIconDrawing drawing) { perk_icon_drawing = drawing; }

void InstallItemGameServices(GloomkinGameServices* services) {
    services->describe_perk = DescribePerk;
    services->draw_perk_icon = DrawPerkIcon;
    services->get_carried_item_name = GetCarriedItemName;
    services->find_item_type = FindItemType;
    services->find_perk = FindPerk;
    services->get_item_type_id = GetItemTypeId;
    services->get_perk_id = GetPerkId;
    services->get_solo_perk_types = GetSoloPerkTypes;
    services->get_trinket_types = GetTrinketTypes;
    services->count_generatable_item_types = CountGeneratableItemTypes;
    services->get_item_type_slot = GetItemTypeSlot;
    services->describe_item = DescribeItem;
    ItemSlotDisplay::InstallHudDrawing();
}

void RemoveItemGameServices(GloomkinGameServices* services) {
    services->describe_perk = nullptr;
    services->draw_perk_icon = nullptr;
    services->get_carried_item_name = nullptr;
    services->find_item_type = nullptr;
    services->find_perk = nullptr;
    services->get_item_type_id = nullptr;
    services->get_perk_id = nullptr;
    services->get_solo_perk_types = nullptr;
    services->get_trinket_types = nullptr;
    services->count_generatable_item_types = nullptr;
    services->get_item_type_slot = nullptr;
    services->describe_item = nullptr;
    ItemSlotDisplay::RemoveHudDrawing();
}
