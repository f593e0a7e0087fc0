// The attack areas on the ground: how long impacts last, warnings that run out fast when their
// attacker dies or they are paused (with their end effects) and frozen ones that wait, the
// explosion ring that follows its actor's lost hit points, the number of spread effects, and
// what each shape draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/modules/attack_visualizer.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recording_graphics.h"

namespace attack_visualizer_test {

struct Spawned {
    ParticleEffect* effect;
    float x, y;
};
std::vector<Spawned>& SpawnedEffects() {
    static std::vector<Spawned> spawned;
    return spawned;
}
void RecordSpawn(ParticleEffect* effect, Stage*, const float* position) {
    SpawnedEffects().push_back({effect, position[0], position[1]});
}

// What the shapes handed to the graphics beyond the recorded slots.
struct DrawCounts {
    int quads = 0, bitmap_lines = 0, images = 0;
};
DrawCounts& Counts() {
    static DrawCounts counts;
    return counts;
}
void CountQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { Counts().quads++; }
void CountBitmapLine(dr_bitmap_t*, const float*, const float*, const dr_color_t*, const dr_color_t*, float, float) {
    Counts().bitmap_lines++;
}
void CountImage(dr_bitmap_t*, const float*, const float*, const float*, const float*) { Counts().images++; }

dr_bitmap_t& FakeBitmap() {
    static dr_bitmap_t bitmap{};
    bitmap.width = bitmap.height = 16;
    return bitmap;
}
dr_bitmap_t* GetFakeBitmap(const char*) { return &FakeBitmap(); }

class AttackVisualizerTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_DrawBitmapQuad = CountQuad;
        services_.graphics->DR_Graphics_DrawBitmapLine = CountBitmapLine;
        services_.graphics->DR_Graphics_DrawBitmapRS = CountImage;
        services_.graphics->DR_Graphics_GetBitmap = GetFakeBitmap;
        GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
        saved_grey_ = resources.bitmap_grey;
        saved_grey_vertical_ = resources.bitmap_grey_vertical;
        saved_ground_pound_ = resources.effect_ground_pound;
        resources.bitmap_grey = resources.bitmap_grey_vertical = &FakeBitmap();
        resources.effect_ground_pound = GroundPound();
        saved_combat_ = GetCombatServices();
        visualizer_.Init();
        visualizer_.spawn = RecordSpawn;
        SpawnedEffects().clear();
        Counts() = DrawCounts();
    }
    void TearDown() override {
        GetCombatServices() = saved_combat_;
        GloomkinGame::Instance().camera.camera.ClearEffects();
        GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
        resources.bitmap_grey = saved_grey_;
        resources.bitmap_grey_vertical = saved_grey_vertical_;
        resources.effect_ground_pound = saved_ground_pound_;
        SpawnedEffects().clear();
        stage_.Free();
        DRI_Program = previous_program_;
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }

    // Stand-ins for effects: only their addresses are handed on.
    static ParticleEffect* Spread() { return reinterpret_cast<ParticleEffect*>(&spread_tag_); }
    static ParticleEffect* GroundPound() { return reinterpret_cast<ParticleEffect*>(&ground_pound_tag_); }

    SOActor* Actor(float x, float y, float hit_points = 100.0f) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x;
        info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.max_hit_points = 100.0f;
        actor->attributes.hit_points = hit_points;
        return actor;
    }
    static AttackDamageArea Area(int32_t shape, float size, SOActor* attacker = nullptr) {
        AttackDamageArea area;
        area.shape = shape;
        area.size = size;
        area.start[0] = 40.0f;
        area.start[1] = 60.0f;
        area.sweep[0] = 30.0f;
        area.sweep[1] = 40.0f;
        area.attacker.Set(attacker);
        return area;
    }
    // Steps the list for the seconds in frames of dt.
    void Run(float seconds, float dt = 0.01f) {
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; i++) visualizer_.Update(dt);
    }
    int Spawned(ParticleEffect* effect) const {
        int n = 0;
        for (const struct Spawned& s : SpawnedEffects()) n += s.effect == effect ? 1 : 0;
        return n;
    }
    static int Shakes() { return GloomkinGame::Instance().camera.camera.shakes.Count(); }
    // Calls of the name recorded since the mark.
    int Recorded(const char* name) const {
        int n = 0;
        for (int i = mark_; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            n += std::string(DRI_GetRecordedGraphicsCall(i)->name) == name ? 1 : 0;
        }
        return n;
    }

    static int spread_tag_, ground_pound_tag_;
    int mark_ = 0;
    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    AttackVisualizer visualizer_;
    dr_bitmap_t* saved_grey_ = nullptr;
    dr_bitmap_t* saved_grey_vertical_ = nullptr;
    ParticleEffect* saved_ground_pound_ = nullptr;
    CombatServices saved_combat_;
};
int AttackVisualizerTest::spread_tag_ = 0;
int AttackVisualizerTest::ground_pound_tag_ = 0;

