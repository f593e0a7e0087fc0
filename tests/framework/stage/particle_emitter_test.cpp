// Particle emitters on a stage, against in-memory effect files and a fake bitmap service:
// emission timing and limits, copying, pre-simulation, radius and bounds, the editor's preview
// restart and the stage's per-frame update and game-start preparation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/data_exports.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_links.h"
#include "framework/stage/particle_random.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

dr_bitmap_t g_bitmap{};
dr_bitmap_t* AnyBitmap(const char*) { return &g_bitmap; }
dr_bitmap_t* LoadAnyBitmap(const char*, int) { return &g_bitmap; }
void ReleaseBitmap(dr_bitmap_t*) {}

// Two still, long-lived particles per emission; a spray of ten that scatter.
const char kStill[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"DEFAULT\">"
    "<node class=\"BITMAP\" bitmaps=\"p.png\" number_of_particles=\"2\" "
    "age_to_die=\"100\" move_speed=\"0\"/></array></root>";
const char kSpray[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"DEFAULT\">"
    "<node class=\"BITMAP\" bitmaps=\"p.png\" number_of_particles=\"10\" "
    "age_to_die=\"1;3\" move_speed=\"20;80\" move_angle_spread=\"180\"/></array></root>";

class ParticleEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        test_support::UseMemoryFiles(engine_);
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_GetBitmap = AnyBitmap;
        graphics->DR_Graphics_LoadBitmap = LoadAnyBitmap;
        graphics->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        Put("effects/still.xml", kStill);
        Put("effects/spray.xml", kSpray);
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.CreateSettings();
        for (EngineSetting setting : {SETTING_update_renderer, SETTING_draw_particles}) {
            framework.setting_handles[setting] = settings_.SetKeyValueBoolean(std::to_string(setting).c_str(), true);
        }
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(8, 8, false, 2);
        Stage::SetActive(&stage_);
        test_support::ClearMessages();
    }
    void TearDown() override {
        Stage::SetActive(nullptr);
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        ParticleEffectManager::Clear();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_update_renderer] = nullptr;
        framework.setting_handles[SETTING_draw_particles] = nullptr;
        framework.DestroySettings();
    }
    static void Put(const std::string& path, const char* text) {
        std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
        test_support::MemoryFiles().files[path] = text;
    }
    SOParticleEmitter* Emitter(float x, float y, const char* effect, float interval) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_PARTICLE_EMITTER;
        info.position[0] = x;
        info.position[1] = y;
        SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(emitter, false);
        emitter->SetEffectAndInterval(effect ? ParticleEffectManager::GetEffect(effect) : nullptr, interval);
        return emitter;
    }
    // Particle positions relative to the emitter, with their ages.
    static std::vector<std::vector<float>> Particles(const SOParticleEmitter* emitter) {
        std::vector<std::vector<float>> out;
        const float* at = emitter->transform.stage_position;
        for (const Particle* p = emitter->particle_system->bitmap_pool->live_head; p; p = p->next) {
            out.push_back({p->position[0] - at[0], p->position[1] - at[1], p->position[2] - at[2], p->age});
        }
        return out;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    Stage stage_;
};

