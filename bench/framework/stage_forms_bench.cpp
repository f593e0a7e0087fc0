// Measures loading a stage of 10,000 objects (actors, decals, lights and markers) from both stage
// forms through StageDefinition, beside the floor each load pays before any object is made: for
// the compressed binary container, reading and inflating the same bytes into a container; for
// the XML form, the DataManager's parsing of the same text. All in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "bench/figure_ratios.h"
#include "bench/framework/quiet_framework_services.h"
#include "framework/render/actor_renderer.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/factories.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/forms/stage_xml_writer.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"

namespace {

const int kObjects = 10000;

struct Fixture {
    StageObjectAllocator* allocator = nullptr;
    Stage* stage = nullptr;
    dr_buffer_t* compressed = nullptr;  // the stage as a compressed container
    dr_buffer_t* xml = nullptr;         // the stage as XML text

    Fixture() {
        bench_support::InstallQuietFrameworkServices();
        SquirrelManager::Instance().Initialize();
        // The stage is split into terrain chunks of the engine's default size, as in a running
        // engine; without the setting every cell would be a terrain chunk of its own.
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_stage_chunk_terrain_chunk_size] =
            framework.settings.SetKeyValueInteger("stage_chunk_terrain_chunk_size", 10);
        allocator = new StageObjectAllocator();
        stage = new Stage();
        stage->Initialize(100, 100, false, 2);
        ActorType* rat = ActorType::GetActorType("actors/rat.xml");
        static Model model("models/rat.mdl");
        model.references = 1 << 30;
        rat->model = &model;
        // The Null AI and a renderer that draws nothing make its actors living, saved actors.
        rat->ai = new ActorAINull();
        static ActorRenderer renderer("Null", ACTOR_RENDERER_NONE);
        rat->renderer = &renderer;
        rat->attributes.max_hit_points = 10.0f;
        DecalType* leaf = DecalType::Create("leaf");
        for (int i = 0; i < kObjects; i++) {
            const int kind = i % 20;
            const int32_t type = kind < 12 ? SO_TYPE_ACTOR : kind < 18 ? SO_TYPE_DECAL : kind < 19 ? SO_TYPE_LIGHT : SO_TYPE_MARKER;
            StageObjectCreateInfo info;
            info.type = type;
            info.position[0] = static_cast<float>((i * 37) % 6000);
            info.position[1] = static_cast<float>((i * 91) % 6000);
            info.angles[2] = static_cast<float>(i % 7) * 0.5f;
            StageObject* object = stage->CreateStageObject(info);
            if (!object) continue;
            if (type == SO_TYPE_ACTOR) static_cast<SOActor*>(object)->SetActorType(rat, ACTOR_FLAG_ALIVE | ACTOR_FLAG_PERMANENT);
            if (type == SO_TYPE_DECAL) static_cast<SODecal*>(object)->decal_type = leaf;
            if (i % 3 == 0) object->key_values.SetKeyValueInteger("level", i)->flags |= KEY_VALUE_FLAG_PERSISTENT;
            stage->FinishStageObjectCreation(object, false);
        }
        BinaryContainer container;
        dr_buffer_t* plain = StageContainerWriter(stage).BuildContainer(nullptr);
        container.LoadFromBuffer(plain, 0);
        compressed = container.SaveToBuffer(true);
        DR_ReleaseBuffer(plain);
        xml = StageXmlWriter(stage).BuildXml();
    }
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

// Seconds per iteration of the loop that began at start, recorded for the run's ratios.
void RecordPerIteration(const char* key, const benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) {
        FigureRatios::Instance().Record(key, seconds / static_cast<double>(state.iterations()),
                                        static_cast<long>(state.iterations()));
    }
}

void BM_StageLoadFromContainer(benchmark::State& state) {
    Fixture& f = TheFixture();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        StageDefinition definition(f.stage);
        definition.LoadFromContainerBuffer(f.compressed, "bench.stage");
        benchmark::DoNotOptimize(f.stage->GetNumStageObjects());
    }
    RecordPerIteration("stage_load_from_container_s", state, start);
    state.counters["objects"] = static_cast<double>(f.stage->GetNumStageObjects());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.compressed->length);
}
BENCHMARK(BM_StageLoadFromContainer)->Unit(benchmark::kMillisecond);

// Floor: reading and inflating the same compressed bytes into a container.
void BM_ContainerReadAndInflateFloor(benchmark::State& state) {
    Fixture& f = TheFixture();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        BinaryContainer container;
        f.compressed->read_position = 0;
        benchmark::DoNotOptimize(container.LoadFromBuffer(f.compressed, 0));
    }
    RecordPerIteration("container_read_and_inflate_s", state, start);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.compressed->length);
}
BENCHMARK(BM_ContainerReadAndInflateFloor)->Unit(benchmark::kMillisecond);

void BM_StageLoadFromXml(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        StageDefinition definition(f.stage);
        definition.LoadFromXmlMemory(f.xml, "bench.xml");
        benchmark::DoNotOptimize(f.stage->GetNumStageObjects());
    }
    state.counters["objects"] = static_cast<double>(f.stage->GetNumStageObjects());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.xml->length);
}
BENCHMARK(BM_StageLoadFromXml)->Unit(benchmark::kMillisecond);

// Floor: the DataManager's parsing of the same text.
void BM_XmlParseFloor(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        DMDatabase database;
        benchmark::DoNotOptimize(database.LoadFromMemory(f.xml->data, static_cast<size_t>(f.xml->length)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.xml->length);
}
BENCHMARK(BM_XmlParseFloor)->Unit(benchmark::kMillisecond);

const bool ratios_added = [] {
    FigureRatios::Instance().AddRatio("stage load / reading and inflating its bytes", "stage_load_from_container_s",
                                      "container_read_and_inflate_s");
    return true;
}();
FigureRatiosPrintedAtExit print_ratios;

}  // namespace
