#include "game/items/item_game_services.h"

#include "engine/core/string.h"
#include "framework/screens/localization_manager.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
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

}  // namespace

void InstallItemGameServices(GloomkinGameServices* services) { services->describe_perk = DescribePerk; }

void RemoveItemGameServices(GloomkinGameServices* services) { services->describe_perk = nullptr; }
