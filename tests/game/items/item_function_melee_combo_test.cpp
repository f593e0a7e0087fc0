// The melee combo on a small stage with a real player: the per-step lists, step queueing by
// press and by auto-queue marks, the cut or blended change of steps, the turn before a step
// and the last step's damage multiplier.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/ai/actor_ai_base.h"
#include "game/items/gx_item.h"
#include "game/items/item_function_melee_combo.h"
#include "game/items/item_type.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFrame = 0.125f;  // exact in binary: positions add up without rounding

vec3_t& Aim() {
    static vec3_t aim{0, 0, 0};
    return aim;
}

// A 1-second attack animation with an "action" moment at its middle.
std::string Step(const std::string& id, const std::string& extra = "") {
    return "<node id=\"" + id + "\" category=\"ATTACK\" forced_animation_length_in_seconds=\"1\" "
           "fade_in_duration=\"0.2\" fade_out_duration=\"0.2\" event_0_trigger_time=\"0.5\" event_0_id=\"action\" " +
           extra + "/>";
}

// The most recent attack track of the actor, or null.
ActorAnimationTrack* LatestAttack(SOActor* actor) {
    for (int i = actor->animation_tracks.Count() - 1; i >= 0; i--) {
        ActorAnimationTrack& track = actor->animation_tracks[i];
        if (track.animation && std::string(track.animation->category.c_str()) == "ATTACK") return &track;
    }
    return nullptr;
}

std::string Id(const ActorAnimationTrack* track) {
    return track && track->animation ? track->animation->id.c_str() : "";
}

float Degrees(float radians) {
    float degrees = radians * 180.0f / kPi;
    while (degrees < -180.0f) degrees += 360.0f;
    while (degrees > 180.0f) degrees -= 360.0f;
    return degrees;
}

}  // namespace

class MeleeComboTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        Aim() = vec3_t{0, 0, 0};
        GetCombatServices().get_player_aim_direction = [](SOActor*) { return Aim(); };
        player_ = SpawnPlayer(100, 100, PlayerType(Step("c0") + Step("c1") + Step("c2") + Step("other") +
                                                   Step("light", "tags=\"ANIMATION_CANCELABLE\"")));
        item_.owner.Set(player_);
    }
    void TearDown() override {
        combo_.reset();
        item_.owner.Set(nullptr);
        Aim() = vec3_t{0, 0, 0};
        PlayerAITest::TearDown();
    }

    // The player's combo over the steps c0, c1, c2 with these text key values and the float
    // "hit_buffer_time_threshold".
    GXItemFunctionMeleeCombo& Combo(const std::vector<std::pair<const char*, const char*>>& keys, float threshold = 0,
                                    bool primary = true) {
        ItemFunctionDescription description;
        description.is_primary = primary ? 1 : 0;
        description.func = "MELEE_COMBO";
        description.animations = "c0,c1,c2";
        for (float damage : {10.0f, 20.0f, 30.0f}) {
            description.damages.Add(damage);
            description.knockbacks.Add(0.0f);
            description.knockback_from_circle_center.Add(1);
            description.stagger_muls.Add(1.0f);
            description.damages_inc_per_level.Add(0.0f);
            description.damage_types.Add(0);
        }
        for (const auto& key : keys) description.key_values.SetKeyValueString(key.first, key.second);
        description.key_values.SetKeyValueFloat("hit_buffer_time_threshold", threshold);
        combo_.reset(new GXItemFunctionMeleeCombo(&item_));
        combo_->Init(description);
        combo_->ResolveAnimations(player_);
        return *combo_;
    }

    // One frame: the combo's update, then the animations advance.
    void Frame() {
        combo_->Update(player_, &player_->intent, kFrame);
        player_->UpdateAnimations(kFrame);
    }
    // Frames until no attack plays (at most 10 s); the ids of the attack tracks that started
    // on the way, each with the facing in degrees it started with and "+" when a further step
    // was queued at its start.
    std::string RunOut() {
        std::string started;
        uint32_t serial = LatestAttack(player_) ? LatestAttack(player_)->serial : 0;
        for (int frame = 0; frame < 80 && LatestAttack(player_); frame++) {
            Frame();
            const ActorAnimationTrack* track = LatestAttack(player_);
            if (!track || track->serial == serial) continue;
            serial = track->serial;
            started += std::string(started.empty() ? "" : " ") + Id(track) + "@" +
                       std::to_string(static_cast<int>(std::lround(Facing()))) + (combo_->IsBusy() ? "+" : "");
        }
        return started;
    }
    // Plays the animation and moves it to the fraction of its length.
    ActorAnimationTrack* PlayAt(const char* id, float progress) {
        ActorAnimationTrack* track = player_->PlayAnimation(id);
        if (track) track->position = progress * track->GetLength();
        return track;
    }
    float Facing() const { return Degrees(player_->transform.GetStageAngle()); }
    void Face(float degrees) { stage_.SetStageObjectAngle(player_, degrees * kPi / 180.0f); }

    // A unit of 100 hit points at distance from the player in the direction (degrees).
    SOActor* UnitAt(float degrees, float distance) {
        const std::string name = "actors/combo_unit" + std::to_string(types_++) + ".xml";
        const std::string collider =
            "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"10\"/>"
            "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
        const std::string attributes =
            "<node id=\"max_hit_points\" value=\"100\"/><node id=\"actor_flags\" value=\"SOLID\"/>";
        ActorType* type = TypeWith(name, new ActorAIBase("Base"), collider, attributes);
        const float a = degrees * kPi / 180.0f;
        SOActor* unit = Spawn(type, ACTOR_FLAG_ALIVE, 100 + distance * std::cos(a), 100 + distance * std::sin(a));
        unit->state = ACTOR_STATE_ALIVE;
        State(unit)->actor_kind = ACTOR_KIND_UNIT;
        return unit;
    }

    SOActor* player_ = nullptr;
    GXItem item_;
    std::unique_ptr<GXItemFunctionMeleeCombo> combo_;
    int types_ = 0;
};

