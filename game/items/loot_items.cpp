// Random and shop items: the item type by world day, slot and biome, the item level, the affix
// count, the affix types and their levels. The draws are made in a fixed order on the module
// generator and the bags, so the same seeds and bag cycles give the same items.
#include <math.h>

#include "framework/screens/localization_manager.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/levelgen/quest.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"
#include "game/modules/stats_module.h"
#include "game/modules/tutorial_manager_module.h"
#include "game/modules/world_state_base.h"

namespace {

// Slot draws of one random item before it gives up: this many empty candidate lists.
constexpr int kMaxEmptySlotDraws = 1001;
constexpr int32_t kTrinketAnnounceKind = 5;
constexpr float kTrinketAnnounceSeconds = 3.0f;

WorldStateBase* World() { return GloomkinGame::Instance().world_state; }

// WS_TIME, the world day; 0 without a world.
int32_t WorldDay() {
    const WorldStateBase* world = World();
    return world ? world->GetWorldTime() : 0;
}

bool IsTrinketFound(const AffixType* type) {
    const WorldStateBase* world = World();
    return world && world->IsTrinketUnlocked(type);
}

// The highest affix level a difficulty allows: trunc(d x 0.3) within 1..5.
int32_t AffixLevelCap(int32_t difficulty) {
    const int32_t cap = static_cast<int32_t>(static_cast<float>(difficulty) * 0.3f);
    return cap < 1 ? 1 : (cap > 5 ? 5 : cap);
}

// An affix level from a bag entry: 1 below 1, else at most the cap.
int32_t CappedAffixLevel(int32_t drawn, int32_t cap) { return drawn < 1 ? 1 : (drawn < cap ? drawn : cap); }

// The affix count a random item's drawn count b gives on the day.
int32_t RandomItemAffixCount(int32_t b, int32_t day) {
    if (day < 3) return 0;
    if (b >= 2 && day < 6) return 1;
    if (b > 2 && day < 14) return 2;
    if (b <= 1 && day > 25) return 2;
    if (day > 15 && b == 0) return 1;
    return b;
}

// The affix count a shop item's drawn count n gives on the day.
int32_t ShopItemAffixCount(int32_t n, int32_t day) {
    if (day < 3) return 0;
    if (n >= 2 && day < 6) return 1;
    if (n >= 3 && day < 14) return 2;
    if (n == 0 && day > 15) return 1;
    return n;
}

// The base item level of the day, before the spread: 0.55 a day up to day 50, then a slow
// approach from 27.5.
int32_t DayItemLevel(int32_t day) {
    if (day <= 50) return static_cast<int32_t>(day * 0.55);
    const double later = static_cast<double>(day - 50);
    return static_cast<int32_t>(pow(static_cast<double>(0.95f), later) * (later * 0.55) + 27.5);
}

// What the player wears in a slot.
struct EquippedInSlot {
    bool filled = false;
    const GXItem* item = nullptr;
};

EquippedInSlot FindEquipped(const PlayerDataBase* player, int32_t slot) {
    EquippedInSlot equipped;
    if (!player) return equipped;
    equipped.item = player->GetItemInSlot(slot);
    equipped.filled = equipped.item != nullptr;
    return equipped;
}

// The count a non-trinket item may have next to what the player wears in its slot: at least
// one beside the same type, at most one beside a plain body part or an empty slot.
int32_t CountBesideEquipped(int32_t n, const ItemType* type, const EquippedInSlot& equipped) {
    if (equipped.item && equipped.item->item_type == type && n < 1) n = 1;
    if (equipped.item && equipped.item->IsPlainBodyPart() && n > 1) n = 1;
    if (!equipped.filled && n > 1) n = 1;
    return n;
}

bool IsItemFull(const GXItem* item) { return item->affixes.Count() >= item->max_affix_count; }

// A common affix of the type and level on the item, its armour added to the item's current one.
void AddCommonAffix(GXItem* item, const AffixType* type, int32_t level) {
    item->AddAffix(ItemDatabase::Instance().CreateAffix(type->id, level, RARITY_COMMON));
    item->armor += type->GetArmor(level, RARITY_COMMON);
}

// A trinket's perk joins the world's found trinkets, with the banner.
void AnnounceTrinketFound(const AffixType* type) {
    WorldStateBase* world = World();
    if (world) world->UnlockTrinket(type);
    const String title = LocalizationManager::GetTextById("ANNOUNCE_TRINKET_FOUND");
    GloomkinGame::Instance().Announce(kTrinketAnnounceKind, title.c_str(), "", 0, -1, kTrinketAnnounceSeconds);
}

// Whether the affix type suits the item at the difficulty on the day.
bool AffixFits(const AffixType* type, const GXItem* item, int32_t difficulty, int32_t day) {
    if (IsTrinketFound(type)) return false;
    if (type->require_capability != 0 && !(item && item->HasCapability(type->require_capability))) return false;
    if (difficulty < type->difficulty_level_min || difficulty > type->difficulty_level_max) return false;
    return type->min_world_day <= day;
}

// The records a newly found item leaves in the game.
void RecordFoundItem(const GXItem* item, SOActor* finder) {
    GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
    if (item && stats) stats->AddFoundItemType(item->item_type);
    const GloomkinGameServices& services = GloomkinGame::Instance().services;
    if (item && services.add_to_stash) services.add_to_stash(item);
    GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements;
    if (item && achievements) achievements->CheckCollectedItems(item);
    GloomkinModuleTutorialManager* tutorials = GloomkinGame::Instance().tutorial_manager;
    if (item && tutorials) tutorials->OnItemFound(finder);
}

// A random item's drawn affix count; a count up to 2 may grow by one for a lucky finder.
int32_t DrawAffixCount(GloomkinModuleLoot* loot, float luck) {
    int32_t count = loot->num_affixes.Draw().id;
    if (count <= 2) {
        const float u1 = loot->Roll();
        const float u2 = loot->Roll();
        if (luck * u1 > 1.2f * u2) count++;
    }
    return count;
}

// A random candidate's index. The first affix differs from the same-type item's affixes when
// that item has fewer affixes than there are candidates (so some candidate differs).
int32_t PickAffix(GloomkinModuleLoot* loot, const Array<AffixType*>& candidates, const GXItem* item,
                  const GXItem* same_type) {
    int32_t index = loot->RandomIndex(candidates.Count());
    if (!same_type || same_type->affixes.Count() >= candidates.Count() || item->affixes.Count() > 0) return index;
    while (same_type->HasAffixType(candidates[index])) index = loot->RandomIndex(candidates.Count());
    return index;
}

}  // namespace

