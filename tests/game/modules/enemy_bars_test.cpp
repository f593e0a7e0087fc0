// The boss and enemy bars: which actors get a record, the floating numbers (summed within a
// frame per damage type, placed side by side, at most eight), a killed enemy's bar draining and
// staying while its numbers rise, a boss row kept three seconds off screen, and the row places.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/modules/enemy_bars.h"
#include "game/modules/gloomkin_game.h"
#include "framework/ui/ui_comp.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recording_graphics.h"

namespace enemy_bars_test {

const int32_t kFire = 1;
const int32_t kCold = 6;

class EnemyBarsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        previous_frame_ = g_renderer_frame_number;
        g_renderer_frame_number = 1000;
        obstacles_.group_id = 7;
        previous_obstacles_ = Resources().friend_group_obstacles;
        Resources().friend_group_obstacles.SetGroup(&obstacles_);
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        previous_font_ = Resources().font_small;
    }
    void TearDown() override {
        enemies_.Clear();
        bosses_.Clear();
        Resources().font_small = previous_font_;
        Resources().friend_group_obstacles = previous_obstacles_;
        g_renderer_frame_number = previous_frame_;
        for (SOActor* actor : actors_) {
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        stage_.Free();
        DRI_Program = previous_program_;
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }
    static GloomkinResourceCache& Resources() { return GloomkinGame::Instance().resources; }

    // A combatant of the kind with full hit points, drawn this frame.
    SOActor* Actor(int32_t kind, float hit_points = 100.0f) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.actor_flags |= ACTOR_FLAG_FRIEND_OR_FOE;
        actor->attributes.hit_points = actor->attributes.max_hit_points = hit_points;
        actor->last_drawn_frame = g_renderer_frame_number;
        actors_.push_back(actor);
        return actor;
    }
    // Steps both lists by dt for the seconds, the actors still drawn each frame when asked.
    void Run(float seconds, float dt = 0.05f, SOActor* keep_drawn = nullptr) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            g_renderer_frame_number++;
            if (keep_drawn) keep_drawn->last_drawn_frame = g_renderer_frame_number;
            enemies_.Update(&stage_, dt);
            bosses_.Update(&stage_, dt);
        }
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    std::vector<SOActor*> actors_;
    uint32_t previous_frame_ = 0;
    FriendGroup obstacles_;
    ActorFriendGroup previous_obstacles_;
    dr_font_t* previous_font_ = nullptr;
    EnemyBarList enemies_;
    BossBarList bosses_;
};

