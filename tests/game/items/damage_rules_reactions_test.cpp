// The damage rules' reactions on a small stage: hit directions, the units' flinch and death,
// the commands the other units hear, the player's hit feedback, knockback and projectiles.
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/root_services.h"
#include "framework/render/particles/damage_effects.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "game/items/damage_rules.h"
#include "game/modules/achievements_module.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hit_feedback_hooks.h"
#include "game/modules/vibrator_module.h"
#include "game/saves/player_data.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/modules/cached_actors.h"

namespace actor_test {

namespace {

// A game AI whose state has the kind (a unit's is a UnitAIState); a unit's damage handler
// calls the unit reaction first, as the game's unit AI does.
class ReactionAI : public ActorAIBase {
public:
    explicit ReactionAI(int32_t actor_kind) : ActorAIBase("Reaction"), kind(actor_kind) {}
    ActorAI* Clone() const override { return new ReactionAI(*this); }
    void OnAllocateActor(SOActor* actor) override {
        ActorAIBase::OnAllocateActor(actor);
        if (kind == ACTOR_KIND_UNIT) {
            delete actor->ai_state;
            actor->ai_state = new UnitAIState();
        } else if (GloomkinAIState* state = GetState(actor)) {
            state->actor_kind = kind;
        }
    }
    void OnTakeDamage(DamageInfo* damage) override {
        if (kind == ACTOR_KIND_UNIT) DamageRules::OnUnitDamaged(damage);
        ActorAIBase::OnTakeDamage(damage);
    }
    int32_t kind;
};

std::vector<SOActor*>& Alerted() {
    static std::vector<SOActor*> alerted;
    return alerted;
}

// The damage numbers the hit feedback showed, as texts.
std::vector<std::string>& Numbers() {
    static std::vector<std::string> numbers;
    return numbers;
}

std::string Animation(const std::string& id, const std::string& extra = "") {
    return "<node id=\"" + id + "\" category=\"misc\" wrap_mode=\"LOOP\" forced_animation_length_in_seconds=\"2\" " +
           extra + "/>";
}

}  // namespace

class DamageReactionsTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        RegisterGameCommandWordTable();  // "enemy_damaged", "player_damaged"
        Alerted().clear();
        saved_buttons_ = ControllerButtons::Global();
        DamageRules::Services().alert_unit = [](SOActor* unit) { Alerted().push_back(unit); };
        // The game's hit overlay; the numbers are recorded instead of floating.
        InstallHitFeedbackHooks();
        Numbers().clear();
        DamageEffects::GetMaker().hooks.show_damage_number = [](SOActor*, const char* text, const float*) {
            Numbers().push_back(text);
        };
        prevent_action_.type = STATUS_EFFECT_PREVENT_ACTION;
    }
    void TearDown() override {
        DamagerThingManager::Clear();
        DamageRules::Services() = DamageRulesServices();
        ControllerButtons::Global() = saved_buttons_;
        StopMotors();
        RemoveHitFeedbackHooks();
        DamageEffects::GetMaker().pending_numbers.Clear();
        Numbers().clear();
        GameCameraCore::Instance().camera.ClearEffects();
        CobaltfernFramework::Instance().settings.RemoveKeyValue("vibra");
        Alerted().clear();
        ActorStageTest::TearDown();
    }

    // An actor of the kind at (x, y) with hit points 100, SOLID, its type's animations and
    // custom key nodes; every call makes a type of its own.
    SOActor* Actor(int32_t kind, float x, float y, const std::string& keys = "", const std::string& attributes = "") {
        const std::string name = "actors/reaction" + std::to_string(types_++) + ".xml";
        const std::string animations = "<array id=\"ANIMATIONS\">" + Animation("damaged") + Animation("walk") +
                                       Animation("locked", "tags=\"ANIMATION_UNINTERRUPTIBLE\"") +
                                       Animation("on_top", "keep_on_stack_top=\"true\"") + Animation("travel") +
                                       Animation("born") + "</array>";
        File(name, TypeFile("<node id=\"actor_flags\" value=\"SOLID\"/><node id=\"hit_points\" value=\"100\"/>"
                            "<node id=\"max_hit_points\" value=\"100\"/>" + attributes,
                            "", "<array id=\"CUSTOM_KEY_VALUES\">" + keys + "</array>" + animations));
        ActorType* type = ActorType::LoadActorType(name.c_str());
        delete type->ai;
        type->ai = new ReactionAI(kind);
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_SOLID, x, y);
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.hit_points = 100.0f;
        // Play starts for it: the game core's actor cache lists it by its kind.
        return cached_.Start(actor);
    }

    static DamageInfo Record(SOActor* dealer, SOActor* target, float amount, int32_t hit_kind = 1, float reaction = 1) {
        DamageInfo record;
        record.time = 0;
        record.amount = amount;
        record.hit_effect_kind = hit_kind;
        record.stagger = reaction;
        record.dealer.Set(dealer);
        record.target.Set(target);
        return record;
    }

    // The queued commands of the word, by receiver.
    std::vector<const StageCommandQueueEntry*> Queued(const char* word) {
        std::vector<const StageCommandQueueEntry*> found;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.command.command_word == GetCommandWordId(word)) found.push_back(&entry);
        }
        return found;
    }

    static bool FadingOut(SOActor* actor, const char* id) {
        ActorAnimationTrack* track = actor->FindPlayingAnimation(id);
        return track && track->stopping;
    }

    // The process's vibrator at rest: its timers run out and every motor key is 0.
    static void StopMotors() {
        GloomkinModuleVibrator* vibrator = GloomkinGame::Instance().vibrator;
        for (float& timer : vibrator->timers) timer = 0.0f;
        for (int n = 0; n < GloomkinModuleVibrator::kControllers; n++) {
            DR_SetKeyStatef(GloomkinModuleVibrator::kWeakMotorKey + GloomkinModuleVibrator::kMotorKeyStride * n, 0.0f);
            DR_SetKeyStatef(GloomkinModuleVibrator::kStrongMotorKey + GloomkinModuleVibrator::kMotorKeyStride * n, 0.0f);
        }
    }

    // A player data of player slot 0 (as constructed) registered for the actor while it lives.
    struct PlayerDataAttached {
        explicit PlayerDataAttached(SOActor* player) : actor(player) { AttachActorPlayerData(actor, &data); }
        ~PlayerDataAttached() { AttachActorPlayerData(actor, nullptr); }
        SOActor* actor;
        PlayerData data;
    };

    StatusEffectType prevent_action_;
    test_support::CachedActors cached_;
    ControllerButtons saved_buttons_;
    int types_ = 0;
};

