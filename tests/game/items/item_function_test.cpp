// The item function base on a small stage with a real player: action timers and their popups,
// lists that stay aligned when an animation is missing, the cone, circle and swept-circle hits,
// knockback, walls, the boss multiplier, the perk triggers, multi-kill announcements, auto-aim,
// the item-info and tooltip figures, and the projectile values the game AI takes.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/movement.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/viz_info.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/screens/localization_manager.h"
#include "game/ai/actor_ai_projectile.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/items/damage_rules.h"
#include "game/items/gx_item.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/modules/recorded_unlocks.h"

namespace actor_test {

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

constexpr float kPi = 3.14159265358979f;

// A base function with the hit shape the test gives it, as each kind gives its own.
class ShapedFunction : public GXItemFunction {
public:
    using GXItemFunction::GXItemFunction;
    float GetRange(int32_t) const override { return range; }
    float GetConeCos(int32_t) const override { return cone_cos; }
    float GetSweepRadius(int32_t) const override { return sweep_radius; }
    vec3_t GetOffset(SOActor*, int32_t) const override { return offset; }

    float range = 50.0f;
    float cone_cos = 0.0f;
    float sweep_radius = 0.0f;
    vec3_t offset = {0, 0, 0};
};

// An attack animation of the length with the given events and attributes.
std::string Attack(const std::string& id, const std::string& more, const char* seconds = "1") {
    return "<node id=\"" + id + "\" category=\"ATTACK\" forced_animation_length_in_seconds=\"" + seconds + "\" " +
           more + "/>";
}

std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }

}  // namespace

class ItemFunctionTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        InstallDamageRulesCombatServices();
        InstallDamageRulesAIServices();
        ResetMultiKillTimers(0.0f);
        unlock_test::Start();
        const std::string animations =
            Attack("one", "event_0_trigger_time=\"0.5\" event_0_id=\"action\"") +
            Attack("two", "playback_speed=\"2\" event_0_trigger_time=\"0.1\" event_0_id=\"sound\" "
                          "event_1_trigger_time=\"0.25\" event_1_id=\"action\" event_2_trigger_time=\"0.5\" "
                          "event_2_id=\"action2\"") +
            Attack("quiet", "") + Attack("long", "", "3") +
            Attack("light", "tags=\"ANIMATION_CANCELABLE\" event_0_trigger_time=\"0.5\" event_0_id=\"action\"") +
            Attack("fw", "key_values=\"{{STRING,|Q|hit_dir|Q|,|Q|FW|Q|}}\" event_0_trigger_time=\"0.5\" "
                         "event_0_id=\"action\"");
        player_ = SpawnPlayer(100, 100, PlayerType(animations));
        player_->attributes.friend_group.group_id = 1;
        weapon_type_ = NewItemType("WEAPON");
        head_type_ = NewItemType("HEAD");
        item_.item_type = weapon_type_.get();
        recorder_.reset(new DamageRecorder());
        test_support::ClearMessages();
    }
    void TearDown() override {
        recorder_.reset();
        item_.SetOwner(nullptr);
        delete item_.primary_function;
        delete item_.secondary_function;
        item_.primary_function = item_.secondary_function = nullptr;
        GloomkinGame::Instance().announcements.Clear();
        ResetMultiKillTimers(0.0f);
        unlock_test::Stop();
        GXItemFunction::Services() = ItemFunctionServices();
        GXItem::Services() = ItemServices();
        DamageRules::Services() = DamageRulesServices();
        if (localization_) {
            LocalizationManager::Instance().Shutdown();
            LocalizationManager::Instance().mappings = nullptr;
            DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        }
        PlayerAITest::TearDown();
    }

    // The game core's achievements: seconds since each kind's last multi-kill banner (0 as
    // constructed).
    static void ResetMultiKillTimers(float seconds) {
        GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements;
        achievements->weapon_multi_kill_timer = achievements->skull_multi_kill_timer = seconds;
    }

    std::unique_ptr<ItemType> NewItemType(const char* slot, const std::string& description = "") {
        arrays_.emplace_back(new DMArray());
        DMArray* array = arrays_.back().get();
        array->SetAttribute("id", slot);
        DMNode* info = array->GetOrAddNode("info");
        info->SetValue("slot", slot);
        if (!description.empty()) info->SetValue("description", description.c_str());
        return std::unique_ptr<ItemType>(new ItemType(array, Array<AffixType*>()));
    }

    // The item's primary (or secondary) function read from a description of these values,
    // then the item handed to the player.
    ShapedFunction& Make(const Values& values, bool primary = true) {
        DMArray array;
        DMNode* node = array.GetOrAddNode(primary ? "func_1" : "func_2");
        for (const auto& value : values) node->SetValue(value.first.c_str(), value.second.c_str());
        ItemFunctionDescription description;
        description.Read(node, primary ? 1 : 0);
        ShapedFunction* function = new ShapedFunction(&item_);
        function->Init(description);
        GXItemFunction*& slot = primary ? item_.primary_function : item_.secondary_function;
        delete slot;
        slot = function;
        item_.SetOwner(player_);
        return *function;
    }

    // An actor of kind UNIT (or the given kind) of its own type, an enemy of the player.
    SOActor* Unit(float x, float y, float hit_points = 100, int32_t kind = ACTOR_KIND_UNIT,
                  const std::string& flags = "SOLID") {
        const std::string name = "actors/target" + std::to_string(types_++) + ".xml";
        const std::string collider =
            "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"10\"/>"
            "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
        ActorType* type = TypeWith(name, new ActorAIBase("Base"), collider,
                                   "<node id=\"max_hit_points\" value=\"" + std::to_string(hit_points) +
                                       "\"/><node id=\"actor_flags\" value=\"" + flags + "\"/>");
        SOActor* unit = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        unit->state = ACTOR_STATE_ALIVE;
        unit->id = ("u" + std::to_string(types_)).c_str();
        unit->attributes.friend_group.group_id = 2;
        State(unit)->actor_kind = kind;
        return unit;
    }
    // The amounts the target took, in order.
    std::vector<float> Hits(const SOActor* target) const {
        std::vector<float> amounts;
        for (const DamageInfo& record : recorder_->records) {
            if (GetActor(record.target) == target) amounts.push_back(record.amount);
        }
        return amounts;
    }
    static std::vector<float> Timers(const GXItemFunction& function) {
        return std::vector<float>(function.pending_actions.begin(), function.pending_actions.end());
    }
    void Mappings(const std::string& nodes) {
        File("localization-mappings.xml", "<root><array id=\"TEXTS\">" + nodes + "</array></root>");
        LocalizationManager::Instance().Init();
        localization_ = true;
    }
    KeyValueStore& Mods() { return AI(player_)->player_data.stat_modifiers; }
    // Deletes the actor unless the stage already let it go.
    void Remove(SOActor* actor) {
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            if (stage_.GetActorByIndex(i) == actor) {
                stage_.DeleteStageObject(actor);
                return;
            }
        }
    }

    SOActor* player_ = nullptr;
    std::vector<std::unique_ptr<DMArray>> arrays_;
    std::unique_ptr<ItemType> weapon_type_;
    std::unique_ptr<ItemType> head_type_;
    std::unique_ptr<DamageRecorder> recorder_;
    bool localization_ = false;
    int types_ = 0;
    GXItem item_;  // last: its functions go before the types they read
};

TEST_F(ItemFunctionTest, EveryActionEventOfTheAnimationHitsOnceItsTimerRunsOut) {
    ShapedFunction& function = Make({{"animations", "two"}, {"damages", "10"}});
    SOActor* unit = Unit(140, 100);
    // "action" and "action2" count, "sound" does not; the times are divided by the speed 2.
    function.Attack(player_);
    EXPECT_EQ(Timers(function), (std::vector<float>{0.125f, 0.25f}));
    function.Attack(player_);  // an attack plays: nothing new starts
    EXPECT_EQ(Timers(function).size(), 2u);
    const struct {
        float step;
        int frames;
        size_t hits;
    } rows[] = {{0.1f, 1, 0}, {0.125f, 1, 1}, {0.125f, 2, 2}, {1.0f, 1, 2}};  // one long step fires both
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.step) + " x" + std::to_string(row.frames));
        recorder_->Clear();
        function.ClearPendingActions();
        function.PlayAttackAnimation(player_, 0);
        for (int frame = 0; frame < row.frames; frame++) function.Update(player_, &player_->intent, row.step);
        EXPECT_EQ(Hits(unit).size(), row.hits);
        EXPECT_EQ(Timers(function).size(), 2 - row.hits);
    }
    EXPECT_EQ(Popups(), std::vector<std::string>{});
}

