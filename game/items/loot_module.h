// The loot module: every random reward of a run. It keeps the loot bags of "loot_bags.xml" and
// their seeding (the same stage seed and saved bag cycles give the same loot), decides what a
// death, a chest or an altar gives (coins, bloodstones, potions, deeds, items, perks), builds
// random and shop items, rolls rarities and chooses perks through the filter rules, and throws
// the loot out of its source with delays. Main thread only.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/random_generator.h"
#include "engine/core/string.h"
#include "engine/data/shuffle_bag.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/modules/loot_base.h"

class AffixType;
class GXItem;
class ItemType;
class PlayerDataBase;
class SOActor;
class Stage;
class ActorInteractionInstance;

// One queued spawn of a coin or bloodstone.
struct PendingLootThrow {
    Stage* stage = nullptr;
    float delay = 0.0f;
    ActorType* actor_type = nullptr;
    vec3_t position = {0.0f, 0.0f, 0.0f};
    float direction[2] = {0.0f, 0.0f};
    float power = 0.0f;
    StageObjectHandle spawner;
};

class GloomkinModuleLoot : public LootBase {
public:
    static constexpr const char* kBagsFile = "loot_bags.xml";
    static constexpr int kLastItemTypeSlots = 5;

    GloomkinModuleLoot();
    ~GloomkinModuleLoot() override;
    GloomkinModuleLoot(const GloomkinModuleLoot&) = delete;
    GloomkinModuleLoot& operator=(const GloomkinModuleLoot&) = delete;

    // ---- Module hooks (loot_module.cpp). ----
    // Profile log-in: RestoreLootBags.
    void OnProfileSelected(KeyValueStore* profile) override;
    // Once at start-up: LoadLootBags.
    void OnInit() override;
    // Every step of a running stage: UpdatePendingThrows.
    void OnStageUpdate(Stage* stage, float dt) override;
    // Before the stage is freed: pending throws of that stage are discarded, then StoreLootBags.
    void OnStageLeave(Screen* screen, Stage* stage) override;
    // An actor died: the death loot (loot_death.cpp).
    void OnActorKilled(SOActor* actor) override;
    // An actor was placed on the stage: deed and perk-altar set-up (loot_death.cpp).
    void OnActorPlaced(SOActor* actor) override;
    // An interaction was carried out: loot interactions (loot_death.cpp).
    void OnInteractionDone(ActorInteractionInstance* interaction) override;

    // ---- Bags and seeding (loot_module.cpp). ----
    int32_t LoadLootBags();
    void LoadLootBag(ShuffleBag* bag, const char* name);
    void Seed(int32_t seed) override;
    void SeedCombatRandom(Stage* stage) override;
    void RestoreLootBags();
    void StoreLootBags();
    // The module generator's derived draws: a uniform float (output x 2^-32 in single
    // precision, which can round to 1.0), an index below n (no draw for n 1; 0 without a draw
    // when n is below 1, which has no index), a + output % (b - a + 1) (a, after its draw, when
    // b is below a).
    float Roll();
    int32_t RandomIndex(int32_t n);
    int32_t RandomBetween(int32_t a, int32_t b);
    // The file names of the treasure types LoadLootBag took a reference on, one per reference;
    // the destructor drops them again (by name, so a type the program has freed is skipped).
    Array<String> treasure_type_references;

    // ---- Death, interaction and chest loot (loot_death.cpp). ----
    void OnActorDeath(SOActor* dead);
    void OnLootInteraction(ActorInteractionInstance* interaction);
    void OnActorSpawned(SOActor* actor);
    void RollChanceDrop(SOActor* dead, SOActor* killer, const char* key, const char* actor_type, bool per_player);
    void RollDeathLoot(SOActor* dead, SOActor* killer);
    SOActor* CreateTreasure(const Array<ActorType*>& excluded, const vec3_t& position, float angle) override;
    void DropCoinsOnDeath(SOActor* dead, SOActor* direct_killer);
    void DropActorCoins(SOActor* actor, SOActor* killer, float multiplier);
    void DropCoins(SOActor* source, SOActor* killer, int32_t amount, float multiplier);
    void DropBloodstonesOnDeath(SOActor* dead, SOActor* killer);
    int32_t GetFlawlessBonus();
    void ThrowBloodstones(SOActor* source, SOActor* target, int32_t count) override;
    void GiveLevelClearReward(SOActor* dead, SOActor* killer);
    void ThrowRandomItemFor(SOActor* player) override;
    // What a loot interaction of the type gives the player from the looted actor (the
    // interaction's id goes to the perk picker); an unknown type gives a popup and nothing.
    void GiveLoot(const char* loot_type, SOActor* looted, SOActor* player, const char* interaction_id);
    // Names the deed's upgrade: a random one of those below their maximum level.
    void ChooseDeedUpgrade(SOActor* deed);

