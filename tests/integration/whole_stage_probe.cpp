// The whole-stage probe: the gloomkin program itself (its entry, managers, framework start-up,
// timeline and stage screen), with a thin layer around its frame callbacks that plays the test
// arena ("stages/test-arena.xml") like a player and measures what the parts did together.
//
// The layer only drives and reads: it presses keys through SDL's event queue (the shell turns
// them into the engine's key events, as from a keyboard), reads the framebuffer after each
// drawn frame, reads the OpenAL sources the sound implementation plays on, and asks the stage,
// its actors and their AIs for their state. Each finding is one line on stdout:
//   whole-stage: check <name> <pass|fail> <details>
//   whole-stage: note <text>
// and the run ends with "whole-stage: done" and a SIGTERM to itself, so the shell shuts the
// program down as usual.
#define main gloomkin_program_main
#include "game/flow/program_entry.cpp"
#undef main

#include <AL/al.h>
#include <SDL2/SDL.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/stage.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "platform/linux/linux_window.h"

namespace {

dr_program_t real;  // the program's own callbacks

const char kArena[] = "stages/test-arena.xml";

// Frames of the arena (fixed delta from the shell's --dt).
const int kSightFrame = 50;         // the runner stands still until here
const int kWalkStartFrame = 60;     // then walks right along y = 500
const int kLightFirstFrame = 20;    // lamp off on frame +1, sun off on frame +3
const int kEmitterBaseFrame = 2;    // the emitter's region before it has emitted much
const int kLeaveFrame = 330;        // the probe starts the timeline's "Leave" event once the walk
const int kLastArenaFrame = 700;    // ended, or here at the latest
const float kWalkEndX = 600.0f;     // where the walk ends
const float kHiddenBelowX = 220.0f; // the wall hides the runner from the walled unit up to here
const int kSettleFrames = 60;       // frames after the arena is freed before the sound check,
const double kSettleSeconds = 2.0;  // and seconds unless all is quiet: channels fade on the real clock
const int kLeaveFrameLimit = 1500;  // frames the probe waits for the arena to go

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    printf("whole-stage: %s\n", text);
    fflush(stdout);
}

void Check(const char* name, bool pass, const std::string& details) {
    Say("check %s %s %s", name, pass ? "pass" : "fail", details.c_str());
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

Stage* ArenaStage() {
    // The "Loader" thread makes the main stage: it is the main thread's once the loader ended.
    const CobaltfernFramework& framework = CobaltfernFramework::Instance();
    if (framework.IsLoaderThreadRunning() || !framework.initialised) return nullptr;
    // The arena's frames count once the stage screen is up alone, its transition over. Until
    // then the task queue's thread may still be loading the stage: it is not read before.
    const ScreenManager& screens = ScreenManager::Instance();
    if (!screens.IsNamedScreenInStack("Stage") || screens.IsNamedScreenInStack("TimelineTransition") ||
        screens.IsNamedScreenInStack("LoadingStage")) {
        return nullptr;
    }
    Stage* stage = framework.main_stage;
    if (!stage || !stage->initialised || !stage->game_started) return nullptr;
    if (strstr(stage->filename.c_str(), kArena) == nullptr) return nullptr;
    return stage;
}

SOActor* ActorById(Stage* stage, const char* id) {
    StageObject* object = stage ? stage->GetStageObjectById(id) : nullptr;
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

template <typename T>
T* ObjectById(Stage* stage, const char* id, int32_t type) {
    StageObject* object = stage ? stage->GetStageObjectById(id) : nullptr;
    return object && object->type == type ? static_cast<T*>(object) : nullptr;
}

vec3_t PositionOf(const StageObject* object) {
    return vec3_t{object->transform.position[0], object->transform.position[1], object->transform.position[2]};
}

bool Aggroed(const SOActor* unit) {
    const UnitAIState* state = unit ? SOActor::GetUnitAIState(unit) : nullptr;
    return state && (state->flags & UNIT_STATE_AGGRO);
}

// ---- Scripted input: a virtual gamepad of SDL's. The shell opens it as it opens any game
// controller, polls its left stick every frame and hands it to the engine as the stick keys;
// the player's devices take every gamepad slot. ----

SDL_Joystick* pad = nullptr;

bool AttachGamepad() {
    // The offscreen window never has the focus; SDL passes a pad's events on only with this.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) {
        Say("note no virtual gamepad: %s", SDL_GetError());
        return false;
    }
    pad = SDL_JoystickOpen(index);
    if (!pad) Say("note the virtual gamepad does not open: %s", SDL_GetError());
    return pad != nullptr;
}

void DetachGamepad() {
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    pad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
}

// Tilts the stick so that the move direction, as the game maps the stick onto the screen's axes
// on the ground (or turns it by the camera's yaw without them), points along the wanted direction
// in the stage; a zero direction centres it.
void Steer(const SOActor* runner, float x, float y) {
    if (!pad) return;
    float sx = 0.0f, sy = 0.0f;
    const float length = std::sqrt(x * x + y * y);
    dr_vector2_t right, down;
    const GameCamera& camera = GameCameraCore::Instance().camera;
    if (length > 0.0f && camera.mode != GAME_CAMERA_RELATIVE_TO_TARGET && ScreenAxesOnGround(runner, &right, &down)) {
        // Solve sx * right + sy * down = (x, y), then scale the stick to full tilt.
        const float det = right.x * down.y - right.y * down.x;
        if (std::fabs(det) > 1e-6f) {
            sx = (x * down.y - y * down.x) / det;
            sy = (right.x * y - right.y * x) / det;
            const float tilt = std::sqrt(sx * sx + sy * sy);
            if (tilt > 0.0f) sx /= tilt, sy /= tilt;
        }
    } else if (length > 0.0f) {
        const float turn = camera.mode == GAME_CAMERA_RELATIVE_TO_TARGET ? 0.0f : camera.angles.z + 1.5707964f;
        const float angle = std::atan2(y, x) - turn;
        sx = std::cos(angle);
        sy = std::sin(angle);
    }
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(std::lround(sx * 32767.0f)));
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(std::lround(sy * 32767.0f)));
}