TEST_F(MeleeComboTest, PerStepListsTakeOneEntryPerAnimationWithTheirDefaults) {
    Face(90);
    GXItemFunctionMeleeCombo& combo = Combo({{"ranges", "50,60"},
                                             {"arcs", "0.5,,0.25"},
                                             {"offsets", "10"},
                                             {"off_angles", "90,-45"},
                                             {"autoaims", ",0.5"},
                                             {"sweep_radii", "1,2,3,4"},
                                             {"auto_queues", "TRUE,yes,1"}},
                                            0.25f);
    const struct {
        float range, cone_cos, angle, sweep, autoaim;
        uint8_t auto_queue;
        vec3_t offset;
    } rows[] = {{50, 0.5f, kPi / 2, 1, 1, 1, {0, 10, 0}},
                {60, 0, -kPi / 4, 2, 0.5f, 0, {0, 0, 0}},
                {0, 0.25f, 0, 3, 1, 1, {0, 0, 0}},
                {0, 0, 0, 0, 1, 0, {0, 0, 0}}};  // past the steps: the defaults
    EXPECT_FLOAT_EQ(combo.hit_buffer_time_threshold, 0.25f);
    ASSERT_EQ(combo.ranges.Count(), 3);
    for (const Array<float>* list :
         {&combo.arcs, &combo.offsets, &combo.off_angles, &combo.autoaims, &combo.sweep_radii}) {
        EXPECT_EQ(list->Count(), 3);
    }
    ASSERT_EQ(combo.auto_queues.Count(), 3);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(combo.GetRange(i), rows[i].range);
        EXPECT_FLOAT_EQ(combo.GetConeCos(i), rows[i].cone_cos);
        EXPECT_FLOAT_EQ(combo.GetAngleOffset(i), rows[i].angle);
        EXPECT_FLOAT_EQ(combo.GetSweepRadius(i), rows[i].sweep);
        const vec3_t offset = combo.GetOffset(player_, i);
        EXPECT_NEAR(offset.x, rows[i].offset.x, 1e-4f);
        EXPECT_NEAR(offset.y, rows[i].offset.y, 1e-4f);
        EXPECT_NEAR(offset.z, rows[i].offset.z, 1e-4f);
        if (i < 3) {
            EXPECT_FLOAT_EQ(combo.autoaims[i], rows[i].autoaim);
            EXPECT_EQ(combo.auto_queues[i], rows[i].auto_queue);
        }
    }
    EXPECT_FLOAT_EQ(combo.GetRange(-1), 0.0f);
}

