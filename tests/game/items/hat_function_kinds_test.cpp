// The registered hat-function kinds flying a thrown skull on a small stage with the game's
// roadmaps: their ids, settings and shown damage; plain hits; the seeking skull's choice of
// target, its retries and its turn onto the "fly" path; ricochets that never strike one enemy
// twice in a row; puddles in flight; blades that cut each enemy once; the mortar that blows up
// only where it lands or strikes terrain; the blast at the first contact; and the mine that
// fires once.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/ai/damager_thing.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/physics/physics_implementation.h"
#include "framework/stage/objects/so_camera.h"
#include "game/items/gx_item.h"
#include "game/items/hat_function_kinds.h"
#include "game/items/item_database.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/combat_random.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/project_resources.h"
#include "tests/game/modules/recorded_unlocks.h"

namespace hat_kinds_test {

const float kPi = 3.14159265f;
const int32_t kBludgeoning = 11;
const int32_t kSkullHitEnemy = 7;
const int32_t kSkullHitAnything = 8;

// The head item's skull throw as the hat functions see it: its circle action reaches `range`.
class HeadFunction : public GXItemFunction {
public:
    explicit HeadFunction(GXItem* item) : GXItemFunction(item) {}
    float GetRange(int32_t) const override { return range; }
    float range = 60.0f;
};

class HatKindsTest : public actor_test::PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        saved_generator_ = GetCombatRandomGenerator();
        GetCombatRandomGenerator().Seed(11);
        HatFunctionManager::Init();
        damage_.reset(new actor_test::DamageRecorder());
        head_type_.slot = ITEM_SLOT_HEAD;
        head_item_.item_type = &head_type_;
        function_.damages.Add(30.0f);
        function_.damage_types.Add(kBludgeoning);
        function_.damager_thing_type = DamagerThingType::Register("PUDDLE");
        thrower_ = SpawnPlayer(100, 500);
        unlock_test::Start();
    }
    void TearDown() override {
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();  // the editor templates the loaded item types made
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        hat_.reset();
        damage_.reset();
        HatFunctionManager::Clear();
        GloomkinGame::Instance().achievements->skull_multi_kill_timer = 0.0f;  // as constructed
        GloomkinGame::Instance().announcements.Clear();
        unlock_test::Stop();
        Upgrades::Game().Free();
        GetCombatRandomGenerator() = saved_generator_;
        PlayerAITest::TearDown();
    }

    // The registered kind of the id, held by the head function and set up from the values.
    template <class Kind>
    Kind* Hat(const char* id, const KeyValueStore& values = KeyValueStore()) {
        hat_.reset(HatFunctionManager::Get(id));
        hat_->owner = &function_;
        hat_->ReadParameters(values);
        return dynamic_cast<Kind*>(hat_.get());
    }
    // A thrown skull (speed 900) of the thrower at the point, driven by the hat, with the throw's
    // damage 25 at the item level.
    SOActor* Skull(float x, float y, int32_t level = 1) {
        const std::string name = "actors/skull" + std::to_string(count_++) + ".xml";
        ActorType* type = TypeWith(name, new ActorAIThrownSkull(),
                                   "<array id=\"ANIMATIONS\">" + Animation("beacon") + Animation("hit_ground") +
                                       Animation("hit_enemy") + Animation("hit_terrain") + "</array>",
                                   "<node id=\"max_move_speed\" value=\"900\"/>");
        SOActor* skull = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        skull->id = "skull";
        skull->owner.Set(thrower_);
        skull->random_phase = 0.0f;
        skull->transform.UpdateMatrices();
        const uint64_t handle = hat_->GetHandle();
        Send(skull, "set_skull_projectile_values", [&](Command* c) {
            c->reserved = handle;
            c->parameters->SetKeyValueInteger("item_level", level);
            c->parameters->SetKeyValueFloat("damage", 25.0f);
        });
        return skull;
    }
    static std::string Animation(const std::string& id) {
        return "<node id=\"" + id + "\" forced_animation_length_in_seconds=\"1\"/>";
    }
    // A SOLID enemy unit of radius 10, hostile to the skull.
    SOActor* Enemy(const char* id, float x, float y, float max_hit_points = 100.0f, float shield = 0.0f) {
        const std::string name = "actors/enemy" + std::to_string(count_++) + ".xml";
        ActorType* type = TypeWith(name, new ActorAIBase("Base"),
                                   "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/>"
                                   "<node id=\"radius_xy\" value=\"10\"/><node id=\"min_z\" value=\"-40\"/>"
                                   "<node id=\"max_z\" value=\"0\"/></array>",
                                   "<node id=\"max_hit_points\" value=\"" + std::to_string(max_hit_points) +
                                       "\"/><node id=\"actor_flags\" value=\"SOLID\"/>");
        SOActor* enemy = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        enemy->id = id;
        enemy->state = ACTOR_STATE_ALIVE;
        State(enemy)->actor_kind = ACTOR_KIND_UNIT;
        State(enemy)->shield_points = shield;
        enemy->attributes.friend_group.group_id = 100;
        enemy->attributes.friend_group.tolerance = 10;
        return enemy;
    }
    SOActor* Wall(float x, float y) {
        SOActor* wall = Spawn(Type("actors/wall" + std::to_string(count_++) + ".xml", new ActorAIBase("Base")),
                              ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, x, y);
        wall->id = "wall";
        return wall;
    }
    // The skull's contact with the other actor through its AI; true when it blocks.
    static bool Contact(SOActor* skull, SOActor* other, float normal_x = 0.0f, float normal_y = 0.0f) {
        PhysicsContact contact;
        contact.actor = skull;
        contact.other = other;
        contact.contact_normal[0] = normal_x;
        contact.contact_normal[1] = normal_y;
        skull->GetAI()->OnCollision(skull, &contact);
        return contact.block;
    }
    static void Land(SOActor* skull) { skull->GetAI()->OnGroundContact(skull, vec3_t{0, 0, -1}); }
    // One stage step of the milliseconds with the skull's think.
    void Step(SOActor* skull, uint32_t ms) {
        Tick(ms);
        Think(skull, static_cast<float>(ms) / 1000.0f);
    }
    static void SetVelocity(SOActor* actor, float x, float y, float z) {
        actor->linear_velocity[0] = x, actor->linear_velocity[1] = y, actor->linear_velocity[2] = z;
    }
    // The damage lines ("<dealer> <target> <type> <amount>") since the last call.
    std::vector<std::string> Hits() {
        std::vector<std::string> lines = damage_->lines;
        damage_->Clear();
        return lines;
    }
    // The camera looks straight down on the ground from 300 above (550, 300).
    void LookDownOnTheArena() {
        stage_.active_camera->SetPerspective(10.0f, 3000.0f, kPi / 3, 4.0f / 3.0f);
        stage_.active_camera->LookAt(vec3_t{550, 300, -300}, vec3_t{550, 300, 0}, vec3_t{0, -1, 0});
    }

    // A head item of its own type, whose skull throw holds the hat function.
    ItemType head_type_{nullptr, Array<AffixType*>()};
    GXItem head_item_;
    HeadFunction function_{&head_item_};
    std::unique_ptr<HatFunction> hat_;
    std::unique_ptr<actor_test::DamageRecorder> damage_;
    SOActor* thrower_ = nullptr;
    MersenneTwister saved_generator_;
    int count_ = 0;
};