// ---- Pixels. ----

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool valid = false;
};

Frame ReadFrame() {
    Frame frame;
    frame.valid = DRI_ReadLinuxFramebuffer(&frame.width, &frame.height, &frame.rgba);
    return frame;
}

// The framebuffer pixel (origin bottom left) of a stage point, through the active camera;
// the camera answers in the program's screen size (origin top left).
bool ScreenPixel(Stage* stage, const Frame& frame, const vec3_t& point, int* px, int* py) {
    const vec3_t screen = stage->ProjectStagePointToScreen(point);
    const float screen_w = DRI_Program && DRI_Program->parameters.width > 0 ? DRI_Program->parameters.width : frame.width;
    const float screen_h = DRI_Program && DRI_Program->parameters.height > 0 ? DRI_Program->parameters.height : frame.height;
    *px = static_cast<int>(std::lround(screen.x * frame.width / screen_w));
    *py = frame.height - 1 - static_cast<int>(std::lround(screen.y * frame.height / screen_h));
    return *px >= 0 && *py >= 0 && *px < frame.width && *py < frame.height;
}

// Sum of r + g + b over the square of half size r around the pixel, and the pixel count.
double Brightness(const Frame& frame, int cx, int cy, int r, int* count) {
    double sum = 0.0;
    *count = 0;
    for (int y = cy - r; y <= cy + r; y++) {
        for (int x = cx - r; x <= cx + r; x++) {
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
            const uint8_t* p = &frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
            sum += p[0] + p[1] + p[2];
            (*count)++;
        }
    }
    return sum;
}

// Pixels of the square that differ by more than 8 in a channel between two frames.
int ChangedPixels(const Frame& a, const Frame& b, int cx, int cy, int r) {
    if (!a.valid || !b.valid || a.width != b.width || a.height != b.height) return -1;
    int changed = 0;
    for (int y = cy - r; y <= cy + r; y++) {
        for (int x = cx - r; x <= cx + r; x++) {
            if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
            for (int c = 0; c < 3; c++) {
                if (std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])) > 8) {
                    changed++;
                    break;
                }
            }
        }
    }
    return changed;
}

// ---- Sounds: the OpenAL sources the sound implementation plays on. ----

struct SourceState {
    unsigned id = 0;
    float pan = 0.0f;  // the implementation places a source at x = 4 x pan
    float gain = 0.0f;
    bool looping = false;
    bool streaming = false;  // music streams its buffers; the stage's sounds play whole ones
};

