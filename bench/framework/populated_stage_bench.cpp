// A whole headless frame of a populated stage, per unit: N enemy units (N = 50, 100, 200, 400)
// walking to the players, crowding round them and swinging at them, with the stage's update
// (the step: AI and behaviours, route planning, physics and collisions, actor animation,
// particles, the game's per-step modules) and the stage's draw through the renderer measured
// apart, beside a floor loop over the same N units in the same run.
//
// The program is the gloomkin program itself (its entry, managers, framework start-up and the
// game's delegates) run by the shell on SDL's offscreen driver, on a copy of res/ in a fresh
// temporary directory. Once the framework has started, the benchmarks run inside one program
// update, each on the framework's main stage:
// - the stage is a flat 40 x 40 cell field written by this file and started through the game
//   implementation's level start (the delegate's load, then StartGame), as the timeline does;
// - the units are res/actors/enemies/grave-brute.xml (the Unit AI with TargetFinder, SeekPlayer,
//   WanderAround, AttackMelee and AvoidFriends, its animations and collider), drawn by its own
//   unit renderer: its skinned model posed by its clips each frame;
// - the game's unit AI hunts players only (at most four), so the other side is four arena
//   runners (res/actors/test-arena/runner.xml) in the player slots, each at the centre of a
//   quarter of the field with a quarter of the units on a grid round it, nearest first, at one
//   fixed spacing: the crowd density is the same for every N, and every unit is within its
//   aggro radius of its player (a unit whose sight of it the crowd blocks aggroes later). The
//   runners are given hit points enough to outlast the run and do not strike back, so all N
//   units stay alive (the "alive" counter); "aggroed" counts the units aggroed at the window's
//   start;
// - a top-down camera sees the whole field, so every unit is drawn and may aggro.
// Each benchmark loads its stage afresh and draws it twice (the camera's set-up), runs 120
// steps of warm-up (the units aggro, plan and set out), then a fixed window of frames over which
// the units crowd round the players and swing; no unit dies, so all N stay alive. The step
// benchmark's 240 frames are steps of 1/60 s, each timed; the draw benchmark's 60 frames are a
// step and a draw (the game's stage drawing, the renderer's EndFrame and glFinish), the draw
// timed.
// per_unit_us is the mean time per frame over N, median_per_unit_us the median frame's.
//
// The floor: a plain loop over the same N units doing the least a frame must do per unit:
// moving each unit's position toward its target at its speed, and writing one camera-facing
// quad (four vertices of position, texture coordinates and colour) per unit into a vertex
// buffer.
#define main gloomkin_program_main
#include "game/flow/program_entry.cpp"
#undef main

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/frame_steps.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/flow/game_manager.h"
#include "framework/render/cameras/so_camera.h"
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
const char kUnitType[] = "actors/enemies/grave-brute.xml";
const char kPlayerType[] = "actors/test-arena/runner.xml";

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

// The stage file of n units and four players.
std::string StageXml(int n) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
        << " <node id=\"cells_width\" value=\"" << kCells << "\" />\n"
        << " <node id=\"cells_height\" value=\"" << kCells << "\" />\n"
        << " <node id=\"ambient_light\" r=\"0.6\" g=\"0.6\" b=\"0.6\" />\n"
        << " <node id=\"name\" value=\"Populated " << n << "\" />\n"
        << " <node id=\"next_puid\" value=\"" << n + 100 << "\" />\n"
        << " <node id=\"key_values\" />\n</array>\n<array id=\"CELLS\">\n";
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
            xml << " <node puid=\"" << puid++ << "\" type=\"" << kUnitType << "\" x=\"" << p.x << "\" y=\"" << p.y
                << "\" angle_z=\"" << angle << "\" />\n";
        }
    }
    xml << "</array>\n</root>\n";
    return xml.str();
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void StepFrame(Stage* stage) { stage->Update(kStep); }

// The benchmarks run inside a frame the shell began: each draw ends that frame and begins the
// next, so the shell finds one begun when they are over.
void DrawFrame() {
    GetGameStage()->DrawStage();
    DRI_RendererOperations->EndFrame();
    glFinish();
    DRI_RendererOperations->BeginFrame();
}

// ---- The scene. ----

struct Scene {
    Stage* stage = nullptr;
    std::vector<SOActor*> players;
    int units = 0;
};

bool LoadScene(int n, Scene* scene) {
    const std::string path = "stages/bench-populated-" + std::to_string(n) + ".xml";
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
    scene->units = 0;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (actor && actor->actor_type && strcmp(actor->actor_type->GetFileName(), kUnitType) == 0) scene->units++;
    }
    return scene->units == n;
}

