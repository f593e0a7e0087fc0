// The loot module's frame: its hooks, the loot bags of "loot_bags.xml", the stage seeding of the
// module's generators, the bags' cycles kept in the profile and the module generator's three
// derived draws. The reward rules themselves live in the module's other files.
#include "game/items/loot_module.h"

#include <cstdlib>

#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"
#include "framework/screens/profile_services.h"
#include "framework/stage/stage.h"
#include "game/modules/combat_random.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/world_gen_module.h"

namespace {

// The entry's copies per cycle and its id; without them one copy, and the node's index.
const char kKeyCount[] = "num";
const char kKeyId[] = "int_id";

uint32_t SecondsSinceEpoch() {
    // A run with a fixed seed (the automatic player's) draws the seed from the combat generator
    // the level just seeded, so that its fights repeat.
    uint32_t fixed = 0;
    if (GloomkinModuleWorldGen::GetFixedWorldSeed(&fixed)) return fixed ^ GetCombatRandomGenerator().Next();
    return dr && dr->DR_GetTimeSecondsElapsedSinceEpoch
               ? static_cast<uint32_t>(dr->DR_GetTimeSecondsElapsedSinceEpoch())
               : 0u;
}

// The bag's entries and cycle emptied (storage released).
void EmptyBag(ShuffleBag* bag) {
    bag->all.Reset();
    bag->remaining.Reset();
}

}  // namespace

GloomkinModuleLoot::GloomkinModuleLoot() = default;

GloomkinModuleLoot::~GloomkinModuleLoot() {
    pending_throws.Reset();
    ShuffleBag* bags[] = {&num_affixes,     &num_affixes_shop, &affix_level,  &affix_level_shop,
                          &item_vs_trinket, &item_slot,        &treasure_type};
    for (ShuffleBag* bag : bags) EmptyBag(bag);
    for (const String& name : treasure_type_references) {
        ActorType::ReleaseActorType(ActorType::FindActorType(name.c_str()));
    }
    treasure_type_references.Reset();
}

// ---- Module hooks. ----

void GloomkinModuleLoot::OnProfileSelected(KeyValueStore*) { RestoreLootBags(); }

void GloomkinModuleLoot::OnInit() { LoadLootBags(); }

void GloomkinModuleLoot::OnStageUpdate(Stage*, float dt) { UpdatePendingThrows(dt); }

void GloomkinModuleLoot::OnStageLeave(Screen*, Stage* stage) {
    // Throws still waiting would be released into the next stage: they go with this one.
    DiscardPendingThrows(stage);
    StoreLootBags();
}

void GloomkinModuleLoot::OnActorKilled(SOActor* actor) { OnActorDeath(actor); }

void GloomkinModuleLoot::OnActorPlaced(SOActor* actor) { OnActorSpawned(actor); }

void GloomkinModuleLoot::OnInteractionDone(ActorInteractionInstance* interaction) { OnLootInteraction(interaction); }

// ---- Bags and seeding. ----

int32_t GloomkinModuleLoot::LoadLootBags() {
    LoadLootBag(&num_affixes, "num_affixes");
    LoadLootBag(&num_affixes_shop, "num_affixes_shop");
    LoadLootBag(&affix_level, "affix_level");
    LoadLootBag(&affix_level_shop, "affix_level_shop");
    LoadLootBag(&item_vs_trinket, "item_vs_trinket");
    LoadLootBag(&item_slot, "item_slot");
    LoadLootBag(&treasure_type, "treasure_type");
    return treasure_type_count;
}

namespace {

// The most copies one entry of the bags file adds to its bag.
constexpr int kMaxEntryCopies = 1000;

}  // namespace