std::vector<SourceState> PlayingSources() {
    std::vector<SourceState> playing;
    for (ALuint id = 1; id < 512; id++) {
        if (!alIsSource(id)) continue;
        ALint state = 0;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) continue;
        SourceState source;
        source.id = id;
        ALfloat position[3] = {0, 0, 0};
        alGetSourcefv(id, AL_POSITION, position);
        source.pan = position[0] / 4.0f;
        alGetSourcef(id, AL_GAIN, &source.gain);
        ALint looping = AL_FALSE;
        alGetSourcei(id, AL_LOOPING, &looping);
        source.looping = looping == AL_TRUE;
        ALint type = AL_UNDETERMINED;
        alGetSourcei(id, AL_SOURCE_TYPE, &type);
        source.streaming = type == AL_STREAMING;
        playing.push_back(source);
    }
    return playing;
}

// The source playing the runner's hum: the looping source with the most gain (the arena
// plays no other loop).
bool HumSource(SourceState* out) {
    bool found = false;
    for (const SourceState& source : PlayingSources()) {
        if (!source.looping || (found && source.gain <= out->gain)) continue;
        *out = source;
        found = true;
    }
    return found;
}

// ---- The run. ----

struct Run {
    int arena_frame = -1;  // frames since the arena's game started; -1 before
    bool arena_done = false;
    bool leave_started = false;
    int frames_after_leave = 0;
    int frames_waited_for_leave = 0;
    std::chrono::steady_clock::time_point freed_at;
    bool finished = false;
    bool gamepad_tried = false;

    // The walk.
    float runner_x_at_walk_start = 0.0f, runner_x_at_end = 0.0f;
    float runner_y_drift = 0.0f;

    // Sight and aggro.
    bool sight_taken = false;
    bool open_sees = false, walled_sees = false, far_sees = false;
    bool open_los = false, walled_los = false, far_los = false;
    bool walled_aggro_while_hidden = false;
    bool open_aggro = false;
    bool far_aggro = false;
    bool far_always_off_screen = true;
    bool far_in_radius = false;

    // Trigger.
    int first_geometric_inside = -1;
    int first_marker_inside = -1;
    bool marker_inside_before_entry = false;

    // Projectile.
    std::set<uint32_t> projectile_puids;
    bool runner_has_slot = false;
    float runner_hp_start = -1.0f;
    float runner_hp_min = 1e9f;
    int projectile_damage_count = 0;
    int32_t last_damage_time_seen = -10000;

    // Pixels.
    Frame emitter_base;
    int emitter_px = -1, emitter_py = -1;
    int emitter_changed_max = -1;
    double cube_light[3] = {-1, -1, -1};  // both on, lamp off, sun off
    float lamp_intensity = 0.0f, sun_intensity = 0.0f;

    // Sound.
    bool sound_sampled_left = false, sound_sampled_right = false;
    SourceState sound_left, sound_right;
    float runner_x_left = 0.0f, runner_x_right = 0.0f;
    int sources_playing_before_leave = 0;
};

Run run;

