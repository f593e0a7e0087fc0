// A whole headless frame of a populated stage, per unit: N enemy units (N = 50, 100, 200, 400)
// of one biome walking to the players, crowding round them and attacking them, with the stage's
// update (the step: AI and behaviours, route planning, physics and collisions, actor animation,
// particles, the game's per-step modules) and the stage's draw through the renderer measured
// apart, beside a floor loop over the same N units in the same run.
//
// The program is the gloomkin program itself (its entry, managers, framework start-up and the
// game's delegates) run by the shell on SDL's offscreen driver, on a copy of res/ in a fresh
// temporary directory. Once the framework has started, the benchmarks run inside one program
// update, each on the framework's main stage:
// - the stage is a flat 40 x 40 cell field written by this file and started through the game
//   implementation's level start (the delegate's load, then StartGame), as the timeline does;
// - the units are the biome's own enemies: every type in res/actors/enemies whose
//   compatible_biomes names the biome (bosses aside), taken in turn, each with its own AI and
//   behaviours (leaps, ranged shots, summons, explosives...), animations and collider, drawn by
//   its own unit renderer: its skinned model posed by its clips each frame. The second argument
//   is the biome (0 dungeon, 1 crypts, 2 palace, 3 sewers), named in the label;
// - the game's unit AI hunts players only (at most four), so the other side is four arena
//   runners (res/actors/test-arena/runner.xml) in the player slots, each at the centre of a
//   quarter of the field with a quarter of the units on a grid round it, nearest first, at one
//   fixed spacing: the crowd density is the same for every N. Every unit is aggroed once the
//   stage has started, so each sets out for its player at every count (left to aggro by
//   sight, most of a large crowd would stand unaggroed behind the others). The runners are
//   given hit points enough to outlast the run and do not strike back, so the units live
//   ("alive" counts the living actors of the biome's types at the end, those a unit summoned
//   included, less those that blew themselves up); "aggroed" counts the units aggroed at the
//   window's start;
// - a top-down camera sees the whole field, so every unit is drawn.
// Each benchmark loads its stage afresh and draws it twice (the camera's set-up), builds the
// stage's roadmaps (a level builds them a few nodes a frame over its first seconds; here the
// units stand still meanwhile, "roadmap_updates" counts the updates), runs 120 steps of
// warm-up (the units plan and set out; the draw's warm-up also draws while the ground's
// terrain chunks are being built, one a frame), then a fixed window of frames over which the
// units crowd round the players and attack. Each frame gets a fresh budget of heavy work
// (terrain chunks, roadmap refreshes), as each of the program's frames does. The step
// benchmark's 240 frames are steps of 1/60 s, each timed; the draw benchmark's 60 frames are a
// step and a draw (the game's stage drawing, the renderer's EndFrame and glFinish), the draw
// timed; the draw also runs on the empty stage (units:0, the four players alone), whose frame
// is the draw's work that does not grow with the units (the ground, post-processing).
// per_unit_us is the mean time per frame over N, median_per_unit_us the median frame's,
// frame_ms the mean frame. After the run the ratios of each path to its floor, of the cost per
// unit at 50 units to that at 400, and of the draw's cost per unit above the empty stage's
// frame print from the medians of the repetitions.
//
// The floor (BM_UnitWorkFloor): the same stage loaded, then a plain loop over its N units doing
// the work a step must do for each: the units binned into a uniform grid of the stage; per unit
// its AI's queries over that grid (the nearest player within its aggro radius, the friends
// within its avoidance radius to steer away from, the units overlapping its collider to push
// apart), its movement (acceleration toward the player at its own acceleration, capped at its
// own speed, damped, turned to face its way), its sphere in the collision library placed where it
// went (one setWorldTransform, as the attacks' and sweeps' collision tests read the units where
// they are), its animation (its own walk clip sampled into a pose of its model's skeleton and the
// pose's bone and skinning matrices computed under its world matrix) and its bounds for culling
// (its model's box turned by the world matrix round its root bone); the ground under it (its
// cell's height and normal interpolated from the cell's vertices, as every move on the ground
// reads them), and, ten times a second as the target finder thinks, a line of sight to the
// nearest player within its attack reach (the segment tested against the circles of the units
// binned in the grid cells along it, as the crowd blocks a unit's sight).
#define main gloomkin_program_main
#include "game/flow/program_entry.cpp"
#undef main

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <GLES3/gl3.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/figure_ratios.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/frame_steps.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/flow/game_manager.h"
#include "framework/actors/actor_model_renderable.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/render/stage_renderer.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"