TEST_F(HatKindsTest, TheKindsAreRegisteredInOrderWithTheirSettingsAndShownDamage) {
    const char* const ids[] = {"DEFAULT", "BLADES", "MORTAR", "VOMIT", "DIRECT_AOE", "SEEKING", "PINBALL",
                               "ProximityMine"};
    ASSERT_EQ(HatFunctionManager::Count(), 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_STREQ(HatFunctionManager::GetPrototype(i)->id.c_str(), ids[i]);
        EXPECT_EQ(HatFunctionManager::GetPrototype(i)->max_hits, i == 6 ? 10 : 1) << ids[i];
    }
    EXPECT_TRUE(Hat<HatFunctionDefault>("DEFAULT"));
    EXPECT_TRUE(Hat<HatFunctionSeeking>("SEEKING"));  // a DEFAULT that seeks
    EXPECT_TRUE(Hat<HatFunctionPinball>("PINBALL"));
    EXPECT_TRUE(Hat<HatFunctionDirectAOE>("DIRECT_AOE"));

    KeyValueStore set;
    set.SetKeyValueFloat("vomit_damage", 7.0f);
    set.SetKeyValueFloat("vomit_damage_inc_per_level", 2.0f);
    set.SetKeyValueFloat("aoe_range", 55.0f);
    set.SetKeyValueFloat("blades_radius", 12.0f);
    const KeyValueStore none;
    const struct {
        bool with_values;
        float vomit, mortar, mortar_per_level, mortar_range, blades, mine;
    } rows[] = {{false, 5, 0, 0, -1, 0, -1}, {true, 7, 7, 2, 55, 12, 55}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.with_values);
        const KeyValueStore& values = row.with_values ? set : none;
        EXPECT_EQ(Hat<HatFunctionVomit>("VOMIT", values)->vomit_damage, row.vomit);
        std::unique_ptr<HatFunction> vomit(hat_->Clone());  // the settings go with a clone
        EXPECT_EQ(dynamic_cast<HatFunctionVomit*>(vomit.get())->vomit_damage, row.vomit);
        // Shown damage at level 3: vomit damage + 2 x 10 % of it; the mortar's per level.
        EXPECT_TRUE(vomit->HasSkullDamage());
        EXPECT_FLOAT_EQ(vomit->GetSkullDamage(3), row.vomit * 1.2f);
        HatFunctionMortar* mortar = Hat<HatFunctionMortar>("MORTAR", values);
        EXPECT_EQ(mortar->vomit_damage, row.mortar);
        EXPECT_EQ(mortar->damage_per_level, row.mortar_per_level);
        EXPECT_EQ(mortar->area_range, row.mortar_range);
        EXPECT_EQ(mortar->HasSkullDamage(), row.with_values);
        EXPECT_FLOAT_EQ(mortar->GetSkullDamage(3), row.mortar + 2 * row.mortar_per_level);
        EXPECT_EQ(Hat<HatFunctionBlades>("BLADES", values)->blades_radius, row.blades);
        HatFunctionProximityMine* mine = Hat<HatFunctionProximityMine>("ProximityMine", values);
        EXPECT_EQ(mine->trigger_radius, row.mine);
        EXPECT_EQ(mine->trigger_kinds.Count(), 1);
        EXPECT_EQ(mine->trigger_kinds[0], ACTOR_KIND_UNIT);
        EXPECT_FALSE(Hat<HatFunctionDefault>("DEFAULT", values)->HasSkullDamage());
    }
}