TEST_F(ParticleEmitterTest, EmitsAtMostOncePerUpdateWhenTheTimerReachesTheInterval) {
    struct Case {
        const char* what;
        float interval;
        bool with_minimum;  // through SetEmitInterval
        float step;
        const char* counts;  // the emit count after each update
    } cases[] = {
        {"0.5 in steps of 0.2: the third update", 0.5f, false, 0.2f, "00112"},
        {"a step longer than two intervals", 0.5f, false, 1.3f, "123"},
        {"an interval of 0 emits every update", 0.0f, false, 0.001f, "1234"},
        {"a set interval is at least 1/60 s", 0.001f, true, 0.01f, "0112"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SOParticleEmitter* emitter = Emitter(10, 10, "effects/still.xml", 0.5f);
        if (c.with_minimum) {
            emitter->SetEmitInterval(c.interval);
        } else {
            emitter->SetEffectAndInterval(emitter->effect, c.interval);
        }
        std::string counts;
        for (size_t i = 0; c.counts[i]; i++) {
            emitter->Update(c.step);
            counts += static_cast<char>('0' + emitter->emit_count);
        }
        EXPECT_EQ(c.counts, counts);
        EXPECT_EQ(2 * emitter->emit_count, emitter->particle_system->GetParticleCount());
        stage_.DeleteStageObject(emitter);
    }
}

TEST_F(ParticleEmitterTest, TheEmissionLimitStopsEmittingAndCopyingKeepsTheCount) {
    SOParticleEmitter* source = Emitter(10, 10, "effects/still.xml", 0.0f);
    source->number_of_times_to_emit = 3;
    source->particle_spawn_alpha = 0.25f;
    for (int i = 0; i < 6; i++) source->Update(0.1f);
    EXPECT_EQ(3, source->emit_count);
    EXPECT_EQ(6, source->particle_system->GetParticleCount());  // the particles keep living

    SOParticleEmitter* copy = Emitter(50, 50, nullptr, 0.5f);
    copy->emit_count = 1;
    copy->emit_timer = 0.3f;
    copy->CopyFrom(source);
    EXPECT_EQ(source->effect, copy->effect);
    EXPECT_EQ(0.0f, copy->emit_interval);
    EXPECT_EQ(3, copy->number_of_times_to_emit);
    EXPECT_EQ(0.25f, copy->particle_spawn_alpha);
    EXPECT_EQ(0.0f, copy->emit_timer);
    EXPECT_EQ(1, copy->emit_count);
    EXPECT_GE(copy->particle_system->GetPoolCapacity(PARTICLE_CLASS_BITMAP), 2);
    copy->Update(0.1f);
    copy->Update(0.1f);
    copy->Update(0.1f);
    EXPECT_EQ(3, copy->emit_count);
}

TEST_F(ParticleEmitterTest, PrewarmTakesStepsOfAtMostATenthOrAHalfOfThat) {
    struct Case {
        float interval;
        float seconds;
        int64_t steps;
    } cases[] = {{0.5f, 10.0f, 200}, {0.05f, 10.0f, 100}, {0.0f, 2.0f, 20}, {0.5f, 0.05f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        SCOPED_TRACE(c.seconds);
        SOParticleEmitter* emitter = Emitter(10, 10, "effects/still.xml", c.interval);
        // One emission on the first step; its two particles are then stepped every step.
        emitter->number_of_times_to_emit = 1;
        emitter->emit_timer = c.interval;
        const int64_t before = g_particles_updated;
        emitter->Prewarm(c.seconds);
        EXPECT_EQ(2 * c.steps, g_particles_updated - before);
        EXPECT_EQ(c.steps > 0 ? 1 : 0, emitter->emit_count);
        stage_.DeleteStageObject(emitter);
    }
    // With an interval of 0.05 every step of 0.1 s emits, but only once.
    SOParticleEmitter* fast = Emitter(10, 10, "effects/still.xml", 0.05f);
    fast->Prewarm(10.0f);
    EXPECT_EQ(100, fast->emit_count);
}

TEST_F(ParticleEmitterTest, TheRadiusCoversTheParticlesAndNeverFallsBelowTen) {
    // An effect without a file has no lists: emissions are counted, no particle is made.
    SOParticleEmitter* empty = Emitter(100, 100, "effects/missing.xml", 0.1f);
    empty->Update(0.2f);
    EXPECT_EQ(1, empty->emit_count);
    EXPECT_EQ(0, empty->particle_system->GetParticleCount());
    EXPECT_EQ(10.0f, empty->visibility_radius);
    // Without particles the bounds are the sphere of the system's radius around the emitter.
    EXPECT_EQ(100.0f, empty->bounds[0]);
    EXPECT_EQ(empty->bounds[3], empty->bounds[7] - 100.0f);

    SOParticleEmitter* spray = Emitter(300, 300, "effects/spray.xml", 0.1f);
    spray->Prewarm(1.0f);
    spray->Update(0.05f);
    ASSERT_GT(spray->particle_system->GetParticleCount(), 0);
    EXPECT_GT(spray->visibility_radius, 10.0f);
    EXPECT_FLOAT_EQ(spray->particle_system->GetRadiusAround(spray->transform.stage_position), spray->bounds[3]);
    float box[6];
    spray->particle_system->GetBounds(box);
    for (int i = 0; i < 6; i++) EXPECT_EQ(box[i], spray->bounds[4 + i]);
}

TEST_F(ParticleEmitterTest, MovingAnEmitterInTheEditorRestartsTheSamePreview) {
    SOParticleEmitter* emitter = Emitter(200, 200, "effects/spray.xml", 0.5f);
    for (int i = 0; i < 7; i++) emitter->Update(0.3f);
    // Outside the editor a move keeps the emitter going.
    const int running = emitter->emit_count;
    stage_.SetStageObjectPosition(emitter, vec3_t{210, 200, 0});
    EXPECT_EQ(running, emitter->emit_count);

    stage_.stage_editor_open = true;
    stage_.SetStageObjectPosition(emitter, vec3_t{250, 260, 0});
    // Ten seconds at once from a fresh count: 200 steps of 0.05 s, an emission every 0.5 s.
    EXPECT_GE(emitter->emit_count, 19);
    EXPECT_LE(emitter->emit_count, 20);
    const std::vector<std::vector<float>> first = Particles(emitter);
    ASSERT_FALSE(first.empty());
    ParticleRand();  // other draws in between change nothing
    stage_.SetStageObjectPosition(emitter, vec3_t{400, 100, 0});
    const std::vector<std::vector<float>> second = Particles(emitter);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++) {
        for (int k = 0; k < 4; k++) EXPECT_NEAR(first[i][k], second[i][k], 0.01f);
    }
    stage_.stage_editor_open = false;
}

TEST_F(ParticleEmitterTest, TheFrameUpdatesOnlyEmittersTheActiveCameraSees) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_CAMERA;
    SOCamera* camera = static_cast<SOCamera*>(stage_.CreateStageObject(info));
    stage_.FinishStageObjectCreation(camera, false);
    camera->SetPerspective(10.0f, 5000.0f, 1.0f, 1.5f);
    camera->LookAt(vec3_t{0, 0, -1000}, vec3_t{0, 0, 0}, vec3_t{0, -1, 0});
    camera->UpdateProjection(0.0f);
    stage_.SetActiveCamera(camera);
    SOParticleEmitter* seen = Emitter(0, 0, "effects/still.xml", 0.0f);
    SOParticleEmitter* away = Emitter(60000, 0, "effects/still.xml", 0.0f);
    stage_.UpdateFrame(0.1f);
    stage_.UpdateFrame(0.1f);
    EXPECT_EQ(2, seen->emit_count);
    EXPECT_EQ(0, away->emit_count);
    // Emitters do not run in the simulation step.
    stage_.Step(0.1f);
    EXPECT_EQ(2, seen->emit_count);
    // A started game in the editor holds them.
    stage_.stage_editor_open = true;
    stage_.game_started = true;
    stage_.UpdateFrame(0.1f);
    EXPECT_EQ(2, seen->emit_count);
    stage_.stage_editor_open = false;
    stage_.game_started = false;
}

