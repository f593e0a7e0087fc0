// Loading the item and affix types, making items and affixes, and the database queries.
#include "game/items/item_database.h"

#include <cstring>

#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/services/program_info.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_function.h"
#include "game/items/item_function_melee_combo.h"
#include "game/items/item_function_projectiles.h"
#include "game/items/item_function_skull_throw.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/modules/world_state_base.h"

namespace {

void PopupNoItemType(const char* id) { SERVICE_POPUP(1, "No item type found by id %s", id ? id : "(null)"); }

}  // namespace

ItemDatabase& ItemDatabase::Instance() {
    static ItemDatabase database;
    return database;
}

ItemDatabase::~ItemDatabase() { Free(); }

void ItemDatabase::Init() {
    LoadAffixTypes();
    LoadItemTypes();
}

int ItemDatabase::LoadAffixTypes() {
    const DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(AffixType::kFile);
    if (!database) return 0;
    int added = 0;
    for (int i = 0; i < database->GetArrayCount(); i++) {
        const DMArray* array = database->GetArrayAt(i);
        if (!array) continue;
        affix_types.Add(new AffixType(array, affix_types));
        added++;
    }
    return added;
}

int ItemDatabase::LoadItemTypes() {
    const DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(ItemType::kFile);
    if (!database) return 0;
    KeyValueStore* names = new KeyValueStore;
    KeyValueStore* start_items = new KeyValueStore;
    int added = 0;
    for (int i = 0; i < database->GetArrayCount(); i++) {
        const DMArray* array = database->GetArrayAt(i);
        if (!array) continue;
        ItemType* type = new ItemType(array, affix_types);
        item_types.Add(type);
        added++;
        const char* id = type->id.c_str();
        names->CreateKeyValue(id, KEY_VALUE_TYPE_STRING, id);
        start_items->CreateKeyValue(id, KEY_VALUE_TYPE_STRING, String::Format("%s,1", id).c_str());
        if (strcmp(id, "DEFAULT_HAT") == 0) default_hat_type = type;
        if (strcmp(id, "NO_BOOTS") == 0) no_boots_type = type;
        if (strcmp(id, "SWORD") == 0) sword_type = type;
    }
    // The key-value editor offers these lists when such keys are edited; it keeps copies.
    ScreenKeyValueStoreEditor::AddKeyValueTemplate("item_type", names);
    for (int i = 0; i < 5; i++) {
        ScreenKeyValueStoreEditor::AddKeyValueTemplate(String::Format("startitem_%d", i).c_str(), start_items);
    }
    delete names;
    delete start_items;
    return added;
}

void ItemDatabase::Free() {
    const bool had_types = item_types.Count() > 0 || affix_types.Count() > 0;
    for (ItemType* type : item_types) delete type;
    item_types.Clear();
    for (AffixType* type : affix_types) delete type;
    affix_types.Clear();
    default_hat_type = nullptr;
    no_boots_type = nullptr;
    sword_type = nullptr;
    next_item_uid = 0;
    // The statistics' lists point at the types just freed. (Without types nothing is told, so
    // the destructor at process exit, after the program's own Free, reaches no module.)
    GloomkinModuleStats* stats = had_types ? GloomkinGame::Instance().stats : nullptr;
    if (stats) stats->ForgetTypes();
}

int32_t ItemDatabase::NextItemUid() {
    WorldStateBase* world = GloomkinGame::Instance().world_state;
    return world ? world->NextItemUid() : next_item_uid++;
}

GXItem* ItemDatabase::CreateItem(const char* type_id, int32_t level, int32_t uid) {
    ItemType* type = GetItemType(type_id);
    if (!type) {
        PopupNoItemType(type_id);
        return nullptr;
    }
    return CreateItemOfType(type, level, uid);
}

GXItem* ItemDatabase::CreateItemOfType(ItemType* type, int32_t level, int32_t uid) {
    GXItem* item = new GXItem;
    SetupItem(item, type, level, level, uid);
    return item;
}

void ItemDatabase::SetupItem(GXItem* item, ItemType* type, int32_t level, int32_t original_level, int32_t uid) {
    if (!item || !type) return;
    item->item_type = type;
    item->level = level;
    item->original_level = original_level;
    item->armor = item->GetMaxArmor();
    item->uid = uid < 0 ? NextItemUid() : uid;
    delete item->primary_function;
    delete item->secondary_function;
    item->primary_function = CreateItemFunction(type->primary.func.c_str(), item);
    if (item->primary_function) item->primary_function->Init(type->primary);
    item->secondary_function = CreateItemFunction(type->secondary.func.c_str(), item);
    if (item->secondary_function) item->secondary_function->Init(type->secondary);
}

void ItemDatabase::SetupItemFromTypeId(GXItem* item, const char* type_id, int32_t level, int32_t original_level,
                                       int32_t uid) {
    ItemType* type = GetItemType(type_id);
    if (!type) {
        PopupNoItemType(type_id);
        return;
    }
    SetupItem(item, type, level, original_level, uid);
}