namespace {

namespace fs = std::filesystem;

dr_program_t real;  // the program's own callbacks
int bench_argc = 0;
std::vector<char*> bench_argv;
bool benchmarks_ran = false;
int frames_since_started = 0;
fs::path run_directory;  // the temporary directory of res/, user/ and the log

const int kCells = 40;                       // the field, in cells of kStageCellSize
const float kSpacing = 60.0f;                // between neighbouring units on the grid
const float kStep = 1.0f / 60.0f;            // one frame's step
const int kWarmUp = 120;                     // frames before the window
const int kWindow = 240;                     // frames measured of the step
const int kDrawWindow = 60;                  // and of the draw, which costs far more
const float kPlayerHitPoints = 1.0e9f;       // enough for every blow of the run
const char kPlayerType[] = "actors/test-arena/runner.xml";
const char* const kBiomes[] = {"dungeon", "crypts", "palace", "sewers"};
const int kBiomeCount = 4;
std::vector<std::string> biome_units[kBiomeCount];  // the enemy types of each biome, by name

// The enemy types whose compatible_biomes names the biome, sorted by name; bosses, minibosses
// (their own folders) and types in no biome's list stay out.
std::vector<std::string> BiomeEnemies(const fs::path& res, const std::string& biome) {
    std::vector<std::string> types;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(res / "actors/enemies", error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.path().extension() != ".xml" || name.find("_boss") != std::string::npos) {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string xml = text.str();
        const size_t key = xml.find("\"compatible_biomes\"");
        if (key == std::string::npos) continue;
        const size_t value = xml.find("value=\"", key);
        if (value == std::string::npos) continue;
        const size_t start = value + 7, end = xml.find('"', start);
        std::stringstream list(xml.substr(start, end - start));
        for (std::string item; std::getline(list, item, ',');) {
            if (item == biome) types.push_back("actors/enemies/" + name);
        }
    }
    std::sort(types.begin(), types.end());
    return types;
}

bool IsBiomeUnit(const SOActor* actor, int biome) {
    if (!actor || !actor->actor_type) return false;
    const char* name = actor->actor_type->GetFileName();
    for (const std::string& type : biome_units[biome]) {
        if (type == name) return true;
    }
    return false;
}

float QuarterCentre(int q, int axis) {
    const float field = static_cast<float>(kCells * kStageCellSize);
    const int side = axis == 0 ? q % 2 : q / 2;
    return field * (side == 0 ? 0.3125f : 0.6875f);
}

// The grid points round a quarter's centre, nearest first, leaving the centre's own spot to
// the player.
std::vector<vec3_t> GridAround(float cx, float cy, int count) {
    std::vector<vec3_t> points;
    const int half = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count + 1)))) / 2 + 1;
    for (int j = -half; j <= half; j++) {
        for (int i = -half; i <= half; i++) {
            if (i == 0 && j == 0) continue;
            points.push_back(vec3_t{cx + i * kSpacing, cy + j * kSpacing, 0.0f});
        }
    }
    std::stable_sort(points.begin(), points.end(), [cx, cy](const vec3_t& a, const vec3_t& b) {
        return (a.x - cx) * (a.x - cx) + (a.y - cy) * (a.y - cy) < (b.x - cx) * (b.x - cx) + (b.y - cy) * (b.y - cy);
    });
    points.resize(count);
    return points;
}

// The seed of every run's fight: a stage of its own seed plays the same fight each run (one
// left without takes the clock's second, and the units' choices and paths vary from run to run).
const int kStageSeed = 1234;

// The stage file of n units of the biome's types, taken in turn, and four players; the stage's
// fixed seed among its key values.
std::string StageXml(int n, int biome) {
    const std::vector<std::string>& types = biome_units[biome];
    int placed = 0;
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
        << " <node id=\"cells_width\" value=\"" << kCells << "\" />\n"
        << " <node id=\"cells_height\" value=\"" << kCells << "\" />\n"
        << " <node id=\"ambient_light\" r=\"0.6\" g=\"0.6\" b=\"0.6\" />\n"
        << " <node id=\"name\" value=\"Populated " << kBiomes[biome] << " " << n << "\" />\n"
        << " <node id=\"next_puid\" value=\"" << n + 100 << "\" />\n"
        << " <node id=\"key_values\" key.INTEGER.rand_seeds=\"" << kStageSeed << "\" />\n</array>\n<array id=\"CELLS\">\n";
    for (int y = 0; y < kCells; y++) {
        for (int x = 0; x < kCells; x++) xml << " <node x=\"" << x << "\" y=\"" << y << "\" type=\"grass\" />\n";
    }
    xml << "</array>\n<array id=\"ACTOR\">\n";
    int puid = 2;
    for (int q = 0; q < 4; q++) {
        const float cx = QuarterCentre(q, 0), cy = QuarterCentre(q, 1);
        xml << " <node id=\"player" << q << "\" puid=\"" << puid++ << "\" type=\"" << kPlayerType << "\" x=\"" << cx
            << "\" y=\"" << cy << "\" />\n";
        const int count = n / 4 + (q < n % 4 ? 1 : 0);
        for (const vec3_t& p : GridAround(cx, cy, count)) {
            const float angle = std::atan2(cy - p.y, cx - p.x) * 57.29578f;
            const std::string& type = types[placed++ % types.size()];
            xml << " <node puid=\"" << puid++ << "\" type=\"" << type << "\" x=\"" << p.x << "\" y=\"" << p.y
                << "\" angle_z=\"" << angle << "\" />\n";
        }
    }
    xml << "</array>\n</root>\n";
    return xml.str();
}

// One frame's step. The program's frame hands every frame a fresh budget of heavy work (the
// terrain chunks built, the roadmaps refreshed) after its stage update; the benchmarks run
// inside one program frame, so each of their frames does the same, or after the first frame
// no chunk would be built and no roadmap refreshed again.
void StepFrame(Stage* stage) {
    stage->Update(kStep);
    CobaltfernFramework::Instance().heavy_frame_budget = 0.0f;
}

// Whether the stage's roadmaps are built: every section made and every node connected.
bool RoadmapsBuilt(const Stage* stage) {
    if (!stage->roadmaps) return true;
    for (const Roadmap* roadmap : stage->roadmaps->roadmaps) {
        if (roadmap && (roadmap->sections_missing || roadmap->updating || !roadmap->connected.load())) return false;
    }
    return true;
}

const int kMostRoadmapUpdates = 5000;  // roadmap updates a stage may take to build its roadmaps

