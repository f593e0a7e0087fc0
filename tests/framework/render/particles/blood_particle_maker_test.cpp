// The hit spray by spill kind, against an in-memory settings file and a fake bitmap service:
// which kinds register, how many particles a hit makes at each detail level, the hit effects
// and the particles' settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/data/data_exports.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/damage_sound_settings.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

dr_bitmap_t g_spray{};
dr_bitmap_t g_hit{};
// "missing.png" does not load; "hit.png" is the hit effect's; anything else is the spray's.
dr_bitmap_t* GetBitmap(const char* name) {
    if (strcmp(name, "missing.png") == 0) return nullptr;
    return strcmp(name, "hit.png") == 0 ? &g_hit : &g_spray;
}
dr_bitmap_t* LoadBitmap(const char* name, int) { return GetBitmap(name); }
void ReleaseBitmap(dr_bitmap_t*) {}

const char kSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>"
    "<array id=\"BLOOD\" bitmap=\"blood.png\" life_time=\"2\" scale_multiplier=\"2\" "
    "hit_effect=\"effects/hit.xml\"></array>"
    "<array id=\"SPARKS\" bitmap=\"spark.png\" line_length=\"8\" blend_mode=\"additive\" "
    "hit_effect=\"effects/hit.xml\"></array>"
    "<array id=\"GREENBLOOD\" bitmap=\"green.png\" blend_mode=\"ADDITIVE\" speed_multiplier=\"0\"></array>"
    "<array id=\"DUST\" bitmap=\"missing.png\"></array>"
    "<array id=\"CYANBLOOD\" life_time=\"1\"></array>"
    "</root>";
const char kHitEffect[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"DEFAULT\">"
    "<node class=\"BITMAP\" bitmaps=\"hit.png\" number_of_particles=\"1\" "
    "age_to_die=\"5\" move_speed=\"0\"/></array></root>";

class BloodParticleMakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        test_support::UseMemoryFiles(engine_);
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_GetBitmap = GetBitmap;
        graphics->DR_Graphics_LoadBitmap = LoadBitmap;
        graphics->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        Put(BloodParticleMaker::kSettingsFile, kSettings);
        Put("effects/hit.xml", kHitEffect);
        DataManager::GetProgramInstance().UnloadDatabaseByName(BloodParticleMaker::kSettingsFile);
        CobaltfernFramework::Instance().CreateSettings();
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(8, 8, false, 2);
        Stage::SetActive(&stage_);
        source_ = Actor(100, 300);
        victim_ = Actor(300, 300);
        victim_->height = 40.0f;
        maker_.LoadKinds();
    }
    void TearDown() override {
        ParticleEffectManager::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
        Stage::SetActive(nullptr);
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        ParticleEffectManager::Clear();
        DataManager::GetProgramInstance().UnloadDatabaseByName(BloodParticleMaker::kSettingsFile);
        CobaltfernFramework::Instance().DestroySettings();
    }
    static void Put(const std::string& path, const char* text) {
        std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
        test_support::MemoryFiles().files[path] = text;
    }
    SOActor* Actor(float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x;
        info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        return actor;
    }
    // Live particles of the stage's global system with that bitmap.
    int Count(const dr_bitmap_t* bitmap) const {
        int count = 0;
        for (const Particle* p = stage_.particle_system->bitmap_pool->live_head; p; p = p->next) {
            if (static_cast<const BitmapParticle*>(p)->bitmap == bitmap) count++;
        }
        return count;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    BloodParticleMaker maker_;
    SOActor* source_ = nullptr;
    SOActor* victim_ = nullptr;
};