TEST_F(DamageReactionsTest, TheHitDirectionFollowsTheHitKind) {
    SOActor* dealer = Actor(ACTOR_KIND_PLAYER, 10, 20);
    SOActor* target = Actor(ACTOR_KIND_UNIT, 13, 24);
    const struct {
        int32_t kind;
        float x, y;
    } cases[] = {{1, 0.6f, 0.8f}, {2, -0.8f, 0.6f}, {3, 0.8f, -0.6f}, {0, 0, 0}, {4, 0, 0}};
    for (const auto& c : cases) {
        const vec3_t d = DamageRules::GetHitDirection(Record(dealer, target, 5, c.kind));
        EXPECT_NEAR(d.x, c.x, 1e-6f) << c.kind;
        EXPECT_NEAR(d.y, c.y, 1e-6f) << c.kind;
        EXPECT_EQ(d.z, 0.0f);
    }
    SOActor* beside = Actor(ACTOR_KIND_UNIT, 10, 20);
    const vec3_t zero = DamageRules::GetHitDirection(Record(dealer, beside, 5, 1));
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST_F(DamageReactionsTest, AFlinchFadesTheInterruptibleTracksAndPlaysDamagedAtOneOverTheReaction) {
    SOActor* dealer = Actor(ACTOR_KIND_PLAYER, 0, 0);
    SOActor* unit = Actor(ACTOR_KIND_UNIT, 50, 0);
    unit->PlayAnimation("walk");
    unit->PlayAnimation("locked");
    unit->PlayAnimation("on_top");
    DamageInfo record = Record(dealer, unit, 10, 1, 0.5f);
    DamageRules::OnUnitDamaged(&record);
    EXPECT_TRUE(FadingOut(unit, "walk"));
    EXPECT_FLOAT_EQ(unit->FindPlayingAnimation("walk")->fade_out_duration, 0.05f);
    EXPECT_FALSE(FadingOut(unit, "locked"));
    EXPECT_FALSE(FadingOut(unit, "on_top"));
    ActorAnimationTrack* damaged = unit->FindPlayingAnimation("damaged");
    ASSERT_NE(damaged, nullptr);
    EXPECT_FLOAT_EQ(damaged->playback_speed, 2.0f);
    EXPECT_FLOAT_EQ(record.stagger, 0.5f);
}

TEST_F(DamageReactionsTest, NoFlinchUnderArmourNoFlinchFlagFreezeOrWithoutDamageOrReaction) {
    const struct {
        const char* name;
        float armour;
        bool never_flinches;
        bool frozen;
        float amount;
        float reaction;
    } cases[] = {
        {"armour", 5, false, false, 10, 1}, {"no-flinch", 0, true, false, 10, 1},
        {"frozen", 0, false, true, 10, 1},  {"no damage", 0, false, false, 0, 1},
        {"no reaction", 0, false, false, 10, 0},
    };
    SOActor* dealer = Actor(ACTOR_KIND_PLAYER, 0, 0);
    for (const auto& c : cases) {
        SOActor* unit = Actor(ACTOR_KIND_UNIT, 50, 0);
        GloomkinAIState* state = ActorAIBase::GetState(unit);
        state->shield_points = c.armour;
        if (c.frozen) {
            StatusEffect* effect = new StatusEffect();
            effect->effect_type = &prevent_action_;
            effect->remaining = 5.0f;
            state->status_effects.effects.Add(effect);
        }
        static SOActor* stiff = nullptr;
        stiff = c.never_flinches ? unit : nullptr;
        DamageRules::Services().unit_never_flinches = [](SOActor* actor) { return actor == stiff; };
        unit->PlayAnimation("walk");
        DamageInfo record = Record(dealer, unit, c.amount, 1, c.reaction);
        DamageRules::OnUnitDamaged(&record);
        EXPECT_EQ(record.stagger, 0.0f) << c.name;
        EXPECT_EQ(unit->FindPlayingAnimation("damaged"), nullptr) << c.name;
        EXPECT_FALSE(FadingOut(unit, "walk")) << c.name;
    }
}

TEST_F(DamageReactionsTest, APoisonHitThroughTheRulesNeverMakesAnEnemyFlinch) {
    SOActor* dealer = Actor(ACTOR_KIND_PLAYER, 0, 0);
    const struct {
        int32_t damage_type;
        bool flinches;
    } cases[] = {{2 /* POISON */, false}, {1 /* FIRE */, true}};
    for (const auto& c : cases) {
        SOActor* unit = Actor(ACTOR_KIND_UNIT, 50, 0);
        DamageRules::DealDamage(dealer, unit, c.damage_type, 10);
        EXPECT_FLOAT_EQ(unit->attributes.hit_points, 90.0f) << c.damage_type;
        EXPECT_EQ(unit->FindPlayingAnimation("damaged") != nullptr, c.flinches) << c.damage_type;
        EXPECT_FLOAT_EQ(unit->last_damage.stagger, c.flinches ? 1.0f : 0.0f) << c.damage_type;
    }
}

TEST_F(DamageReactionsTest, AHitTellsEveryUnitAndAlertsTheUnitUnlessATrapDealtIt) {
    SOActor* player = Actor(ACTOR_KIND_PLAYER, 0, 0);
    SOActor* trap = Actor(ACTOR_KIND_TRAP, 0, 10);
    SOActor* unit = Actor(ACTOR_KIND_UNIT, 50, 0);
    SOActor* other = Actor(ACTOR_KIND_UNIT, 90, 0);
    for (SOActor* dealer : {player, trap}) {
        stage_.command_queue.Clear();
        Alerted().clear();
        DamageInfo record = Record(dealer, unit, 10);
        DamageRules::OnUnitDamaged(&record);
        const auto heard = Queued("enemy_damaged");
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0]->target, unit);
        EXPECT_EQ(heard[1]->target, other);
        for (const auto* entry : heard) EXPECT_EQ(entry->command.object.Get(), unit);
        EXPECT_EQ(Alerted(), dealer == trap ? std::vector<SOActor*>{} : std::vector<SOActor*>{unit});
    }
    // A unit hurting itself neither tells nor flinches.
    stage_.command_queue.Clear();
    Alerted().clear();
    DamageInfo own = Record(other, other, 10);
    DamageRules::OnUnitDamaged(&own);
    EXPECT_TRUE(Queued("enemy_damaged").empty());
    EXPECT_TRUE(Alerted().empty());
    EXPECT_EQ(other->FindPlayingAnimation("damaged"), nullptr);
}