GXItem* ItemDatabase::LoadItem(const DMNode* node) {
    GXItem* item = new GXItem;
    item->ReadFromNode(node);
    item->LoadFromKeyValues();
    if (!item->item_type) {
        delete item;
        return nullptr;
    }
    return item;
}

GXItem* ItemDatabase::CreateTrinket(const AffixType* affix_type) {
    GXItem* item = CreateItem("TRINKET", 1, -1);
    if (!item) return nullptr;
    item->AddAffix(CreateAffix(affix_type ? affix_type->id : nullptr, 1, 1));
    return item;
}

GXItemFunction* ItemDatabase::CreateItemFunction(const char* kind, GXItem* item) {
    if (!kind) return nullptr;
    if (strcmp(kind, "MELEE_COMBO") == 0) return new GXItemFunctionMeleeCombo(item);
    if (strcmp(kind, "SHOOT_PROJECTILES") == 0) return new GXItemFunctionShootProjectiles(item);
    if (strcmp(kind, "BALLISTIC_PROJECTILES") == 0) return new GXItemFunctionBallisticProjectiles(item);
    if (strcmp(kind, "SKULL_THROW") == 0) return new GXItemFunctionSkullThrow(item);
    if (strcmp(kind, "SKULL_AIMING_THROW") == 0) return new GXItemFunctionSkullAimingThrow(item);
    return nullptr;
}

GXItemAffix* ItemDatabase::CreateAffix(const char* type_id, int32_t level, int32_t rarity) {
    GXItemAffix* affix = new GXItemAffix;
    SetupAffix(affix, type_id, level, rarity);
    return affix;
}

void ItemDatabase::SetupAffix(GXItemAffix* affix, const char* type_id, int32_t level, int32_t rarity) {
    if (!affix) return;
    affix->affix_type = GetAffixType(type_id);
    affix->unknown_type_id = affix->affix_type || !type_id ? "" : type_id;
    affix->level = level;
    affix->rarity = rarity == 0 ? 1 : rarity;
    affix->character_perk = false;
    affix->cooldown = 0.0f;
    affix->used_this_run = false;
}

ItemType* ItemDatabase::GetItemType(const char* id) const {
    if (!id) return nullptr;
    for (ItemType* type : item_types) {
        if (strcmp(type->id.c_str(), id) == 0) return type;
    }
    return nullptr;
}

AffixType* ItemDatabase::GetAffixType(const char* id) const {
    if (!id) return nullptr;
    for (AffixType* type : affix_types) {
        if (type->id && strcmp(type->id, id) == 0) return type;
    }
    return nullptr;
}

ItemType* ItemDatabase::GetItemTypeAt(int index) const {
    return index >= 0 && index < item_types.Count() ? item_types[index] : nullptr;
}

AffixType* ItemDatabase::GetAffixTypeAt(int index) const {
    return index >= 0 && index < affix_types.Count() ? affix_types[index] : nullptr;
}

void ItemDatabase::GetItemTypesForSlot(int32_t slot, Array<ItemType*>* out, int32_t flags) const {
    if (!out) return;
    for (ItemType* type : item_types) {
        if (type->slot != slot) continue;
        if (!(flags & 1) && type->never_generate) continue;
        out->Add(type);
    }
}

void ItemDatabase::GetGeneratableItemTypes(Array<ItemType*>* out) const {
    if (!out) return;
    for (ItemType* type : item_types) {
        if (!type->never_generate) out->Add(type);
    }
}

void ItemDatabase::GetItemTypesForDay(Array<ItemType*>* out, int32_t day, const Biome* biome, int32_t slot) const {
    if (!out) return;
    const WorldStateBase* world = GloomkinGame::Instance().world_state;
    const bool biome_blocks = biome && (world ? world->GetNewGameLevel() : 0) == 0;
    for (ItemType* type : item_types) {
        if (slot != ITEM_SLOT_NONE && type->slot != slot) continue;
        if (type->never_generate || type->min_world_day > day) continue;
        if (type->max_world_day >= 1 && type->max_world_day < day) continue;
        if (biome_blocks) {
            bool blocked = false;
            for (const Biome* blocked_biome : type->blocked_biomes) blocked = blocked || blocked_biome == biome;
            if (blocked) continue;
        }
        out->Add(type);
    }
}

Array<AffixType*> ItemDatabase::GetAffixTypesForSlot(int32_t slot, int32_t difficulty, bool booth_mode) const {
    Array<AffixType*> result;
    for (AffixType* type : affix_types) {
        if (booth_mode && type->disabled_in_booth_mode) continue;
        if (type->require_min_players >= 2 && !ProgramInfo::ProductFeatureExists("MULTIPLAYER")) continue;
        if (type->slot != slot) continue;
        if (difficulty >= 0 && (difficulty < type->difficulty_level_min || difficulty > type->difficulty_level_max)) continue;
        result.Add(type);
    }
    return result;
}

int ItemDatabase::CountTrinketAffixTypes() const {
    int count = 0;
    for (const AffixType* type : affix_types) count += type->slot == ITEM_SLOT_TRINKET ? 1 : 0;
    return count;
}
