// Status effects: the kinds read from their file, apply and refresh, poison payments (also
// ones that kill the target while its effects are in use), damage factors, the rules that
// refuse or lengthen an effect, the stun, the prop on the victim and the overhead icons.
#include <cmath>

#include "framework/actors/actor_animation.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "tests/framework/actors/combat_fixture.h"

namespace combat_test {

class StatusEffectTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        File("status-effects.xml",
             "<root><array id=\"a\">"
             "<node id=\"POISONED\" resistable_type=\"POISON\"/>"
             "<node id=\"PREVENT_ACTION\" object=\"actors/cube.xml\" object_scale=\"0.5\"/>"
             "<node id=\"SLOW\" resistable_type=\"COLD\" fx_interval=\"3\"/>"
             "<node id=\"SPEED\"/>"
             "<node id=\"INFLICT_DOUBLE_DAMAGE\"/>"
             "<node id=\"RECEIVE_DOUBLE_DAMAGE\"/>"
             "<node id=\"INVULNERABILITY\" require_capability=\"DAMAGE_TYPE_FIRE\"/>"
             "<node id=\"BOGUS\"/>"
             "</array></root>");
        File("status-effect-object-mapping.xml",
             "<root><array id=\"m\" type=\"actors/knight.xml\">"
             "<node from=\"actors/cube.xml\" to=\"actors/lamp.xml\"/></array></root>");
        cube_ = TypeWithKeys("actors/cube.xml", "");
        lamp_ = TypeWithKeys("actors/lamp.xml", "");
        StatusEffectType::LoadStatusEffects();
        target_ = Spawn(TypeWithKeys("actors/rat.xml", ""));
        state_ = GiveState(target_, COMBAT_KIND_UNIT);
    }

    float Dealt() const {
        float sum = 0.0f;
        for (const combat_test::Dealt& d : Rec().dealt) sum += d.amount;
        return sum;
    }

    ActorType* cube_ = nullptr;
    ActorType* lamp_ = nullptr;
    SOActor* target_ = nullptr;
    FakeState* state_ = nullptr;
};

TEST_F(StatusEffectTest, KindsComeFromTheFile) {
    EXPECT_EQ(StatusEffectType::GetTypeCount(), 8);
    const StatusEffectType* poison = StatusEffectType::GetStatusEffectType("POISONED");
    ASSERT_NE(poison, nullptr);
    EXPECT_EQ(poison->type, STATUS_EFFECT_POISONED);
    EXPECT_EQ(poison->resistable_type, 2);
    EXPECT_EQ(StatusEffectType::FindByType(STATUS_EFFECT_INVULNERABILITY)->require_capability, 2);
    EXPECT_EQ(StatusEffectType::FindByType(STATUS_EFFECT_PREVENT_ACTION)->object, cube_);
    EXPECT_FLOAT_EQ(StatusEffectType::FindByType(STATUS_EFFECT_SLOW)->fx_interval, 0.2f);  // read only with "fx"
    // An id that is no kind: its record has kind 0 and keeps the id as its name.
    EXPECT_STREQ(StatusEffectType::FindByType(0)->name.c_str(), "BOGUS");
    EXPECT_EQ(StatusEffectType::GetStatusEffectType("WHAT"), StatusEffectType::FindByType(0));
    EXPECT_EQ(LogCount("no status effect type found for id WHAT"), 1);
    EXPECT_EQ(StatusEffectType::GetStatusEffectType("FLEE"), nullptr);
    EXPECT_EQ(StatusEffectType::GetStatusEffectType(nullptr), nullptr);
    // The prop mapping swaps the object per victim type only.
    EXPECT_EQ(StatusEffectType::MapObjectType(cube_, ActorType::FindActorType("actors/knight.xml")), lamp_);
    EXPECT_EQ(StatusEffectType::MapObjectType(cube_, target_->GetActorType()), cube_);
}

TEST_F(StatusEffectTest, PoisonPaysInTicksAndTheRestAtExpiry) {
    state_->effects.Apply(target_, "POISONED", nullptr, 3.0f, 10.0f);
    for (int i = 0; i < 70; i++) state_->effects.Update(target_, 0.05f);
    ASSERT_GE(Rec().dealt.size(), 4u);
    for (size_t i = 0; i + 1 < Rec().dealt.size(); i++) {
        EXPECT_GT(Rec().dealt[i].amount, 7.0f);  // a little more than every 0.7 seconds
        EXPECT_EQ(Rec().dealt[i].target, target_);
        EXPECT_EQ(Rec().dealt[i].dealer, target_);  // no source: the victim deals it
        EXPECT_EQ(Rec().dealt[i].damage_type, 2);
    }
    EXPECT_NEAR(Dealt(), 30.0f, 1e-3f);
    EXPECT_EQ(state_->effects.Count(), 0);
}