TEST_F(DamageReactionsTest, AKillingHitStopsTheUnitAndTakesItsProjectilesAndOwnedThings) {
    const struct {
        const char* keys;
        bool solid;
    } cases[] = {{"", false},
                 {"<node id=\"solid_after_death\" type=\"BOOLEAN\" value=\"true\"/>", true}};
    SOActor* dealer = Actor(ACTOR_KIND_PLAYER, 0, 0);
    for (const auto& c : cases) {
        SOActor* unit = Actor(ACTOR_KIND_UNIT, 50, 0, c.keys);
        unit->linear_velocity[0] = 30.0f;
        unit->PlayAnimation("walk");
        SOActor* shot = DamageRules::ShootProjectile(unit, Actor(ACTOR_KIND_PROJECTILE, 0, 0)->GetActorType(),
                                                     vec3_t{1, 0, 0});
        ASSERT_NE(shot, nullptr);
        DamagerThingManager::Clear();
        for (bool goes : {true, false}) {
            DamagerThing* thing = new DamagerThing();
            thing->owner.Set(unit);
            thing->remove_on_owner_death = goes;
            DamagerThingManager::Add(thing);
        }
        stage_.command_queue.Clear();
        DamageInfo record = Record(dealer, unit, 100);
        DamageRules::OnUnitDamaged(&record);
        EXPECT_EQ(unit->HasActorFlag(ACTOR_FLAG_SOLID), c.solid);
        EXPECT_TRUE(unit->HasActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS));
        EXPECT_EQ(unit->linear_velocity[0], 0.0f);
        EXPECT_EQ(unit->FindPlayingAnimation("walk") && !FadingOut(unit, "walk"), false);
        EXPECT_EQ(unit->FindPlayingAnimation("damaged"), nullptr);
        EXPECT_NE(shot->state, ACTOR_STATE_ALIVE);
        ASSERT_EQ(DamagerThingManager::GetCount(), 1);
        EXPECT_FALSE(DamagerThingManager::GetAt(0)->remove_on_owner_death);
        EXPECT_TRUE(Queued("enemy_damaged").empty());
    }
}

