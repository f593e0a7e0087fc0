// Items for the player tests: a weapon and a hat whose item functions write every call that
// reaches them as a line ("primary attack", "skull release", "secondary aim 10 20", "primary
// reset", "primary clear", "primary message <word>"), so a test sees what the player's
// inventory routes to its items. The item types live as long as the holder.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "game/items/gx_item.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/saves/player_data.h"

namespace actor_test {

// One item function that records each call in its holder's lines under its name; busy and
// wants_release are what it answers.
class RecordingItemFunction : public GXItemFunction {
public:
    RecordingItemFunction(std::vector<std::string>* lines, const std::string& name) : lines_(lines), name_(name) {}

    void Attack(SOActor*) override { Add("attack"); }
    void ButtonReleased(SOActor*) override { Add("release"); }
    bool WantsButtonRelease() const override { return wants_release; }
    void AimAt(SOActor*, double x, double y, double) override {
        Add("aim " + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)));
    }
    bool IsBusy() const override { return busy; }
    void Reset() override { Add("reset"); }
    void ClearPendingActions() override { Add("clear"); }
    void HandleMessage(SOActor*, Command* command) override {
        const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
        Add(std::string("message ") + (word ? word : ""));
    }

    bool busy = false;
    bool wants_release = false;

private:
    void Add(const std::string& what) { lines_->push_back(name_ + " " + what); }

    std::vector<std::string>* lines_;
    std::string name_;
};

// The recording functions of one player's items.
struct RecordingEquipment {
    RecordingItemFunction* primary = nullptr;    // the weapon's first function (ATTACK_1)
    RecordingItemFunction* secondary = nullptr;  // the weapon's second function (ATTACK_2)
    RecordingItemFunction* skull = nullptr;      // the hat's first function (ATTACK_3)
};

class RecordingItems {
public:
    RecordingItems() = default;
    RecordingItems(const RecordingItems&) = delete;
    RecordingItems& operator=(const RecordingItems&) = delete;
    // The items using the types must be gone by then (the stage freed).
    ~RecordingItems() {
        for (ItemType* type : types_) delete type;
        for (DMArray* array : arrays_) delete array;
    }

    // The player's data gets a weapon with the functions "primary" and "secondary" and a hat
    // with "skull", each owned by the actor (what those slots held is deleted).
    RecordingEquipment Equip(PlayerData* data, SOActor* actor) {
        RecordingEquipment equipment;
        GXItem* weapon = Put(data, actor, ITEM_SLOT_WEAPON);
        weapon->primary_function = equipment.primary = new RecordingItemFunction(&lines, "primary");
        weapon->secondary_function = equipment.secondary = new RecordingItemFunction(&lines, "secondary");
        GXItem* hat = Put(data, actor, ITEM_SLOT_HEAD);
        hat->primary_function = equipment.skull = new RecordingItemFunction(&lines, "skull");
        return equipment;
    }

    std::vector<std::string> lines;

private:
    // A new item of the slot's test type in the slot.
    GXItem* Put(PlayerData* data, SOActor* actor, int32_t slot) {
        GXItem* item = new GXItem();
        item->item_type = TypeOf(slot);
        delete data->inventory.slots[slot];
        data->inventory.slots[slot] = item;
        item->SetOwner(actor);
        return item;
    }
    ItemType* TypeOf(int32_t slot) {
        for (ItemType* type : types_) {
            if (type->slot == slot) return type;
        }
        DMArray* array = new DMArray();
        array->SetAttribute("id", slot == ITEM_SLOT_WEAPON ? "recording_weapon" : "recording_hat");
        array->GetOrAddNode("info")->SetValue("slot", slot == ITEM_SLOT_WEAPON ? "WEAPON" : "HEAD");
        arrays_.push_back(array);
        ItemType* type = new ItemType(array, Array<AffixType*>());
        types_.push_back(type);
        return type;
    }

    std::vector<DMArray*> arrays_;
    std::vector<ItemType*> types_;
};

}  // namespace actor_test