TEST_F(EnemyBarsTest, SeenLivingFoesGetTheirKindOfBar) {
    struct Case {
        const char* name;
        int32_t kind;
        bool boss;
        bool obstacle;
        float hit_points;  // of 100
        bool drawn;
        bool friend_or_foe;
        bool enemy_bar;
        bool boss_bar;
    } cases[] = {
        {"unit", ACTOR_KIND_UNIT, false, false, 100, true, true, true, false},
        {"boss", ACTOR_KIND_UNIT, true, false, 100, true, true, false, true},
        {"player", ACTOR_KIND_PLAYER, false, false, 100, true, true, false, false},
        {"dead", ACTOR_KIND_UNIT, false, false, 0, true, true, false, false},
        {"not drawn lately", ACTOR_KIND_UNIT, false, false, 100, false, true, false, false},
        {"no friend or foe", ACTOR_KIND_UNIT, false, false, 100, true, false, false, false},
        {"undamaged obstacle", ACTOR_KIND_BREAKABLE, false, true, 100, true, true, false, false},
        {"damaged obstacle", ACTOR_KIND_BREAKABLE, false, true, 60, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SOActor* actor = Actor(c.kind);
        if (c.boss) actor->tags.AddTag("BOSS");
        if (c.obstacle) actor->attributes.friend_group.SetGroup(&obstacles_);
        actor->attributes.hit_points = c.hit_points;
        if (!c.friend_or_foe) actor->attributes.actor_flags &= ~ACTOR_FLAG_FRIEND_OR_FOE;
        if (!c.drawn) actor->last_drawn_frame = g_renderer_frame_number - 11;
        enemies_.Update(&stage_, 0.0f);
        bosses_.Update(&stage_, 0.0f);
        EXPECT_EQ(enemies_.Contains(actor), c.enemy_bar);
        EXPECT_EQ(bosses_.Find(actor) != nullptr, c.boss_bar);
        enemies_.Clear();
        bosses_.Clear();
        actor->attributes.actor_flags &= ~ACTOR_FLAG_FRIEND_OR_FOE;  // out of the later cases
    }
}

TEST_F(EnemyBarsTest, FloatingNumbersSumWithinAFrameAndLineUpToTheRight) {
    struct Hit {
        float amount;
        int32_t type;
        float after;  // seconds stepped after the hit
    };
    struct Number {
        float amount;
        int32_t type;
        bool right_of_previous;
    };
    struct Case {
        const char* name;
        std::vector<Hit> hits;
        std::vector<Number> numbers;
    } cases[] = {
        {"same type in a frame", {{10, kFire, 0}, {5, kFire, 0}}, {{15, kFire, false}}},
        {"another type", {{10, kFire, 0}, {7, kCold, 0}}, {{10, kFire, false}, {7, kCold, true}}},
        {"same type a frame later", {{10, kFire, 0.05f}, {5, kFire, 0}}, {{10, kFire, false}, {5, kFire, true}}},
        {"after the newest has risen", {{10, kFire, 0.7f}, {5, kCold, 0}}, {{10, kFire, false}, {5, kCold, false}}},
        {"healing", {{-20, 0, 0}}, {{-20, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SOActor* actor = Actor(ACTOR_KIND_UNIT);
        EnemyBarList::Bar* bar = enemies_.Add(actor);
        for (const Hit& hit : c.hits) {
            enemies_.NotifyChange(actor, hit.amount, hit.type, true);
            if (hit.after > 0) Run(hit.after, hit.after, actor);
        }
        ASSERT_EQ(bar->number_count, static_cast<int>(c.numbers.size()));
        for (int i = 0; i < bar->number_count; i++) {
            EXPECT_FLOAT_EQ(bar->numbers[i].amount, c.numbers[i].amount) << i;
            EXPECT_EQ(bar->numbers[i].damage_type, c.numbers[i].type) << i;
            if (c.numbers[i].right_of_previous) {
                EXPECT_GT(bar->numbers[i].offset, bar->numbers[i - 1].offset) << i;
            } else {
                EXPECT_EQ(bar->numbers[i].offset, 0.0f) << i;
            }
        }
        enemies_.Clear();
    }
}

TEST_F(EnemyBarsTest, ANinthNumberIsDroppedAndAnUntrackedActorGetsNone) {
    SOActor* actor = Actor(ACTOR_KIND_UNIT);
    SOActor* untracked = Actor(ACTOR_KIND_UNIT);
    EnemyBarList::Bar* bar = enemies_.Add(actor);
    for (int32_t type = 1; type <= 9; type++) enemies_.NotifyChange(actor, 1.0f, type, true);
    ASSERT_EQ(bar->number_count, EnemyBarList::kMaxNumbers);
    EXPECT_EQ(bar->numbers[7].damage_type, 8);
    enemies_.NotifyChange(untracked, 1.0f, kFire, true);
    EXPECT_FALSE(enemies_.Contains(untracked));
}

TEST_F(EnemyBarsTest, TheChangeRefreshesTheBarFromTheActor) {
    SOActor* actor = Actor(ACTOR_KIND_UNIT, 200);
    EnemyBarList::Bar* bar = enemies_.Add(actor);
    EXPECT_EQ(bar->hit_points.displayed, 200.0f);
    EXPECT_EQ(bar->hit_points.width, 140.0f);  // 200 x 0.2 + 100
    actor->attributes.hit_points = -5.0f;
    enemies_.NotifyChange(actor, 205.0f, kFire, false);
    EXPECT_EQ(bar->hit_points.target, 0.0f);
    EXPECT_EQ(bar->number_count, 0);
}

TEST_F(EnemyBarsTest, AKilledEnemysBarDrainsAndStaysUntilItsNumbersHaveRisen) {
    SOActor* actor = Actor(ACTOR_KIND_UNIT);
    Run(1.0f, 0.05f, actor);
    EnemyBarList::Bar* bar = enemies_.Find(actor);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->alpha, 1.0f);
    actor->attributes.hit_points = 0.0f;
    enemies_.NotifyChange(actor, 100.0f, kFire, true);
    Run(0.5f);
    ASSERT_TRUE(enemies_.Contains(actor));
    EXPECT_EQ(bar->alpha, 0.0f);
    EXPECT_EQ(bar->hit_points.target, 0.0f);
    EXPECT_LT(bar->hit_points.displayed, 100.0f);
    Run(1.0f);  // the number is 1.5 s old: 0.9 of its rise
    EXPECT_TRUE(enemies_.Contains(actor));
    Run(0.25f);
    EXPECT_FALSE(enemies_.Contains(actor));
}

// The first record in the list whose actor handle still names the actor.
EnemyBarList::Bar* ScanForBar(const EnemyBarList& list, const SOActor* actor) {
    for (EnemyBarList::Bar* bar : list.bars) {
        if (actor && GetActor(bar->actor) == actor) return bar;
    }
    return nullptr;
}

// Finding a record gives the list's own answer through every change of the list: records added,
// an actor deleted and a new one made at its address, both records fading out (the newer first:
// the old one keeps its number rising), records faded out from the middle of the list, the list
// cleared.
TEST_F(EnemyBarsTest, FindingARecordAnswersAsTheListInItsOrderDoes) {
    std::vector<SOActor*> known;
    auto ExpectListAnswers = [&](const char* when) {
        for (SOActor* actor : known) {
            EXPECT_EQ(enemies_.Find(actor), ScanForBar(enemies_, actor)) << when;
            EXPECT_EQ(enemies_.Contains(actor), ScanForBar(enemies_, actor) != nullptr) << when;
        }
        EXPECT_EQ(enemies_.Find(nullptr), nullptr) << when;
    };
    for (int i = 0; i < 4; i++) known.push_back(Actor(ACTOR_KIND_UNIT));
    for (SOActor* actor : known) enemies_.Add(actor);
    ExpectListAnswers("added");
    // The second actor takes a hit, then is deleted; the next actor made takes its address.
    SOActor* deleted = known[1];
    enemies_.NotifyChange(deleted, 10.0f, kFire, true);
    delete deleted->ai_state;
    deleted->ai_state = nullptr;
    actors_.erase(std::find(actors_.begin(), actors_.end(), deleted));
    stage_.DeleteStageObject(deleted);
    ExpectListAnswers("deleted");
    SOActor* reborn = Actor(ACTOR_KIND_UNIT);
    EXPECT_EQ(reborn, deleted);  // the pool hands the freed slot out again
    ExpectListAnswers("made at the old address");
    EnemyBarList::Bar* reborn_bar = enemies_.Add(reborn);
    ExpectListAnswers("its record added beside the old one");
    EXPECT_EQ(enemies_.Find(reborn), reborn_bar);
    // The new actor and the third die; their records and the old one fade out.
    reborn->attributes.hit_points = 0.0f;
    known[2]->attributes.hit_points = 0.0f;
    for (int frame = 0; frame < 60; frame++) {
        Run(0.05f, 0.05f);
        ExpectListAnswers("fading");
    }
    EXPECT_EQ(enemies_.bars.Count(), 2);
    EXPECT_EQ(enemies_.Find(reborn), nullptr);
    EXPECT_EQ(enemies_.Find(known[2]), nullptr);
    EXPECT_NE(enemies_.Find(known[3]), nullptr);
    enemies_.Clear();
    ExpectListAnswers("cleared");
    EXPECT_FALSE(enemies_.Contains(known[0]));
}

TEST_F(EnemyBarsTest, ABossOffScreenKeepsItsRowThreeSecondsThenFades) {
    SOActor* boss = Actor(ACTOR_KIND_UNIT);
    boss->tags.AddTag("BOSS");
    boss->key_values.SetKeyValueString("name", "Gravewarden");
    Run(1.0f, 0.25f, boss);
    ASSERT_NE(bosses_.Find(boss), nullptr);
    EXPECT_STREQ(bosses_.Find(boss)->name.c_str(), "Gravewarden");
    EXPECT_EQ(bosses_.Find(boss)->alpha, 1.0f);
    EXPECT_FALSE(enemies_.Contains(boss));
    boss->last_drawn_frame = g_renderer_frame_number - 20;  // off screen from now on
    Run(3.0f, 0.25f);
    ASSERT_NE(bosses_.Find(boss), nullptr);
    EXPECT_EQ(bosses_.Find(boss)->alpha, 1.0f);
    Run(0.25f, 0.25f);
    ASSERT_NE(bosses_.Find(boss), nullptr);
    EXPECT_EQ(bosses_.Find(boss)->alpha, 0.25f);
    Run(0.25f, 0.25f);
    EXPECT_EQ(bosses_.Find(boss), nullptr);
}

TEST_F(EnemyBarsTest, ABossRowKeepsItsPlaceUntilAnotherBossIsAdded) {
    SOActor* first = Actor(ACTOR_KIND_UNIT);
    SOActor* second = Actor(ACTOR_KIND_UNIT);
    bosses_.Add(first);
    bosses_.Add(second);
    first->attributes.hit_points = 0.0f;
    Run(3.0f, 0.05f, second);
    ASSERT_EQ(bosses_.bars.Count(), 1);
    EXPECT_EQ(bosses_.bars[0]->row_index, 1);
    EXPECT_NEAR(bosses_.bars[0]->row_position, 1.0f, 0.01f);
    bosses_.Add(Actor(ACTOR_KIND_UNIT));
    EXPECT_EQ(bosses_.bars[0]->row_index, 0);
    EXPECT_EQ(bosses_.bars[1]->row_index, 1);
}

// The texts drawn since the last reset, each with its x, oldest first.
std::vector<std::pair<std::string, float>> DrawnTexts() {
    std::vector<std::pair<std::string, float>> texts;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (std::string(call->name) == "DrawText") texts.emplace_back(call->text, call->values[0]);
    }
    return texts;
}

TEST_F(EnemyBarsTest, TheOverlaysShowTheNumbersNewestFirstAndTheBossNameOverItsShadow) {
    Resources().font_small = reinterpret_cast<dr_font_t*>(&obstacles_);  // any font: the fake only records
    UIComp comp;
    comp.width = 300.0f;
    SOActor* enemy = Actor(ACTOR_KIND_UNIT);
    SOActor* boss = Actor(ACTOR_KIND_UNIT);
    boss->tags.AddTag("BOSS");
    boss->key_values.SetKeyValueString("name", "Gravewarden");
    Run(1.0f, 0.25f, boss);
    enemy->last_drawn_frame = g_renderer_frame_number;
    enemies_.NotifyChange(enemy, 25.0f, kFire, true);
    enemies_.NotifyChange(enemy, -10.0f, 0, true);

    DRI_ResetRecordingGraphics();
    enemies_.Draw(&comp, &stage_);
    const std::vector<std::pair<std::string, float>> numbers = DrawnTexts();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].first, "+10");
    EXPECT_EQ(numbers[1].first, "25");
    EXPECT_GT(numbers[0].second, numbers[1].second);  // the later number stands to the right

    DRI_ResetRecordingGraphics();
    bosses_.Draw(&comp);
    const std::vector<std::pair<std::string, float>> names = DrawnTexts();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], std::make_pair(std::string("Gravewarden"), 6.0f));  // the shadow, 2 pixels off
    EXPECT_EQ(names[1], std::make_pair(std::string("Gravewarden"), 4.0f));
}

TEST(EnemyBarNumberTextSizeTest, LargeHitsGrowUpToTwice) {
    struct Case {
        float amount;
        float ui_scale;
        float size;
    } cases[] = {{0, 1, 0.75f}, {50, 1, 1.125f}, {300, 1, 1.5f}, {-20, 2, 1.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(EnemyBarNumberTextSize(c.amount, c.ui_scale), c.size) << c.amount;
}

}  // namespace enemy_bars_test