TEST_F(HatKindsTest, TheProjectsHatsThrowTheSkullWithEachRegisteredKind) {
    ui_test::UIServices::Files()[ItemType::kFile] = ProjectResource(ItemType::kFile);
    ui_test::UIServices::Files()["models/cube.model"] = ProjectResource("models/cube.model");
    ItemDatabase& database = ItemDatabase::Instance();
    database.LoadItemTypes();
    std::vector<std::string> kinds;
    for (const ItemType* type : database.item_types) {
        if (type->slot != ITEM_SLOT_HEAD || type->primary.func.IsEmpty()) continue;
        SCOPED_TRACE(type->id.c_str());
        const std::string func = type->primary.func.c_str();
        EXPECT_TRUE(func == "SKULL_THROW" || func == "SKULL_AIMING_THROW");
        EXPECT_EQ(type->primary.GetAttackCount(), func == "SKULL_THROW" ? 1 : 2);  // the throw, the aiming pose
        const std::string id = type->primary.key_values.GetKeyValueString("hat_function", "DEFAULT");
        std::unique_ptr<HatFunction> hat(HatFunctionManager::Get(id.c_str()));
        EXPECT_STREQ(hat->id.c_str(), id.c_str());
        kinds.push_back(id.c_str());
    }
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());  // the bare head throws as DEFAULT too
    EXPECT_EQ(kinds, (std::vector<std::string>{"BLADES", "DEFAULT", "DIRECT_AOE", "MORTAR", "PINBALL", "ProximityMine",
                                               "SEEKING", "VOMIT"}));
}

TEST_F(HatKindsTest, TheDefaultSkullDamagesTheUnitItStrikesAndIgnoresWhatComesAfter) {
    const struct {
        bool unit;
        std::vector<std::string> hits;
        const char* animation;
    } rows[] = {{true, {"skull a 11 25"}, "hit_enemy"}, {false, {}, "hit_terrain"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.animation);
        Hat<HatFunctionDefault>("DEFAULT");
        SOActor* skull = Skull(150, 300);
        SOActor* enemy = Enemy("a", 170, 300);
        SOActor* first = row.unit ? enemy : Wall(170, 320);
        SetVelocity(skull, 600, 0, 0);
        EXPECT_FALSE(Contact(skull, first));
        EXPECT_EQ(Hits(), row.hits);
        EXPECT_TRUE(skull->FindPlayingAnimation(row.animation));
        EXPECT_FLOAT_EQ(skull->linear_velocity[0], -180.0f);  // rebound
        // The maximum of one hit is reached: the enemy is not struck (again).
        EXPECT_FALSE(Contact(skull, enemy));
        EXPECT_EQ(Hits(), std::vector<std::string>{});
        stage_.DeleteStageObject(skull);
        stage_.DeleteStageObject(enemy);
    }
}