void GloomkinModuleLoot::LoadLootBag(ShuffleBag* bag, const char* name) {
    if (!bag || !name) return;
    const bool treasure = bag == &treasure_type;
    // A bag loaded again holds the file's entries once, not twice.
    EmptyBag(bag);
    if (treasure) {
        for (const String& held : treasure_type_references) {
            ActorType::ReleaseActorType(ActorType::FindActorType(held.c_str()));
        }
        treasure_type_references.Reset();
        treasure_type_count = 0;
    }
    bag->name = name;
    const DMArray* array = DataManager::GetProgramInstance().GetArray(kBagsFile, name);
    const int count = array ? array->GetNodeCount() : 0;
    for (int i = 0; i < count; i++) {
        const DMNode* node = array->GetNodeAt(i);
        const char* copies = node->GetValue(kKeyCount);
        const char* id = node->GetValue(kKeyId);
        ShuffleBagEntry entry;
        entry.id = id ? atoi(id) : i;
        entry.name = node->GetId() ? node->GetId() : "";
        entry.value = 0.0f;
        int n = copies ? atoi(copies) : 1;
        if (n > kMaxEntryCopies) {
            // A weight this large is a broken file: it would fill memory with copies.
            if (dr && dr->DR_Popup) {
                dr->DR_Popup(1, "%s: the entry '%s' of '%s' asks for %d copies; %d are kept.", kBagsFile,
                             entry.name.c_str(), name, n, kMaxEntryCopies);
            }
            n = kMaxEntryCopies;
        }
        if (n > 0) bag->Add(n, entry);
        if (treasure && !entry.name.IsEmpty()) {
            const ActorType* type = ActorType::LoadActorType(entry.name.c_str());
            treasure_type_references.Add(type ? String(type->file_name.c_str()) : entry.name);
        }
    }
    if (treasure) treasure_type_count = count;
}

void GloomkinModuleLoot::Seed(int32_t seed) {
    const uint32_t s = static_cast<uint32_t>(seed);
    generator.Seed(s);
    num_affixes.generator.Seed(s + 1u);
    affix_level.generator.Seed(s + 2u);
    item_vs_trinket.generator.Seed(s + 3u);
    item_slot.generator.Seed(s + 4u);
    treasure_type.generator.Seed(s + 5u);
    num_affixes_shop.generator.Seed(s + 6u);
    affix_level_shop.generator.Seed(s + 7u);
    // Only the shop bags restart: the other cycles carry on across stages and restarts.
    num_affixes_shop.Refill();
    affix_level_shop.Refill();
}

void GloomkinModuleLoot::SeedCombatRandom(Stage* stage) {
    const KeyValueInteger* fixed = stage ? stage->key_values.FindKeyValueInteger("rand_seeds") : nullptr;
    GetCombatRandomGenerator().Seed(fixed ? static_cast<uint32_t>(fixed->value) : SecondsSinceEpoch());
}

void GloomkinModuleLoot::RestoreLootBags() {
    num_affixes.LoadState();
    affix_level.LoadState();
    item_slot.LoadState();
    item_vs_trinket.LoadState();
    treasure_type.LoadState();
    for (ItemType*& type : last_item_type) type = nullptr;
}

void GloomkinModuleLoot::StoreLootBags() {
    num_affixes.SaveState();
    affix_level.SaveState();
    item_slot.SaveState();
    item_vs_trinket.SaveState();
    treasure_type.SaveState();
    ProfileServicesSaveProfiles();
}

float GloomkinModuleLoot::Roll() { return DRI_UnitFloatFromOutput(generator.Next()); }

int32_t GloomkinModuleLoot::RandomIndex(int32_t n) {
    if (n <= 1) return 0;
    return static_cast<int32_t>(generator.Next() % static_cast<uint32_t>(n));
}

int32_t GloomkinModuleLoot::RandomBetween(int32_t a, int32_t b) {
    const uint32_t output = generator.Next();
    if (b < a) return a;
    // In unsigned arithmetic: the widest ranges do not fit an int32.
    const uint32_t width = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    const uint32_t offset = width == 0u ? output : output % width;
    return static_cast<int32_t>(static_cast<uint32_t>(a) + offset);
}

GloomkinModuleLoot* GetLootModule() { return dynamic_cast<GloomkinModuleLoot*>(GloomkinGame::Instance().loot); }