// Whether a terrain chunk of the stage waits to be built (one is built a frame, as its budget
// allows, while the stage is drawn).
bool TerrainPending(const Stage* stage) {
    for (int c = 0; c < stage->GetChunkCount(); c++) {
        const StageChunk* chunk = stage->GetChunk(c);
        for (int t = 0; chunk && t < chunk->terrain_chunk_count; t++) {
            if (chunk->terrain_chunks[t].NeedsUpdate()) return true;
        }
    }
    return false;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The pixels of the frame being drawn that are not black, read back; the seconds the reading
// took go to *spent, for the timed span to leave out. A draw that puts nothing on the screen
// shows as 0.
int DrawnPixels(double* spent) {
    const auto start = std::chrono::steady_clock::now();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<unsigned char> pixels(static_cast<size_t>(viewport[2]) * viewport[3] * 4);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int drawn = 0;
    for (size_t k = 0; k + 3 < pixels.size(); k += 4) drawn += (pixels[k] | pixels[k + 1] | pixels[k + 2]) != 0;
    *spent += Seconds(start, std::chrono::steady_clock::now());
    return drawn;
}

// The benchmarks run inside a frame the shell began: each draw ends that frame and begins the
// next, so the shell finds one begun when they are over. With drawn, the frame's drawn pixels
// are counted before it ends (the reading's time goes to *spent).
void DrawFrame(int* drawn = nullptr, double* spent = nullptr) {
    GetGameStage()->DrawStage();
    if (drawn && spent) *drawn = DrawnPixels(spent);
    DRI_RendererOperations->EndFrame();
    glFinish();
    DRI_RendererOperations->BeginFrame();
}

// ---- The scene. ----

struct Scene {
    Stage* stage = nullptr;
    std::vector<SOActor*> players;
    int biome = 0;
    int units = 0;
};

std::string StagePath(int n, int biome) {
    return std::string("stages/bench-populated-") + kBiomes[biome] + "-" + std::to_string(n) + ".xml";
}

bool LoadScene(int n, int biome, Scene* scene) {
    const std::string path = StagePath(n, biome);
    scene->biome = biome;
    GameImplementation* game = GetGameStage();
    if (!game || !game->InitLevel(path.c_str())) return false;
    Stage* stage = CobaltfernFramework::Instance().main_stage;
    scene->stage = stage;
    scene->players.clear();
    // The game's player manager made its own player at the start of play; the four runners
    // take the slots and controllers instead, and the made one leaves.
    PlayerManager& manager = GloomkinGame::Instance().players;
    for (int q = 0; q < 4; q++) {
        StageObject* object = stage->GetStageObjectById(("player" + std::to_string(q)).c_str());
        if (!object || object->type != SO_TYPE_ACTOR) return false;
        scene->players.push_back(static_cast<SOActor*>(object));
    }
    for (int i = 0; i < PlayerManager::kMaxPlayers; i++) {
        SOActor* made = manager.GetPlayer(i);
        bool ours = false;
        for (SOActor* p : scene->players) ours |= p == made;
        if (made && !ours) stage->DeleteStageObject(made);
    }
    for (int q = 0; q < 4; q++) {
        SOActor* player = scene->players[q];
        manager.players[q].Set(player);
        ControllerButtons::Global().SetPlayerActor(q, player);
        player->attributes.max_hit_points = player->attributes.hit_points = kPlayerHitPoints;
    }
    manager.count = 4;
    // Straight down on the field's centre, wide enough for all of it; after the first draw,
    // which gives a renderer new to the stage the game camera's set-up.
    DrawFrame();
    const float centre = 0.5f * static_cast<float>(kCells * kStageCellSize);
    SOCamera* camera = stage->active_camera ? stage->active_camera : stage->base_camera;
    stage->active_camera = camera;
    camera->LookAt(vec3_t{centre, centre, -3200.0f}, vec3_t{centre, centre, 0.0f}, vec3_t{0, -1, 0});
    camera->SetPerspective(10.0f, 8000.0f, 0.8f, 4.0f / 3.0f);
    DrawFrame();
    // Every unit is aggroed from the start: each one sets out for its player, so that a frame's
    // work per unit is alike at every count (left to aggro by sight, most units of a large crowd
    // would stand behind the others unaggroed, their thinks and draws far cheaper).
    scene->units = 0;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!IsBiomeUnit(actor, biome)) continue;
        scene->units++;
        if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->Aggro(actor);
    }
    return scene->units == n;
}

int LivingUnits(const Scene& scene) {
    int living = 0;
    for (int i = 0; i < scene.stage->GetNumActors(); i++) {
        SOActor* actor = scene.stage->GetActorByIndex(i);
        if (IsBiomeUnit(actor, scene.biome) && actor->attributes.hit_points > 0.0f) {
            living++;
        }
    }
    return living;
}

int AggroedUnits(const Scene& scene) {
    int aggroed = 0;
    for (int i = 0; i < scene.stage->GetNumActors(); i++) {
        SOActor* actor = scene.stage->GetActorByIndex(i);
        const UnitAIState* state = actor ? SOActor::GetUnitAIState(actor) : nullptr;
        if (state && (state->flags & UNIT_STATE_AGGRO)) aggroed++;
    }
    return aggroed;
}

// The mean and the median frame's time per unit. The median too: on a software rasteriser a
// few frames can take far longer than the rest, and the median shows what the others cost.
// The key a figure of the benchmark of this kind, biome and unit count is recorded under.
std::string FigureKey(const char* kind, int biome, int n) {
    return std::string(kind) + "/" + kBiomes[biome] + "/" + std::to_string(n);
}