double SecondsSince(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

void MeasureSight(Stage* stage, SOActor* runner, SOActor* open, SOActor* walled, SOActor* far) {
    const int32_t kSightFilter = 16;  // what the units' own aggro test passes
    run.open_sees = open->GetAI() && open->GetAI()->CanSee(open, runner, 0);
    run.walled_sees = walled->GetAI() && walled->GetAI()->CanSee(walled, runner, 0);
    run.far_sees = far->GetAI() && far->GetAI()->CanSee(far, runner, 0);
    run.open_los = stage->HasLineOfSightBetweenActors(open, runner, kSightFilter);
    run.walled_los = stage->HasLineOfSightBetweenActors(walled, runner, kSightFilter);
    run.far_los = stage->HasLineOfSightBetweenActors(far, runner, kSightFilter);
    run.sight_taken = true;
    Say("note sight at frame %d: runner (%.0f, %.0f); open sees %d los %d; walled sees %d los %d; far sees %d los %d",
        run.arena_frame, runner->transform.position[0], runner->transform.position[1], run.open_sees, run.open_los,
        run.walled_sees, run.walled_los, run.far_sees, run.far_los);
}

// Once per arena frame, before the program's update: the scripted input and the state reads.
void ArenaUpdate(Stage* stage) {
    SOActor* runner = ActorById(stage, "runner");
    SOActor* open = ActorById(stage, "sentry_open");
    SOActor* walled = ActorById(stage, "sentry_walled");
    SOActor* far = ActorById(stage, "sentry_far");
    SOMarker* gate = ObjectById<SOMarker>(stage, "gate", SO_TYPE_MARKER);
    SOLight* lamp = ObjectById<SOLight>(stage, "lamp", SO_TYPE_LIGHT);
    SOLight* sun = ObjectById<SOLight>(stage, "sun", SO_TYPE_LIGHT);
    if (!runner || !open || !walled || !far || !gate || !lamp || !sun) {
        Say("note the arena is missing objects: runner %p open %p walled %p far %p gate %p lamp %p sun %p",
            (void*)runner, (void*)open, (void*)walled, (void*)far, (void*)gate, (void*)lamp, (void*)sun);
        run.arena_done = true;
        return;
    }
    if (!run.runner_has_slot) {
        // The arena brings its own player, the runner. As at every start of play, the game's
        // player manager made its player (at the stage centre, the arena having no start
        // marker); the runner takes that player's slot and controller, and the made one leaves.
        run.runner_has_slot = true;
        PlayerManager& players = GloomkinGame::Instance().players;
        SOActor* made = players.GetPlayer(0);
        if (made && made != runner) stage->DeleteStageObject(made);
        players.players[0].Set(runner);
        players.count = 1;
        ControllerButtons::Global().SetPlayerActor(0, runner);
    }
    const int f = run.arena_frame;
    const vec3_t at = PositionOf(runner);
    if (f == 0) {
        run.runner_hp_start = runner->attributes.hit_points;
        run.lamp_intensity = lamp->intensity;
        run.sun_intensity = sun->intensity;
        Say("note arena started: runner at (%.0f, %.0f) hp %.0f; camera mode %d yaw %.3f", at.x, at.y,
            runner->attributes.hit_points, GameCameraCore::Instance().camera.mode,
            GameCameraCore::Instance().camera.angles.z);
    }

    // Input: stand still, then walk right along y = 500 up to x = 600.
    if (f < kWalkStartFrame) {
        Steer(runner, 0.0f, 0.0f);
    } else if (at.x < kWalkEndX) {
        Steer(runner, 1.0f, (500.0f - at.y) * 0.02f);
    } else {
        Steer(runner, 0.0f, 0.0f);
    }
    if (f % 20 == 0) Say("note frame %d: runner at (%.1f, %.1f) hp %.0f", f, at.x, at.y, runner->attributes.hit_points);
    if (f == kWalkStartFrame) run.runner_x_at_walk_start = at.x;
    run.runner_x_at_end = at.x;
    run.runner_y_drift = std::max(run.runner_y_drift, std::fabs(at.y - 500.0f));

    // Sight, once the units had time to turn and think.
    if (f == kSightFrame) MeasureSight(stage, runner, open, walled, far);

    // Aggro: the walled unit while the wall stands between it and the runner, the far unit
    // for the whole run, while it stays off screen.
    if (at.x < kHiddenBelowX && Aggroed(walled)) run.walled_aggro_while_hidden = true;
    const vec3_t far_screen = stage->ProjectStagePointToScreen(PositionOf(far));
    if (DRI_Program && far_screen.x >= 0.0f && far_screen.y >= 0.0f && far_screen.x < DRI_Program->parameters.width &&
        far_screen.y < DRI_Program->parameters.height) {
        run.far_always_off_screen = false;
    }
    if (Aggroed(open)) run.open_aggro = true;
    if (Aggroed(far)) run.far_aggro = true;
    const float far_radius = far->attributes.aggro_radius + far->collider_bounds.radius_xy;
    const float dx = far->transform.position[0] - at.x, dy = far->transform.position[1] - at.y;
    if (dx * dx + dy * dy < far_radius * far_radius) run.far_in_radius = true;

    // The trigger: where the runner's circle first overlaps the marker's, and where the marker
    // first holds the runner.
    const float gx = gate->transform.position[0] - at.x, gy = gate->transform.position[1] - at.y;
    const bool overlaps = std::sqrt(gx * gx + gy * gy) < gate->collider.radius + runner->collider_bounds.radius_xy;
    if (overlaps && run.first_geometric_inside < 0) run.first_geometric_inside = f;
    bool marker_holds = false;
    for (int i = 0; i < gate->actors_inside.Count(); i++) marker_holds |= static_cast<StageObject*>(gate->actors_inside[i].Get()) == runner;
    if (marker_holds && run.first_marker_inside < 0) run.first_marker_inside = f;
    if (marker_holds && run.first_geometric_inside < 0) run.marker_inside_before_entry = true;

    // Projectiles and the runner's damage.
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (actor && actor->HasActorFlag(ACTOR_FLAG_PROJECTILE)) run.projectile_puids.insert(actor->puid);
    }
    run.runner_hp_min = std::min(run.runner_hp_min, runner->attributes.hit_points);
    if (runner->last_damage.time >= 0 && runner->last_damage.time != run.last_damage_time_seen) {
        run.last_damage_time_seen = runner->last_damage.time;
        StageObject* dealer = static_cast<StageObject*>(runner->last_damage.dealer.Get());
        const bool by_projectile = dealer && dealer->type == SO_TYPE_ACTOR &&
                                   static_cast<SOActor*>(dealer)->HasActorFlag(ACTOR_FLAG_PROJECTILE);
        const bool by_archer = dealer == open;
        if (by_projectile || by_archer) run.projectile_damage_count++;
        Say("note frame %d: runner damaged %.1f by %s", f, runner->last_damage.amount,
            by_projectile ? "a projectile" : by_archer ? "the archer" : dealer ? "another object" : "nothing left");
    }

    // The lights: the lamp goes out for one frame, then the sun.
    if (f == kLightFirstFrame + 1) lamp->SetIntensity(0.0f);
    if (f == kLightFirstFrame + 2) lamp->SetIntensity(run.lamp_intensity);
    if (f == kLightFirstFrame + 3) sun->SetIntensity(0.0f);
    if (f == kLightFirstFrame + 4) sun->SetIntensity(run.sun_intensity);
    if (f >= kLightFirstFrame + 1 && f <= kLightFirstFrame + 4) {
        stage->RelightAroundLight(f <= kLightFirstFrame + 2 ? lamp : sun);
        stage->RefreshAllLighting();
    }

    // The sound the runner carries: its pan while the runner stands left of the camera, and
    // once it has walked to the right.
    SourceState source;
    if (f == kSightFrame && HumSource(&source)) {
        run.sound_sampled_left = true;
        run.sound_left = source;
        run.runner_x_left = at.x;
    }
    if (at.x >= kWalkEndX - 20.0f && !run.sound_sampled_right && HumSource(&source)) {
        run.sound_sampled_right = true;
        run.sound_right = source;
        run.runner_x_right = at.x;
    }
    const bool walked = at.x >= kWalkEndX - 20.0f;
    if ((f >= kLeaveFrame && walked) || f >= kLastArenaFrame) {
        run.sources_playing_before_leave = static_cast<int>(PlayingSources().size());
        run.arena_done = true;
    }
}