TEST_F(ParticleEmitterTest, PreparingForAGamePrewarmsEveryEmitterWithAnEffect) {
    SOParticleEmitter* with_effect = Emitter(40, 40, "effects/still.xml", 0.5f);
    SOParticleEmitter* without = Emitter(80, 80, nullptr, 0.5f);
    stage_.PrepareParticleEmitters();
    // Two seconds of emission every 0.5 s from a random phase: three or four emissions.
    EXPECT_GE(with_effect->emit_count, 3);
    EXPECT_LE(with_effect->emit_count, 4);
    EXPECT_EQ(0, without->emit_count);
    bool logged = false;
    for (const test_support::RecordedMessage& message : test_support::RecordedMessageList()) {
        if (message.text.rfind("Preparing particle emitters took ", 0) == 0) logged = true;
    }
    EXPECT_TRUE(logged);
}

TEST_F(ParticleEmitterTest, TheShippedEmitterStageReadsItsKeys) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/res/stages/emitters.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.LoadFromXmlMemory(xml.data(), xml.size(), "stages/emitters.xml"));
    struct Case {
        const char* id;
        const char* effect;
        float interval, alpha;
        int32_t times;
    } cases[] = {{"chimney", "effects/chimney-smoke.xml", 0.4f, 0.7f, -1},
                 {"torch_left", "effects/torch-sparks.xml", 0.1f, 1.0f, -1},
                 {"burst_once", "effects/hit-sparks.xml", 1.0f, 1.0f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SOParticleEmitter* emitter =
            static_cast<SOParticleEmitter*>(stage_.GetStageObjectByTypeAndId(SO_TYPE_PARTICLE_EMITTER, c.id));
        ASSERT_NE(nullptr, emitter);
        ASSERT_NE(nullptr, emitter->effect);
        EXPECT_STREQ(c.effect, emitter->effect->file_name.c_str());
        EXPECT_FLOAT_EQ(c.interval, emitter->emit_interval);
        EXPECT_FLOAT_EQ(c.alpha, emitter->particle_spawn_alpha);
        EXPECT_EQ(c.times, emitter->number_of_times_to_emit);
        // Every effect the stage names ships with the project.
        EXPECT_TRUE(std::ifstream(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + c.effect).good());
    }
}

}  // namespace