TEST_F(ItemFunctionTest, AMissingAnimationKeepsItsPlaceSoALaterOneReadsItsOwnEntries) {
    ShapedFunction& function = Make({{"animations", "missing,one"}, {"damages", "5,7"}, {"querys", "CONE,CIRCLE"}});
    EXPECT_EQ(Popups(), std::vector<std::string>{"No animation found for actors/player.xml with id missing"});
    ASSERT_EQ(function.resolved_animations.Count(), 2);
    EXPECT_EQ(function.GetResolvedAnimation(0), nullptr);
    ASSERT_NE(function.GetResolvedAnimation(1), nullptr);
    EXPECT_STREQ(function.GetResolvedAnimation(1)->id.c_str(), "one");
    EXPECT_EQ(function.action_distances.Count(), 2);
    SOActor* unit = Unit(140, 100);
    // The missing first step plays nothing and hits nothing.
    function.Attack(player_);
    EXPECT_EQ(player_->FindPlayingAnimationByCategory("ATTACK"), nullptr);
    EXPECT_EQ(Timers(function), std::vector<float>{});
    function.DoAction(player_, 0);
    EXPECT_EQ(Hits(unit), std::vector<float>{});
    // The second hits with its own damage and its own (circle) query.
    ASSERT_NE(function.PlayAttackAnimation(player_, 1), nullptr);
    function.Update(player_, &player_->intent, 0.5f);
    EXPECT_EQ(Hits(unit), std::vector<float>{7});
}

TEST_F(ItemFunctionTest, AnAnimationWithoutActionEventPlaysWithThePopupAndHitsNothing) {
    ShapedFunction& function = Make({{"animations", "quiet"}, {"damages", "10"}});
    SOActor* unit = Unit(140, 100);
    EXPECT_NE(function.PlayAttackAnimation(player_, 0), nullptr);
    EXPECT_NE(player_->FindPlayingAnimation("quiet"), nullptr);
    EXPECT_EQ(Popups(), std::vector<std::string>{"GXItemFunction::PlayAttackAnimation() called with animation "
                                                 "without 'action' event. Animation id: quiet"});
    EXPECT_EQ(Timers(function), std::vector<float>{});
    function.Update(player_, &player_->intent, 2.0f);
    EXPECT_EQ(Hits(unit), std::vector<float>{});
}