TEST_F(HatKindsTest, SeekingChoosesOnScreenEnemiesFirstThenTheToughestThenTheNearest) {
    LookDownOnTheArena();
    ASSERT_TRUE(stage_.active_camera->IsPointVisible(vec3_t{400, 300, 0}));
    ASSERT_TRUE(stage_.active_camera->IsPointVisible(vec3_t{700, 250, 0}));
    ASSERT_FALSE(stage_.active_camera->IsPointVisible(vec3_t{230, 300, 0}));
    struct Unit {
        float x, y, hit_points, shield;
        uint32_t extra_flags;
    };
    const struct {
        const char* name;
        std::vector<Unit> units;
        int chosen;  // -1: none
    } rows[] = {
        {"on screen before a nearer one off screen", {{230, 300, 100, 0, 0}, {650, 300, 100, 0, 0}}, 1},
        {"the toughest of those on screen", {{400, 300, 100, 0, 0}, {700, 250, 300, 0, 0}}, 1},
        {"the shield counts", {{400, 300, 120, 0, 0}, {700, 300, 100, 50, 0}}, 1},
        {"the nearest of equals", {{700, 300, 100, 0, 0}, {400, 320, 100, 0, 0}}, 1},
        {"editor-only units are left out",
         {{400, 300, 500, 0, ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR}, {700, 300, 100, 0, 0}},
         1},
        {"nothing within 300 of the point 300 ahead", {{100, 300, 100, 0, 0}}, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HatFunctionSeeking* hat = Hat<HatFunctionSeeking>("SEEKING");
        std::vector<SOActor*> units;
        for (const Unit& unit : row.units) {
            units.push_back(Enemy("u", unit.x, unit.y, unit.hit_points, unit.shield));
            units.back()->SetActorFlag(unit.extra_flags, unit.extra_flags != 0);
        }
        SOActor* skull = Skull(150, 300);
        hat->OnThrown(thrower_, skull);
        EXPECT_EQ(hat->GetTarget(), row.chosen < 0 ? nullptr : units[row.chosen]);
        EXPECT_EQ(hat->path.Count() > 0, row.chosen >= 0);
        for (SOActor* unit : units) stage_.DeleteStageObject(unit);
        stage_.DeleteStageObject(skull);
    }
}

TEST_F(HatKindsTest, SeekingWithoutATargetFliesStraightAndLooksAgainEveryTenthOfASecond) {
    HatFunctionSeeking* hat = Hat<HatFunctionSeeking>("SEEKING");
    SOActor* skull = Skull(150, 300);
    hat->OnThrown(thrower_, skull);
    ASSERT_EQ(hat->GetTarget(), nullptr);
    for (int i = 0; i < 3; i++) EXPECT_EQ(skull->angular_velocity[i], 0.0f) << i;  // no spin
    SOActor* enemy = Enemy("a", 450, 300);
    const struct {
        uint32_t ms;
        bool chosen;
    } steps[] = {{50, false}, {40, false}, {20, true}};  // the clock passes 0.1 s in the third
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ms);
        Step(skull, step.ms);
        EXPECT_EQ(hat->GetTarget(), step.chosen ? enemy : nullptr);
        EXPECT_FLOAT_EQ(skull->linear_velocity[0], 900.0f);
        EXPECT_FLOAT_EQ(skull->linear_velocity[1], 0.0f);
    }
}

TEST_F(HatKindsTest, SeekingWithNoEnemyItCanReachKeepsNoTargetAndMayStrikeAnyUnit) {
    stage_.roadmaps->RemoveRoadmap("fly");
    stage_.roadmaps->Update();
    ASSERT_EQ(stage_.roadmaps->FindRoadmap("fly"), nullptr);
    HatFunctionSeeking* hat = Hat<HatFunctionSeeking>("SEEKING");
    SOActor* enemy = Enemy("a", 450, 300);
    SOActor* skull = Skull(150, 300);
    hat->OnThrown(thrower_, skull);
    EXPECT_EQ(hat->GetTarget(), nullptr);
    EXPECT_TRUE(skull->GetAI()->BlocksActor(skull, enemy));
    Step(skull, 100);  // it looked again
    EXPECT_EQ(hat->GetTarget(), nullptr);
    EXPECT_FLOAT_EQ(skull->linear_velocity[0], 900.0f);
}