TEST_F(BloodParticleMakerTest, OnlyKindsWithAnArrayAndABitmapRegister) {
    struct Case {
        const char* name;
        int32_t id;
    } cases[] = {{"BLOOD", 1}, {"SPARKS", 6}, {"GREENBLOOD", 2}, {"DUST", 0},  // its bitmap does not load
                 {"CYANBLOOD", 0},                                              // no "bitmap"
                 {"STRAW", 0},  {"blood", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(c.id, maker_.GetKindId(c.name));
    }
    // Registration order is the fixed order of the kinds.
    ASSERT_EQ(3, maker_.GetKinds().Count());
    EXPECT_STREQ("BLOOD", maker_.GetKinds()[0].name.c_str());
    EXPECT_STREQ("GREENBLOOD", maker_.GetKinds()[1].name.c_str());
    EXPECT_STREQ("SPARKS", maker_.GetKinds()[2].name.c_str());
    // A lower-case blend mode is NORMAL; the defaults fill what an array leaves out.
    EXPECT_EQ(1, maker_.FindKind(6)->blend_mode);
    EXPECT_EQ(2, maker_.FindKind(2)->blend_mode);
    EXPECT_EQ(3.0f, maker_.FindKind(6)->life_time);
    EXPECT_EQ(nullptr, maker_.FindKind(2)->hit_effect);
    // The kinds left out are named in the log.
    int logged = 0;
    for (const test_support::RecordedMessage& message : test_support::RecordedMessageList()) {
        if (message.text.find("DUST") != std::string::npos || message.text.find("CYANBLOOD") != std::string::npos) {
            logged++;
        }
    }
    EXPECT_EQ(2, logged);
}

TEST_F(BloodParticleMakerTest, AHitSpraysByHitPointsKillingAndDetailLevel) {
    struct Case {
        const char* what;
        const char* kind;
        int32_t kind_id;
        float hit_points, damage;
        int32_t level;
        int spray;        // both loops
        int hit_effects;  // -1: not checked (lower levels thin the effect)
    } cases[] = {
        {"40 hp hit for 10: base raised to 20", "BLOOD", 1, 40, 10, PARTICLE_DETAIL_DEFAULT, 20 + 4, 2},
        {"a killing hit sprays ten times as many", "BLOOD", 1, 40, 40, PARTICLE_DETAIL_DEFAULT, 200 + 40, 2},
        {"killing at LOW", "BLOOD", 1, 40, 40, PARTICLE_DETAIL_LOW, 20 + 4, -1},
        {"killing at MEDIUM", "BLOOD", 1, 40, 40, PARTICLE_DETAIL_MEDIUM, 40 + 8, -1},
        {"1000 hp: base clamped to 100", "BLOOD", 1, 1000, 10, PARTICLE_DETAIL_DEFAULT, 100 + 20, 2},
        {"LOW thins a normal hit to a tenth", "BLOOD", 1, 40, 10, PARTICLE_DETAIL_LOW, 2 + 0, -1},
        {"BLOOD without damage: no hit effect", "BLOOD", 1, 40, 0, PARTICLE_DETAIL_DEFAULT, 20 + 4, 0},
        {"SPARKS without damage: the hit effect all the same", "SPARKS", 6, 40, 0, PARTICLE_DETAIL_DEFAULT, 20 + 4, 2},
        {"an unregistered kind makes nothing", "DUST", 4, 40, 10, PARTICLE_DETAIL_DEFAULT, 0, 0},
        // Hit points beyond any whole number are clamped before they are converted.
        {"hit points of 1e30", "BLOOD", 1, 1e30f, 10, PARTICLE_DETAIL_DEFAULT, 100 + 20, 2},
        {"hit points that are not a number", "BLOOD", 1, std::nanf(""), 10, PARTICLE_DETAIL_DEFAULT, 20 + 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_.particle_system->Clear();
        ParticleEffectManager::SetDetailLevel(c.level);
        victim_->attributes.hit_points = c.hit_points;
        maker_.MakeHitParticles(source_, victim_, 0, c.kind_id, c.damage);
        EXPECT_EQ(c.spray, Count(&g_spray));
        if (c.hit_effects >= 0) {
            EXPECT_EQ(c.hit_effects, Count(&g_hit));
        }
    }
}

TEST_F(BloodParticleMakerTest, SprayParticlesFlyAwayFromTheSourceWithTheKindsSettings) {
    victim_->attributes.hit_points = 40;
    maker_.MakeHitParticles(source_, victim_, 0, 6, 10);  // SPARKS, from the west
    int first_loop_east = 0, spray = 0;
    for (const Particle* p = stage_.particle_system->bitmap_pool->live_head; p; p = p->next) {
        const BitmapParticle* quad = static_cast<const BitmapParticle*>(p);
        if (quad->bitmap != &g_spray) {
            // The hit effect lands at the actor, lifted by its height.
            EXPECT_FLOAT_EQ(300.0f, p->position[0]);
            EXPECT_FLOAT_EQ(-40.0f, p->position[2]);
            continue;
        }
        spray++;
        EXPECT_FLOAT_EQ(-30.0f, p->position[2]);
        EXPECT_EQ(PARTICLE_COLLIDE_TO_GROUND | PARTICLE_ROTATION_FOLLOWS_VELOCITY, p->flags);
        EXPECT_EQ(Particle::POINT, p->lighting_mode);
        EXPECT_EQ(StandardCurves::CurveFadeInHoldOut(), p->alpha_curve);
        EXPECT_EQ(1, p->blend_mode);
        EXPECT_EQ(8.0f, quad->line_length);
        EXPECT_EQ(0.2f, p->dampening);
        EXPECT_EQ(0.0f, p->restitution);
        EXPECT_EQ(0.8f, p->gravity_multiplier);
        EXPECT_GE(p->age_to_die, 3.0f);
        EXPECT_LE(p->age_to_die, 3.6f);
        EXPECT_LE(std::fabs(p->angular_velocity[2]), 200.0f);
        if (p->velocity[0] > 0.0f) first_loop_east++;
    }
    EXPECT_EQ(24, spray);
    // The 20 particles of the fanned loop all head east (the 4 slow ones may go anywhere).
    EXPECT_GE(first_loop_east, 20);
}

TEST_F(BloodParticleMakerTest, TheSweepBendsTheSprayAcrossTheBurst) {
    // Zero random spread: with cone 0 the direction is the heading turned by f x sweep.
    float direction[3];
    BloodParticleMaker::ConeDirection(0.0f, 0.0f, 0.0f, 0.0f, direction);
    EXPECT_NEAR(1.0f, direction[0], 1e-6f);
    EXPECT_NEAR(0.0f, direction[1], 1e-6f);
    BloodParticleMaker::ConeDirection(0.0f, 0.0f, 0.5f, -2.0f, direction);
    EXPECT_NEAR(std::cos(1.0f), direction[0], 1e-6f);
    EXPECT_NEAR(std::sin(1.0f), direction[1], 1e-6f);
}

// ---- Hit feedback. ----

dr_sound_t g_hit_sound{};
int g_sounds = 0;
dr_sound_t* LoadSound(const char*) { return &g_hit_sound; }
uint64_t PlaySound(dr_sound_t*, float, float, float) { return static_cast<uint64_t>(++g_sounds); }
void StopChannelWithFade(uint64_t, float) {}

struct ShownNumber {
    SOActor* actor;
    std::string text;
    float rgba[4];
};
std::vector<ShownNumber> g_numbers;
int g_overlays = 0;
void RecordNumber(SOActor* actor, const char* text, const float rgba[4]) {
    g_numbers.push_back({actor, text, {rgba[0], rgba[1], rgba[2], rgba[3]}});
}
void RecordOverlay(float seconds, float value) {
    EXPECT_FLOAT_EQ(seconds, 0.2f);
    EXPECT_FLOAT_EQ(value, 1.0f);
    g_overlays++;
}

class HitFeedbackTest : public BloodParticleMakerTest {
protected:
    void SetUp() override {
        BloodParticleMakerTest::SetUp();
        Put("damagesounds-settings.xml",
            "<?xml version=\"1.0\"?>\n<root><array id=\"DEFAULT\" IMPACT_TYPE_HP=\"sfx/hit\"/></root>");
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_LoadSound = LoadSound;
        audio->DR_Audio_PlaySound = PlaySound;
        audio->DR_Audio_StopChannelWithFade = StopChannelWithFade;
        g_hit_sound.duration = 10.0f;  // long enough to play where the listener does not hear it
        g_sounds = 0;
        g_numbers.clear();
        g_overlays = 0;
        maker_.InitHitFeedback();
        maker_.hooks.show_damage_number = RecordNumber;
        maker_.hooks.start_hit_overlay = RecordOverlay;
        victim_->state = ACTOR_STATE_ALIVE;
        victim_->attributes.hit_points = 40;
    }
    void TearDown() override {
        maker_.ShutdownHitFeedback();
        DamageSoundSettings::Clear();
        DataManager::GetProgramInstance().UnloadDatabaseByName("damagesounds-settings.xml");
        BloodParticleMakerTest::TearDown();
    }
    DamageInfo Hit(float amount, float shield, bool continuous, int32_t type = 0) {
        DamageInfo hit;
        hit.amount = amount;
        hit.shield_absorbed = shield;
        hit.no_dodge = continuous ? 1 : 0;
        hit.damage_type = type;
        hit.target.Set(victim_);
        return hit;
    }
};

TEST_F(HitFeedbackTest, TheBloodOptionHoldsBackOnlyTheBloodKindsAndEveryHitSounds) {
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    struct Case {
        int blood;  // -1: the option is not set
        int32_t kind_id;
        int spray;
    } cases[] = {{-1, 1, 24}, {1, 1, 24}, {0, 1, 0}, {0, 2, 0}, {0, 6, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind_id);
        SCOPED_TRACE(c.blood);
        settings.RemoveKeyValue("blood");
        if (c.blood >= 0) settings.SetKeyValueBoolean("blood", c.blood == 1);
        stage_.particle_system->Clear();
        g_sounds = 0;
        maker_.OnHit(source_, victim_, 0, c.kind_id, Hit(10, 0, false));
        EXPECT_EQ(c.spray, Count(&g_spray));
        EXPECT_EQ(1, g_sounds);
    }
}

TEST_F(HitFeedbackTest, SpillKindsAreKnownByTheirExactNames) {
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {{"BLOOD", 1}, {"CYANBLOOD", 7}, {"DUST", 4}, {"STRAW", 5}, {"ORANGEBLOOD", 3},
                 {"blood", 0}, {"MUD", 0},      {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.value, maker_.GetSpillKind(c.name)) << (c.name ? c.name : "null");
    maker_.ShutdownHitFeedback();
    EXPECT_EQ(0, maker_.GetSpillKind("BLOOD"));
}

TEST_F(HitFeedbackTest, ANumberShowsAtOnceInTheColoursOfItsParts) {
    const struct {
        float damage, shield;
        const char* text;  // null: nothing shown
        bool yellow;
    } cases[] = {{12, 5, "5 |#FF0000|+12", true}, {0, 5, "5", true}, {12, 0, "12", false}, {0, 0, nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        SCOPED_TRACE(c.shield);
        g_numbers.clear();
        g_overlays = 0;
        maker_.OnPlayerDamaged(Hit(c.damage, c.shield, false));
        // The overlay starts whether a number shows or not.
        EXPECT_EQ(1, g_overlays);
        ASSERT_EQ(g_numbers.size(), c.text ? 1u : 0u);
        if (!c.text) continue;
        EXPECT_EQ(g_numbers[0].actor, victim_);
        EXPECT_EQ(g_numbers[0].text, c.text);
        EXPECT_FLOAT_EQ(g_numbers[0].rgba[0], 1.0f);
        EXPECT_FLOAT_EQ(g_numbers[0].rgba[1], c.yellow ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(g_numbers[0].rgba[2], 0.0f);
        EXPECT_FLOAT_EQ(g_numbers[0].rgba[3], 1.0f);
    }
}

TEST_F(HitFeedbackTest, ContinuousHitsAddUpAndShowOnceTheyStop) {
    maker_.OnPlayerDamaged(Hit(3, 0, true));
    maker_.UpdateDamageNumbers(0.5f);
    maker_.OnPlayerDamaged(Hit(4, 0, true));
    maker_.OnPlayerDamaged(Hit(9, 0, true, 5));  // another damage kind has its own number
    EXPECT_EQ(2, maker_.pending_numbers.Count());
    maker_.UpdateDamageNumbers(0.75f);
    EXPECT_TRUE(g_numbers.empty());  // 0.8 s after the second hit have not passed
    maker_.UpdateDamageNumbers(0.1f);
    ASSERT_EQ(2u, g_numbers.size());
    std::vector<std::string> texts = {g_numbers[0].text, g_numbers[1].text};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"7", "9"}));
    EXPECT_EQ(0, maker_.pending_numbers.Count());
    EXPECT_EQ(3, g_overlays);
}

TEST_F(HitFeedbackTest, APendingNumberShowsAtTheNextUpdateOnceItsActorIsOutOfPlay) {
    const struct {
        const char* what;
        int32_t state;
        float hit_points;
        bool deleted;
        size_t shown;
    } cases[] = {{"dying", ACTOR_STATE_DYING, 40, false, 1},
                 {"no health", ACTOR_STATE_ALIVE, 0, false, 1},
                 {"gone: nothing to show it over", ACTOR_STATE_ALIVE, 40, true, 0},
                 {"still fighting", ACTOR_STATE_ALIVE, 40, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        victim_ = Actor(300, 300);
        victim_->state = ACTOR_STATE_ALIVE;
        victim_->attributes.hit_points = 40;
        g_numbers.clear();
        maker_.pending_numbers.Clear();
        maker_.OnPlayerDamaged(Hit(6, 0, true));
        victim_->state = c.state;
        victim_->attributes.hit_points = c.hit_points;
        if (c.deleted) stage_.DeleteStageObject(victim_);
        maker_.UpdateDamageNumbers(0.01f);
        EXPECT_EQ(c.shown, g_numbers.size());
        EXPECT_EQ(c.shown == 0 && !c.deleted ? 1 : 0, maker_.pending_numbers.Count());
    }
}

TEST_F(BloodParticleMakerTest, TheShippedSettingsRegisterTheirKindsWithOurBitmaps) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + BloodParticleMaker::kSettingsFile);
    std::stringstream text;
    text << in.rdbuf();
    Put(BloodParticleMaker::kSettingsFile, text.str().c_str());
    DataManager::GetProgramInstance().UnloadDatabaseByName(BloodParticleMaker::kSettingsFile);
    maker_.LoadKinds();
    for (const char* name : {"BLOOD", "DUST", "SPARKS"}) EXPECT_NE(0, maker_.GetKindId(name)) << name;
    EXPECT_EQ(2, maker_.FindKind(maker_.GetKindId("SPARKS"))->blend_mode);
    EXPECT_NE(nullptr, maker_.FindKind(maker_.GetKindId("SPARKS"))->hit_effect);
    // Every kind names a bitmap the project ships.
    DMArray* array = nullptr;
    for (const BloodParticleMaker::KindName& kind : BloodParticleMaker::kKinds) {
        array = DataManager::GetProgramInstance().GetArray(BloodParticleMaker::kSettingsFile, kind.name);
        if (!array) continue;
        const std::string bitmap = array->GetAttribute("bitmap");
        EXPECT_TRUE(std::ifstream(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + bitmap).good()) << bitmap;
    }
}

}  // namespace
