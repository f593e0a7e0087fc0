// An item: one weapon, torso armour, hat, boots or trinket, an instance of an item type at a
// level with a unique number, an armour pool, the item functions its type describes and a
// short list of affixes it owns. Saved as a key-value record with one "affix_%d" per affix.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/saveable_data.h"

class ActorAnimation;
class AffixType;
class GXItem;
class GXItemAffix;
class GXItemFunction;
class ItemType;
class Model;
class SOActor;
class Stage;
struct ActorIntent;
struct AffixTriggerEvent;
struct Command;
struct Movement;

// What items read from higher layers, filled by the game at start-up; an empty slot answers
// "none".
struct ItemServices {
    // The player's thrown skull actor, or null.
    SOActor* (*thrown_skull)(const SOActor* actor) = nullptr;
    // Records (null clears) the player's thrown skull; without the slot no skull is thrown.
    void (*set_thrown_skull)(SOActor* actor, SOActor* skull) = nullptr;
    // Gives a collectible actor the item or the affix to carry; it owns the record from then on.
    // Without the slot the record stays with the caller.
    void (*carry_in_collectible)(SOActor* collectible, GXItem* item, GXItemAffix* affix) = nullptr;
    // Takes the item or affix a collectible carries out of it (the caller owns it then); false
    // for an actor that is no collectible.
    bool (*take_collectible_content)(SOActor* collectible, GXItem** item, GXItemAffix** affix) = nullptr;
};

// A random turn for a collectible laid in the world: GameplayRand() / 2147483647 of a full circle.
float RandomCollectibleAngle();

class GXItem : public SaveableData {
public:
    static ItemServices& Services();

    GXItem() = default;
    // Deletes the item functions and every affix.
    ~GXItem() override;

    // Clears the store, then "type", "level", "original_level", "uid", "armor" (only with a
    // maximum armour above 0) and the affixes.
    void SaveToKeyValues() override;
    // Sets the item up from the saved type and levels, appends the saved affixes and takes the
    // saved armour when the maximum is above 0.
    void LoadFromKeyValues() override;

    // ---- Set-up and copies. ----
    // A new item of the same type, level and uid (its original level the level, its armour
    // the maximum without affixes) with copies of the affixes; null without a type.
    GXItem* Clone() const;
    // Appends the affix; the item owns it from then on.
    void AddAffix(GXItemAffix* affix);
    // Same type, level, original level and affixes (type, rarity, effective level in order).
    bool IsSameAs(const GXItem* other) const;

    // ---- Stat figures; affixes without a type add nothing. ----
    // The level plus the owner's "item_level_boost_<slot>" stat.
    int32_t GetEffectiveLevel() const;
    float GetMaxArmor() const;
    float GetHealthBonus() const;
    float GetLuck() const;
    void RestoreFullArmor();
    void ResetAffixRunState();
    void AddStatModifiers(KeyValueStore* store) const;
    bool HasCapability(int32_t capability) const;
    bool HasAffixType(const AffixType* type) const;
    bool IsPlainBodyPart() const;
    // The owner actor while the handle is valid, else null.
    SOActor* GetOwner() const;
    // The functions find their animations on the new owner; with none they end what the
    // previous owner left pending.
    void SetOwner(SOActor* actor);
    void AttachVisuals();
    void DetachVisuals();
    void PlayInteractionSound() const;
    // The first affix override model, else the type's model.
    Model* GetDisplayModel() const;
    // Lays the item in the world: an actor of the type's collectible actor type at the point,
    // turned at random, showing the display model and carrying the item (which then belongs to
    // it); the owner is let go. Null when no actor could be made (the item stays the caller's).
    SOActor* SpawnCollectible(Stage* stage, float x, float y, float z);
    // Every affix in list order is offered the event.
    void TriggerAffixes(const AffixTriggerEvent& event);

    // ---- The owner's actions, forwarded to the item functions: the primary first, then the
    // secondary; a missing function is skipped. ----
    // The functions' update, then every affix's cooldown.
    void Update(SOActor* actor, ActorIntent* intent, float time_step);
    void AimAt(SOActor* actor, double x, double y, double z);
    // Either function busy.
    bool IsBusy() const;
    // With the owner actor.
    void StopAttackAnimations();
    void Reset();
    void ClearPendingActions();
    // The one function's attack or release with the owner actor; nothing without that
    // function or without an owner.
    void AttackPrimary();
    void AttackSecondary();
    void ReleasePrimary();
    void ReleaseSecondary();
    // False without that function.
    bool PrimaryWantsRelease() const;
    bool SecondaryWantsRelease() const;
    void HandleMessage(SOActor* actor, Command* command);
    void DrawWorld(SOActor* actor);
    void DrawOverlay(SOActor* actor);
    // The primary's movement for the animation when it has one, else the secondary's.
    Movement* FindMovementForAnimation(const ActorAnimation* animation) const;
    void CollectDamages(Array<float>* damages) const;

    // ---- Colour, price and texts. ----
    // Trinkets their own colour; others the rarity colour of their affix count.
    void GetColor(float rgba[4]) const;
    // "|#rrggbbaa|<localised name>|#FFFFFF|".
    String GetColoredName(float alpha) const;
    int32_t GetPrice() const;
    int32_t GetSellValue() const;
    String GetTooltipText() const;
    String GetAffixListText(bool with_icons) const;

    // ---- Preview pose by slot. ----
    void GetPreviewOffset(float* x, float* y) const;
    void GetPreviewAngles(float angles[3]) const;
    float GetPreviewScale() const;

    float armor = 0.0f;
    StageObjectHandle owner;
    ItemType* item_type = nullptr;
    int32_t level = 1;
    int32_t original_level = 1;
    GXItemFunction* primary_function = nullptr;
    GXItemFunction* secondary_function = nullptr;
    int32_t max_affix_count = 3;
    Array<GXItemAffix*> affixes;
    int32_t uid = -1;

private:
    // (armor base + per level x (L - 1)) x the owner's ARMOR skill, rounded half away from zero.
    float GetOwnArmor() const;
    float GetAffixArmor() const;
    float GetAffixHitPoints() const;
};
