// Fuzz target for the saved world values: the bytes are a profile's text, made the current
// profile, whose "world_state" / "ws" node loads into a world record (lists of encounters,
// trinkets and offers, the character's seed and perk, the counters). Nothing may fault, and
// saving what was loaded and loading it again gives the same record.
// Seeds: small profile texts in fuzz/world_state_data_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "fuzz/item_types_fuzz_support.h"
#include "game/saves/world_state_data.h"

namespace {

const char kAffixes[] =
    "<root><array id=\"LUCKY\"><node id=\"info\" slot=\"TRINKET\"/></array>"
    "<array id=\"SWIFT\"><node id=\"info\" slot=\"GLOBAL\" trigger_on_event=\"DASH\"/></array></root>";
const char kItemTypes[] = "<root><array id=\"TRINKET\"><node id=\"info\" slot=\"TRINKET\"/></array></root>";

// Whether the two records hold the same values (the lists entry by entry).
bool SameRecord(const WorldStateData& a, const WorldStateData& b) {
    if (a.encounters.Count() != b.encounters.Count() || a.trinkets.Count() != b.trinkets.Count() ||
        a.gear_vendor_list.Count() != b.gear_vendor_list.Count()) {
        return false;
    }
    for (int i = 0; i < a.encounters.Count(); i++) {
        if (a.encounters[i] != b.encounters[i]) return false;
    }
    for (int i = 0; i < a.trinkets.Count(); i++) {
        if (a.trinkets[i] != b.trinkets[i]) return false;
    }
    for (int i = 0; i < a.gear_vendor_list.Count(); i++) {
        if (a.gear_vendor_list[i] != b.gear_vendor_list[i]) return false;
    }
    for (int i = 0; i < WorldStateData::kPlayerSlots; i++) {
        if (a.health[i] != b.health[i]) return false;
    }
    return a.character_seed == b.character_seed && a.character_perk == b.character_perk && a.time == b.time &&
           a.running_item_uid == b.running_item_uid && a.max_new_game_level == b.max_new_game_level &&
           a.gear_vendor_day == b.gear_vendor_day && strcmp(a.unlocks.c_str(), b.unlocks.c_str()) == 0 &&
           strcmp(a.upgrades.c_str(), b.upgrades.c_str()) == 0 &&
           strcmp(a.currencies.c_str(), b.currencies.c_str()) == 0;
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
    WorldStateData loaded;
    loaded.LoadFromProfile("world_state", "ws");
    loaded.SaveToKeyValues();
    WorldStateData again;
    again.key_values.MergeFrom(&loaded.key_values);
    again.LoadFromKeyValues();
    if (!SameRecord(loaded, again)) abort();
    Profile::SetCurrent(nullptr);
    // Every encounter name made an actor type of its own; they go with the input.
    ActorType::ReleaseAllActorTypes();
    return 0;
}