TEST_F(DamageReactionsTest, APlayerHitRumblesFlashesAndTellsEveryUnitWhoseUnitDealtIt) {
    SOActor* player = Actor(ACTOR_KIND_PLAYER, 0, 0);
    SOActor* unit = Actor(ACTOR_KIND_UNIT, 50, 0);
    SOActor* trap = Actor(ACTOR_KIND_TRAP, 0, 50);
    SOActor* arrow = Actor(ACTOR_KIND_PROJECTILE, 20, 0);
    arrow->owner.Set(unit);
    // The player plays with game controller 2, whose motors are keys 968 (weak) and 969 (strong).
    const PlayerDataAttached attached(player);
    ControllerButtons::Global().Initialize(1);
    ControllerButtons::Global().SetPlayerDevices(0, ControllerButtons::GAMEPAD, 2, ControllerButtons::CONTROL_TYPE_NONE, 0);
    const struct {
        SOActor* dealer;
        float amount;
        bool vibra;
        int motor_key;  // 0: none
        SOActor* damager;
    } cases[] = {{arrow, 10, true, 968, unit}, {trap, 100, true, 969, nullptr}, {unit, 10, false, 0, unit}};
    for (const auto& c : cases) {
        StopMotors();
        Numbers().clear();
        stage_.command_queue.Clear();
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("vibra", c.vibra);
        DamageInfo record = Record(c.dealer, player, c.amount);
        // A run without a hit so far; the hit loses the achievements' evader flag (false is
        // also its state as constructed, so nothing is left behind).
        GloomkinGame::Instance().achievements->evader = true;
        DamageRules::OnPlayerDamaged(&record);
        for (int key : {968, 969}) EXPECT_EQ(DR_GetKeyStatef(key), key == c.motor_key ? 1.0f : 0.0f) << key;
        EXPECT_FALSE(GloomkinGame::Instance().achievements->evader);
        // The hit's number floats over the player at once.
        ASSERT_EQ(Numbers().size(), 1u);
        EXPECT_EQ(Numbers()[0], std::to_string(static_cast<int>(c.amount)));
        const auto heard = Queued("player_damaged");
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0]->target, unit);
        EXPECT_EQ(heard[0]->command.object.Get(), player);
        EXPECT_EQ(heard[0]->command.parameters->GetKeyValueStageObject("damager", nullptr), c.damager);
    }
    // One flash of the hit image: each hit restarts it.
    const GameCamera& camera = GameCameraCore::Instance().camera;
    ASSERT_EQ(camera.overlays.Count(), 1);
    EXPECT_FLOAT_EQ(camera.overlays[0]->duration, 0.2f);
    EXPECT_FLOAT_EQ(camera.overlays[0]->alpha, 1.0f);
}