// With no units (the empty stage's draw), only the mean frame is counted and recorded.
void CountPerUnit(benchmark::State& state, double total, std::vector<double> frames, int n, const char* kind) {
    const double frame_ms = total * 1e3 / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frame_ms;
    FigureRatios::Instance().Record(FigureKey((std::string(kind) + "_frame_ms").c_str(), static_cast<int>(state.range(1)), n),
                                    frame_ms);
    if (n == 0) return;
    state.counters["per_unit_us"] = total * 1e6 / (static_cast<double>(state.iterations()) * n);
    FigureRatios::Instance().Record(FigureKey(kind, static_cast<int>(state.range(1)), n), state.counters["per_unit_us"]);
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) state.counters["median_per_unit_us"] = frames[frames.size() / 2] * 1e6 / n;
}

// One fixed window of frames on a fresh stage; the step or the draw of each frame is timed.
void RunWindow(benchmark::State& state, bool time_draw) {
    const int n = static_cast<int>(state.range(0));
    Scene scene;
    state.SetLabel(kBiomes[state.range(1)]);
    if (!LoadScene(n, static_cast<int>(state.range(1)), &scene)) {
        state.SkipWithError("the populated stage did not load");
        return;
    }
    // The roadmaps are built first, the units standing where they were placed: a level builds
    // them a few nodes a frame over its first seconds, and the window is to measure the frames
    // after that. The draw's warm-up also draws while the ground is being built, so that the
    // window draws the whole field's ground and builds none of it.
    int built_after = 0;
    while (scene.stage->roadmaps && !RoadmapsBuilt(scene.stage) && built_after < kMostRoadmapUpdates) {
        scene.stage->roadmaps->Update();
        CobaltfernFramework::Instance().heavy_frame_budget = 0.0f;
        built_after++;
    }
    for (int f = 0; f < kWarmUp; f++) {
        StepFrame(scene.stage);
        if (time_draw && TerrainPending(scene.stage)) DrawFrame();
    }
    state.counters["roadmap_updates"] = built_after;
    const int aggroed_at_start = AggroedUnits(scene);
    double total = 0.0;
    std::vector<double> frames;
    frames.reserve(time_draw ? kDrawWindow : kWindow);
    int drawn = 0, frame = 0;
    const int frame_count = static_cast<int>(state.max_iterations);
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        StepFrame(scene.stage);
        const auto b = std::chrono::steady_clock::now();
        double reading = 0.0;
        // The last frame's drawn pixels are counted, outside the timed span.
        if (time_draw && ++frame == frame_count) DrawFrame(&drawn, &reading);
        else if (time_draw) DrawFrame();
        const auto c = std::chrono::steady_clock::now();
        const double seconds = time_draw ? Seconds(b, c) - reading : Seconds(a, b);
        state.SetIterationTime(seconds);
        total += seconds;
        frames.push_back(seconds);
    }
    CountPerUnit(state, total, frames, n, time_draw ? "draw" : "step");
    state.counters["alive"] = LivingUnits(scene);
    state.counters["aggroed"] = aggroed_at_start;
    if (time_draw) state.counters["drawn_pixels"] = drawn;
}

// Every unit count in each biome.
void UnitsAndBiomes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"units", "biome"});
    for (int biome = 0; biome < kBiomeCount; biome++) {
        for (int n : {50, 100, 200, 400}) benchmark->Args({n, biome});
    }
}

// The draw's counts and the empty stage (the four players alone): the frame's work that does
// not grow with the units (the ground, the post-processing) is that frame's.
void DrawCountsAndBiomes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"units", "biome"});
    for (int biome = 0; biome < kBiomeCount; biome++) {
        for (int n : {0, 50, 100, 200, 400}) benchmark->Args({n, biome});
    }
}

