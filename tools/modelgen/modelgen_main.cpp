// The model tool: writes the models built in code (tools/modelgen/model_fixtures.h) in both
// file forms. Usage: modelgen OUTPUT_DIRECTORY
//   writes cube.model, cube.xml, shard.model, shard.xml, strip.model, strip.xml, strip-bend.anim (delta-coded),
//   strip-bend-plain.anim (uncompressed), strip-bend.xml, figure.model, figure.xml,
//   figure-idle.anim and figure-walk.anim, and the game's terrain-undervault-rising-bridge-collider-blocked.*
//   and projectile-giant-rock.* and the bestiary's question-mark.* into the directory.
// modelgen --viewer-test OUTPUT_DIRECTORY writes the model viewer's test models instead
//   (tools/modelgen/model_viewer_test_models.h): viewer-figure.*, viewer-block.*, figure-viewer-sway.anim
//   and strip-viewer-curl.anim.
// modelgen --props OUTPUT_DIRECTORY writes the props' models: barrel.model.
// modelgen --game RESOURCE_DIRECTORY writes the game's art built with the art kit
//   (tools/modelgen/model_kit.h): the characters' models and clips (game_models_characters.cpp) and
//   the objects' (game_models_objects.cpp), each under its resource path ("models/...") inside the
//   directory, folders made as needed.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "engine/data/file_system_backends.h"
#include "engine/graphics/models/model.h"
#include "tools/modelgen/game_models.h"
#include "tools/modelgen/model_fixtures.h"
#include "tools/modelgen/model_viewer_test_models.h"

namespace {

std::string g_directory;
bool g_keep_paths = false;  // --game: a path keeps its folders below the directory

// Files of the tool: every path names a file in the output directory by its last element.
class NativeFile : public DRFileSystem::File {
public:
    explicit NativeFile(FILE* file) : File(0, true, 0), file_(file) {}
    ~NativeFile() override { fclose(file_); }
    int Flush() override { return fflush(file_); }
    int GetNativeHandle(int64_t*) override { return -1; }
    int64_t GetPosition() override { return ftell(file_); }
    size_t Read(void* destination, size_t count) override { return fread(destination, 1, count, file_); }
    int Seek(int32_t offset, int origin) override { return fseek(file_, offset, origin); }
    size_t Write(const void* source, size_t count) override { return fwrite(source, 1, count, file_); }

private:
    FILE* file_;
};

std::string NativePath(const char* path) {
    if (g_keep_paths) return g_directory + "/" + path;
    const char* slash = strrchr(path, '/');
    return g_directory + "/" + (slash ? slash + 1 : path);
}

// Makes every folder above the file.
void MakeParents(const std::string& file) {
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        mkdir(file.substr(0, slash).c_str(), 0755);
    }
}

dr_file_t* OpenFile(const char* path, const char* mode) {
    std::string native = NativePath(path);
    if (mode[0] == 'w') MakeParents(native);
    FILE* file = fopen(native.c_str(), mode[0] == 'w' ? "wb" : "rb");
    if (!file) return nullptr;
    return new dr_file_t{strdup(path), 0, new NativeFile(file)};
}
void CloseFile(dr_file_t* file) {
    delete file->file;
    free(file->path);
    delete file;
}
size_t WriteFile(const void* source, size_t count, dr_file_t* file) { return file->file->Write(source, count); }
size_t ReadFile(void* destination, size_t count, dr_file_t* file) { return file->file->Read(destination, count); }
int SeekFile(dr_file_t* file, int32_t offset, int origin) { return file->file->Seek(offset, origin); }
bool CreateDirectory(const char*) { return true; }
int FlushFile(dr_file_t* file) { return file->file->Flush(); }

bool Write(void (*build)(Model*), const char* name) {
    bool ok = true;
    for (const char* extension : {"model", "xml"}) {
        std::string path = std::string("models/") + name + "." + extension;
        Model model(path.c_str());
        build(&model);
        if (!model.Save(path.c_str())) {
            fprintf(stderr, "modelgen: writing %s failed\n", NativePath(path.c_str()).c_str());
            ok = false;
        }
    }
    return ok;
}

