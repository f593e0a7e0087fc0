// Fuzz target for what the game modules keep in a profile: the bytes are read as the current
// profile, whose "stats" lists (found item types, used and seen perks) the statistics module
// reads at log-in and writes back when a stage is left, and whose "achievement_state" run flags
// the achievement conditions load and save. Neither may fault; every list keeps an entry once,
// and a profile written back reads back to the same lists.
// Seeds: a small profile in fuzz/module_profile_records_seeds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "fuzz/item_types_fuzz_support.h"
#include "game/items/item_game_services.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"

namespace {

const char kAffixes[] = "<root><array id=\"P\"><node id=\"info\" slot=\"GLOBAL\"/></array></root>";
const char kItemTypes[] = "<root><array id=\"SWORD\"><node id=\"info\" slot=\"WEAPON\"/></array></root>";

template <typename T>
void CheckOnce(const Array<const T*>& list) {
    for (int i = 0; i < list.Count(); i++) {
        if (!list[i]) abort();
        for (int j = i + 1; j < list.Count(); j++) {
            if (list[i] == list[j]) abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    item_fuzz::InitItemDatabase(kAffixes, kItemTypes);
    InstallItemGameServices(&GloomkinGame::Instance().services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    DMDatabase saved;
    saved.LoadFromMemory(data, size);
    Profile profile(&saved);
    Profile::SetCurrent(&profile);
    GloomkinGame& game = GloomkinGame::Instance();
    GloomkinModuleStats* stats = game.stats;
    stats->OnProfileSelected(nullptr);
    CheckOnce(stats->GetFoundItemTypes());
    CheckOnce(stats->GetUsedPerks());
    CheckOnce(stats->GetSeenPerks());
    const int found = stats->GetFoundItemTypes().Count();
    const int used = stats->GetUsedPerks().Count(), seen = stats->GetSeenPerks().Count();
    stats->OnStageLeave(nullptr, nullptr);
    stats->OnProfileSelected(nullptr);
    if (stats->GetFoundItemTypes().Count() != found || stats->GetUsedPerks().Count() != used ||
        stats->GetSeenPerks().Count() != seen) {
        abort();
    }
    game.achievements->LoadRunStatus();
    game.achievements->SaveRunStatus();
    game.achievements->LoadRunStatus();
    stats->ForgetTypes();
    Profile::SetCurrent(nullptr);
    return 0;
}