TEST_F(MeleeComboTest, APressLateEnoughQueuesTheNextStepWhichStartsAtTheStepsEnd) {
    const struct {
        float progress;
        int32_t queued;
        const char* started;  // the steps started after the press, with their facing
    } rows[] = {{0.5f, -1, ""}, {0.7f, 1, "c1@90"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.progress);
        GXItemFunctionMeleeCombo& combo = Combo({}, 0.6f);
        Face(0);
        Aim() = vec3_t{1, 0, 0};
        combo.Attack(player_);
        ActorAnimationTrack* step0 = LatestAttack(player_);
        ASSERT_NE(step0, nullptr);
        EXPECT_EQ(Id(step0), "c0");
        EXPECT_EQ(combo.queued_step, -1);
        step0->position = row.progress;
        combo.Attack(player_);
        EXPECT_EQ(combo.queued_step, row.queued);
        EXPECT_EQ(combo.IsBusy(), row.queued >= 0);
        // A queued step cuts the current one at its end instead of fading it out.
        EXPECT_FLOAT_EQ(step0->fade_out_duration, row.queued >= 0 ? 0.0f : 0.2f);
        // Pressed steps face the aim at their start.
        Aim() = vec3_t{0, 1, 0};
        const uint32_t serial = step0->serial;
        Frame();
        Frame();
        EXPECT_EQ(LatestAttack(player_)->serial, serial);  // still step 0, at 0.95
        EXPECT_EQ(RunOut(), row.started);
        EXPECT_EQ(combo.queued_step, -1);
    }
}

TEST_F(MeleeComboTest, PressesThatQueueNothing) {
    const struct {
        const char* name;
        const char* playing;  // the attack playing at the press
        int32_t queued_before;
    } rows[] = {{"last step", "c2", -1}, {"foreign attack", "other", -1}, {"step already queued", "c0", 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GXItemFunctionMeleeCombo& combo = Combo({}, 0.6f);
        ActorAnimationTrack* track = PlayAt(row.playing, 0.9f);
        ASSERT_NE(track, nullptr);
        const uint32_t serial = track->serial;
        combo.queued_step = row.queued_before;
        combo.Attack(player_);
        EXPECT_EQ(combo.queued_step, row.queued_before);
        EXPECT_FALSE(combo.blend_next);
        EXPECT_EQ(LatestAttack(player_)->serial, serial);
        EXPECT_FALSE(LatestAttack(player_)->stopping);
        EXPECT_FLOAT_EQ(LatestAttack(player_)->fade_out_duration, 0.2f);
        combo.Reset();
        EXPECT_FALSE(combo.IsBusy());
        player_->StopAllAnimations();
    }
}

TEST_F(MeleeComboTest, APressDuringAnInterruptibleAttackStartsTheComboAfresh) {
    GXItemFunctionMeleeCombo& combo = Combo({}, 0.6f);
    PlayAt("light", 0.2f);
    combo.Attack(player_);
    ActorAnimationTrack* light = player_->FindPlayingAnimation("light");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->stopping);
    EXPECT_EQ(Id(LatestAttack(player_)), "c0");
    EXPECT_EQ(combo.queued_step, -1);
}

