// Fuzz target for the item databases: any bytes read as both "upgrades.xml" and
// "items/affixes.xml" load into the upgrade table and the affix types, whose prices, skill
// values, texts (each upgrade's display format printed with its number), levelled values,
// capabilities and descriptions are then all asked for, without a fault. Good seeds are the
// shipped files and nodes with odd formats, price lists and placeholders.
#include <cstdint>
#include <cstdlib>

#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/damage_types.h"
#include "fuzz/quiet_services.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/items/upgrades.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    ActorType::CreateListLock();
    ModelManager::Init();
    ResetDamageTypes();
    AddDamageTypes("FIRE,POISON,ACID,NECROTIC,LIGHTNING,COLD,BIOBURST,PSYCHIC,PIERCING,SLASHING,BLUDGEONING,RADIANT");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataManager& manager = DataManager::GetProgramInstance();
    for (const char* file : {Upgrades::kFile, AffixType::kFile}) {
        DMDatabase* database = manager.CreateDatabase(file);
        database->DeleteArrays();
        database->LoadFromMemory(data, size);
    }
    Upgrades& upgrades = Upgrades::Game();
    upgrades.Load();
    const Array<String> names = upgrades.GetUpgradeNames();
    for (const String& name : names) {
        for (int32_t level = -1; level < 12; level++) {
            upgrades.GetPrice(name.c_str(), level);
            upgrades.GetValueText(name.c_str(), level, 0.5f);
            upgrades.IsLevelAvailable(name.c_str(), level);
        }
        upgrades.GetSkillValue(name.c_str(), nullptr);
        upgrades.GetIncreaseText(name.c_str());
        upgrades.GetPriceText(name.c_str(), 100);
        upgrades.GetDisplayName(name.c_str());
        upgrades.GetHelp(name.c_str());
        // Other names than the two that reach the players.
        if (strcmp(name.c_str(), "HEALTH") != 0 && strcmp(name.c_str(), "ARMOR") != 0) upgrades.BuyLevel(name.c_str(), false);
    }
    upgrades.GetStatTexts(nullptr);
    upgrades.IsAnyAffordable(1000);
    upgrades.AreAllMaxed();

    ItemDatabase::Instance().LoadAffixTypes();
    for (int i = 0; i < ItemDatabase::Instance().GetAffixTypeCount(); i++) {
        const AffixType* type = ItemDatabase::Instance().GetAffixTypeAt(i);
        for (int32_t level : {-3, 0, 1, 5, 1000000}) {
            for (int32_t rarity : {0, 1, 4, 7}) {
                type->GetModifierFloat(0.5f, level, rarity, nullptr);
                type->GetModifierInt(3, level, rarity, nullptr);
                type->GetTriggerFuncFloat(level, rarity);
                type->GetArmor(level, rarity);
                type->GetHitPoints(level, rarity);
                type->GetDescription(level, rarity);
            }
        }
        for (int32_t capability = 0; capability < 30; capability++) type->HasCapability(capability);
    }
    ItemDatabase::Instance().Free();
    upgrades.Free();
    manager.UnloadDatabaseByName(Upgrades::kFile);
    manager.UnloadDatabaseByName(AffixType::kFile);
    // Actor types, models and particle effects named by the input join their lists.
    ActorType::ReleaseAllActorTypes();
    ModelManager::FreeAll();
    ParticleEffectManager::Clear();
    return 0;
}
