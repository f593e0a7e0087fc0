// Measures one undo push of a 2,000-object stage (the stage written into memory, compared with
// the current snapshot and appended, the oldest dropped past the cap) beside its floor, writing
// the same stage into memory in the binary form. All in the same run.
#include <benchmark/benchmark.h>

#include "bench/framework/quiet_framework_services.h"
#include "framework/editor/stage_editor_undo_stack.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"

namespace {

const int kObjects = 2000;

struct Fixture {
    StageObjectAllocator* allocator = nullptr;
    Stage* stage = nullptr;
    StageEditorUndoStack* stack = nullptr;
    StageObject* moved = nullptr;  // moved before each push, so that no push is collapsed

    Fixture() {
        bench_support::InstallQuietFrameworkServices();
        SquirrelManager::Instance().Initialize();
        allocator = new StageObjectAllocator();
        stage = new Stage();
        stage->Initialize(64, 64, false, 2);
        stage->filename = "stages/bench.stage";
        stage->stage_editor_open = true;
        Stage::SetActive(stage);
        DecalType* leaf = DecalType::Create("leaf");
        // Lights and markers have pools of 512: the rest are decals.
        for (int i = 0; i < kObjects; i++) {
            StageObjectCreateInfo info;
            const int kind = i % 5;
            info.type = kind == 0 ? SO_TYPE_LIGHT : kind == 1 ? SO_TYPE_MARKER : SO_TYPE_DECAL;
            info.position[0] = static_cast<float>((i * 37) % 3800);
            info.position[1] = static_cast<float>((i * 91) % 3800);
            info.angles[2] = static_cast<float>(i % 7) * 0.5f;
            StageObject* object = stage->CreateStageObject(info);
            if (!object) continue;
            if (info.type == SO_TYPE_DECAL) static_cast<SODecal*>(object)->decal_type = leaf;
            if (i % 3 == 0) object->key_values.SetKeyValueInteger("level", i);
            stage->FinishStageObjectCreation(object, false);
            object->SetSaved(true);
            moved = object;
        }
        stack = new StageEditorUndoStack();
    }
};

Fixture& TheFixture() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void Nudge(Fixture& f, int64_t step) {
    f.stage->SetStageObjectPosition(f.moved, vec3_t{static_cast<float>(step % 3000), 30.0f, 0.0f});
}

void BM_UndoPush(benchmark::State& state) {
    Fixture& f = TheFixture();
    int64_t step = 0;
    for (auto _ : state) {
        Nudge(f, ++step);
        f.stack->Push();
    }
    state.counters["objects"] = static_cast<double>(f.stage->GetNumStageObjects());
    state.counters["states"] = f.stack->GetCount();
}
BENCHMARK(BM_UndoPush)->Unit(benchmark::kMillisecond);

// Floor: writing the same stage into memory.
void BM_WriteStageToMemoryFloor(benchmark::State& state) {
    Fixture& f = TheFixture();
    int64_t step = 0;
    for (auto _ : state) {
        Nudge(f, ++step);
        dr_buffer_t* buffer = f.stage->WriteBinaryToBuffer();
        benchmark::DoNotOptimize(buffer);
        DR_ReleaseBuffer(buffer);
    }
    state.counters["objects"] = static_cast<double>(f.stage->GetNumStageObjects());
}
BENCHMARK(BM_WriteStageToMemoryFloor)->Unit(benchmark::kMillisecond);

}  // namespace