    // ---- Random and shop items (loot_items.cpp). ----
    GXItem* CreateRandomItem(SOActor* actor);
    GXItem* BuildItem(SOActor* actor, ItemType* type, int32_t level, int32_t difficulty);
    GXItem* CreateShopItem(ItemType* type);
    int32_t ChooseItemSlot(int32_t difficulty);
    int32_t ChooseItemLevel(SOActor* actor);
    int32_t ChooseAffixLevel(SOActor* actor, int32_t difficulty);
    bool IsNewTrinketAvailable(int32_t difficulty);
    void FilterAffixCandidates(Array<AffixType*>* list, const GXItem* item, int32_t difficulty);

    // ---- Perk and rarity choice (loot_perks.cpp). ----
    // A rarity 1-4 from the player's rare-perk chance and luck (83/10/5/2 % common, rare, epic,
    // legendary without a player); capped at RARE below 4 completed quests, at EPIC below 6.
    int32_t ChooseRarity(PlayerDataBase* player);
    // A GLOBAL perk the filter allows in a run, none of the excluded ones (one entry removed per
    // excluded type); half the time a low-health perk for a player below a fifth of its hit
    // points. Null when none is left.
    AffixType* ChoosePerk(PlayerDataBase* player, const Array<AffixType*>& excluded, int32_t rarity);
    // Removes in place the perks the selection rules do not allow for the rarity and player (a
    // run pick, or outside a run: character perks).
    void FilterPerkCandidates(Array<AffixType*>* list, int32_t rarity, PlayerDataBase* player, bool run_pick);
    AffixType* ChooseLowHealthPerk(const Array<AffixType*>& list, PlayerDataBase* player);
    // The four offers "force_rarity_<id>_<n>" and "force_perk_<id>_<n>" on the looted actor,
    // forced ones kept, stopping at the first offer without a perk; "perk_offers_<id>" (the
    // number of offers) marks them prepared, so reopening shows the same offers.
    void PreparePerkOffers(PlayerDataBase* player, SOActor* looted, const char* interaction_id);
    // Queues "generate_affix_for_player" (type = a chosen perk) on the actor's stage for it.
    void GrantRandomPerk(SOActor* actor, const Array<AffixType*>& excluded, int32_t rarity);
    // The perks a character may get: the filter outside a run for the world state's first
    // player at RARITY_COMMON, without single-use perks.
    static void FilterCharacterPerks(Array<AffixType*>* list);

    // ---- Throws and delayed spawns (loot_throws.cpp). ----
    // The ground tile tag of tiles a UNIT standing on them throws its loot only a little way from.
    static constexpr const char* kShortThrowTag = "SHORT_THROW";
    void QueueThrow(SOActor* source, SOActor* target, ActorType* actor_type, float delay);
    void UpdatePendingThrows(float seconds);
    void ReleasePendingThrow(int index);
    void GetThrowDirection(SOActor* source, SOActor* target, float out[2]);
    float GetThrowPower(SOActor* source, SOActor* target);
    void DropActors(ActorType* actor_type, SOActor* source, SOActor* target, int32_t count);
    // Throws queued for the stage are dropped (it is about to be freed).
    void DiscardPendingThrows(Stage* stage);
    // The standard throw of an already created actor out of the source toward the target (or
    // null): the throw impulse along GetThrowDirection with GetThrowPower (source, null); an
    // actor with no direction stays where it was created.
    void ThrowActor(SOActor* actor, SOActor* source, SOActor* target);
    // The actor the loot came from (null: none, or it no longer exists).
    static void SetSpawner(SOActor* actor, SOActor* spawner);
    static SOActor* GetSpawner(const SOActor* actor);

    // ---- Fields, in order. ----
    RandomGenerator generator;
    ShuffleBag num_affixes;
    ShuffleBag num_affixes_shop;
    ShuffleBag affix_level;
    ShuffleBag affix_level_shop;
    ShuffleBag item_vs_trinket;
    ShuffleBag item_slot;
    ShuffleBag treasure_type;
    int32_t treasure_type_count = 0;
    ItemType* last_item_type[kLastItemTypeSlots] = {};
    Array<PendingLootThrow> pending_throws;
};

// The game core's loot module; null before the program installs it.
GloomkinModuleLoot* GetLootModule();