// The game's models: the rising bridge's collider while it is raised (a wall of a box across
// the bridge, 64 wide, 128 long and 48 high) and the giant rock thrown as a projectile.
void BuildRisingBridgeBlockedCollider(Model* model) { model_fixtures::BuildBox(model, "collider", 64.0f, 128.0f, 48.0f); }
void BuildGiantRock(Model* model) { model_fixtures::BuildRock(model, 24.0f); }

// The bestiary's stand-in for an enemy not met yet: a question mark one unit high, standing on
// z = 0 and rising toward -z, facing +x, built of six boxes (hook, stem and dot) 0.14 deep; pale grey.
void BuildQuestionMark(Model* model) {
    // Per box: centre across, centre z, width across, height along z.
    static const float kBoxes[6][4] = {
        {0.0f, -0.07f, 0.14f, 0.14f},  {0.0f, -0.36f, 0.14f, 0.28f},  {0.12f, -0.56f, 0.38f, 0.12f},
        {0.25f, -0.72f, 0.14f, 0.32f}, {0.04f, -0.93f, 0.56f, 0.14f}, {-0.18f, -0.8f, 0.14f, 0.14f},
    };
    Model cube("cube");
    model_fixtures::BuildCube(&cube);
    const ModelSurface* unit = cube.surfaces[0];
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "question_mark";
    material->color[0] = material->color[1] = material->color[2] = 0.85f;
    // The lit shaders multiply the colour by the diffuse map: a plain white one keeps it pale grey.
    static char white_name[] = "models/textures/white.png";
    static dr_bitmap_t white{};
    white.name = white_name;
    material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap = &white;
    model->AddMaterial(material);
    ModelSurface* surface = new ModelSurface;
    surface->name = "question_mark";
    surface->material = material;
    model->AddSurface(surface);
    const int per_box = unit->vertex_count;
    surface->Allocate(6 * per_box, 6 * unit->index_count);
    for (int b = 0; b < 6; b++) {
        const float* box = kBoxes[b];
        // The glyph faces +x, as an actor does: its right side lies toward -y.
        const float scale[3] = {0.14f, box[2], box[3]};
        const float centre[3] = {0.0f, -box[0], box[1]};
        for (int v = 0; v < per_box; v++) {
            const int to = b * per_box + v;
            for (int k = 0; k < 3; k++) {
                surface->positions[3 * to + k] = unit->positions[3 * v + k] * scale[k] + centre[k];
                surface->normals[3 * to + k] = unit->normals[3 * v + k];
            }
            surface->colors[to] = 0xFFFFFFFFu;
            surface->texture_coordinates[2 * to] = unit->texture_coordinates[2 * v];
            surface->texture_coordinates[2 * to + 1] = unit->texture_coordinates[2 * v + 1];
        }
        for (int i = 0; i < unit->index_count; i++) {
            surface->indices[b * unit->index_count + i] = static_cast<uint16_t>(b * per_box + unit->indices[i]);
        }
    }
    model->CalculateBounds();
}