TEST_F(ItemFunctionTest, EachQueryFindsTheTargetsInsideItsShape) {
    // The player at (100, 100) faces +x; targets have a radius of 10.
    const struct {
        const char* query;
        float range, cone_cos, sweep_radius, offset_x;
        float x, y;
        bool hit;
        int32_t group;  // the player's group 1 is a friend
    } rows[] = {
        {"CONE", 100, 0.7071f, 0, 0, 160, 100, true, 2},
        {"CONE", 100, 0.7071f, 0, 0, 150, 130, true, 2},
        {"CONE", 100, 0.7071f, 0, 0, 100, 160, false, 2},  // 90 degrees off
        {"CONE", 100, 0.7071f, 0, 0, 40, 100, false, 2},   // behind
        {"CONE", 100, 0.7071f, 0, 0, 230, 100, false, 2},  // beyond the range
        {"CIRCLE", 50, 0, 0, 20, 160, 100, true, 2},       // the circle is centred at (120, 100)
        {"CIRCLE", 50, 0, 0, 20, 120, 140, true, 2},
        {"CIRCLE", 50, 0, 0, 20, 190, 100, false, 2},
        {"CIRCLE", 50, 0, 0, 20, 50, 100, false, 2},
        {"CIRCLE", 50, 0, 0, 20, 160, 100, false, 1},  // a friend is never hit
        {"", 50, 0, 0, 20, 160, 100, true, 2},         // no name: the circle
        // A circle of radius 10 swept from 110 to 190 reaches 200: a target's edge at 199 is
        // touched, one at 201 is not.
        {"CIRCLE_SWEEP", 100, 0, 10, 0, 209, 100, true, 2},
        {"CIRCLE_SWEEP", 100, 0, 10, 0, 211, 100, false, 2},
        {"CIRCLE_SWEEP", 100, 0, 10, 0, 150, 118, true, 2},
        {"CIRCLE_SWEEP", 100, 0, 10, 0, 150, 122, false, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.query) + " " + std::to_string(row.x) + "," + std::to_string(row.y));
        ShapedFunction& function = Make({{"animations", "one"}, {"damages", "10"}, {"querys", row.query}});
        function.range = row.range;
        function.cone_cos = row.cone_cos;
        function.sweep_radius = row.sweep_radius;
        function.offset = vec3_t{row.offset_x, 0, 0};
        SOActor* target = Unit(row.x, row.y);
        target->attributes.friend_group.group_id = row.group;
        recorder_->Clear();
        function.DoAction(player_, 0);
        EXPECT_EQ(Hits(target).size(), row.hit ? 1u : 0u);
        Remove(target);
    }
}

TEST_F(ItemFunctionTest, TheCirclePushesFromItsCentreOrFromBeyondItOnTheOwnersSide) {
    // The circle of range 50 is centred 20 ahead at (120, 100); the target stands at (120, 130).
    // Without the centre flag the push comes from (70, 100).
    const struct {
        const char* from_centre;
        float vx, vy;
    } rows[] = {{"1", 0, 100}, {"0", 100 * 50 / std::sqrt(3400.0f), 100 * 30 / std::sqrt(3400.0f)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.from_centre);
        ShapedFunction& function =
            Make({{"animations", "one"}, {"knockbacks", "100"}, {"knockback_from_circle_center", row.from_centre}});
        function.offset = vec3_t{20, 0, 0};
        SOActor* target = Unit(120, 130);
        function.DoAction(player_, 0);
        EXPECT_NEAR(target->linear_velocity[0], row.vx, 1e-3f);
        EXPECT_NEAR(target->linear_velocity[1], row.vy, 1e-3f);
        Remove(target);
    }
    // Each circle went to the attack visualiser at its centre.
    const Array<AttackVisualizer::Telegraph>& impacts = GloomkinGame::Instance().attack_telegraphs.entries;
    ASSERT_EQ(impacts.Count(), 2);
    EXPECT_EQ(impacts[1].area.size, 50.0f);
    EXPECT_EQ(impacts[1].area.start[0], 120.0f);
    EXPECT_EQ(impacts[1].area.start[1], 100.0f);
}

TEST_F(ItemFunctionTest, ATargetBehindAWallIsHitOnlyWhenTheWallRoadmapReachesIt) {
    SOActor* wall = Unit(140, 100, 1000, ACTOR_KIND_OBSTACLE, "SOLID,STATIC");
    SOActor* target = Unit(180, 100);
    ASSERT_FALSE(stage_.HasLineOfSightBetweenActors(player_, target, 0));
    ShapedFunction& function = Make({{"animations", "one"}, {"damages", "10"}});
    function.range = 100;
    // No "wallcull" roadmap: no path, no hit.
    function.DoAction(player_, 0);
    EXPECT_EQ(Hits(target), std::vector<float>{});
    // The roadmap goes round the short wall.
    RoadmapManager* manager = stage_.roadmaps;
    Roadmap* roadmap = new RoadmapWallCull(&stage_, "wallcull", 16.0f, -25.0f);
    ASSERT_TRUE(manager->RegisterRoadmap(roadmap));
    for (int i = 0; i < 5000 && !manager->IsRoadmapConnected("wallcull"); i++) manager->Update();
    ASSERT_TRUE(manager->IsRoadmapConnected("wallcull"));
    function.DoAction(player_, 0);
    EXPECT_EQ(Hits(target), std::vector<float>{10});
    EXPECT_EQ(Hits(wall), std::vector<float>{});  // an obstacle is no hit kind
}