// Hit after hit, as units come and go, each hit tells exactly the units there at that hit, in
// the cache's order, none kept from an earlier hit.
TEST_F(DamageReactionsTest, EachPlayerHitTellsTheUnitsThereAtThatHit) {
    SOActor* player = Actor(ACTOR_KIND_PLAYER, 0, 0);
    const PlayerDataAttached attached(player);
    std::vector<SOActor*> units;
    const struct {
        const char* name;
        int added;
        std::vector<int> deleted;  // indices into the units there before the hit
    } kHits[] = {
        {"three units", 3, {}},
        {"two of them gone", 0, {0, 2}},
        {"four more", 4, {}},
        {"all but the last gone", 0, {0, 1, 2, 3}},
        {"none left", 0, {0}},
        {"one again", 1, {}},
    };
    for (const auto& hit : kHits) {
        SCOPED_TRACE(hit.name);
        std::vector<SOActor*> gone;
        for (int index : hit.deleted) gone.push_back(units[index]);
        for (SOActor* unit : gone) {
            units.erase(std::find(units.begin(), units.end(), unit));
            stage_.DeleteStageObject(unit);
        }
        for (int i = 0; i < hit.added; i++) units.push_back(Actor(ACTOR_KIND_UNIT, 50.0f + 40.0f * i, 0));
        stage_.command_queue.Clear();
        DamageInfo record = Record(player, player, 10);
        DamageRules::OnPlayerDamaged(&record);
        std::vector<const StageActor*> told, there(units.begin(), units.end());
        for (const StageCommandQueueEntry* entry : Queued("player_damaged")) told.push_back(entry->target);
        EXPECT_EQ(told, there);
    }
}

TEST_F(DamageReactionsTest, KnockbackPushesAwayFromTheOriginInTheGroundPlane) {
    SOActor* source = Actor(ACTOR_KIND_UNIT, 0, 0);
    const struct {
        const char* name;
        int32_t kind;
        bool no_momentum;
        bool same;
        vec3_t origin;
        float vx, vy;
    } cases[] = {
        {"push", ACTOR_KIND_PLAYER, false, false, {100, 96, 10}, 0, 8},  // d = (0, 4, -3) at strength 10
        {"projectile", ACTOR_KIND_PROJECTILE, false, false, {100, 96, 10}, 0, 0},
        {"no momentum", ACTOR_KIND_PLAYER, true, false, {100, 96, 10}, 0, 0},
        {"same actor", ACTOR_KIND_PLAYER, false, true, {100, 96, 10}, 0, 0},
        {"at the origin", ACTOR_KIND_PLAYER, false, false, {100, 100, 7}, 0, 0},
    };
    for (const auto& c : cases) {
        SOActor* target = Actor(c.kind, 100, 100);
        target->transform.stage_position[2] = 7.0f;
        target->SetActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS, c.no_momentum);
        target->linear_velocity[0] = 1.0f;
        DamageRules::ApplyKnockback(c.same ? target : source, target, c.origin, 10.0f);
        EXPECT_FLOAT_EQ(target->linear_velocity[0], 1.0f + c.vx) << c.name;
        EXPECT_FLOAT_EQ(target->linear_velocity[1], c.vy) << c.name;
        EXPECT_EQ(target->linear_velocity[2], 0.0f) << c.name;
    }
}