TEST_F(HatKindsTest, SeekingTurnsOntoThePathWithinAThirdOfASecondAndStrikesOnlyItsTarget) {
    LookDownOnTheArena();
    HatFunctionSeeking* hat = Hat<HatFunctionSeeking>("SEEKING");
    SOActor* target = Enemy("a", 450, 400, 300);
    SOActor* other = Enemy("b", 300, 200);
    SOActor* wall = Wall(600, 100);
    SOActor* skull = Skull(150, 300);
    hat->OnThrown(thrower_, skull);
    ASSERT_EQ(hat->GetTarget(), target);
    // The path from the skull's ground point to the target is one straight line.
    const float ux = 300.0f / std::sqrt(100000.0f), uy = 100.0f / std::sqrt(100000.0f);
    const struct {
        uint32_t ms;  // since the throw
        float w;      // the share of the path's direction
    } steps[] = {{0, 0.0f}, {100, 0.3f}, {300, 0.9f}, {400, 1.0f}};
    uint32_t clock = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ms);
        Step(skull, step.ms - clock);
        clock = step.ms;
        EXPECT_NEAR(skull->linear_velocity[0], (ux * step.w + 1.0f - step.w) * 900.0f, 0.05f);
        EXPECT_NEAR(skull->linear_velocity[1], uy * step.w * 900.0f, 0.05f);
        EXPECT_NEAR(skull->linear_velocity[2], 0.0f, 0.05f);
        skull->GetAI()->TurnTowardsIntent(skull, &skull->intent, 0.01f);
        EXPECT_FLOAT_EQ(skull->transform.angles[2], std::atan2(skull->linear_velocity[1], skull->linear_velocity[0]));
    }
    EXPECT_FALSE(skull->GetAI()->BlocksActor(skull, other));
    EXPECT_TRUE(skull->GetAI()->BlocksActor(skull, target));
    EXPECT_TRUE(skull->GetAI()->BlocksActor(skull, wall));
    // Its hit is the DEFAULT one.
    EXPECT_FALSE(Contact(skull, target));
    EXPECT_EQ(Hits(), std::vector<std::string>{"skull a 11 25"});
}

TEST_F(HatKindsTest, SeekingTakesTheToughestEvenWhenTheOthersOrderGoesInCircles) {
    // Equally tough units at distances and angles where "before" goes round in circles (a better
    // aligned unit comes first up to 200 farther, a worse aligned one only when 200 nearer), and
    // one tougher unit farther out than all of them, to the side.
    stage_.active_camera->SetPerspective(10.0f, 3000.0f, kPi / 3, 4.0f / 3.0f);
    stage_.active_camera->LookAt(vec3_t{480, 300, -500}, vec3_t{480, 300, -1000}, vec3_t{0, 1, 0});  // none on screen
    HatFunctionSeeking* hat = Hat<HatFunctionSeeking>("SEEKING");
    std::vector<SOActor*> units;
    for (int i = 0; i < 24; i++) {
        const float angle = static_cast<float>(i * 37 % 80 - 40) * kPi / 180.0f;
        const float distance = 60.0f + static_cast<float>(i * 53 % 340);
        units.push_back(Enemy("u", 150.0f + distance * std::cos(angle), 300.0f + distance * std::sin(angle)));
    }
    const float worst = -38.0f * kPi / 180.0f;
    SOActor* tough = Enemy("t", 150.0f + 430.0f * std::cos(worst), 300.0f + 430.0f * std::sin(worst), 101);
    SOActor* skull = Skull(150, 300);
    hat->OnThrown(thrower_, skull);
    EXPECT_EQ(hat->GetTarget(), tough);
    EXPECT_GT(hat->path.Count(), 0);
}