// The props' barrel: one material and surface "barrel", a twelve-sided prism of radius 18
// standing on z = 0 and rising 36 toward -z (up), flat-shaded sides and two capped ends (one
// centre vertex and twelve rim vertices each); wood brown.
void BuildBarrel(Model* model) {
    const int kSides = 12;
    const float kRadius = 18.0f, kHeight = 36.0f, kTwoPi = 6.28318530718f;
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "barrel";
    material->color[0] = 0.55f;
    material->color[1] = 0.36f;
    material->color[2] = 0.2f;
    model->AddMaterial(material);
    ModelSurface* surface = new ModelSurface;
    surface->name = "barrel";
    surface->material = material;
    model->AddSurface(surface);
    const int side_vertices = 4 * kSides, cap_vertices = kSides + 1;
    surface->Allocate(side_vertices + 2 * cap_vertices, 6 * kSides + 2 * 3 * kSides);
    int vertex = 0, index = 0;
    auto put = [&](float x, float y, float z, const float* normal, float u, float v) {
        const float position[3] = {x, y, z};
        for (int k = 0; k < 3; k++) {
            surface->positions[3 * vertex + k] = position[k];
            surface->normals[3 * vertex + k] = normal[k];
        }
        surface->colors[vertex] = 0xFFFFFFFFu;
        surface->texture_coordinates[2 * vertex] = u;
        surface->texture_coordinates[2 * vertex + 1] = v;
        return vertex++;
    };
    // A triangle wound so that the engine's (p2 - p0) x (p1 - p0) points along the normal.
    auto triangle = [&](int a, int b, int c, const float* normal) {
        const float* p = surface->positions;
        float e1[3], e2[3];
        for (int k = 0; k < 3; k++) e1[k] = p[3 * c + k] - p[3 * a + k], e2[k] = p[3 * b + k] - p[3 * a + k];
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        if (n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] < 0.0f) std::swap(b, c);
        surface->indices[index++] = static_cast<uint16_t>(a);
        surface->indices[index++] = static_cast<uint16_t>(b);
        surface->indices[index++] = static_cast<uint16_t>(c);
    };
    for (int s = 0; s < kSides; s++) {
        const float a0 = kTwoPi * s / kSides, a1 = kTwoPi * (s + 1) / kSides, middle = 0.5f * (a0 + a1);
        const float normal[3] = {std::cos(middle), std::sin(middle), 0.0f};
        const float u0 = static_cast<float>(s) / kSides, u1 = static_cast<float>(s + 1) / kSides;
        const int b0 = put(kRadius * std::cos(a0), kRadius * std::sin(a0), 0.0f, normal, u0, 1.0f);
        const int b1 = put(kRadius * std::cos(a1), kRadius * std::sin(a1), 0.0f, normal, u1, 1.0f);
        const int t0 = put(kRadius * std::cos(a0), kRadius * std::sin(a0), -kHeight, normal, u0, 0.0f);
        const int t1 = put(kRadius * std::cos(a1), kRadius * std::sin(a1), -kHeight, normal, u1, 0.0f);
        triangle(b0, b1, t0, normal);
        triangle(t0, b1, t1, normal);
    }
    for (const float z : {0.0f, -kHeight}) {
        const float normal[3] = {0.0f, 0.0f, z < 0.0f ? -1.0f : 1.0f};
        const int centre = put(0.0f, 0.0f, z, normal, 0.5f, 0.5f);
        for (int s = 0; s < kSides; s++) {
            const float angle = kTwoPi * s / kSides;
            put(kRadius * std::cos(angle), kRadius * std::sin(angle), z, normal, 0.5f + 0.5f * std::cos(angle),
                0.5f + 0.5f * std::sin(angle));
        }
        for (int s = 0; s < kSides; s++) triangle(centre, centre + 1 + s, centre + 1 + (s + 1) % kSides, normal);
    }
    model->CalculateBounds();
}

// The props' models in the binary form only (the game reads nothing else of them).
bool WritePropModels() {
    Model barrel("models/props/barrel.model");
    BuildBarrel(&barrel);
    if (barrel.Save("models/props/barrel.model")) return true;
    fprintf(stderr, "modelgen: writing %s failed\n", NativePath("barrel.model").c_str());
    return false;
}

bool WriteAnimation() {
    SkeletonAnimation animation;
    model_fixtures::BuildStripAnimation(&animation);
    bool ok = animation.SaveToFileAsContainer("animations/strip-bend.anim", "COMPRESSED_DELTA") &&
              animation.SaveToFileAsContainer("animations/strip-bend-plain.anim", "UNCOMPRESSED") &&
              animation.SaveToFileAsXml("animations/strip-bend.xml");
    if (!ok) fprintf(stderr, "modelgen: writing the strip animation failed\n");
    return ok;
}