TEST_F(ItemFunctionTest, OnlyBossesTakeThePlayersBossMultiplier) {
    Mods().SetKeyValueFloat("weapon_boss_damage_multiplier", 3.0f);
    ShapedFunction& function = Make({{"animations", "one"}, {"damages", "10"}});
    const struct {
        const char* tag;
        float amount;
    } rows[] = {{nullptr, 10}, {"BOSS", 30}, {"REVENGE_TARGET", 30}, {"FLYER", 10}};
    std::vector<SOActor*> targets;
    for (const auto& row : rows) {
        // Round the player, so that none stands in the line of another.
        const float a = kPi / 2 * static_cast<float>(targets.size());
        targets.push_back(Unit(100 + 30 * std::cos(a), 100 + 30 * std::sin(a)));
        if (row.tag) targets.back()->tags.SetTag(TagRegistry::GetTagById(row.tag));
    }
    function.DoAction(player_, 0);  // all in one action
    for (size_t i = 0; i < targets.size(); i++) {
        SCOPED_TRACE(rows[i].tag ? rows[i].tag : "none");
        EXPECT_EQ(Hits(targets[i]), std::vector<float>{rows[i].amount});
    }
}

TEST_F(ItemFunctionTest, TheHitsCarryTheFunctionsSourceDirectionTypeAndStagger) {
    Mods().SetKeyValueFloat("secondary_stagger_mul", 4.0f);
    const struct {
        const char* animation;
        bool primary;
        int32_t hit_kind;
        float stagger;
    } rows[] = {{"fw", true, 1, 0.5f}, {"one", true, 0, 0.5f}, {"one", false, 0, 2.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.animation) + (row.primary ? " primary" : " secondary"));
        ShapedFunction& function = Make({{"animations", row.animation},
                                         {"damages", "10"},
                                         {"damage_types", "FIRE"},
                                         {"stagger_muls", "0.5"},
                                         {"impact_sounds", "SMASH"}},
                                        row.primary);
        SOActor* target = Unit(140, 100);
        recorder_->Clear();
        function.DoAction(player_, 0);
        ASSERT_EQ(recorder_->records.size(), 1u);
        const DamageInfo& record = recorder_->records[0];
        EXPECT_EQ(record.hit_effect_kind, row.hit_kind);
        EXPECT_EQ(record.damage_type, 1);
        EXPECT_EQ(record.impact_size, 3);
        EXPECT_EQ(record.stagger, row.stagger);
        Remove(target);
    }
}

TEST_F(ItemFunctionTest, EveryActionSendsTheAttackTriggerOfTheItemsSlot) {
    SOActor* skull = Unit(500, 500);
    static SOActor* thrown = nullptr;
    thrown = skull;
    GXItem::Services().thrown_skull = [](const SOActor*) { return thrown; };
    const struct {
        const char* slot;
        bool primary;
        int32_t kind;
        bool skull_deals;
        bool with_target;
    } rows[] = {{"WEAPON", true, TRIGGER_ATTACK_PRIMARY, false, true},
                {"WEAPON", false, TRIGGER_ATTACK_SECONDARY, false, true},
                {"HEAD", true, TRIGGER_SKULL_HIT_ENEMY, true, true},
                {"WEAPON", true, TRIGGER_ATTACK_PRIMARY, false, false}};  // also when nothing was hit
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.slot) + (row.primary ? " 1" : " 2"));
        item_.item_type = std::string(row.slot) == "HEAD" ? head_type_.get() : weapon_type_.get();
        ShapedFunction& function = Make({{"animations", "one"}, {"damages", "1"}}, row.primary);
        SOActor* target = row.with_target ? Unit(140, 100) : nullptr;
        Triggers(player_).events.clear();
        function.DoAction(player_, 0);
        std::vector<trigger_test::RecordedEvent> events;
        for (const auto& event : Triggers(player_).events) {
            if (event.kind == row.kind) events.push_back(event);
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].actor, player_);
        EXPECT_EQ(events[0].alternative_dealer, row.skull_deals ? skull : nullptr);
        EXPECT_EQ(events[0].targets, target ? std::vector<SOActor*>{target} : std::vector<SOActor*>{});
        EXPECT_EQ(events[0].position.x, 100.0f);
        if (target) Remove(target);
    }
    thrown = nullptr;
}

