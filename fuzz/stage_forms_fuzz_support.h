// What the stage form fuzz targets share: the quiet services, the object pools and one stage
// that every input is read into, written from and read into again.
#pragma once

#include <cstdlib>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/data/binary_container.h"
#include "framework/actors/actor_type.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/forms/stage_xml_writer.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "fuzz/quiet_services.h"

namespace stage_forms_fuzz {

inline Stage*& TheStage() {
    static Stage* stage = nullptr;
    return stage;
}

inline void Initialize() {
    quiet_services::Install();
    SquirrelManager::Instance().Initialize();
    static StageObjectAllocator* allocator = new StageObjectAllocator();
    (void)allocator;
    TheStage() = new Stage();
    // The registries the readings fill are emptied before the leak check at exit; they are
    // made first, so that they are still there when the exit handler runs.
    ActorType::GetActorTypeCount();
    DecalType::GetCount();
    GroundTileType::GetCount();
    SoundScape::GetCachedCount();
    ParticleEffectManager::Clear();
    atexit([] {
        TheStage()->Free();
        ActorType::ReleaseAllActorTypes();
        DecalType::FreeAll();
        GroundTileType::DeleteAll();
        SoundScape::FreeAll();
        ParticleEffectManager::Clear();
        SquirrelManager::Instance().Shutdown();
    });
}

// Whatever was read must write itself in both forms, and the written container must read again.
inline void WriteAndReadAgain(Stage* stage) {
    dr_buffer_t* xml = StageXmlWriter(stage).BuildXml();
    DR_ReleaseBuffer(xml);
    dr_buffer_t* image = StageContainerWriter(stage).BuildContainer(nullptr);
    if (!image) abort();
    StageDefinition again(stage);
    if (!again.LoadFromContainerBuffer(image, "fuzz/again.stage")) abort();
    DR_ReleaseBuffer(image);
    stage->Free();
}

}  // namespace stage_forms_fuzz