// The figure's clips "idle" (a slight sway) and "walk" (a stride with a hip turn).
bool WriteFigureClips() {
    const struct {
        const char* name;
        float turn_degrees;
        float step;
    } clips[] = {{"idle", 2.0f, 0.0f}, {"walk", 10.0f, 0.25f}};
    for (const auto& clip : clips) {
        SkeletonAnimation animation;
        model_fixtures::BuildFigureClip(&animation, clip.name, clip.turn_degrees, clip.step);
        const std::string path = std::string("animations/figure-") + clip.name + ".anim";
        if (!animation.SaveToFileAsContainer(path.c_str(), "COMPRESSED_DELTA")) {
            fprintf(stderr, "modelgen: writing %s failed\n", NativePath(path.c_str()).c_str());
            return false;
        }
    }
    return true;
}

bool WriteViewerTestModels() {
    // Bitmaps of names only: the writer stores a texture by its bitmap's name.
    static char white_name[] = "models/textures/white.png", checker_name[] = "models/test/viewer-checker.png";
    static dr_bitmap_t white{}, checker{};
    white.name = white_name;
    checker.name = checker_name;
    model_viewer_test_models::BodyMap() = &white;
    model_viewer_test_models::VisorMap() = &checker;
    bool ok = Write(model_viewer_test_models::BuildFigure, "viewer-figure") &&
              Write(model_viewer_test_models::BuildBlock, "viewer-block");
    SkeletonAnimation sway, curl;
    model_viewer_test_models::BuildFigureSway(&sway);
    model_viewer_test_models::BuildStripCurl(&curl);
    ok = ok && sway.SaveToFileAsContainer("animations/figure-viewer-sway.anim", "COMPRESSED_DELTA") &&
         curl.SaveToFileAsContainer("animations/strip-viewer-curl.anim", "COMPRESSED_DELTA");
    if (!ok) fprintf(stderr, "modelgen: writing the viewer's test models failed\n");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool viewer_test = argc == 3 && strcmp(argv[1], "--viewer-test") == 0;
    const bool props = argc == 3 && strcmp(argv[1], "--props") == 0;
    const bool game = argc == 3 && strcmp(argv[1], "--game") == 0;
    if (argc != 2 && !viewer_test && !props && !game) {
        fprintf(stderr, "usage: modelgen [--viewer-test | --props | --game] OUTPUT_DIRECTORY\n");
        return 2;
    }
    g_directory = argv[argc - 1];
    mkdir(g_directory.c_str(), 0755);
    static dr_file_system_api_t files{};
    files.DR_FileSystem_OpenFile = OpenFile;
    files.DR_FileSystem_CloseFile = CloseFile;
    files.DR_FileSystem_WriteFile = WriteFile;
    files.DR_FileSystem_ReadFile = ReadFile;
    files.DR_FileSystem_SeekFile = SeekFile;
    files.DR_FileSystem_CreateDirectory = CreateDirectory;
    files.DR_FileSystem_FlushFile = FlushFile;
    static dr_api_t services{};
    DRI_FillCoreRootSlots(&services);
    services.fs = &files;
    dr = &services;
    if (viewer_test) return WriteViewerTestModels() ? 0 : 1;
    if (props) return WritePropModels() ? 0 : 1;
    if (game) {
        g_keep_paths = true;
        const bool characters = game_models::WriteCharacterModels();
        const bool objects = game_models::WriteObjectModels();
        const bool bosses = game_models::WriteBossModels();
        return characters && objects && bosses ? 0 : 1;
    }
    bool ok = Write(model_fixtures::BuildCube, "cube") && Write(model_fixtures::BuildShard, "shard") && Write(model_fixtures::BuildSkinnedStrip, "strip") && WriteAnimation() &&
              Write(model_fixtures::BuildSkinnedFigure, "figure") && WriteFigureClips() &&
              Write(BuildRisingBridgeBlockedCollider, "terrain-undervault-rising-bridge-collider-blocked") &&
              Write(BuildGiantRock, "projectile-giant-rock") && Write(BuildQuestionMark, "question-mark");
    return ok ? 0 : 1;
}