TEST_F(AttackVisualizerTest, AnImpactLastsThreeHundredFiftyMillisecondsOverItsRate) {
    const struct {
        float rate;
        float seconds;
    } cases[] = {{1.0f, 0.35f}, {2.0f, 0.175f}, {0.0f, 0.35f}};  // no rate counts as 1
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        visualizer_.Clear();
        AttackDamageArea area = Area(ATTACK_SHAPE_CIRCLE, 20.0f);
        area.speed_multiplier = c.rate;
        area.opacity = 0.4f;
        visualizer_.AddImpact(area);
        ASSERT_EQ(visualizer_.entries.Count(), 1);
        EXPECT_FLOAT_EQ(visualizer_.entries[0].area.color[3], 0.4f);
        EXPECT_EQ(visualizer_.entries[0].area.flag, 0);  // drawn in the normal pass
        Run(c.seconds - 0.02f, 0.001f);
        EXPECT_EQ(visualizer_.entries.Count(), 1);
        Run(0.03f, 0.001f);
        EXPECT_EQ(visualizer_.entries.Count(), 0);
    }
}

TEST_F(AttackVisualizerTest, AWarningRunsOutWithinAFifthOfASecondWhenItsAttackerIsLostOrItIsPaused) {
    enum What { kAlive, kDies, kDeleted, kPaused, kFrozen, kFrozenAndDeleted };
    const struct {
        const char* name;
        What what;
        bool ends_fast;
    } cases[] = {{"alive", kAlive, false},   {"dies", kDies, true},     {"deleted", kDeleted, true},
                 {"paused", kPaused, true},  {"frozen", kFrozen, false},
                 {"frozen, attacker gone", kFrozenAndDeleted, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        visualizer_.Clear();
        SpawnedEffects().clear();
        SOActor* attacker = Actor(50, 50);
        AttackDamageArea area = Area(ATTACK_SHAPE_CIRCLE, 15.0f, attacker);
        area.time_step = 2.0f;
        area.area_fx = Spread();
        area.flag_b = 0;  // no spread at start
        visualizer_.AddWarning(area);
        visualizer_.entries[0].spread_at_end = true;
        AttackDamageArea other = Area(ATTACK_SHAPE_CIRCLE, 15.0f, Actor(80, 80));
        other.time_step = 10.0f;
        visualizer_.AddWarning(other);  // someone else's
        if (c.what == kPaused) visualizer_.SetPaused(attacker, AttackVisualizer::kModeWarning, true);
        if (c.what == kFrozen || c.what == kFrozenAndDeleted) {
            visualizer_.SetFrozen(attacker, AttackVisualizer::kModeWarning, true);
        }
        visualizer_.SetPaused(attacker, AttackVisualizer::kModeNormal, true);  // another mode: no effect
        visualizer_.SetPaused(nullptr, AttackVisualizer::kModeWarning, true);  // nobody's: no effect
        if (c.what == kDies) attacker->attributes.hit_points = 0.0f;
        if (c.what == kDeleted || c.what == kFrozenAndDeleted) stage_.DeleteStageObject(attacker);
        Run(0.21f);
        ASSERT_GE(visualizer_.entries.Count(), 1);
        EXPECT_EQ(visualizer_.entries.Count(), c.ends_fast ? 1 : 2);
        // 15 x 15 / 220: one spread effect as it ends.
        EXPECT_EQ(Spawned(Spread()), c.ends_fast ? 1 : 0);
        if (c.what == kFrozen) {
            Run(5.0f);
            EXPECT_EQ(visualizer_.entries.Count(), 2);
            EXPECT_FLOAT_EQ(visualizer_.entries[0].area.progress, 0.0f);
        }
        if (c.what == kAlive) {
            Run(1.8f);
            EXPECT_EQ(visualizer_.entries.Count(), 1);  // its two seconds are up
            EXPECT_EQ(Spawned(Spread()), 1);
        }
        if (c.what != kDeleted && c.what != kFrozenAndDeleted) stage_.DeleteStageObject(attacker);
    }
}

TEST_F(AttackVisualizerTest, TheExplosionRingFollowsTheLostHitPointsAndEndsWithItsActor) {
    SOActor* barrel = Actor(50, 50);
    visualizer_.AddExplosionRing(barrel, 30.0f);
    ASSERT_EQ(visualizer_.entries.Count(), 1);
    const AttackVisualizer::Telegraph& ring = visualizer_.entries[0];
    EXPECT_EQ(ring.area.mode, AttackVisualizer::kModeFollow);
    EXPECT_TRUE(ring.area.dashed);
    EXPECT_EQ(Shakes(), 0);
    EXPECT_TRUE(SpawnedEffects().empty());
    const struct {
        float hit_points;
        float progress;
    } steps[] = {{100, 0}, {75, 0.25f}, {10, 0.9f}, {-5, 1}};
    for (const auto& s : steps) {
        barrel->attributes.hit_points = s.hit_points;
        Run(8.0f, 0.5f);  // time does not end it, past its 20 s too
        ASSERT_EQ(visualizer_.entries.Count(), 1) << s.hit_points;
        EXPECT_FLOAT_EQ(AttackVisualizer::Progress(visualizer_.entries[0]), s.progress) << s.hit_points;
    }
    stage_.SetStageObjectPosition(barrel, vec3_t{70, 40, 0});
    visualizer_.Update(0.01f);
    EXPECT_FLOAT_EQ(visualizer_.entries[0].area.start[0], 70.0f);
    EXPECT_FLOAT_EQ(visualizer_.entries[0].area.start[1], 40.0f);
    stage_.DeleteStageObject(barrel);
    visualizer_.Update(0.01f);
    EXPECT_EQ(visualizer_.entries.Count(), 0);
    EXPECT_EQ(Shakes(), 1);
    EXPECT_EQ(Spawned(GroundPound()), 4);  // 30 x 30 / 220
}

TEST_F(AttackVisualizerTest, TheSpreadCountsTheRadiusSquaredOverTwoHundredTwenty) {
    const struct {
        float radius;
        int spread;
    } cases[] = {{0, 0}, {14, 0}, {15, 1}, {21, 2}, {30, 4}, {100, 45}};
    for (const auto& c : cases) {
        SpawnedEffects().clear();
        AttackDamageArea area = Area(ATTACK_SHAPE_CIRCLE, c.radius);
        area.area_fx = Spread();
        visualizer_.Add(area);
        ASSERT_EQ(Spawned(Spread()), c.spread) << c.radius;
        for (const struct Spawned& s : SpawnedEffects()) {
            EXPECT_LE(std::hypot(s.x - 40.0f, s.y - 60.0f), c.radius + 1e-3f);
        }
    }
    // A centre effect only for impacts, at the centre; no spread without the start flag.
    SpawnedEffects().clear();
    AttackDamageArea area = Area(ATTACK_SHAPE_CIRCLE, 30.0f);
    area.impact_fx = GroundPound();
    area.area_fx = Spread();
    area.flag_b = 0;
    visualizer_.Add(area);
    EXPECT_TRUE(SpawnedEffects().empty());
    visualizer_.AddImpact(area);
    ASSERT_EQ(SpawnedEffects().size(), 1u);
    EXPECT_EQ(SpawnedEffects()[0].x, 40.0f);
}

TEST_F(AttackVisualizerTest, EachShapeDrawsItsOwnPartsInItsOwnPass) {
    const struct {
        const char* name;
        int32_t shape;
        bool dashed, image, developer_only;
        bool quads;
        int rects, bitmap_lines, lines, images, pushes;
    } cases[] = {
        {"circle", ATTACK_SHAPE_CIRCLE, false, false, false, true, 0, 0, 0, 0, 0},
        {"dashed circle", ATTACK_SHAPE_CIRCLE, true, false, false, true, 0, 0, 0, 0, 0},
        {"circle with image", ATTACK_SHAPE_CIRCLE, false, true, false, true, 0, 0, 0, 1, 0},
        {"square", ATTACK_SHAPE_BOX, false, false, false, false, 1, 4, 0, 0, 0},
        {"sector", ATTACK_SHAPE_CONE, false, false, false, true, 0, 2, 0, 0, 0},
        {"sweep", ATTACK_SHAPE_CIRCLE_SWEEP, false, false, false, true, 1, 0, 0, 0, 1},
        // 50 long: dashes every 5 units on four edges.
        {"dashed sweep", ATTACK_SHAPE_CIRCLE_SWEEP, true, false, false, true, 1, 40, 0, 0, 1},
        {"developer circle", ATTACK_SHAPE_CIRCLE, false, false, true, true, 0, 0, 0, 0, 0},
        {"developer square", ATTACK_SHAPE_BOX, false, false, true, false, 0, 0, 4, 0, 0},
        {"developer sector", ATTACK_SHAPE_CONE, false, false, true, true, 0, 2, 0, 0, 0},
        {"developer sweep", ATTACK_SHAPE_CIRCLE_SWEEP, false, false, true, true, 0, 0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        visualizer_.Clear();
        AttackDamageArea area = Area(c.shape, 20.0f);
        area.dashed = c.dashed ? 1 : 0;
        area.ring_bm = c.image ? &FakeBitmap() : nullptr;
        area.flag = c.developer_only ? 1 : 0;
        area.time_step = 1.0f;
        area.progress = 0.5f;
        visualizer_.Add(area);
        visualizer_.Add(Area(c.shape, 0.0f));  // no size: never drawn
        for (bool pass : {!c.developer_only, c.developer_only}) {
            mark_ = DRI_GetRecordedGraphicsCallCount();
            Counts() = DrawCounts();
            visualizer_.Draw(pass);
            const bool own = pass == c.developer_only;
            EXPECT_EQ(Counts().quads > 0, own && c.quads);
            EXPECT_EQ(Recorded("DrawRect"), own ? c.rects : 0);
            EXPECT_EQ(Counts().bitmap_lines, own ? c.bitmap_lines : 0);
            EXPECT_EQ(Recorded("DrawLine"), own ? c.lines : 0);
            EXPECT_EQ(Counts().images, own ? c.images : 0);
            EXPECT_EQ(Recorded("PushWorldTransform"), own ? c.pushes : 0);
            EXPECT_EQ(Recorded("PushWorldTransform"), Recorded("PopWorldTransform"));
        }
    }
    // The drawing ends in opaque white.
    EXPECT_FLOAT_EQ(DRI_GetRecordingGraphicsState()->color.a, 1.0f);
}

}  // namespace attack_visualizer_test