TEST_F(HatKindsTest, PinballRicochetsAndNeverStrikesTheSameEnemyTwiceInARow) {
    trigger_test::TriggerRecorder& triggers = Triggers(thrower_);
    Hat<HatFunctionPinball>("PINBALL");
    SOActor* skull = Skull(150, 300);
    SOActor* a = Enemy("a", 170, 300);
    SOActor* b = Enemy("b", 170, 330);
    SOActor* wall = Wall(150, 320);
    const SkullHatState* state = GetSkullHatState(skull);
    const struct {
        SOActor* other;
        float nx, ny;
        std::vector<std::string> hits;
        bool counted;
        float vx, vy;  // from (600, 100, 40)
        std::vector<int32_t> triggers;
    } rows[] = {
        {a, -2, 0, {"skull a 11 25"}, true, -600, 100, {kSkullHitEnemy, kSkullHitAnything}},
        {a, -1, 0, {}, false, 600, 100, {}},  // the same enemy again: passed through
        {wall, 0, -1, {}, true, 600, -100, {kSkullHitAnything}},
        {a, -1, 0, {"skull a 11 25"}, true, -600, 100, {kSkullHitEnemy, kSkullHitAnything}},
        {b, 0, -1, {"skull b 11 25"}, true, 600, -100, {kSkullHitEnemy, kSkullHitAnything}},
    };
    int counted = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.other->id.c_str() << " " << counted);
        triggers.events.clear();
        SetVelocity(skull, 600, 100, 40);
        skull->angular_velocity[0] = 3.0f;
        EXPECT_FALSE(Contact(skull, row.other, row.nx, row.ny));
        EXPECT_EQ(Hits(), row.hits);
        counted += row.counted ? 1 : 0;
        EXPECT_EQ(state->enemy_hits + state->other_hits, counted);
        EXPECT_FLOAT_EQ(skull->linear_velocity[0], row.vx);
        EXPECT_FLOAT_EQ(skull->linear_velocity[1], row.vy);
        EXPECT_FLOAT_EQ(skull->linear_velocity[2], row.counted ? 0.0f : 40.0f);
        EXPECT_FLOAT_EQ(skull->angular_velocity[0], row.counted ? -3.0f : 3.0f);
        EXPECT_EQ(triggers.Kinds(), row.triggers);
    }
    // At ten hits the next one still strikes and then rebounds; past ten nothing happens.
    GetSkullHatState(skull)->enemy_hits = 10;
    GetSkullHatState(skull)->other_hits = 0;
    SetVelocity(skull, 600, 0, 0);
    Contact(skull, a, -1, 0);
    EXPECT_EQ(Hits(), std::vector<std::string>{"skull a 11 25"});
    EXPECT_FLOAT_EQ(skull->linear_velocity[0], -180.0f);
    EXPECT_FLOAT_EQ(skull->linear_velocity[2], -162.0f);
    SetVelocity(skull, 600, 0, 0);
    Contact(skull, b, -1, 0);
    EXPECT_EQ(Hits(), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(skull->linear_velocity[0], 600.0f);
}

TEST_F(HatKindsTest, VomitLeavesAPuddleEveryEightyMillisecondsWhileItFlies) {
    HatFunction* hat = Hat<HatFunctionVomit>("VOMIT");  // vomit damage 5
    SOActor* skull = Skull(150, 300, 3);
    for (int i = 0; i < 25; i++) Step(skull, 20);  // 0.5 s: the clock passes six multiples of 0.08 s
    ASSERT_EQ(DamagerThingManager::GetCount(), 6);
    for (int i = 0; i < DamagerThingManager::GetCount(); i++) {
        const DamagerThing* puddle = DamagerThingManager::GetAt(i);
        EXPECT_STREQ(puddle->type->name.c_str(), "PUDDLE");
        EXPECT_EQ(puddle->GetOwner(), thrower_);
        EXPECT_EQ(puddle->x, 150.0f);
        EXPECT_EQ(puddle->y, 300.0f);
        EXPECT_EQ(puddle->size, 25.0f);
        EXPECT_FLOAT_EQ(puddle->damage_per_tick, 6.0f * DamagerThing::kTickInterval);  // 5 x 1.2 per second
        EXPECT_EQ(puddle->lifetime, 10.0f);
    }
    EXPECT_FLOAT_EQ(hat->GetSkullDamage(3), 6.0f);
    // Once it has struck something it stops.
    Contact(skull, Wall(170, 300));
    for (int i = 0; i < 25; i++) Step(skull, 20);
    EXPECT_EQ(DamagerThingManager::GetCount(), 6);
}