TEST_F(ItemFunctionTest, SixKillsAtOnceAnnounceAndEightUnlockByTheItemsKind) {
    Mappings("<node id=\"MULTIKILL2\" text=\"%d weapon kills\"/><node id=\"MULTIKILL\" text=\"%d skull kills\"/>");
    const struct {
        const char* slot;
        bool primary;
        int kills;
        const char* banner;
        const char* unlocked;
    } rows[] = {{"WEAPON", true, 5, nullptr, nullptr},
                {"WEAPON", true, 6, "6 weapon kills", nullptr},
                {"WEAPON", true, 8, "8 weapon kills", "DEATHBLOW"},
                {"WEAPON", false, 8, nullptr, nullptr},  // the special attack's kills are not told
                {"HEAD", true, 8, "8 skull kills", "DOOMSKULL"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.slot) + " " + std::to_string(row.kills));
        GloomkinGame::Instance().announcements.Clear();
        ResetMultiKillTimers(10.0f);  // both banners cooled down
        unlock_test::Unlocked().Clear();
        item_.item_type = std::string(row.slot) == "HEAD" ? head_type_.get() : weapon_type_.get();
        ShapedFunction& function = Make({{"animations", "one"}, {"damages", "50"}}, row.primary);
        std::vector<SOActor*> targets;
        for (int i = 0; i < row.kills; i++) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(row.kills);
            targets.push_back(Unit(100 + 30 * std::cos(a), 100 + 30 * std::sin(a), 10));
        }
        targets.push_back(Unit(100, 140, 1000));  // survives: no kill
        function.DoAction(player_, 0);
        const Array<Announcements::Banner>& banners = GloomkinGame::Instance().announcements.queued;
        ASSERT_EQ(banners.Count(), row.banner ? 1 : 0);
        if (row.banner) {
            EXPECT_STREQ(banners[0].title.c_str(), row.banner);
            EXPECT_EQ(banners[0].duration, 0.8f);
        }
        const Array<String>& unlocked = unlock_test::Unlocked();
        ASSERT_EQ(unlocked.Count(), row.unlocked ? 1 : 0);
        if (row.unlocked) {
            EXPECT_STREQ(unlocked[0].c_str(), row.unlocked);
        }
        for (SOActor* target : targets) Remove(target);
    }
}

TEST_F(ItemFunctionTest, AutoAimPrefersAnyUnitOverAnExplosiveAhead) {
    ShapedFunction& function = Make({{"animations", "one"}});
    bool set_off = false;
    static bool* fuse = nullptr;
    fuse = &set_off;
    GXItemFunction::Services().is_explosive_set_off = [](SOActor*) { return *fuse; };
    SOActor* barrel = Unit(160, 100, 100, ACTOR_KIND_EXPLOSIVE);
    const struct {
        bool unit;  // a unit 60 degrees to the left
        bool barrel_set_off;
        bool auto_aim_option;
        const char* expected;  // "unit", "barrel" or none
    } rows[] = {{true, false, true, "unit"},
                {false, false, true, "barrel"},
                {false, true, true, nullptr},
                {true, false, false, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.expected ? row.expected : "none"));
        set_off = row.barrel_set_off;
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("autoaim_wasdmouse", row.auto_aim_option);
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("autoaim_gamepad", row.auto_aim_option);
        SOActor* unit = row.unit ? Unit(100 + 60 * 0.5f, 100 + 60 * 0.8660254f) : nullptr;
        vec3_t direction = {1, 0, 0};
        SOActor* found = function.FindAutoAimTarget(&direction, 200, function.auto_aim_kinds, 0.0f);
        SOActor* expected = !row.expected ? nullptr : std::string(row.expected) == "unit" ? unit : barrel;
        EXPECT_EQ(found, expected);
        if (found == unit && unit) {
            EXPECT_NEAR(direction.x, 0.5f, 1e-5f);
            EXPECT_NEAR(direction.y, 0.8660254f, 1e-5f);
        }
        if (!found) {
            EXPECT_EQ(direction.x, 1.0f);  // no winner keeps the direction
        }
        if (unit) Remove(unit);
    }
    fuse = nullptr;
}

