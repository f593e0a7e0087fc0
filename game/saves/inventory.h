// A player's inventory: the five equipped items and the perks collected in the run. It equips
// and drops items, picks up collectibles (items, perks, keys, trinkets), carries out the item
// and perk commands sent to the player, routes the attack buttons to the item functions, hands
// trigger events to the items' affixes and the perks, and sums what items and perks give
// (armour, health, luck, capabilities, stat modifiers). It owns its items and perks. Lives in
// a PlayerData; main thread only.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class ActorAnimation;
class AffixType;
class GXItem;
class GXItemAffix;
class KeyValueStore;
class PlayerData;
class Screen;
class SOActor;
struct ActorIntent;
struct AffixTriggerEvent;
struct Command;
struct Movement;

class Inventory {
public:
    static constexpr int kSlotCount = 5;  // WEAPON, TORSO, HEAD, BOOTS, TRINKET
    static constexpr const char* kPlayerActorType = "actors/player.xml";

    // The player data the inventory belongs to (null for a free-standing one).
    explicit Inventory(PlayerData* owner = nullptr) : player(owner) {}
    // Deletes the items and the perks.
    ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;
    // Copies of the other's items and perks, and its run picks; what this held is deleted.
    // (The copy of a player's data made when its AI is cloned owns its own items, so neither
    // copy deletes what the other still holds.)
    void CopyFrom(const Inventory& other);

    // ---- Items and slots. ----
    // Null for an empty slot and for a slot outside 0-4 (callers need not check the slot).
    GXItem* GetItemInSlot(int32_t slot) const;
    Array<GXItem*> GetEquippedItems() const;
    // Into its type's slot; the inventory owns the item from then on. The item it replaces
    // (unless the same) is reset, its attack animations stopped and its visuals taken off,
    // then deleted when it is a plain body part or delete_old is set, else dropped (and
    // deleted when nothing in the world could take it). The new item is offered to the item
    // stash. An item without an equipment slot is deleted with a log line: false.
    bool EquipItem(GXItem* item, bool delete_old);
    // EquipItem, the actor as owner, the weapon's idle and walk animations on a player actor,
    // the interaction sound, and the player's stats rebuilt and applied. False as EquipItem.
    bool EquipItemFor(GXItem* item, bool delete_old, SOActor* actor);
    // Lets the item go from its owner and throws its collectible from the owner's position.
    // True when the collectible took the item; false (the item stays the caller's) without an
    // owner on a stage or when no collectible could carry it.
    bool DropItem(GXItem* item);
    // Empties the slots holding the item (the item is not deleted).
    void RemoveItem(GXItem* item);
    // Deletes the items of WEAPON, TORSO, HEAD, BOOTS and, unless keep_trinket, TRINKET.
    void Clear(bool keep_trinket);
    // The actor's props go; every item gets the actor as owner; a player actor takes the
    // weapon's idle and walk animations.
    void AttachToActor(SOActor* actor);
    void ApplyWeaponAnimations(SOActor* actor);

    // ---- Perks. ----
    // A perk joins the perks (a character perk first) and the run picks; an item affix joins
    // the item of its slot (discarded with the slot empty, or without a type, with a log
    // line). Then the player's stats, the see-invisible command and the AFFIX_GAINED event.
    void AddAffix(SOActor* actor, GXItemAffix* affix);
    void CollectPerks(Array<GXItemAffix*>* out) const;
    int32_t CountPerks(const AffixType* type) const;
    int32_t CountRunPicks(const AffixType* type) const;
    bool HasCharacterPerk() const;
    // True for a null type; else an equipped item's affix or a perk of the type.
    bool HasAffixType(const AffixType* type) const;
    void SendPerksToScreen(Screen* screen) const;
    // Deletes every perk and empties the run picks.
    void ClearPerks();