// After the program's draw of an arena frame: the pixel reads.
void ArenaDraw(Stage* stage) {
    const int f = run.arena_frame;
    const bool light_frame = f >= kLightFirstFrame && f <= kLightFirstFrame + 3 && f != kLightFirstFrame + 2;
    const bool emitter_frame = f == kEmitterBaseFrame || (f > kEmitterBaseFrame && f % 25 == 0);
    if (!light_frame && !emitter_frame && f != 0) return;
    Frame frame = ReadFrame();
    if (!frame.valid) return;
    if (f == 0) {
        Say("note framebuffer %dx%d", frame.width, frame.height);
        if (SOCamera* camera = stage->active_camera) {
            const vec3_t eye = camera->GetPosition();
            const vec3_t x_axis = camera->transform.GetXAxis();
            const vec3_t up = camera->transform.GetNegZAxis();
            Say("note camera at (%.0f, %.0f, %.0f) looks along (%.2f, %.2f, %.2f), up (%.2f, %.2f, %.2f)", eye.x, eye.y,
                eye.z, x_axis.x, x_axis.y, x_axis.z, up.x, up.y, up.z);
        }
        const char* ids[] = {"runner", "sentry_open", "sentry_walled", "sentry_far", "lit_cube", "sparks", "gate"};
        for (const char* id : ids) {
            StageObject* object = stage->GetStageObjectById(id);
            if (!object) continue;
            int px, py;
            const bool inside = ScreenPixel(stage, frame, PositionOf(object), &px, &py);
            Say("note %s at (%.0f, %.0f) is pixel (%d, %d)%s", id, object->transform.position[0],
                object->transform.position[1], px, py, inside ? "" : " off screen");
        }
    }
    if (light_frame) {
        StageObject* cube = stage->GetStageObjectById("lit_cube");
        int px, py, count = 0;
        // The middle of the block's upper half, which the camera sees from above.
        vec3_t middle = cube ? PositionOf(cube) : vec3_t{0, 0, 0};
        middle.z -= 20.0f;
        if (cube && ScreenPixel(stage, frame, middle, &px, &py)) {
            const double sum = Brightness(frame, px, py, 3, &count);
            const int slot = f == kLightFirstFrame ? 0 : f == kLightFirstFrame + 1 ? 1 : 2;
            run.cube_light[slot] = count ? sum / count : -1.0;
        }
    }
    if (emitter_frame) {
        StageObject* sparks = stage->GetStageObjectById("sparks");
        if (!sparks) return;
        if (f == kEmitterBaseFrame) {
            run.emitter_base = frame;
            if (!ScreenPixel(stage, frame, PositionOf(sparks), &run.emitter_px, &run.emitter_py)) run.emitter_px = -1;
        } else if (run.emitter_px >= 0) {
            const int changed = ChangedPixels(run.emitter_base, frame, run.emitter_px, run.emitter_py, 12);
            run.emitter_changed_max = std::max(run.emitter_changed_max, changed);
        }
    }
}

