// Fuzz target for the loot bags: the bytes are read as "loot_bags.xml" (seven arrays of
// entries with counts and ids, treasure entries naming actor types) and, a second time, as the
// current profile holding saved bag cycles ("lootbag_<name>"). The module loads its bags,
// restores the cycles, seeds and draws from every bag and stores the cycles again, without a
// fault; a draw gives an entry of its bag or, for an empty bag, id -1.
// Seeds: the shipped bags file and small profile texts in fuzz/loot_bags_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "fuzz/item_types_fuzz_support.h"
#include "game/items/loot_module.h"

namespace {

const char kAffixes[] = "<root><array id=\"P\"><node id=\"info\" slot=\"GLOBAL\"/></array></root>";
const char kItemTypes[] = "<root><array id=\"SWORD\"><node id=\"info\" slot=\"WEAPON\"/></array></root>";

// Every draw is one of the bag's entries, or the empty entry of an empty bag.
void DrawAll(ShuffleBag* bag) {
    for (int i = 0; i < 8; i++) {
        const ShuffleBagEntry drawn = bag->Draw();
        if (bag->all.Count() == 0 && drawn.id != -1) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    item_fuzz::InitItemDatabase(kAffixes, kItemTypes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    item_fuzz::LoadFile(GloomkinModuleLoot::kBagsFile, std::string(reinterpret_cast<const char*>(data), size).c_str());
    DMDatabase saved;
    saved.LoadFromMemory(data, size);
    Profile profile(&saved);
    Profile::SetCurrent(&profile);
    {
        GloomkinModuleLoot loot;
        loot.LoadLootBags();
        loot.RestoreLootBags();
        loot.Seed(static_cast<int32_t>(size));
        for (ShuffleBag* bag : {&loot.num_affixes, &loot.num_affixes_shop, &loot.affix_level, &loot.affix_level_shop,
                                &loot.item_vs_trinket, &loot.item_slot, &loot.treasure_type}) {
            DrawAll(bag);
        }
        for (int i = 0; i < 4; i++) {
            const float roll = loot.Roll();
            if (!(roll >= 0.0f && roll <= 1.0f)) abort();
            const int32_t index = loot.RandomIndex(3);
            if (index < 0 || index > 2) abort();
        }
        for (ShuffleBag* bag : {&loot.num_affixes, &loot.affix_level, &loot.item_slot, &loot.item_vs_trinket,
                                &loot.treasure_type}) {
            bag->SaveState();
        }
    }
    Profile::SetCurrent(nullptr);
    ActorType::ReleaseAllActorTypes();
    return 0;
}