GXItem* GloomkinModuleLoot::CreateRandomItem(SOActor* actor) {
    const Quest* quest = GloomkinGame::Instance().level_flow.current_quest;
    const int32_t difficulty = quest ? quest->GetBaseDifficulty() : static_cast<int32_t>(generator.Next() % 10) + 1;
    const int32_t day = WorldDay();
    const Biome* biome = GloomkinGame::GetCurrentBiome();
    Array<ItemType*> candidates;
    int32_t slot = ITEM_SLOT_NONE;
    for (int empty_lists = 0; candidates.Count() == 0; empty_lists++) {
        slot = ChooseItemSlot(difficulty);
        if (empty_lists >= kMaxEmptySlotDraws) return nullptr;
        ItemDatabase::Instance().GetItemTypesForDay(&candidates, day, biome, slot);
    }
    // Only the five item slots are remembered; "any slot" (6) and an empty bag's -1 have no
    // place in the table and skip the repeat rule.
    const bool remembered = slot >= 0 && slot < kLastItemTypeSlots;
    if (remembered && candidates.Count() > 1) candidates.Remove(last_item_type[slot]);
    ItemType* type = candidates[RandomIndex(candidates.Count())];
    if (remembered) last_item_type[slot] = type;
    const int32_t level = ChooseItemLevel(actor);
    return BuildItem(actor, type, level, difficulty);
}

GXItem* GloomkinModuleLoot::BuildItem(SOActor* actor, ItemType* type, int32_t level, int32_t difficulty) {
    if (!type) return nullptr;
    const PlayerDataBase* player = FindActorPlayerData(actor);
    const EquippedInSlot equipped = FindEquipped(player, type->slot);
    GXItem* item = ItemDatabase::Instance().CreateItemOfType(type, level, -1);
    const bool trinket = type->slot == ITEM_SLOT_TRINKET;
    int32_t n = 1;
    const GXItem* same_type = nullptr;
    if (!trinket) {
        const int32_t drawn = DrawAffixCount(this, player ? player->GetLuck() : 1.0f);
        n = CountBesideEquipped(RandomItemAffixCount(drawn, WorldDay()), type, equipped);
        if (equipped.item && equipped.item->item_type == type) same_type = equipped.item;
    }
    Array<AffixType*> candidates = ItemDatabase::Instance().GetAffixTypesForSlot(type->slot, difficulty, false);
    FilterAffixCandidates(&candidates, item, difficulty);
    for (int i = 0; i < n && !IsItemFull(item) && candidates.Count() > 0; i++) {
        const int32_t index = PickAffix(this, candidates, item, same_type);
        const AffixType* picked = candidates[index];
        int32_t affix_level = 1;
        if (trinket) {
            AnnounceTrinketFound(picked);
        } else {
            affix_level = ChooseAffixLevel(actor, difficulty);
        }
        AddCommonAffix(item, picked, affix_level);
        candidates.RemoveAt(index);
    }
    RecordFoundItem(item, actor);
    return item;
}