TEST_F(HatKindsTest, BladesCutARowOfEnemiesOnceEachAndStopAtTheFirstTerrain) {
    KeyValueStore values;
    values.SetKeyValueFloat("blades_radius", 20.0f);
    HatFunction* hat = Hat<HatFunctionBlades>("BLADES", values);
    GloomkinGame::Instance().achievements->skull_multi_kill_timer = 10.0f;  // the banner cooled down
    SOActor* a = Enemy("a", 300, 300, 20);
    SOActor* b = Enemy("b", 400, 300, 20);
    SOActor* c = Enemy("c", 500, 300, 20);
    SOActor* skull = Skull(150, 300);
    hat->OnThrown(thrower_, skull);
    EXPECT_FLOAT_EQ(skull->transform.angles[0], kPi / 2);
    EXPECT_FLOAT_EQ(skull->transform.angles[1], 0.0f);
    EXPECT_FLOAT_EQ(skull->transform.angles[2], kPi / 2);  // a quarter turn from the thrower's facing
    EXPECT_EQ(skull->angular_velocity[0], 0.0f);
    EXPECT_EQ(skull->angular_velocity[2], 50.0f);
    // 60 a tenth of a second: each enemy lies in reach of two sweeps.
    std::vector<std::string> hits;
    for (float x = 210; x <= 570; x += 60) {
        skull->transform.position[0] = x;
        Step(skull, 100);
        for (const std::string& line : Hits()) hits.push_back(line);
    }
    EXPECT_EQ(hits, (std::vector<std::string>{"skull a 11 25", "skull b 11 25", "skull c 11 25"}));
    EXPECT_LE(a->attributes.hit_points, 0.0f);
    EXPECT_LE(b->attributes.hit_points, 0.0f);
    EXPECT_LE(c->attributes.hit_points, 0.0f);
    // Each kill tells the skull multi-kill its running count: three are too few for a banner or
    // an achievement, even with the banner cooled down.
    EXPECT_EQ(GloomkinGame::Instance().announcements.queued.Count(), 0);
    EXPECT_EQ(unlock_test::Unlocked().Count(), 0);
    // Units pass through; terrain counts, and from then on the blades cut nothing.
    SOActor* d = Enemy("d", 650, 300);
    EXPECT_FALSE(Contact(skull, d));
    EXPECT_EQ(GetSkullHatState(skull)->enemy_hits, 0);
    EXPECT_FALSE(Contact(skull, Wall(590, 320)));
    EXPECT_EQ(GetSkullHatState(skull)->other_hits, 1);
    EXPECT_TRUE(skull->FindPlayingAnimation("hit_terrain"));
    skull->transform.position[0] = 650;
    Step(skull, 100);
    Step(skull, 100);
    EXPECT_EQ(Hits(), std::vector<std::string>{});
    EXPECT_EQ(d->attributes.hit_points, 100.0f);
}

TEST_F(HatKindsTest, MortarFliesOverEnemiesAndExplodesOnlyWhereItLandsOrStrikesTerrain) {
    KeyValueStore values;
    values.SetKeyValueFloat("vomit_damage", 4.0f);
    values.SetKeyValueFloat("vomit_damage_inc_per_level", 1.0f);
    values.SetKeyValueFloat("aoe_range", 30.0f);
    const struct {
        bool terrain_first;
        std::vector<std::string> at_terrain, at_landing;
    } rows[] = {{false, {}, {"skull a 11 30"}}, {true, {"skull a 11 30"}, {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.terrain_first);
        DamagerThingManager::Clear();
        Hat<HatFunctionMortar>("MORTAR", values);
        SOActor* skull = Skull(150, 300, 2);
        SOActor* a = Enemy("a", 180, 300, 500);
        SetVelocity(skull, 300, 0, 100);
        EXPECT_FALSE(Contact(skull, a));  // flown over: no hit, no blast
        EXPECT_EQ(GetSkullHatState(skull)->enemy_hits, 0);
        EXPECT_EQ(Hits(), std::vector<std::string>{});
        if (row.terrain_first) {
            SOActor* wall = Wall(160, 320);
            Contact(skull, wall);
            EXPECT_EQ(Hits(), row.at_terrain);
            EXPECT_TRUE(skull->FindPlayingAnimation("hit_terrain"));
            stage_.DeleteStageObject(wall);
        }
        SetVelocity(skull, 300, 0, 100);
        skull->SetActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY, true);
        Land(skull);
        EXPECT_EQ(Hits(), row.at_landing);
        EXPECT_TRUE(GetSkullHatState(skull)->beacon);
        EXPECT_FALSE(skull->HasActorFlag(ACTOR_FLAG_AFFECTED_BY_GRAVITY));
        EXPECT_EQ(skull->linear_velocity[0], 0.0f);
        EXPECT_EQ(skull->linear_velocity[2], 0.0f);
        // The blast leaves embers of (4 + 1 x (level 2 - 1)) per second over the area range.
        ASSERT_EQ(DamagerThingManager::GetCount(), 1);
        EXPECT_EQ(DamagerThingManager::GetAt(0)->size, 30.0f);
        EXPECT_FLOAT_EQ(DamagerThingManager::GetAt(0)->damage_per_tick, 5.0f * DamagerThing::kTickInterval);
        stage_.DeleteStageObject(skull);
        stage_.DeleteStageObject(a);
    }
}

