// Fuzz target for the item types file: any bytes read as "items/item_types.xml" load into the
// item database; every type then makes an item (with its item functions initialised from the
// type's "func_1" and "func_2", whatever their kinds, lists and settings say), whose tooltip,
// figures, damages and capabilities are all asked for, without a fault. Good seeds are the
// shipped file and function nodes with short, long, empty and odd lists.
#include <cstdint>
#include <cstdlib>

#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/damage_types.h"
#include "fuzz/item_types_fuzz_support.h"
#include "game/items/gx_item.h"
#include "game/items/hat_function.h"
#include "game/items/item_database.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    item_fuzz::InitItemDatabase("<root/>", "<root/>");
    ResetDamageTypes();
    AddDamageTypes("FIRE,POISON,ACID,NECROTIC,LIGHTNING,COLD,BIOBURST,PSYCHIC,PIERCING,SLASHING,BLUDGEONING,RADIANT");
    return 0;
}

namespace {

void AskFunction(const GXItemFunction* function) {
    if (!function) return;
    function->GetDamagePerSecond();
    function->GetAttacksPerSecond();
    function->GetAverageKnockback();
    function->GetAverageStaggerMul();
    function->GetPrimaryDamage();
    Array<float> damages;
    function->CollectDamages(&damages);
    for (int32_t index = -1; index <= function->GetAnimationCount() + 1; index++) {
        function->GetDamage(index);
        function->GetKnockback(index);
        function->GetStaggerMul(index);
        function->GetRange(index);
        function->GetConeCos(index);
        function->GetSweepRadius(index);
        function->IsKnockbackFromCircleCenter(index);
    }
    for (int32_t capability = 0; capability < 30; capability++) function->HasCapability(capability);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataManager& manager = DataManager::GetProgramInstance();
    DMDatabase* database = manager.CreateDatabase(ItemType::kFile);
    database->DeleteArrays();
    database->LoadFromMemory(data, size);
    // The hat functions a skull throw names are looked up as its item is made.
    HatFunctionManager::Init();
    ItemDatabase& items = ItemDatabase::Instance();
    items.LoadItemTypes();
    for (int i = 0; i < items.GetItemTypeCount(); i++) {
        ItemType* type = items.GetItemTypeAt(i);
        GXItem* item = items.CreateItemOfType(type, 2, -1);
        if (!item) continue;
        item->GetTooltipText();
        AskFunction(item->primary_function);
        AskFunction(item->secondary_function);
        delete item;
    }
    items.Free();
    HatFunctionManager::Clear();
    manager.UnloadDatabaseByName(ItemType::kFile);
    // Actor types, models, effects and records named by the input join their lists.
    ActorType::ReleaseAllActorTypes();
    ModelManager::FreeAll();
    ParticleEffectManager::Clear();
    ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
    return 0;
}