    // ---- Events, commands and buttons. ----
    // The collectible's item, affix or key goes to the player; the collectible dies. Nothing
    // for a collectible that is gone or already dying.
    void PickUp(SOActor* actor, SOActor* collectible);
    void HandleCommand(SOActor* actor, Command* command);
    // The equipped items' affixes in slot order, then the perks from last to first; a
    // single-use perk that fires is used up, one copy per type and event.
    void TriggerEvent(const AffixTriggerEvent& event);
    // ATTACK_1 and ATTACK_2: the weapon's two functions; ATTACK_3: the head item's first.
    void ButtonPressed(SOActor* actor, int32_t button);
    void ButtonReleased(SOActor* actor, int32_t button);
    bool WantsButtonRelease(int32_t button) const;
    void AimAt(SOActor* actor, double x, double y, double z);
    // Item functions and perk cooldowns; only for an actor of the player actor type.
    void Update(SOActor* actor, ActorIntent* intent, float time_step);
    bool IsBusy() const;
    void ResetItems();
    void ResetItemsAndActions();
    void DrawWorld(SOActor* actor);
    void DrawOverlay(SOActor* actor);
    // The movement the first item (slot order) whose functions give one has for the attack
    // animation; null when none has.
    Movement* FindMovementForAnimation(const ActorAnimation* animation) const;

    // ---- Totals. ----
    void GetArmor(float* current, float* maximum) const;
    // Taken out of the items' armour in slot order, each giving at most what it has.
    void AbsorbDamage(float amount);
    // Added to the items' armour in slot order, each up to its maximum.
    void RestoreArmor(float amount);
    void ResetAffixRunState();
    void RestoreFullArmor();
    float GetHealthBonus() const;
    float GetLuck() const;
    void AddStatModifiers(KeyValueStore* store) const;
    // Capability 0 always; else an item or a perk's type with it.
    bool HasCapability(int32_t capability) const;
    // The integer average of the equipped items' effective levels; 0 without items.
    int32_t GetAverageGearLevel() const;
    // The weapon type's animations; without a weapon (or one whose type names none) "death",
    // "phoenix_1h_weapon" and "revive_1h_weapon".
    String GetDeathAnimation() const;
    String GetRebirthAnimation() const;
    String GetReviveAnimation() const;

    // ---- Saving (array "inventory_items_<player slot>" and the perk keys). ----
    void SaveItems(int32_t player_slot) const;
    // LoadEquippedItems of "inventory_items_<player slot>".
    void LoadItems(int32_t player_slot);
    // The equipped items as the nodes "item_<slot>" of the profile array of that name, which
    // is replaced (the world state keeps its loadouts this way).
    void SaveEquippedItems(const char* array_id) const;
    // The slots are emptied, then each node's item is equipped in its type's slot (a later
    // node for a slot replaces the earlier; a node that makes no item is skipped with a log
    // line). A missing array leaves the slots empty.
    void LoadEquippedItems(const char* array_id);
    // "affix_%d" per perk and "affix_type_%d" per run pick; keys of a longer list saved
    // before are removed.
    void SavePerks(KeyValueStore* store) const;
    // Appends the perks and run picks of those keys, each list up to its first gap.
    void LoadPerks(const KeyValueStore& store);

    Array<GXItemAffix*> perks;  // owned; a character perk stays at index 0
    Array<AffixType*> run_picks;
    GXItem* slots[kSlotCount] = {};  // owned; index = slot

private:
    // Resets the old item of a slot, stops its attacks and takes off its visuals.
    void Unequip(GXItem* item);
    // The pick-up by what the collectible carried.
    void PickUpItem(SOActor* actor, GXItem* item);
    // Every player of the world state and in play gets a trinket of the picked one's perk;
    // the picked item itself is deleted.
    void PickUpTrinket(GXItem* trinket);
    void PickUpAffix(SOActor* actor, GXItemAffix* affix);
    void PickUpKey(SOActor* actor, SOActor* collectible);
    // The commands "generate_item_for_player", "generate_affix_for_player" and
    // "remove_character_perk".
    void GenerateItem(SOActor* actor, const KeyValueStore& values);
    void GenerateAffix(SOActor* actor, const KeyValueStore& values);
    void RemoveCharacterPerk();
    // The actor's player data, else the one the inventory belongs to.
    PlayerData* DataOf(SOActor* actor) const;

    PlayerData* player = nullptr;
};