TEST_F(HatKindsTest, DirectAOEBlastsAtItsFirstContactOnly) {
    const struct {
        bool enemy_first;
        const char* animation;
    } rows[] = {{true, "hit_enemy"}, {false, "hit_terrain"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.animation);
        Hat<HatFunctionDirectAOE>("DIRECT_AOE");
        SOActor* skull = Skull(150, 300);
        SOActor* a = Enemy("a", 170, 300, 500);
        SOActor* b = Enemy("b", 150, 340, 500);
        SOActor* far = Enemy("c", 150, 400, 500);
        SOActor* wall = Wall(140, 300);
        SetVelocity(skull, 0, 600, 0);
        EXPECT_FALSE(Contact(skull, row.enemy_first ? a : wall));
        std::vector<std::string> hits = Hits();
        std::sort(hits.begin(), hits.end());
        EXPECT_EQ(hits, (std::vector<std::string>{"skull a 11 30", "skull b 11 30"}));
        EXPECT_TRUE(skull->FindPlayingAnimation(row.animation));
        EXPECT_FLOAT_EQ(skull->linear_velocity[1], -180.0f);
        Contact(skull, row.enemy_first ? wall : a);
        EXPECT_EQ(Hits(), std::vector<std::string>{});
        for (SOActor* actor : {skull, a, b, far, wall}) stage_.DeleteStageObject(actor);
    }
}

TEST_F(HatKindsTest, AMineLiesArmedWhereItLandsAndExplodesOnceWhenAnEnemyComesNear) {
    KeyValueStore values;
    values.SetKeyValueFloat("aoe_range", 70.0f);
    const bool enemy_waiting[] = {true, false};  // an enemy stands near the landing point
    for (const bool waiting : enemy_waiting) {
        SCOPED_TRACE(waiting);
        HatFunction* hat = Hat<HatFunctionProximityMine>("ProximityMine", values);
        SOActor* skull = Skull(150, 300);
        hat->OnThrown(thrower_, skull);
        EXPECT_NE(skull->linear_velocity[0], 0.0f);  // lobbed 200 ahead of the thrower
        std::vector<SOActor*> enemies = {Enemy("b", 400, 300, 500)};  // out of reach
        if (waiting) enemies.push_back(Enemy("a", 190, 300, 500));
        EXPECT_FALSE(Contact(skull, enemies[0]));  // flies over units
        EXPECT_EQ(GetSkullHatState(skull)->enemy_hits, 0);
        Land(skull);
        EXPECT_TRUE(GetSkullHatState(skull)->beacon);
        for (int i = 0; i < 3; i++) EXPECT_EQ(skull->linear_velocity[i], 0.0f) << i;
        if (!waiting) {
            // Armed and waiting; then an enemy walks into reach.
            for (int i = 0; i < 12; i++) Step(skull, 50);
            EXPECT_EQ(Hits(), std::vector<std::string>{});
            enemies.push_back(Enemy("a", 190, 300, 500));
        }
        // Within 0.3 s it has gone off, and only once.
        for (int i = 0; i < 6; i++) Step(skull, 50);
        EXPECT_EQ(Hits(), std::vector<std::string>{"skull a 11 30"});
        EXPECT_EQ(GetSkullHatState(skull)->enemy_hits, 1);
        for (int i = 0; i < 20; i++) Step(skull, 50);
        EXPECT_EQ(Hits(), std::vector<std::string>{});
        for (SOActor* enemy : enemies) stage_.DeleteStageObject(enemy);
        stage_.DeleteStageObject(skull);
    }
}

}  // namespace hat_kinds_test
