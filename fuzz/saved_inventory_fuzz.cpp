// Fuzz target for the saved inventories, perks, stash and key ring: the bytes are a profile's
// text, made the current profile. Each player slot's "inventory_items_%d" loads into an
// inventory, its "player_data" node's perk keys into the perks, "stash_items" into the stash
// and "key_ring" / "keys" into the key ring; the old saves' uid upgrade runs. Nothing may
// fault, and saving what was loaded and loading it again gives the same equipment.
// Seeds: small profile texts in fuzz/saved_inventory_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "fuzz/item_types_fuzz_support.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/saves/inventory.h"
#include "game/saves/item_stash.h"
#include "game/saves/key_ring.h"

namespace {

const char kAffixes[] =
    "<root><array id=\"A\"><node id=\"info\" slot=\"HEAD\" base_armor=\"2\"/></array>"
    "<array id=\"P\"><node id=\"info\" slot=\"GLOBAL\" single_use=\"1\" trigger_on_event=\"DASH\"/></array></root>";
const char kItemTypes[] =
    "<root><array id=\"SWORD\"><node id=\"info\" slot=\"WEAPON\" base_price=\"5\"/></array>"
    "<array id=\"CAP\"><node id=\"info\" slot=\"HEAD\" base_armor=\"4\"/></array>"
    "<array id=\"TRINKET\"><node id=\"info\" slot=\"TRINKET\"/></array></root>";

// The item type ids of the five slots, in slot order ("" for an empty slot).
void SlotTypes(const Inventory& inventory, const char* out[Inventory::kSlotCount]) {
    for (int i = 0; i < Inventory::kSlotCount; i++) {
        const GXItem* item = inventory.GetItemInSlot(i);
        out[i] = item && item->item_type ? item->item_type->id.c_str() : "";
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    item_fuzz::InitItemDatabase(kAffixes, kItemTypes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    DMDatabase database;
    database.LoadFromMemory(data, size);
    Profile profile(&database);
    Profile::SetCurrent(&profile);
    for (int slot = 0; slot < 4; slot++) {
        Inventory inventory;
        inventory.LoadItems(slot);
        KeyValueStore store;
        const String array_id = String::Format("playerdata_%d", slot);
        if (const DMNode* node = database.FindNode(array_id.c_str(), "player_data")) store.ReadFromNode(node);
        inventory.LoadPerks(store);
        inventory.SavePerks(&store);
        float current = 0.0f, maximum = 0.0f;
        inventory.GetArmor(&current, &maximum);
        inventory.GetHealthBonus();
        inventory.GetLuck();
        inventory.GetAverageGearLevel();
        // The saved equipment loads back into the same slots.
        const char* before[Inventory::kSlotCount];
        SlotTypes(inventory, before);
        inventory.SaveItems(slot);
        Inventory again;
        again.LoadItems(slot);
        const char* after[Inventory::kSlotCount];
        SlotTypes(again, after);
        for (int i = 0; i < Inventory::kSlotCount; i++) {
            if (strcmp(before[i], after[i]) != 0) abort();
        }
    }
    ItemStash& stash = ItemStash::Instance();
    stash.Load();
    stash.Save();
    stash.UpgradeItemUids();
    stash.Clear();
    KeyRing& ring = KeyRing::Instance();
    ring.LoadFromProfile(KeyRing::kArray, KeyRing::kNode);
    ring.GetKeyIcons();
    ring.RemoveNonPersistentKeys();
    ring.SaveToProfile(KeyRing::kArray, KeyRing::kNode);
    ring.Clear();
    Profile::SetCurrent(nullptr);
    return 0;
}