TEST_F(DamageReactionsTest, AShotLeavesTheBarrelOwnedInTheFriendGroupAlongTheDirection) {
    SOActor* unit = Actor(ACTOR_KIND_UNIT, 40, 30);
    unit->attributes.friend_group.group_id = 100;
    unit->attributes.friend_group.tolerance = 10;
    const std::string speed = "<node id=\"max_move_speed\" value=\"100\"/>";
    ActorType* type = Actor(ACTOR_KIND_PROJECTILE, 0, 0, "", speed)->GetActorType();
    SOActor* shot = DamageRules::ShootProjectile(unit, type, vec3_t{0.6f, -0.8f, 0.5f});
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->owner.Get(), unit);
    EXPECT_EQ(shot->attributes.friend_group.group_id, 100);
    EXPECT_EQ(shot->attributes.friend_group.tolerance, 10);
    EXPECT_FLOAT_EQ(shot->transform.stage_position[0], 40.0f);
    EXPECT_FLOAT_EQ(shot->transform.stage_position[1], 30.0f);
    EXPECT_FLOAT_EQ(shot->transform.stage_position[2], unit->transform.stage_position[2] - 20.0f);
    EXPECT_NEAR(shot->transform.angles[2], std::atan2(-0.8f, 0.6f), 1e-6f);
    EXPECT_FLOAT_EQ(shot->linear_velocity[0], 60.0f);
    EXPECT_FLOAT_EQ(shot->linear_velocity[1], -80.0f);
    EXPECT_FLOAT_EQ(shot->linear_velocity[2], 50.0f);
    EXPECT_NE(shot->FindPlayingAnimation("travel"), nullptr);
    EXPECT_NE(shot->FindPlayingAnimation("born"), nullptr);
    UnitAIState* state = SOActor::GetUnitAIState(unit);
    ASSERT_EQ(state->spawned_minions.Count(), 1);
    EXPECT_EQ(state->spawned_minions[0].Get(), shot);

    // A player's shot is in no unit's list.
    SOActor* player = Actor(ACTOR_KIND_PLAYER, 0, 0);
    SOActor* own = DamageRules::ShootProjectile(player, type, vec3_t{1, 0, 0});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->owner.Get(), player);
    EXPECT_EQ(state->spawned_minions.Count(), 1);
}

TEST_F(DamageReactionsTest, ABallisticThrowLandsOnThePointAndWarnsForItsTimeOfFlight) {
    SOActor* unit = Actor(ACTOR_KIND_UNIT, 0, 0);
    const struct {
        const char* keys;
        bool warns;
        float radius;
    } cases[] = {{"", false, 0},
                 {"<node id=\"warn_viz\" type=\"STRING\" value=\"LANDING\"/>", true, 10},
                 {"<node id=\"warn_viz\" type=\"STRING\" value=\"LANDING\"/>"
                  "<node id=\"hit_area\" type=\"FLOAT\" value=\"25\"/>",
                  true, 25}};
    const vec3_t point = {120, 160, 0};
    for (const auto& c : cases) {
        GloomkinGame::Instance().attack_telegraphs.Clear();
        ActorType* type = Actor(ACTOR_KIND_PROJECTILE, 0, 0, c.keys)->GetActorType();
        SOActor* shot = DamageRules::LaunchBallisticProjectile(unit, type, point, 900.0f);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->owner.Get(), unit);
        EXPECT_EQ(shot->transform.angles[2], 0.0f);
        const float* v = shot->linear_velocity;
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 900.0f, 1e-2f);
        EXPECT_NEAR(v[1] / v[0], 160.0f / 120.0f, 1e-5f);
        EXPECT_LT(v[2], 0.0f);  // upwards
        const Array<AttackVisualizer::Telegraph>& warnings = GloomkinGame::Instance().attack_telegraphs.entries;
        ASSERT_EQ(warnings.Count(), c.warns ? 1 : 0);
        if (!c.warns) continue;
        // A circle warning at the landing point that goes with the projectile.
        const AttackDamageArea& warning = warnings[0].area;
        EXPECT_EQ(warning.mode, AttackVisualizer::kModeWarning);
        EXPECT_EQ(warning.shape, ATTACK_SHAPE_CIRCLE);
        EXPECT_EQ(warning.attacker.Get(), shot);
        EXPECT_TRUE(warnings[0].needs_attacker);
        EXPECT_FLOAT_EQ(warning.size, c.radius);
        EXPECT_FLOAT_EQ(warning.start[0], 120.0f);
        EXPECT_FLOAT_EQ(warning.start[1], 160.0f);
        // Flying that long under the stage gravity brings it down onto the point.
        const float t = warning.time_step;
        const float g = GetStageGravity(&stage_).z;
        EXPECT_NEAR(shot->transform.stage_position[2] + v[2] * t + 0.5f * g * t * t, 0.0f, 0.05f);
        EXPECT_NEAR(v[0] * t, 120.0f, 0.05f);
    }
}

}  // namespace actor_test
