// Fuzz target for the taunt lines: the bytes are read as "taunts.xml" (an array "a" of lines
// with day limits, a boss flag, a required biome and actor type). The list loads them and
// chooses lines for a plain and a boss actor over a range of days, without a fault; a chosen
// line is always one of the loaded ones, and the recent list never holds more than five.
// Seeds: the shipped file and a small one in fuzz/taunts_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "fuzz/quiet_services.h"
#include "game/modules/taunt_list.h"

namespace {

void LoadFile(const char* name, const uint8_t* data, size_t size) {
    DMDatabase* database = DataManager::GetProgramInstance().CreateDatabase(name);
    database->DeleteArrays();
    database->LoadFromMemory(data, size);
}

// The chosen line is the source text of a loaded line (or the actor keeps no line).
void CheckChoice(const TauntList& list, const SOActor& actor) {
    const char* said = actor.key_values.GetKeyValueString("taunt", nullptr);
    if (list.recent.Count() > 5) abort();
    if (!said) return;
    for (const Taunt& taunt : list.taunts) {
        if (strcmp(taunt.text.c_str(), said) == 0) return;
    }
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    ActorType::CreateListLock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    LoadFile(TauntList::kFile, data, size);
    TauntList list;
    list.Load();
    SOActor plain, boss;
    const int boss_tag = TagRegistry::GetTagById("BOSS");
    if (boss_tag >= 0) boss.tags.SetTag(boss_tag);
    for (int32_t day = -2; day < 12; day += 3) {
        for (SOActor* actor : {&plain, &boss}) {
            list.ChooseTaunt(actor, day, nullptr);
            CheckChoice(list, *actor);
        }
    }
    // The lines' actor types go with the list: the next input starts from none.
    list.taunts.Clear();
    ActorType::ReleaseAllActorTypes();
    return 0;
}
