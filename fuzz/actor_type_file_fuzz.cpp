// Fuzz target for the actor-type file reader: any bytes read as a database are read into a
// type (data only), written back, and the written database read into a second type, without a
// fault. Reports go to quiet stand-ins. Good seeds are actor-type files using every array.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/factories.h"
#include "fuzz/quiet_services.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    ActorType::CreateListLock();
    static ActorAI* null_ai = new ActorAINull();  // kept reachable for the leak check
    ActorAI::RegisterActorAI(null_ai);
    GetActorRendererRegistry().Register(new ActorRenderer("Null", 0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataManager& manager = DataManager::GetProgramInstance();
    DMDatabase* database = manager.CreateDatabase("actors/fuzz.xml");
    database->DeleteArrays();
    if (!database->LoadFromMemory(data, size)) {
        manager.UnloadDatabase(database);
        return 0;
    }
    ActorType* type = ActorType::GetActorType("actors/fuzz.xml");
    type->LoadAssets(false);
    dr_buffer_t* text = type->BuildDatabase()->SerializeToXml();
    manager.UnloadDatabaseByName("actors/fuzz.xml");
    // Prop types named by the input join the list: it is emptied after each read.
    ActorType::ReleaseAllActorTypes();
    if (text) {
        DMDatabase* again = manager.CreateDatabase("actors/fuzz.xml");
        again->LoadFromMemory(text->data, static_cast<size_t>(text->length));
        dr->DR_ReleaseBuffer(text);
        ActorType* second = ActorType::GetActorType("actors/fuzz.xml");
        second->LoadAssets(false);
        second->BuildDatabase();
        manager.UnloadDatabaseByName("actors/fuzz.xml");
        ActorType::ReleaseAllActorTypes();
    }
    // So do the models and particle effects named by the input.
    ModelManager::FreeAll();
    ParticleEffectManager::Clear();
    return 0;
}