TEST_F(ItemFunctionTest, OnlyAnInterruptibleAttackGivesWayToANewOne) {
    ShapedFunction& function = Make({{"animations", "one,light"}});
    const struct {
        const char* playing;
        bool blocks;
        bool still_playing;
    } rows[] = {{nullptr, false, false}, {"one", true, true}, {"light", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.playing ? row.playing : "none");
        player_->StopAllAnimations();
        player_->UpdateAnimations(1.0f);
        if (row.playing) {
            ASSERT_NE(player_->PlayAnimation(row.playing), nullptr);
        }
        EXPECT_EQ(function.StopInterruptibleAttack(player_), row.blocks);
        if (row.playing) {
            const ActorAnimationTrack* track = player_->FindPlayingAnimation(row.playing);
            EXPECT_EQ(track && !track->stopping, row.still_playing);
        }
    }
}

TEST_F(ItemFunctionTest, TheItemInfoFiguresSpanTheAnimationsAtTheEffectiveLevel) {
    item_.level = 2;
    Mods().SetKeyValueInteger("item_level_boost_WEAPON", 1);  // effective level 3
    ShapedFunction& function = Make({{"animations", "one,long"},
                                     {"damages", "10,20"},
                                     {"damages_inc_per_level", "1,2"},
                                     {"knockbacks", "4,8"},
                                     {"stagger_muls", "1,2"}});
    EXPECT_EQ(function.GetDamage(0), 12.0f);
    EXPECT_EQ(function.GetDamage(1), 24.0f);
    EXPECT_EQ(function.GetDamage(2), 0.0f);
    EXPECT_EQ(function.GetPrimaryDamage(), 12.0f);
    EXPECT_EQ(function.GetDamagePerSecond(), 9.0f);  // 36 over 1 + 3 seconds
    EXPECT_EQ(function.GetAttacksPerSecond(), 0.5f);
    EXPECT_EQ(function.GetAverageKnockback(), 6.0f);
    EXPECT_EQ(function.GetAverageStaggerMul(), 1.5f);
    Array<float> damages;
    function.CollectDamages(&damages);
    EXPECT_EQ(std::vector<float>(damages.begin(), damages.end()), (std::vector<float>{12, 12, 24}));

    ShapedFunction& empty = Make({{"damages", "10"}}, false);
    EXPECT_EQ(empty.GetPrimaryDamage(), 0.0f);
    for (float figure : {empty.GetDamagePerSecond(), empty.GetAttacksPerSecond(), empty.GetAverageKnockback(),
                         empty.GetAverageStaggerMul()}) {
        EXPECT_EQ(figure, 0.0f);
    }
    damages.Clear();
    empty.CollectDamages(&damages);
    EXPECT_EQ(damages.Count(), 0);
}