void BM_PopulatedStageStep(benchmark::State& state) { RunWindow(state, false); }
BENCHMARK(BM_PopulatedStageStep)
    ->Apply(UnitsAndBiomes)->Iterations(kWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PopulatedStageDraw(benchmark::State& state) { RunWindow(state, true); }
BENCHMARK(BM_PopulatedStageDraw)
    ->Apply(DrawCountsAndBiomes)->Iterations(kDrawWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// The draw's floor (BM_SkinnedInstancesDrawnDirectly): the same stage, warm-up and window, each
// frame a step (not timed), then a clear of colour and depth and the units' skinned model
// instances drawn directly under the stage camera's projection and view and the stage
// renderer's first pass (each instance's pose matrices brought up to date and its surfaces
// drawn, one after another, with no ground, shadows, lights or post-processing), the
// renderer's EndFrame and glFinish, timed. "drawn_pixels" counts the pixels the last frame drew
// (not black), as the stage's draw does, so a floor that puts nothing on the screen shows.
void BM_SkinnedInstancesDrawnDirectly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int biome = static_cast<int>(state.range(1));
    state.SetLabel(kBiomes[biome]);
    Scene scene;
    if (!LoadScene(n, biome, &scene) || !scene.stage->renderer || !scene.stage->renderer->camera) {
        state.SkipWithError("the populated stage did not load");
        return;
    }
    for (int f = 0; f < kWarmUp; f++) StepFrame(scene.stage);
    StageRenderer* renderer = scene.stage->renderer;
    double total = 0.0;
    std::vector<double> frames;
    int skinned = 0, drawn = 0, frame = 0;
    const int frame_count = static_cast<int>(state.max_iterations);
    for (auto _ : state) {
        StepFrame(scene.stage);
        const auto start = std::chrono::steady_clock::now();
        // Each frame starts cleared, as the stage's does, so that no depth left by the frame
        // before turns the units' pixels away.
        dr->graphics->DR_Graphics_Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        renderer->camera->PushTransforms();
        renderer->BeginPass(1);
        skinned = 0;
        for (int i = 0; i < scene.stage->GetNumActors(); i++) {
            SOActor* actor = scene.stage->GetActorByIndex(i);
            if (!IsBiomeUnit(actor, biome) || !actor->model_renderable.model) continue;
            ActorModelRenderable& r = actor->model_renderable;
            r.UpdatePoseMatrices();
            r.instance.Draw();
            skinned += r.pose ? 1 : 0;
        }
        renderer->EndPass(1);
        renderer->camera->PopTransforms();
        double reading = 0.0;
        if (++frame == frame_count) drawn = DrawnPixels(&reading);
        DRI_RendererOperations->EndFrame();
        glFinish();
        DRI_RendererOperations->BeginFrame();
        const double seconds = Seconds(start, std::chrono::steady_clock::now()) - reading;
        state.SetIterationTime(seconds);
        total += seconds;
        frames.push_back(seconds);
    }
    CountPerUnit(state, total, frames, n, "draw_floor");
    state.counters["skinned"] = skinned;
    state.counters["drawn_pixels"] = drawn;
}
BENCHMARK(BM_SkinnedInstancesDrawnDirectly)
    ->Apply(UnitsAndBiomes)->Iterations(kDrawWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- The floor: the same units' required work in a plain loop. ----

struct FloorUnit {
    float x, y, vx, vy, angle;
    float speed, acceleration, dampening, turn_speed, aggro_radius, avoid_radius, radius, attack_reach;
    const SkeletonAnimation* walk = nullptr;
    int wrap_mode = 0;
    float clip_time = 0.0f, clip_length = 1.0f;
    SkeletonPose* pose = nullptr;  // owned; null for a model without a skeleton
    const Model* model = nullptr;
    btCollisionObject* body = nullptr;  // owned: the unit's sphere in the collision library
};

// The unit's walk clip: the locomotion animation named "walk", else its first looping clip.
const ActorAnimation* WalkAnimation(const ActorType* type) {
    const ActorAnimation* found = nullptr;
    for (int i = 0; i < type->animations.Count(); i++) {
        const ActorAnimation* animation = type->animations[i];
        if (!animation || !animation->skeleton_animation) continue;
        if (strcmp(animation->id.c_str(), "walk") == 0) return animation;
        if (!found && animation->wrap_mode == ACTOR_ANIMATION_LOOP) found = animation;
    }
    return found;
}

// A uniform grid over the field: each cell's units, rebuilt every frame by a counting sort.
struct UnitGrid {
    static const int kSide = 40;  // cells of one stage cell each
    float cell = 0.0f;
    std::vector<int> start, order;

    int CellOf(float v) const { return std::min(kSide - 1, std::max(0, static_cast<int>(v / cell))); }
    void Build(const std::vector<FloorUnit>& units) {
        start.assign(kSide * kSide + 1, 0);
        order.resize(units.size());
        for (const FloorUnit& u : units) start[CellOf(u.y) * kSide + CellOf(u.x) + 1]++;
        for (int c = 0; c < kSide * kSide; c++) start[c + 1] += start[c];
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < units.size(); i++) {
            order[fill[CellOf(units[i].y) * kSide + CellOf(units[i].x)]++] = static_cast<int>(i);
        }
    }
    // Calls visit(j) for every unit in the cells the circle touches.
    template <typename Visit>
    void Around(float x, float y, float r, Visit visit) const {
        const int x0 = CellOf(x - r), x1 = CellOf(x + r), y0 = CellOf(y - r), y1 = CellOf(y + r);
        for (int cy = y0; cy <= y1; cy++) {
            for (int cx = x0; cx <= x1; cx++) {
                const int c = cy * kSide + cx;
                for (int k = start[c]; k < start[c + 1]; k++) visit(order[k]);
            }
        }
    }
};

// The ground of the field in a plain array: each cell's nine vertex heights and normals, and
// whether it is flat, copied from the stage's cells.
struct FloorGround {
    struct Cell {
        float z[9], normal[9][3];
        bool flat;
    };
    std::vector<Cell> cells;
    float size = 0.0f;

    void Copy(const Stage* stage) {
        size = static_cast<float>(kStageCellSize);
        cells.assign(kCells * kCells, Cell{});
        for (int y = 0; y < kCells; y++) {
            for (int x = 0; x < kCells; x++) {
                const StageCell* cell = stage->GetCell(x, y);
                Cell& c = cells[y * kCells + x];
                c.flat = !cell || cell->flat;
                for (int v = 0; v < 9; v++) {
                    c.z[v] = cell ? cell->vertices[v].z : 0.0f;
                    c.normal[v][0] = cell ? cell->vertices[v].normal_x : 0.0f;
                    c.normal[v][1] = cell ? cell->vertices[v].normal_y : 0.0f;
                    c.normal[v][2] = cell ? cell->vertices[v].normal_z : -1.0f;
                }
            }
        }
    }
    // The height and the normal at (x, y): the four vertices round it in its cell, weighted.
    void At(float x, float y, float* z, float* normal) const {
        const int cx = std::min(kCells - 1, std::max(0, static_cast<int>(x / size)));
        const int cy = std::min(kCells - 1, std::max(0, static_cast<int>(y / size)));
        const Cell& c = cells[cy * kCells + cx];
        const float u = std::min(1.9999f, std::max(0.0f, (x - cx * size) * 2.0f / size));
        const float v = std::min(1.9999f, std::max(0.0f, (y - cy * size) * 2.0f / size));
        const int iu = static_cast<int>(u), iv = static_cast<int>(v), a = iv * 3 + iu;
        const float fu = u - iu, fv = v - iv;
        const float w[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
        const int q[4] = {a, a + 1, a + 3, a + 4};
        *z = c.flat ? c.z[0] : 0.0f;
        for (int k = 0; k < 3; k++) normal[k] = 0.0f;
        for (int i = 0; i < 4; i++) {
            if (!c.flat) *z += c.z[q[i]] * w[i];
            for (int k = 0; k < 3; k++) normal[k] += c.normal[q[i]][k] * w[i];
        }
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (length > 0.0f) {
            for (int k = 0; k < 3; k++) normal[k] /= length;
        }
    }
};

// Whether the segment from (ax, ay) to (bx, by) passes clear of every unit binned along it but
// the two at its ends: each unit's circle against the segment.
bool FloorSightClear(const UnitGrid& grid, const std::vector<FloorUnit>& units, int self, float ax, float ay,
                     float bx, float by) {
    const float dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const float cx = 0.5f * (ax + bx), cy = 0.5f * (ay + by);
    const float half = 0.5f * std::sqrt(length2) + 16.0f;
    bool clear = true;
    grid.Around(cx, cy, half, [&](int j) {
        if (!clear || j == self) return;
        const FloorUnit& o = units[j];
        float t = length2 > 0.0f ? ((o.x - ax) * dx + (o.y - ay) * dy) / length2 : 0.0f;
        t = std::min(1.0f, std::max(0.0f, t));
        const float px = ax + t * dx - o.x, py = ay + t * dy - o.y;
        // The player at the far end stands on no unit's spot; a unit touching the line blocks it.
        if (px * px + py * py < o.radius * o.radius && t > 0.0f && t < 1.0f) clear = false;
    });
    return clear;
}

void BM_UnitWorkFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int biome = static_cast<int>(state.range(1));
    state.SetLabel(kBiomes[biome]);
    Scene scene;
    if (!LoadScene(n, biome, &scene)) {
        state.SkipWithError("the populated stage did not load");
        return;
    }
    std::vector<FloorUnit> units;
    for (int i = 0; i < scene.stage->GetNumActors(); i++) {
        SOActor* actor = scene.stage->GetActorByIndex(i);
        if (!IsBiomeUnit(actor, biome)) continue;
        const ActorAttributes& a = actor->attributes;
        FloorUnit u{};
        u.x = actor->transform.stage_position[0];
        u.y = actor->transform.stage_position[1];
        u.angle = actor->transform.GetAngle();
        u.speed = a.max_move_speed;
        u.acceleration = a.move_acceleration;
        u.dampening = a.dampening_on_ground;
        u.turn_speed = a.turn_speed;
        u.aggro_radius = a.aggro_radius;
        u.avoid_radius = a.friend_avoidance_radius;
        u.radius = 16.0f;
        u.attack_reach = ActorCombat::GetAttackRangeWithReach(actor, 0) + ActorCombat::GetHitArea(actor, 0) +
                         actor->collider_bounds.radius_xy;
        const Model* model = actor->actor_type->model;
        u.model = model;
        u.body = new btCollisionObject();
        const ActorAnimation* walk = WalkAnimation(actor->actor_type);
        if (model && model->skeleton && walk) {
            u.walk = walk->skeleton_animation;
            u.wrap_mode = walk->wrap_mode;
            u.clip_length = walk->skeleton_animation->length > 0.0f ? walk->skeleton_animation->length : 1.0f;
            u.pose = SkeletonPose::Create(model->skeleton);
        }
        units.push_back(u);
    }
    std::vector<vec3_t> players;
    for (SOActor* p : scene.players) {
        players.push_back(vec3_t{p->transform.stage_position[0], p->transform.stage_position[1], 0.0f});
    }
    btSphereShape sphere(16.0f);
    for (FloorUnit& u : units) u.body->setCollisionShape(&sphere);
    UnitGrid grid;
    grid.cell = static_cast<float>(kStageCellSize);
    FloorGround ground;
    ground.Copy(scene.stage);
    int frame = 0, sighted = 0;
    int posed = 0;
    for (const FloorUnit& u : units) posed += u.pose ? 1 : 0;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        grid.Build(units);
        for (size_t i = 0; i < units.size(); i++) {
            FloorUnit& u = units[i];
            // The nearest player within the aggro radius.
            float best = u.aggro_radius * u.aggro_radius, tx = u.x, ty = u.y;
            for (const vec3_t& p : players) {
                const float d = (p.x - u.x) * (p.x - u.x) + (p.y - u.y) * (p.y - u.y);
                if (d < best) best = d, tx = p.x, ty = p.y;
            }
            // Ten times a second (each unit in its own frame of six), the sight of the nearest
            // player within its attack reach.
            if ((frame + static_cast<int>(i)) % 6 == 0) {
                float nearest = u.attack_reach * u.attack_reach;
                const vec3_t* target = nullptr;
                for (const vec3_t& p : players) {
                    const float d = (p.x - u.x) * (p.x - u.x) + (p.y - u.y) * (p.y - u.y);
                    if (d < nearest) nearest = d, target = &p;
                }
                if (target && FloorSightClear(grid, units, static_cast<int>(i), u.x, u.y, target->x, target->y)) {
                    sighted++;
                }
            }
            // Steering toward it and away from the friends within the avoidance radius; the
            // overlapping colliders pushed apart.
            float ax = tx - u.x, ay = ty - u.y;
            const float reach = std::max(u.avoid_radius, 2.0f * u.radius);
            float push_x = 0.0f, push_y = 0.0f;
            grid.Around(u.x, u.y, reach, [&](int j) {
                if (j == static_cast<int>(i)) return;
                const FloorUnit& o = units[j];
                const float dx = u.x - o.x, dy = u.y - o.y, d2 = dx * dx + dy * dy;
                if (d2 <= 1e-6f) return;
                const float d = std::sqrt(d2);
                if (d < u.avoid_radius) {
                    const float away = (u.avoid_radius - d) * 4.0f / d;
                    ax += dx * away, ay += dy * away;
                }
                const float overlap = u.radius + o.radius - d;
                if (overlap > 0.0f) push_x += dx / d * overlap * 0.5f, push_y += dy / d * overlap * 0.5f;
            });
            // Movement: accelerate, cap, damp, integrate, turn toward the way it goes.
            const float a_len = std::sqrt(ax * ax + ay * ay);
            if (a_len > 1.0f) u.vx += ax / a_len * u.acceleration * kStep, u.vy += ay / a_len * u.acceleration * kStep;
            const float v = std::sqrt(u.vx * u.vx + u.vy * u.vy);
            if (v > u.speed) u.vx *= u.speed / v, u.vy *= u.speed / v;
            const float damp = 1.0f / (1.0f + u.dampening * kStep);
            u.vx *= damp, u.vy *= damp;
            u.x += u.vx * kStep + push_x;
            u.y += u.vy * kStep + push_y;
            // The ground where it went: its height to stand on, its normal for the friction.
            float ground_z, ground_normal[3];
            ground.At(u.x, u.y, &ground_z, ground_normal);
            benchmark::DoNotOptimize(ground_z);
            benchmark::DoNotOptimize(ground_normal);
            if (v > 1.0f) {
                float turn = std::atan2(u.vy, u.vx) - u.angle;
                turn = std::remainder(turn, 6.2831853f);
                const float most = u.turn_speed * kStep;
                u.angle += std::max(-most, std::min(most, turn));
            }
            // Its collision object placed where it went: the collision library's tests of the
            // attacks and sweeps read the units there.
            const float c = std::cos(u.angle), s = std::sin(u.angle);
            u.body->setWorldTransform(btTransform(btMatrix3x3(c, -s, 0, s, c, 0, 0, 0, 1), btVector3(u.x, u.y, 0.0f)));
            // Animation: the walk clip sampled into the pose, its matrices under the world matrix.
            const float world[16] = {c, -s, 0, u.x, s, c, 0, u.y, 0, 0, 1, 0, 0, 0, 0, 1};
            float root[3] = {u.x, u.y, 0.0f};
            if (u.pose) {
                u.clip_time = std::fmod(u.clip_time + kStep, u.clip_length);
                u.pose->ApplyAnimation(u.walk, u.wrap_mode, u.clip_time);
                u.pose->CalculateMatrices(world);
                const float* m = u.pose->bones[0]->bone_matrix;
                root[0] = m[3], root[1] = m[7], root[2] = m[11];
            }
            // Its bounds for culling: the model's box, turned by the world matrix, around the
            // root bone where the pose put it.
            if (u.model) {
                float centre[3], half[3], box[6];
                for (int k = 0; k < 3; k++) {
                    centre[k] = 0.5f * (u.model->bounds_min[k] + u.model->bounds_max[k]);
                    half[k] = 0.5f * (u.model->bounds_max[k] - u.model->bounds_min[k]);
                }
                for (int k = 0; k < 3; k++) {
                    float at = root[k], extent = 0.0f;
                    for (int j = 0; j < 3; j++) {
                        at += world[k * 4 + j] * centre[j];
                        extent += std::fabs(world[k * 4 + j]) * half[j];
                    }
                    box[k] = at - extent, box[k + 3] = at + extent;
                }
                benchmark::DoNotOptimize(box);
            }
        }
        frame++;
        benchmark::ClobberMemory();
        const double seconds = Seconds(start, std::chrono::steady_clock::now());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["per_unit_us"] = total * 1e6 / (static_cast<double>(state.iterations()) * n);
    FigureRatios::Instance().Record(FigureKey("step_floor", biome, n), state.counters["per_unit_us"]);
    state.counters["posed"] = posed;
    state.counters["sight_tests_clear"] = sighted;
    for (FloorUnit& u : units) {
        delete u.pose;
        delete u.body;
    }
}
BENCHMARK(BM_UnitWorkFloor)->Apply(UnitsAndBiomes)->Iterations(kWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// The draw's cost a unit above the empty stage's frame, at 50 units against 400: the part of
// the frame that grows with the units, per unit.
void PrintDrawAboveEmptyFrame(const FigureRatios& ratios) {
    bool any = false;
    for (int biome = 0; biome < kBiomeCount; biome++) {
        double empty = 0.0, at50 = 0.0, at400 = 0.0;
        if (!ratios.Median(FigureKey("draw_frame_ms", biome, 0), &empty) ||
            !ratios.Median(FigureKey("draw_frame_ms", biome, 50), &at50) ||
            !ratios.Median(FigureKey("draw_frame_ms", biome, 400), &at400)) {
            continue;
        }
        const double per50 = (at50 - empty) / 50.0, per400 = (at400 - empty) / 400.0;
        if (per400 <= 0.0) continue;
        if (!any) printf("\nThe draw above the empty stage's frame (medians of the repetitions):\n");
        any = true;
        printf("  %-8s per unit, 50 / 400 units  %5.2fx   (empty %.2f ms; 50 units %.2f ms, %.0f us a unit; "
               "400 units %.2f ms, %.0f us a unit)\n",
               kBiomes[biome], per50 / per400, empty, at50, per50 * 1e3, at400, per400 * 1e3);
    }
    fflush(stdout);
}

// The framework has started and its loader ended: the benchmarks run, once, inside this update.
bool FrameworkReady() {
    const CobaltfernFramework& framework = CobaltfernFramework::Instance();
    return framework.initialised && framework.assets_loaded && !framework.IsLoaderThreadRunning() &&
           framework.main_stage && !ScreenManager::Instance().IsNamedScreenInStack("Loading");
}

void BenchUpdate(float dt) {
    if (!benchmarks_ran && FrameworkReady() && ++frames_since_started > 10) {
        benchmarks_ran = true;
        // Each biome's step and draw against their floors at every count, and the cost per unit
        // at 50 units against 400.
        FigureRatios& ratios = FigureRatios::Instance();
        for (int biome = 0; biome < kBiomeCount; biome++) {
            for (int n : {50, 100, 200, 400}) {
                const std::string where = std::string(kBiomes[biome]) + ", " + std::to_string(n) + " units";
                ratios.AddRatio("step / its floor, " + where, FigureKey("step", biome, n),
                                FigureKey("step_floor", biome, n));
                ratios.AddRatio("draw / its floor, " + where, FigureKey("draw", biome, n),
                                FigureKey("draw_floor", biome, n));
            }
            ratios.AddRatio(std::string("step per unit, 50 / 400 units, ") + kBiomes[biome],
                            FigureKey("step", biome, 50), FigureKey("step", biome, 400));
            ratios.AddRatio(std::string("draw per unit, 50 / 400 units, ") + kBiomes[biome],
                            FigureKey("draw", biome, 50), FigureKey("draw", biome, 400));
            ratios.AddRatio(std::string("draw's floor per unit, 50 / 400 units, ") + kBiomes[biome],
                            FigureKey("draw_floor", biome, 50), FigureKey("draw_floor", biome, 400));
        }
        benchmark::RunSpecifiedBenchmarks();
        ratios.Print(stdout);
        PrintDrawAboveEmptyFrame(ratios);
        benchmark::Shutdown();
        // The figures are out: the run's directory goes and the process ends here, without the
        // program's shutdown, which has nothing left to keep.
        fflush(stdout);
        fflush(stderr);
        std::error_code error;
        fs::remove_all(run_directory, error);
        _exit(0);
    }
    real.Update(dt);
}

dr_program_t* GetBenchDescriptor() {
    dr_program_t* descriptor = GetProgramDescriptor();
    real = *descriptor;
    descriptor->Update = BenchUpdate;
    return descriptor;
}

}  // namespace

// The benchmark's own options go to the benchmark; the program runs headless on a copy of res/
// with the stage files added, in a fresh temporary directory removed once the benchmarks ran.
int main(int argc, char** argv) {
    bench_argv.push_back(argv[0]);
    for (int i = 1; i < argc; i++) bench_argv.push_back(argv[i]);
    bench_argc = static_cast<int>(bench_argv.size());
    benchmark::Initialize(&bench_argc, bench_argv.data());
    if (benchmark::ReportUnrecognizedArguments(bench_argc, bench_argv.data())) return 1;

    char pattern[] = "/tmp/gloomkin-populated-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path base = pattern;
    run_directory = base;
    const fs::path res = base / "res", user = base / "user";
    std::error_code error;
    fs::copy(fs::path(GLOOMKIN_SOURCE_DIR) / "res", res, fs::copy_options::recursive, error);
    fs::create_directory(user, error);
    if (error) {
        fprintf(stderr, "populated stage bench: cannot prepare %s\n", base.c_str());
        fs::remove_all(base, error);
        return 1;
    }
    for (int biome = 0; biome < kBiomeCount; biome++) {
        biome_units[biome] = BiomeEnemies(res, kBiomes[biome]);
        if (biome_units[biome].empty()) {
            fprintf(stderr, "populated stage bench: no enemy types for the %s biome\n", kBiomes[biome]);
            fs::remove_all(base, error);
            return 1;
        }
        for (int n : {0, 50, 100, 200, 400}) {
            std::ofstream(res / StagePath(n, biome), std::ios::binary) << StageXml(n, biome);
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::string res_text = res.string(), user_text = user.string(), log_text = (base / "log.txt").string();
    std::vector<std::string> shell_arguments = {argv[0], "--headless", "--res", res_text, "--user", user_text,
                                                "--log", log_text, "--frames", "1000000", "--dt", "0.02",
                                                "--timeout", "100000", "--size", "640x480"};
    std::vector<char*> shell_argv;
    for (std::string& text : shell_arguments) shell_argv.push_back(&text[0]);
    shell_argv.push_back(nullptr);
    DRI_SetLinuxStopHandler(ScriptWatchdog::RequestStop);
    const int code = DRI_RunLinuxShell(static_cast<int>(shell_arguments.size()), shell_argv.data(),
                                       GetBenchDescriptor, "Gloomkin");
    if (!benchmarks_ran) fprintf(stderr, "populated stage bench: the program ended before the benchmarks ran (log %s)\n",
                                 log_text.c_str());
    else fs::remove_all(base, error);
    return benchmarks_ran ? 0 : (code ? code : 1);
}