TEST_F(StatusEffectTest, RefreshKeepsTheLongerTimeAndPaysWhatAccrued) {
    SOActor* source = Spawn(target_->GetActorType());
    StatusEffectList& list = state_->effects;
    list.Apply(target_, "POISONED", source, 3.0f, 10.0f);
    list.Update(target_, 0.5f);
    list.Apply(target_, "POISONED", nullptr, 1.0f, 5.0f);
    ASSERT_EQ(Rec().dealt.size(), 1u);
    EXPECT_FLOAT_EQ(Rec().dealt[0].amount, 5.0f);
    EXPECT_EQ(Rec().dealt[0].dealer, source);  // the effect's own source
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FLOAT_EQ(list.GetAt(0)->remaining, 2.5f);
    EXPECT_FLOAT_EQ(list.GetAt(0)->value, 10.0f);
    list.Apply(target_, "POISONED", nullptr, 4.0f, 20.0f);
    EXPECT_FLOAT_EQ(list.GetAt(0)->remaining, 4.0f);
    EXPECT_FLOAT_EQ(list.GetAt(0)->value, 20.0f);
    // A dying target's effect is paid but not lengthened.
    target_->state = ACTOR_STATE_DYING;
    list.Apply(target_, "POISONED", nullptr, 9.0f, 50.0f);
    EXPECT_FLOAT_EQ(list.GetAt(0)->remaining, 4.0f);
}

// What the target's death does to its effects: every one ends at once.
void ClearOnDeath(SOActor* target, float) {
    if (FakeState* state = StateOf(target)) state->effects.Clear(target);
}