GXItem* GloomkinModuleLoot::CreateShopItem(ItemType* type) {
    if (!type) return nullptr;
    const int32_t level = ChooseItemLevel(nullptr);
    GXItem* item = ItemDatabase::Instance().CreateItemOfType(type, level <= 4 ? 1 : level - 3, -1);
    const WorldStateBase* world = World();
    const int32_t career = world ? world->GetMaxDifficultyCareer() : 0;
    Array<AffixType*> candidates = ItemDatabase::Instance().GetAffixTypesForSlot(type->slot, career, false);
    FilterAffixCandidates(&candidates, item, career);
    const int32_t n = ShopItemAffixCount(num_affixes_shop.Draw().id, WorldDay());
    const int32_t cap = AffixLevelCap(career);
    for (int i = 0; i < n && !IsItemFull(item) && candidates.Count() > 0; i++) {
        const int32_t index = RandomIndex(candidates.Count());
        const int32_t affix_level = CappedAffixLevel(affix_level_shop.Draw().id, cap);
        AddCommonAffix(item, candidates[index], affix_level);
        candidates.RemoveAt(index);
    }
    return item;
}

int32_t GloomkinModuleLoot::ChooseItemSlot(int32_t difficulty) {
    const GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
    const int32_t found_item_types = stats ? stats->GetFoundItemTypes().Count() : 0;
    if (found_item_types > 2 && IsNewTrinketAvailable(difficulty)) {
        if (item_vs_trinket.Draw().id == ITEM_SLOT_TRINKET) return ITEM_SLOT_TRINKET;
    }
    return item_slot.Draw().id;
}

int32_t GloomkinModuleLoot::ChooseItemLevel(SOActor* actor) {
    int32_t level = DayItemLevel(WorldDay()) + static_cast<int32_t>(generator.Next() % 6) - 2;
    if (level < 1) level = 1;
    const PlayerDataBase* player = FindActorPlayerData(actor);
    if (!player) return level;
    const float luck = player->GetLuck();
    if (!(luck > Roll())) return level;
    const int32_t h = static_cast<int32_t>((luck + 1.0f) * 4.0f);
    if (h == 1) return level + 1;
    return level + RandomBetween(h < 1 ? h : 1, h > 1 ? h : 1);
}

int32_t GloomkinModuleLoot::ChooseAffixLevel(SOActor* actor, int32_t difficulty) {
    int32_t b = affix_level.Draw().id;
    const PlayerDataBase* player = FindActorPlayerData(actor);
    if (player) {
        const float luck = player->GetLuck();
        const float u1 = Roll();
        const float u2 = Roll();
        if (luck * u1 > u2) b = static_cast<int32_t>(2.0f * luck * Roll() + 1.0f + static_cast<float>(b));
    }
    return CappedAffixLevel(b, AffixLevelCap(difficulty));
}

bool GloomkinModuleLoot::IsNewTrinketAvailable(int32_t difficulty) {
    const int32_t day = WorldDay();
    for (const AffixType* type : ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_TRINKET, difficulty, false)) {
        if (type->min_world_day <= day && !IsTrinketFound(type)) return true;
    }
    return false;
}

void GloomkinModuleLoot::FilterAffixCandidates(Array<AffixType*>* list, const GXItem* item, int32_t difficulty) {
    if (!list) return;
    const AffixType* forced = item && item->item_type ? item->item_type->forced_affix : nullptr;
    const int32_t day = WorldDay();
    for (int i = list->Count() - 1; i >= 0; i--) {
        const AffixType* type = (*list)[i];
        if ((forced && type != forced) || !type || !AffixFits(type, item, difficulty, day)) list->RemoveAt(i);
    }
}