TEST_F(ItemFunctionTest, TheTooltipFillsTheDamageTypeAndBothFunctionsFigures) {
    DamagerThingType* puddle = DamagerThingType::Register("test_puddle");
    puddle->damage_type = 2;
    const std::string text = "{damage_type}|{primary_dps} {primary_damage} {primary_knockback} {primary_stagger} "
                             "{primary_speed}|{secondary_damage} {secondary_speed}";
    const struct {
        const char* damage_types;
        const char* damager_thing;
        int32_t shown;  // -1: the placeholder stays
    } rows[] = {{",FIRE", nullptr, 1}, {"", "test_puddle", 2}, {"", nullptr, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.damage_types);
        std::unique_ptr<ItemType> type = NewItemType("WEAPON", text);
        item_.item_type = type.get();
        Values primary = {{"animations", "one,long"}, {"damages", "10,30"}, {"knockbacks", "3"},
                          {"damage_types", row.damage_types}};
        if (row.damager_thing) primary.push_back({"damager_thing_type", row.damager_thing});
        Make(primary);
        Make({{"animations", "long"}, {"damages", "7"}}, false);
        const std::string shown =
            row.shown < 0 ? "{damage_type}" : std::string(GetDamageTypeColoredText(row.shown).c_str());
        EXPECT_EQ(std::string(item_.GetTooltipText().c_str()), shown + "|10 10 2 1 0|7 0");
        item_.item_type = weapon_type_.get();
    }
}

TEST_F(ItemFunctionTest, ThePlayingAttacksMovementMovesTheOwner) {
    File("movements.xml", "<root><array id=\"a\"><node id=\"push\" func=\"CURVE\" curve=\"0,1,1,1\"/></array></root>");
    Movement::LoadMovements();
    ShapedFunction& function = Make({{"animations", "one,long,light"}, {"movements", "push,nowhere"}});
    ASSERT_EQ(function.movements.Count(), 2);
    EXPECT_EQ(function.movements[0], Movement::GetMovement("push"));
    EXPECT_EQ(function.movements[1], nullptr);  // no such movement
    const ActorType* type = player_->GetActorType();
    EXPECT_EQ(function.FindMovementForAnimation(type->FindAnimation("one")), Movement::GetMovement("push"));
    EXPECT_EQ(function.FindMovementForAnimation(type->FindAnimation("long")), nullptr);
    EXPECT_EQ(function.FindMovementForAnimation(type->FindAnimation("quiet")), nullptr);  // not the function's
    const struct {
        int32_t index;
        bool moved;
    } rows[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        player_->StopAllAnimations();
        player_->UpdateAnimations(1.0f);
        function.PlayAnimationByIndex(player_, row.index);
        EXPECT_EQ(function.Update(player_, &player_->intent, 0.1f), row.moved);
    }
    EXPECT_EQ(Timers(function), std::vector<float>{});  // played by index: no action timers
    Movement::ClearMovements();
}

TEST_F(ItemFunctionTest, OwnerChangesResolveTheAnimationsOrEndThePendingActions) {
    ShapedFunction& function = Make({{"animations", "one"}});
    ASSERT_NE(function.PlayAttackAnimation(player_, 0), nullptr);
    EXPECT_EQ(Timers(function).size(), 1u);
    item_.SetOwner(nullptr);
    EXPECT_EQ(Timers(function), std::vector<float>{});
    EXPECT_EQ(function.GetResolvedAnimation(0), nullptr);
    item_.SetOwner(player_);
    ASSERT_NE(function.GetResolvedAnimation(0), nullptr);
    EXPECT_STREQ(function.GetResolvedAnimation(0)->id.c_str(), "one");
}

TEST_F(ItemFunctionTest, TheGameAIHandsFiredProjectilesTheFunctionsValues) {
    InstallItemFunctionAIServices();
    ASSERT_NE(GXItemFunction::Services().set_projectile_values, nullptr);
    ActorType* type = TypeWith("actors/test-projectile.xml", new ActorAIProjectile(), "");
    SOActor* projectile = Spawn(type, ACTOR_FLAG_ALIVE, 200, 200);
    VizInfo* viz = VizInfo::GetDefault();
    GXItemFunction::Services().set_projectile_values(projectile, "SPECIAL_DAMAGE", false, 4, viz);
    const ProjectileAIState* state = GetProjectileAIState(projectile);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->skill_name.c_str(), "SPECIAL_DAMAGE");
    EXPECT_EQ(state->is_primary_attack, 0);
    EXPECT_EQ(state->damage_param, 4);
    EXPECT_EQ(state->impact_viz_info, viz);
    RemoveItemFunctionAIServices();
    EXPECT_EQ(GXItemFunction::Services().set_projectile_values, nullptr);
}

}  // namespace actor_test