TEST_F(StatusEffectTest, PoisonThatKillsLeavesNoRecordInUse) {
    StatusEffectList& list = state_->effects;
    list.Add(target_, StatusEffectType::FindByType(STATUS_EFFECT_POISONED), nullptr, 1.0f, 100.0f);
    list.Apply(target_, "SLOW", nullptr, 5.0f, 0.5f);
    list.Add(target_, StatusEffectType::FindByType(STATUS_EFFECT_POISONED), nullptr, 1.0f, 40.0f);
    Rec().on_dealt = ClearOnDeath;
    // Both poisons end in this update; the first payment kills and ends every effect, and
    // the second is still paid.
    list.Update(target_, 1.5f);
    ASSERT_EQ(Rec().dealt.size(), 2u);
    EXPECT_FLOAT_EQ(Dealt(), 140.0f);
    EXPECT_EQ(list.Count(), 0);
    // A refresh whose payment kills.
    list.Apply(target_, "POISONED", nullptr, 3.0f, 10.0f);
    list.Update(target_, 0.5f);
    list.Apply(target_, "POISONED", nullptr, 1.0f, 10.0f);
    EXPECT_FLOAT_EQ(Rec().dealt.back().amount, 5.0f);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(StatusEffectTest, DamageFactorsCountTheEffects) {
    StatusEffectType types[7];
    for (int kind = 1; kind <= 6; kind++) types[kind].type = kind;
    struct Case {
        std::vector<int> kinds;
        float outgoing, incoming;
    } cases[] = {
        {{}, 1, 1},
        {{3}, 2, 1},
        {{3, 3}, 3, 1},
        {{4}, 0.5f, 1},
        {{3, 4}, 1, 1},
        {{5, 6}, 1, 1},
        {{5, 5}, 1, 3},
        {{6, 6, 5}, 1, 0.5f},
        {{5, 2}, 1, 0},  // invulnerability regardless
    };
    for (const Case& c : cases) {
        StatusEffectList list;
        for (int kind : c.kinds) list.Add(nullptr, &types[kind], nullptr, 1.0f, 0.0f);
        DamageInfo out, in;
        out.amount = in.amount = 10.0f;
        list.ApplyOutgoingDamageFactor(&out);
        list.ApplyIncomingDamageFactor(&in);
        EXPECT_FLOAT_EQ(out.amount, 10.0f * c.outgoing) << c.kinds.size();
        EXPECT_FLOAT_EQ(in.amount, 10.0f * c.incoming) << c.kinds.size();
    }
}

TEST_F(StatusEffectTest, RulesRefuseOrLengthenEffects) {
    // Needs DAMAGE_TYPE_FIRE: refused until the unit has it.
    state_->effects.Apply(target_, "INVULNERABILITY", nullptr, 2.0f, 0.0f);
    EXPECT_FALSE(state_->effects.Has(STATUS_EFFECT_INVULNERABILITY));
    state_->capabilities.push_back(2);
    state_->effects.Apply(target_, "INVULNERABILITY", nullptr, 2.0f, 0.0f);
    EXPECT_TRUE(state_->effects.Has(STATUS_EFFECT_INVULNERABILITY));
    // Immune to the resistable type: refused, with the pop-up in the damage type's colour.
    DamageTypeModifier immune;
    immune.damage_type = 2;
    immune.damage_factor = 0.0f;
    immune.show_immune = 1;
    state_->immunities.Add(immune);
    state_->effects.Apply(target_, "POISONED", nullptr, 2.0f, 1.0f);
    EXPECT_FALSE(state_->effects.Has(STATUS_EFFECT_POISONED));
    ASSERT_EQ(Rec().notifications.size(), 1u);
    EXPECT_EQ(Rec().notifications[0], "IMMUNE 10,80,10");
    // Listed among the AI state's immune types.
    state_->immune_types.Add(StatusEffectType::FindByType(STATUS_EFFECT_SPEED));
    state_->effects.Apply(target_, "SPEED", nullptr, 2.0f, 1.0f);
    EXPECT_FALSE(state_->effects.Has(STATUS_EFFECT_SPEED));

    // Durations of a player victim and of a player's effects on others.
    SOActor* player = Spawn(target_->GetActorType());
    FakeState* p = GiveState(player, COMBAT_KIND_PLAYER);
    p->player_values = {{"debuff_duration_mul", 2.0f},
                        {"inspired_duration_mul", 3.0f},
                        {"status_effect_duration_mul_SLOW", 0.5f}};
    struct Case {
        SOActor* target;
        SOActor* source;
        const char* id;
        float remaining;
    } cases[] = {
        {player, nullptr, "SLOW", 2.0f},
        {player, nullptr, "INFLICT_DOUBLE_DAMAGE", 3.0f},
        {player, nullptr, "SPEED", 1.0f},
        {target_, player, "SLOW", 1.5f},
        {target_, player, "RECEIVE_DOUBLE_DAMAGE", 1.0f},
    };
    for (const Case& c : cases) {
        StatusEffectList& list = StateOf(c.target)->effects;
        list.Clear(c.target);
        list.Apply(c.target, c.id, c.source, 1.0f, 1.0f);
        ASSERT_EQ(list.Count(), 1) << c.id;
        EXPECT_FLOAT_EQ(list.GetAt(0)->remaining, c.remaining) << c.id;
    }
    float factor = 1.0f;
    state_->effects.Apply(target_, "SPEED", nullptr, 1.0f, 4.0f);  // still immune
    state_->effects.ApplySpeedFactor(&factor);
    EXPECT_FLOAT_EQ(factor, 1.0f);  // nothing slows or speeds the unit
}

TEST_F(StatusEffectTest, StunPausesTracksAndEndsWithTheEffect) {
    ActorAnimation damaged, walk, lunge;
    damaged.id = "damaged";
    walk.id = "walk";
    lunge.id = "lunge";
    lunge.category = "MOVEMENT_OVERRIDE";
    for (ActorAnimation* a : {&damaged, &walk, &lunge}) a->length = 5.0f;
    lunge.fade_out_duration = 0.05f;
    for (ActorAnimation* a : {&damaged, &walk, &lunge}) {
        ActorAnimationTrack track;
        track.Init(target_, a, 1.0f);
        track.serial = ++target_->next_track_serial;
        target_->animation_tracks.Add(std::move(track));
    }
    target_->move_speed = 3.0f;
    target_->move_speed_target = 4.0f;
    state_->effects.Apply(target_, "PREVENT_ACTION", nullptr, 1.0f, 0.0f);
    EXPECT_TRUE(target_->stunned);
    EXPECT_EQ(target_->move_speed, 0.0f);
    EXPECT_EQ(target_->move_speed_target, 0.0f);
    ASSERT_EQ(target_->animation_tracks.Count(), 2);  // the quick movement override ended
    EXPECT_TRUE(target_->animation_tracks[0].stopping);
    EXPECT_TRUE(target_->animation_tracks[1].paused);
    // A paused track keeps its position.
    const float before = target_->animation_tracks[1].position;
    target_->UpdateAnimations(0.5f);
    EXPECT_EQ(target_->FindPlayingAnimation("walk")->position, before);
    state_->effects.Update(target_, 2.0f);
    EXPECT_FALSE(target_->stunned);
    EXPECT_FALSE(target_->FindPlayingAnimation("walk")->paused);
}

TEST_F(StatusEffectTest, PropStandsOnTheVictimUntilTheEffectEnds) {
    // The victim's model reaches 40 units above it (z grows downward).
    target_->visual_bounds.min[2] = target_->transform.stage_position[2] - 40.0f;
    state_->effects.Apply(target_, "PREVENT_ACTION", nullptr, 1.0f, 0.0f);
    SOActor* prop = GetActor(state_->effects.GetAt(0)->object);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->GetActorType(), cube_);
    EXPECT_FLOAT_EQ(prop->transform.GetStageScale(), 20.0f);
    EXPECT_FLOAT_EQ(prop->transform.stage_position[0], target_->transform.stage_position[0]);
    // It dies in the update the effect runs out; the record goes in the next one.
    state_->effects.Update(target_, 1.5f);
    EXPECT_EQ(prop->state, ACTOR_STATE_DYING);
    EXPECT_EQ(state_->effects.Count(), 1);
    state_->effects.Update(target_, 0.1f);
    EXPECT_EQ(state_->effects.Count(), 0);
    // A mapped victim gets the mapping's prop.
    SOActor* knight = Spawn(TypeWithKeys("actors/knight.xml", ""));
    GiveState(knight, COMBAT_KIND_UNIT)->effects.Apply(knight, "PREVENT_ACTION", nullptr, 1.0f, 0.0f);
    EXPECT_EQ(GetActor(StateOf(knight)->effects.GetAt(0)->object)->GetActorType(), lamp_);
}