int LivingUnits(const Scene& scene) {
    int living = 0;
    for (int i = 0; i < scene.stage->GetNumActors(); i++) {
        SOActor* actor = scene.stage->GetActorByIndex(i);
        if (actor && actor->actor_type && strcmp(actor->actor_type->GetFileName(), kUnitType) == 0 &&
            actor->attributes.hit_points > 0.0f) {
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

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One fixed window of frames on a fresh stage; the step or the draw of each frame is timed.
void RunWindow(benchmark::State& state, bool time_draw) {
    const int n = static_cast<int>(state.range(0));
    Scene scene;
    if (!LoadScene(n, &scene)) {
        state.SkipWithError("the populated stage did not load");
        return;
    }
    for (int f = 0; f < kWarmUp; f++) StepFrame(scene.stage);
    const int aggroed_at_start = AggroedUnits(scene);
    double total = 0.0;
    std::vector<double> frames;
    frames.reserve(time_draw ? kDrawWindow : kWindow);
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        StepFrame(scene.stage);
        const auto b = std::chrono::steady_clock::now();
        if (time_draw) DrawFrame();
        const auto c = std::chrono::steady_clock::now();
        const double seconds = time_draw ? Seconds(b, c) : Seconds(a, b);
        state.SetIterationTime(seconds);
        total += seconds;
        frames.push_back(seconds);
    }
    state.counters["per_unit_us"] = total * 1e6 / (static_cast<double>(state.iterations()) * n);
    // The median frame too: on a software rasteriser a few frames can take far longer than
    // the rest, and the median shows what the other frames cost.
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) state.counters["median_per_unit_us"] = frames[frames.size() / 2] * 1e6 / n;
    state.counters["alive"] = LivingUnits(scene);
    state.counters["aggroed"] = aggroed_at_start;
}

void BM_PopulatedStageStep(benchmark::State& state) { RunWindow(state, false); }
BENCHMARK(BM_PopulatedStageStep)
    ->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(kWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PopulatedStageDraw(benchmark::State& state) { RunWindow(state, true); }
BENCHMARK(BM_PopulatedStageDraw)
    ->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(kDrawWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: per unit, a move toward its target at its speed and one quad into a vertex buffer.
struct FloorVertex {
    float x, y, z, u, v;
    uint32_t colour;
};

void BM_PlainUnitLoopFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<vec3_t> positions, targets;
    for (int q = 0; q < 4; q++) {
        const float cx = QuarterCentre(q, 0), cy = QuarterCentre(q, 1);
        for (const vec3_t& p : GridAround(cx, cy, n / 4 + (q < n % 4 ? 1 : 0))) {
            positions.push_back(p);
            targets.push_back(vec3_t{cx, cy, 0.0f});
        }
    }
    std::vector<FloorVertex> buffer(4 * static_cast<size_t>(n));
    const float speed = 120.0f, half = 12.0f;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FloorVertex* out = buffer.data();
        for (int i = 0; i < n; i++) {
            vec3_t& p = positions[i];
            const float dx = targets[i].x - p.x, dy = targets[i].y - p.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > 1.0f) {
                p.x += dx / d * speed * kStep;
                p.y += dy / d * speed * kStep;
            }
            out[0] = {p.x - half, p.y - half, p.z, 0.0f, 0.0f, 0xffffffffu};
            out[1] = {p.x + half, p.y - half, p.z, 1.0f, 0.0f, 0xffffffffu};
            out[2] = {p.x + half, p.y + half, p.z, 1.0f, 1.0f, 0xffffffffu};
            out[3] = {p.x - half, p.y + half, p.z, 0.0f, 1.0f, 0xffffffffu};
            out += 4;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        const double seconds = Seconds(start, std::chrono::steady_clock::now());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["per_unit_us"] = total * 1e6 / (static_cast<double>(state.iterations()) * n);
}
BENCHMARK(BM_PlainUnitLoopFloor)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The framework has started and its loader ended: the benchmarks run, once, inside this update.
bool FrameworkReady() {
    const CobaltfernFramework& framework = CobaltfernFramework::Instance();
    return framework.initialised && framework.assets_loaded && !framework.IsLoaderThreadRunning() &&
           framework.main_stage && !ScreenManager::Instance().IsNamedScreenInStack("Loading");
}

void BenchUpdate(float dt) {
    if (!benchmarks_ran && FrameworkReady() && ++frames_since_started > 10) {
        benchmarks_ran = true;
        benchmark::RunSpecifiedBenchmarks();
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
    for (int n : {50, 100, 200, 400}) {
        std::ofstream(res / ("stages/bench-populated-" + std::to_string(n) + ".xml"), std::ios::binary) << StageXml(n);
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