// Each side, on its own: whether the wire shows.
void ReportArena() {
    Check("runner_follows_input", run.runner_x_at_end - run.runner_x_at_walk_start > 300.0f && run.runner_y_drift < 20.0f,
          Format("the stick walked the runner from x %.0f to x %.0f, at most %.0f off its line", run.runner_x_at_walk_start,
                 run.runner_x_at_end, run.runner_y_drift));
    Check("open_unit_sees_player", run.sight_taken && run.open_sees,
          Format("ActorAI::CanSee(open unit, runner) = %d with a clear line of sight (%d)", run.open_sees,
                 run.open_los));
    Check("walled_unit_does_not_see_player", run.sight_taken && !run.walled_los && !run.walled_sees,
          Format("ActorAI::CanSee(walled unit, runner) = %d; the stage's line of sight between them = %d",
                 run.walled_sees, run.walled_los));
    Check("open_unit_aggroes", run.open_aggro, Format("the open unit's aggro flag was set: %d", run.open_aggro));
    Check("walled_unit_does_not_aggro", !run.walled_aggro_while_hidden,
          Format("the walled unit aggroed while the wall hid the runner: %d", run.walled_aggro_while_hidden));
    Check("off_screen_unit_does_not_aggro",
          run.far_in_radius && run.far_los && run.far_always_off_screen && !run.far_aggro,
          Format("the far unit (off screen %d, runner within its aggro radius %d, line of sight %d) aggroed: %d",
                 run.far_always_off_screen, run.far_in_radius, run.far_los, run.far_aggro));
    Check("trigger_fires_on_entry",
          run.first_geometric_inside >= 0 && run.first_marker_inside >= 0 && !run.marker_inside_before_entry &&
              run.first_marker_inside - run.first_geometric_inside <= 20,
          Format("the runner reached the marker at frame %d; the marker held it from frame %d", run.first_geometric_inside,
                 run.first_marker_inside));
    Check("projectile_hits",
          !run.projectile_puids.empty() && run.projectile_damage_count > 0 && run.runner_hp_min < run.runner_hp_start,
          Format("%zu projectiles flew; %d hits on the runner; its hit points %.0f -> %.0f", run.projectile_puids.size(),
                 run.projectile_damage_count, run.runner_hp_start, run.runner_hp_min));
    Check("emitter_particles_change_pixels", run.emitter_changed_max > 8,
          Format("at most %d pixels changed around the emitter (pixel %d, %d)", run.emitter_changed_max, run.emitter_px,
                 run.emitter_py));
    Check("point_light_lights_actor", run.cube_light[0] >= 0 && run.cube_light[1] >= 0 && run.cube_light[0] > run.cube_light[1] + 6,
          Format("the cube's brightness %.1f with the lamp, %.1f without", run.cube_light[0], run.cube_light[1]));
    Check("directional_light_lights_actor",
          run.cube_light[0] >= 0 && run.cube_light[2] >= 0 && run.cube_light[0] > run.cube_light[2] + 6,
          Format("the cube's brightness %.1f with the sun, %.1f without", run.cube_light[0], run.cube_light[2]));
    Check("sound_pans_with_owner",
          run.sound_sampled_left && run.sound_sampled_right && std::fabs(run.sound_left.pan - run.sound_right.pan) > 0.1f,
          Format("the hum's pan %.3f (runner x %.0f), then %.3f (runner x %.0f); sampled %d %d",
                 run.sound_left.pan, run.runner_x_left, run.sound_right.pan, run.runner_x_right, run.sound_sampled_left,
                 run.sound_sampled_right));
}