TEST_F(StatusEffectTest, RemoveEndsEveryEffectOfTheKindAtOnce) {
    StatusEffectList& list = state_->effects;
    list.Apply(target_, "PREVENT_ACTION", nullptr, 5.0f, 0.0f);
    list.Apply(target_, "SLOW", nullptr, 5.0f, 0.5f);
    list.Update(target_, 0.25f);
    EXPECT_FLOAT_EQ(list.GetElapsed(STATUS_EFFECT_SLOW), 0.25f);
    EXPECT_EQ(list.GetElapsed(STATUS_EFFECT_SPEED), -1.0f);
    SOActor* prop = GetActor(list.GetAt(0)->object);
    list.Remove(target_, STATUS_EFFECT_PREVENT_ACTION);
    EXPECT_FALSE(target_->stunned);
    EXPECT_EQ(prop->state, ACTOR_STATE_DYING);
    EXPECT_TRUE(list.Has(STATUS_EFFECT_PREVENT_ACTION));  // until the next update
    list.Update(target_, 0.1f);
    EXPECT_FALSE(list.Has(STATUS_EFFECT_PREVENT_ACTION));
    EXPECT_TRUE(list.Has(STATUS_EFFECT_SLOW));
}

struct DrawnIcon {
    float x, y, scale;
};
std::vector<DrawnIcon>& Drawn() {
    static std::vector<DrawnIcon> drawn;
    return drawn;
}
void RecordIcon(dr_bitmap_t*, const float* x, const float* y, const float*, const float* scale) {
    Drawn().push_back(DrawnIcon{*x, *y, *scale});
}

TEST_F(StatusEffectTest, IconsNewestFirstAndOverheadRow) {
    alignas(8) static char bitmaps[3][8];
    StatusEffectType* slow = StatusEffectType::FindByType(STATUS_EFFECT_SLOW);
    StatusEffectType* speed = StatusEffectType::FindByType(STATUS_EFFECT_SPEED);
    slow->icon = slow->overhead_icon = reinterpret_cast<dr_bitmap_t*>(bitmaps[0]);
    speed->icon = speed->overhead_icon = reinterpret_cast<dr_bitmap_t*>(bitmaps[1]);
    state_->effects.Apply(target_, "SLOW", nullptr, 5.0f, 1.0f);
    state_->effects.Apply(target_, "SPEED", nullptr, 5.0f, 1.0f);
    Array<dr_bitmap_t*> icons;
    state_->effects.GetIcons(&icons);
    ASSERT_EQ(icons.Count(), 2);
    EXPECT_EQ(icons[0], speed->icon);
    // Only a player's icons are drawn over it: centred, 50 apart, popping in over a third of
    // a second.
    services_.graphics->DR_Graphics_DrawBitmapRS = RecordIcon;
    Drawn().clear();
    state_->effects.Update(target_, 0.1f);
    state_->effects.DrawOverheadIcons(target_);
    EXPECT_TRUE(Drawn().empty());
    state_->kind = COMBAT_KIND_PLAYER;
    state_->effects.DrawOverheadIcons(target_);
    ASSERT_EQ(Drawn().size(), 2u);
    const float s = ScreenManager::Instance().ui_scale;
    EXPECT_FLOAT_EQ(Drawn()[1].x - Drawn()[0].x, 50.0f * s);
    EXPECT_FLOAT_EQ(Drawn()[0].y, Drawn()[1].y);
    EXPECT_FLOAT_EQ(Drawn()[0].scale, s * 0.3f * 0.7f);
    slow->icon = slow->overhead_icon = speed->icon = speed->overhead_icon = nullptr;
}

}  // namespace combat_test
