// Measures loading a model container of 100,000 triangles (the compressed form, as shipped)
// against its floor in the same run: reading the same file's bytes and inflating them,
// without building a model.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/quiet_services.h"
#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/binary_container.h"
#include "engine/data/file_system.h"
#include "engine/graphics/models/model.h"
#include "platform/linux/linux_options.h"

namespace {

const int kColumns = 250;
const int kRows = 100;  // two surfaces of 250 x 100 quads: 100,000 triangles

// One surface: a grid of quads with normals, texture coordinates and varied colours.
void AddGrid(Model* model, ModelSurfaceMaterial* material, int number) {
    ModelSurface* surface = new ModelSurface;
    surface->name = number ? "grid1" : "grid0";
    surface->material = material;
    model->AddSurface(surface);
    const int width = kColumns + 1;
    const int vertices = width * (kRows + 1);
    surface->Allocate(vertices, kColumns * kRows * 6);
    for (int v = 0; v < vertices; v++) {
        const int x = v % width, y = v / width;
        float* p = surface->positions + 3 * v;
        p[0] = (float)x, p[1] = (float)y, p[2] = (float)number + 0.01f * (float)((x * 7 + y * 3) % 11);
        float* n = surface->normals + 3 * v;
        n[0] = 0.0f, n[1] = 0.0f, n[2] = 1.0f;
        surface->texture_coordinates[2 * v] = (float)x / kColumns;
        surface->texture_coordinates[2 * v + 1] = (float)y / kRows;
        surface->colors[v] = 0xFF000000u | ((uint32_t)(x * 1021 + y * 131) & 0xFFFFFFu);
    }
    uint16_t* i = surface->indices;
    for (int y = 0; y < kRows; y++) {
        for (int x = 0; x < kColumns; x++) {
            const uint16_t a = (uint16_t)(y * width + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + width),
                           d = (uint16_t)(c + 1);
            i[0] = a, i[1] = c, i[2] = b, i[3] = b, i[4] = c, i[5] = d;
            i += 6;
        }
    }
}

// The user directory with "grid.model", the compressed container of the grid model.
std::string& ResDir() {
    static std::string res;
    if (!res.empty()) return res;
    bench_support::InstallQuietServices();
    char pattern[] = "/tmp/model-bench-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    const std::string root = pattern;
    res = root + "/res";
    mkdir(res.c_str(), 0777);
    mkdir((root + "/user").c_str(), 0777);
    static std::string user = root + "/user";
    DRI_LinuxOptions.res_dir = res.c_str();
    DRI_LinuxOptions.user_dir = user.c_str();
    snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
    snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
    if (!DRI_InitFileSystem()) abort();

    Model model("user://plain.model");
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "grid";
    model.AddMaterial(material);
    AddGrid(&model, material, 0);
    AddGrid(&model, material, 1);
    if (model.GetTriangleCount() != 100000 || !model.SaveContainer("user://plain.model")) abort();
    BinaryContainer plain;
    if (!plain.LoadFromFile("user://plain.model") || !plain.SaveToFile("user://grid.model", true)) abort();
    return res;
}

// The floor: the file's bytes read through the file system and inflated.
void BM_ReadAndInflate(benchmark::State& state) {
    ResDir();
    for (auto _ : state) {
        dr_file_t* file = dr->fs->DR_FileSystem_OpenFile("user://grid.model", "r");
        if (!file) {
            state.SkipWithError("open failed");
            break;
        }
        std::vector<uint8_t> bytes((size_t)file->size);
        size_t read = dr->fs->DR_FileSystem_ReadFile(bytes.data(), bytes.size(), file);
        dr->fs->DR_FileSystem_CloseFile(file);
        const size_t magic = strlen("DRABEX_COMPRESS") + 1;
        dr_buffer_t* image = read == bytes.size() ? DR_Decompress(bytes.data() + magic, (uint32_t)(bytes.size() - magic))
                                                  : nullptr;
        if (!image) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(image);
        DR_ReleaseBuffer(image);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The engine: the same file loaded into a model, then freed.
void BM_LoadModelContainer(benchmark::State& state) {
    ResDir();
    for (auto _ : state) {
        Model model("user://grid.model");
        if (!model.LoadContainer("user://grid.model") || model.GetTriangleCount() != 100000)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model.surfaces.Count());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

}  // namespace

BENCHMARK(BM_ReadAndInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelContainer)->Unit(benchmark::kMillisecond);