// The run is over: the gamepad goes and the shell is asked to stop, so the program shuts down
// as usual.
void Finish() {
    Say("done");
    run.finished = true;
    DetachGamepad();
    kill(getpid(), SIGTERM);
}

void ProbeUpdate(float dt) {
    if (!run.gamepad_tried) {
        run.gamepad_tried = true;
        AttachGamepad();
    }
    if (!run.finished) {
        Stage* stage = ArenaStage();
        if (stage && !run.arena_done) {
            run.arena_frame++;
            ArenaUpdate(stage);
        }
        if (run.arena_done && !run.leave_started) {
            Steer(nullptr, 0.0f, 0.0f);
            ReportArena();
            run.leave_started = true;
            Say("note leaving the arena with %d sources playing", run.sources_playing_before_leave);
            TimelineEventOptions options;
            if (!Timeline::StartEvent("Leave", options)) Say("note the timeline has no event 'Leave'");
        } else if (run.leave_started && !ScreenManager::Instance().IsNamedScreenInStack("LoadingStage")) {
            // While the next stage loads on the task queue's thread, the stage is not read.
            Stage* main = CobaltfernFramework::Instance().main_stage;
            const bool arena_gone = !main || strstr(main->filename.c_str(), kArena) == nullptr || !main->initialised;
            if (!arena_gone) {
                if (++run.frames_waited_for_leave > kLeaveFrameLimit) {
                    Check("no_sound_after_stage_freed", false, "the arena was not freed after the timeline's 'Leave'");
                    Finish();
                }
            } else {
                if (run.frames_after_leave++ == 0) run.freed_at = std::chrono::steady_clock::now();
                // The stage's sounds, not the next screen's music (the one streamed source).
                std::vector<SourceState> playing;
                for (const SourceState& source : PlayingSources()) {
                    if (!source.streaming) playing.push_back(source);
                }
                if (run.frames_after_leave >= kSettleFrames &&
                    (playing.empty() || SecondsSince(run.freed_at) >= kSettleSeconds)) {
                    std::string list;
                    for (const SourceState& source : playing) {
                        list += Format(" #%u gain %.3f%s", source.id, source.gain,
                                       source.id == run.sound_right.id ? " (the runner's hum)" : "");
                    }
                    Check("no_sound_after_stage_freed", run.sources_playing_before_leave > 0 && playing.empty(),
                          Format("%d sources played in the arena; %zu play %.1f s after it was freed:%s",
                                 run.sources_playing_before_leave, playing.size(), SecondsSince(run.freed_at),
                                 list.c_str()));
                    Finish();
                }
            }
        }
    }
    real.Update(dt);
}

void ProbeDraw(float dt) {
    real.Draw(dt);
    if (run.finished || run.arena_done || run.arena_frame < 0) return;
    if (Stage* stage = ArenaStage()) ArenaDraw(stage);
}

dr_program_t* GetProbeDescriptor() {
    dr_program_t* program_descriptor = GetProgramDescriptor();
    real = *program_descriptor;
    program_descriptor->Update = ProbeUpdate;
    program_descriptor->Draw = ProbeDraw;
    return program_descriptor;
}

}  // namespace

int main(int argc, char** argv) {
    DRI_SetLinuxStopHandler(ScriptWatchdog::RequestStop);
    return DRI_RunLinuxShell(argc, argv, GetProbeDescriptor, "Gloomkin");
}