TEST_F(MeleeComboTest, AutoQueuedStepsRunOnFromOnePressKeepingTheFacing) {
    const struct {
        const char* auto_queues;
        const char* started;
    } rows[] = {{"1,1,0", "c1@0+ c2@0"},
                // A mark on the last step has no step to run on to.
                {"1,1,1", "c1@0+ c2@0"},
                {"1,0,0", "c1@0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.auto_queues);
        GXItemFunctionMeleeCombo& combo = Combo({{"auto_queues", row.auto_queues}});
        Face(90);
        Aim() = vec3_t{1, 0, 0};
        combo.Attack(player_);
        EXPECT_EQ(Id(LatestAttack(player_)), "c0");
        EXPECT_NEAR(Facing(), 0.0f, 1e-3f);
        EXPECT_EQ(combo.queued_step, 1);
        Aim() = vec3_t{0, 1, 0};  // the aim moves on; auto-queued steps ignore it
        EXPECT_EQ(RunOut(), row.started);
        EXPECT_EQ(combo.queued_step, -1);
        EXPECT_FALSE(combo.IsBusy());
    }
}

TEST_F(MeleeComboTest, AStepQueuedOnAFadingTrackBlendsInElseTheTrackIsCut) {
    const struct {
        float progress;    // reached by playing: from 0.8 on the step fades out by itself
        bool blend;
        float fade_out;    // of step 0 after the press
        float fade_in;     // of step 1 when it starts
    } rows[] = {{0.75f, false, 0.0f, 0.2f}, {0.875f, true, 0.2f, 0.1f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.progress);
        GXItemFunctionMeleeCombo& combo = Combo({}, 0.6f);
        combo.Attack(player_);
        ActorAnimationTrack* step0 = LatestAttack(player_);
        while (step0->position < row.progress) Frame();
        EXPECT_EQ(step0->stopping, row.blend);
        combo.Attack(player_);
        EXPECT_EQ(combo.queued_step, 1);
        EXPECT_EQ(combo.blend_next, row.blend);
        EXPECT_FLOAT_EQ(step0->fade_out_duration, row.fade_out);
        const uint32_t serial = step0->serial;
        while (LatestAttack(player_) && LatestAttack(player_)->serial == serial) Frame();
        ActorAnimationTrack* step1 = LatestAttack(player_);
        ASSERT_NE(step1, nullptr);
        EXPECT_EQ(Id(step1), "c1");
        EXPECT_FLOAT_EQ(step1->fade_in_duration, row.fade_in);
        EXPECT_FALSE(combo.blend_next);
        player_->StopAllAnimations();
    }
}

TEST_F(MeleeComboTest, AutoAimTurnsTowardsATargetWithinTheStepsDot) {
    // autoaims 0.5: up to 60 degrees off the aim; without aim input any direction counts.
    const struct {
        float target_degrees, distance;
        bool aiming;  // along +x
        float facing;
    } rows[] = {{50, 50, true, 50},  {-55, 50, true, -55}, {70, 50, true, 0},
                {50, 150, true, 0},  {170, 50, false, 170}, {-100, 90, false, -100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.target_degrees << " at " << row.distance);
        GXItemFunctionMeleeCombo& combo = Combo({{"autoaims", "0.5"}, {"ranges", "100"}});
        SOActor* unit = UnitAt(row.target_degrees, row.distance);
        Face(0);
        Aim() = row.aiming ? vec3_t{1, 0, 0} : vec3_t{0, 0, 0};
        combo.Attack(player_);
        EXPECT_NEAR(Facing(), row.facing, 0.5f);
        player_->StopAllAnimations();
        stage_.DeleteStageObject(unit);
    }
}

TEST_F(MeleeComboTest, OnlyThePrimarysLastStepTakesTheLastComboMultiplier) {
    AI(player_)->player_data.stat_modifiers.SetKeyValueFloat("last_combo_damage_mul", 2.5f);
    const struct {
        bool primary;
        float damages[3];
    } rows[] = {{true, {10, 20, 75}}, {false, {10, 20, 30}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.primary);
        GXItemFunctionMeleeCombo& combo = Combo({}, 0, row.primary);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(combo.GetDamage(i), row.damages[i]) << i;
    }
    // Without player data the owner has no multiplier.
    item_.owner.Set(UnitAt(0, 50));
    EXPECT_FLOAT_EQ(Combo({}).GetDamage(2), 30.0f);
}

}  // namespace actor_test
