// Damager things and the behaviours that make and use them on a small stage with ground: the
// types file, spawning by distance, period and command, the ticks (damage, status effects,
// puffs), the swelling sprite, the area that follows its actor, and the status-effect area.
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/quad_batcher.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "game/ai/ai_behavior_damager_things.h"
#include "game/ai/ai_behavior_status_effect_area.h"
#include "game/flow/gloomkin_delegate.h"
#include "tests/game/ai/ranged_fixture.h"

namespace actor_test {

namespace {

int g_quads_drawn = 0;
void CountQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { g_quads_drawn++; }
void IgnoreDepth(const float*) {}

}  // namespace

class DamagerThingTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                if (StageCell* cell = stage_.GetCell(x, y)) {
                    cell->tile_type = &floor_;
                    cell->SetHeight(0.0f);
                }
            }
        }
        for (const char* word : {"force_damager_thing_spawn", "trigger_status_effect_area"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        acid_ = DamagerThingType::Register("ACID");
        acid_->damage_type = 3;
        srand(11);
        stage_.clock_before = 1000;
        stage_.stage_time = 1000;
    }
    void TearDown() override {
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                if (StageCell* cell = stage_.GetCell(x, y)) cell->tile_type = nullptr;
            }
        }
        RangedTest::TearDown();
    }

    // A unit-kind actor of a new type with the custom keys, SOLID.
    SOActor* Owner(const std::string& keys, float x = 100, float y = 100, const std::string& more = "") {
        const std::string name = "actors/owner" + std::to_string(types_++) + ".xml";
        SOActor* actor = Spawn(TypeWith(name, new ActorAIBase("Base"), Custom(keys) + Collider(16) + more,
                                        "<node id=\"actor_flags\" value=\"SOLID\"/>"),
                               ACTOR_FLAG_ALIVE, x, y);
        State(actor)->actor_kind = ACTOR_KIND_UNIT;
        actor->state = ACTOR_STATE_ALIVE;
        actor->id = "owner";
        return actor;
    }
    // A SOLID actor of the kind with 100 hit points.
    SOActor* Target(int32_t kind, float x, float y, const char* id) {
        SOActor* actor = Kind(kind, x, y, "", id);
        actor->attributes.hit_points = 100.0f;
        return actor;
    }
    static float Lost(const SOActor* actor) { return 100.0f - actor->attributes.hit_points; }
    // The status-effect commands queued in this step, by target.
    std::vector<const StageCommandQueueEntry*> StatusCommands() {
        std::vector<const StageCommandQueueEntry*> entries;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            const char* word = GetCommandWordName(entry.command.command_word);
            if (word && std::string(word) == "reset_or_add_status_effect") entries.push_back(&entry);
        }
        return entries;
    }
    using RangedTest::Send;
    // Delivers the command word to the behaviour itself.
    void Send(SOActor* actor, AIBehavior& behavior, const char* word) {
        Command command;
        command.InitWithCommandWord(GetCommandWordId(word));
        behavior.OnCommand(actor, &command);
    }
    void Place(SOActor* actor, float x, float y) { stage_.SetStageObjectPosition(actor, vec3_t{x, y, 0.0f}); }
    void Step(uint32_t ms) {
        stage_.clock_before = stage_.stage_time;
        stage_.stage_time += ms;
        stage_.step_counter++;
    }

    GroundTileType floor_;
    DamagerThingType* acid_ = nullptr;
};

// ---- The types file. ----

TEST_F(DamagerThingTest, TheTypesFileIsReadAndEachBadValueIsLoggedOnce) {
    ProjectFile("damager-thing-types.xml");
    DamagerThingType::ClearAll();
    EXPECT_EQ(DamagerThingType::LoadTypes(), 1);
    const DamagerThingType* acid = DamagerThingType::Find("ACID");
    ASSERT_TRUE(acid);
    EXPECT_EQ(acid->damage_type, 3);
    EXPECT_EQ(acid->shape, DAMAGER_THING_CIRCLE);

    DamagerThingType::ClearAll();
    File("bad-things.xml",
         "<root><array id=\"a\">"
         "<node id=\"A\" damage_type=\"PLASMA\" shape=\"TRIANGLE\" fx_interval=\"-1\" status_effect=\"NOPE\" "
         "float_value=\"x\" remove_on_owner_death=\"yes\"/>"
         "<node id=\"A\" shape=\"BOX\"/><node id=\"B\" shape=\"BOX\" fx_interval=\"0.5\" status_effect=\"SLOW\" "
         "float_value=\"0.25\"/></array></root>");
    test_support::ClearMessages();
    EXPECT_EQ(DamagerThingType::LoadTypes("bad-things.xml"), 2);
    const DamagerThingType* a = DamagerThingType::Find("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->damage_type, 0);
    EXPECT_EQ(a->shape, DAMAGER_THING_CIRCLE);
    EXPECT_FLOAT_EQ(a->effect_interval, 0.15f);
    EXPECT_TRUE(a->status_effect.IsEmpty());
    EXPECT_FALSE(a->remove_on_owner_death);
    for (const char* part : {"unknown damage type 'PLASMA'", "unknown shape 'TRIANGLE'", "fx_interval '-1'",
                             "unknown status effect 'NOPE'", "float_value 'x'", "'A' is defined again"}) {
        EXPECT_EQ(LogCount(part), 1) << part;
    }
    const DamagerThingType* b = DamagerThingType::Find("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->shape, DAMAGER_THING_BOX);
    EXPECT_FLOAT_EQ(b->effect_interval, 0.5f);
    EXPECT_STREQ(b->status_effect.c_str(), "SLOW");
    EXPECT_FLOAT_EQ(b->float_value, 0.25f);
    EXPECT_EQ(DamagerThingType::LoadTypes("missing.xml"), 0);
}

// ---- Spawning. ----

TEST_F(DamagerThingTest, SpawningFollowsDistanceAndPeriodAndTheCommandSpawnsAlways) {
    const struct {
        float distance, interval;
        bool command;
        int made;
    } cases[] = {{0, 0, false, 0}, {0, 0, true, 1}, {50, 0, false, 4}, {0, 0.25f, false, 4}, {50, 0.25f, true, 9}};
    for (const auto& c : cases) {
        DamagerThingManager::Clear();
        SOActor* actor = Owner(StringValue("damager_thing_type", "ACID") +
                               Float("damager_thing_spawn_distance", c.distance) +
                               Float("damager_thing_spawn_interval", c.interval));
        AIBehaviorSpawnDamagerThings behavior;
        behavior.OnGameStart(actor);
        // Ten thinks 100 ms apart, 20 units further each time: the first is 200+ from (-100, -100).
        for (int i = 0; i < 10; i++) {
            Step(100);
            Place(actor, 100.0f + 20.0f * static_cast<float>(i), 100.0f);
            behavior.Think(actor, 0.1f);
        }
        if (c.command) Send(actor, behavior, "force_damager_thing_spawn");
        EXPECT_EQ(DamagerThingManager::GetCount(), c.made) << c.distance << " " << c.interval;
        stage_.DeleteStageObject(actor);
    }
    // Every thing carries the behaviour's settings.
    const DamagerThing* thing = DamagerThingManager::GetAt(0);
    ASSERT_TRUE(thing);
    EXPECT_FLOAT_EQ(thing->size, 5.0f);
    EXPECT_FLOAT_EQ(thing->lifetime, 5.0f);
    EXPECT_FLOAT_EQ(thing->damage_per_tick, 5.0f * 0.25f);
}

TEST_F(DamagerThingTest, ASpawnAnimationReplacesTheTriggersAndADeadActorIgnoresTheCommand) {
    SOActor* actor = Owner(StringValue("damager_thing_type", "ACID") + Float("damager_thing_spawn_distance", 10), 100,
                           100, "<array id=\"ANIMATIONS\">" + Animation("attack_damager_thing_spawn", 1) + "</array>");
    AIBehaviorSpawnDamagerThings behavior;
    behavior.OnGameStart(actor);
    behavior.Think(actor, 0.1f);
    EXPECT_EQ(DamagerThingManager::GetCount(), 0);
    EXPECT_TRUE(actor->FindPlayingAnimation("attack_damager_thing_spawn"));
    actor->attributes.hit_points = 0.0f;
    Send(actor, behavior, "force_damager_thing_spawn");
    EXPECT_EQ(DamagerThingManager::GetCount(), 0);
}

TEST_F(DamagerThingTest, NothingIsSpawnedOverAPitOrWhereThereIsNoGround) {
    const struct {
        bool ground;
        float height;
        int made;
    } cases[] = {{true, 0.0f, 1}, {true, 5.0f, 1}, {true, 6.0f, 0}, {false, 0.0f, 0}};
    SOActor* actor = Owner(StringValue("damager_thing_type", "ACID"), 100, 100);
    AIBehaviorSpawnDamagerThings behavior;
    behavior.OnGameStart(actor);
    StageCell* cell = stage_.GetCellAtPosition(100, 100);
    ASSERT_TRUE(cell);
    for (const auto& c : cases) {
        DamagerThingManager::Clear();
        cell->tile_type = c.ground ? &floor_ : nullptr;
        cell->SetHeight(c.height);
        behavior.Spawn(actor);
        EXPECT_EQ(DamagerThingManager::GetCount(), c.made) << c.ground << " " << c.height;
    }
}

TEST_F(DamagerThingTest, AnUnknownTypeLeavesBothBehavioursIdleWithOneLogLine) {
    test_support::ClearMessages();
    SOActor* actor = Owner(StringValue("damager_thing_type", "LAVA") + Float("damager_thing_spawn_interval", 0.1f));
    AIBehaviorSpawnDamagerThings spawner;
    spawner.OnGameStart(actor);
    AIBehaviorDamagerThingArea area;
    area.OnGameStart(actor);
    EXPECT_EQ(LogCount("Unknown damager thing type 'LAVA'"), 2);
    for (int i = 0; i < 5; i++) {
        Step(100);
        spawner.Think(actor, 0.1f);
        area.Think(actor, 0.1f);
    }
    Send(actor, spawner, "force_damager_thing_spawn");
    EXPECT_EQ(DamagerThingManager::GetCount(), 0);
    EXPECT_FALSE(area.has_area);
    EXPECT_STREQ(actor->key_values.GetKeyValueString("area_shape", "none"), "none");
    EXPECT_EQ(LogCount("Unknown damager thing type"), 2);
}

// ---- Ticks. ----

TEST_F(DamagerThingTest, EachTickDealsOneTicksDamageToTheAffectedKindsOnly) {
    SOActor* owner = Owner("");
    SOActor* player = Target(ACTOR_KIND_PLAYER, 110, 100, "player");
    SOActor* friend_unit = Target(ACTOR_KIND_UNIT, 90, 100, "friend");  // the owner's own kind is spared
    SOActor* far = Target(ACTOR_KIND_PLAYER, 400, 100, "far");
    DamagerThing thing;
    thing.Start(owner, acid_, 100, 100, 20, 8, 100);
    EXPECT_FLOAT_EQ(thing.damage_per_tick, 2.0f);
    thing.Update(0.2f);
    EXPECT_FLOAT_EQ(Lost(player), 0.0f);
    thing.Update(0.1f);
    thing.Update(1.0f);  // a long frame is still one tick
    EXPECT_FLOAT_EQ(Lost(player), 4.0f);
    EXPECT_FLOAT_EQ(Lost(friend_unit), 0.0f);
    EXPECT_FLOAT_EQ(Lost(far), 0.0f);
    // A box reaches half its edge from the centre.
    thing.shape = DAMAGER_THING_BOX;
    const struct {
        float size;
        float player_loss, far_loss;
    } boxes[] = {{8, 2, 0}, {40, 2, 0}, {700, 2, 2}};
    for (const auto& box : boxes) {
        player->attributes.hit_points = far->attributes.hit_points = 100.0f;
        thing.size = box.size;
        thing.Update(0.3f);
        EXPECT_FLOAT_EQ(Lost(player), box.player_loss) << box.size;
        EXPECT_FLOAT_EQ(Lost(far), box.far_loss) << box.size;
    }
}

TEST_F(DamagerThingTest, StatusEffectsGoToSolidActorsInTheAreaForATickAndATenth) {
    DamagerThingType* sticky = DamagerThingType::Register("STICKY");
    sticky->status_effect = String("SLOW");
    sticky->float_value = 0.5f;
    SOActor* owner = Owner("");
    SOActor* solid = Target(ACTOR_KIND_PLAYER, 110, 100, "solid");
    SOActor* ghost = Kind(ACTOR_KIND_PLAYER, 95, 100, "", "ghost");
    ghost->attributes.actor_flags &= ~static_cast<uint32_t>(ACTOR_FLAG_SOLID);
    DamagerThing thing;
    thing.Start(owner, sticky, 100, 100, 30, 0, 100);
    stage_.command_queue.Clear();
    thing.Update(0.3f);
    const std::vector<const StageCommandQueueEntry*> sent = StatusCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->target, solid);
    const KeyValueStore* keys = sent[0]->command.parameters;
    EXPECT_STREQ(keys->GetKeyValueString("effect_type", ""), "SLOW");
    EXPECT_FLOAT_EQ(keys->GetKeyValueFloat("duration", 0), 0.275f);
    EXPECT_FLOAT_EQ(keys->GetKeyValueFloat("float_value", 0), 0.5f);
    EXPECT_EQ(keys->GetKeyValueStageObject("sender", nullptr), owner);
    EXPECT_FLOAT_EQ(Lost(solid), 0.0f);  // no damage without damage per tick
}

TEST_F(DamagerThingTest, PuffsFallInsideTheSwellScaledArea) {
    SOActor* owner = Owner("");
    const struct {
        int32_t shape;
        float lifetime, age, k;
    } cases[] = {
        {DAMAGER_THING_CIRCLE, 2.0f, 1.0f, 1.0f},
        {DAMAGER_THING_CIRCLE, 2.0f, 0.05f, 5.0f * std::sin(3.14159265f * 0.025f)},
        {DAMAGER_THING_CIRCLE, -1.0f, 0.1f, 0.4f},
        {DAMAGER_THING_BOX, 2.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        DamagerThing thing;
        thing.Start(owner, acid_, 100, 100, 40, 0, c.lifetime);
        thing.shape = c.shape;
        thing.age = c.age;
        thing.effect_interval = 0.0f;
        const float r = c.k * 40.0f;
        float largest = 0.0f;
        for (int i = 0; i < 400; i++) {
            thing.age = c.age;
            thing.Update(1e-7f);
            const float dx = std::fabs(thing.last_puff[0] - 100.0f), dy = std::fabs(thing.last_puff[1] - 100.0f);
            const float reach = c.shape == DAMAGER_THING_BOX ? std::fmax(dx, dy) : std::sqrt(dx * dx + dy * dy);
            largest = std::fmax(largest, reach);
        }
        EXPECT_EQ(thing.puff_count, 400);
        // A box puffs within the square of side r, a circle within the disc of radius r.
        const float limit = c.shape == DAMAGER_THING_BOX ? r * 0.5f : r;
        EXPECT_LE(largest, limit * 1.001f) << c.shape << " " << c.age;
        EXPECT_GE(largest, limit * 0.9f) << c.shape << " " << c.age;
    }
}

TEST_F(DamagerThingTest, TheSpriteGrowsInTheFirstTenthAndShrinksInTheLast) {
    dr_bitmap_t bitmap = {};
    bitmap.width = 32;
    bitmap.height = 16;
    SOActor* owner = Owner("");
    DamagerThing thing;
    thing.Start(owner, acid_, 100, 200, 20, 0, 2.0f);
    thing.bitmap = &bitmap;
    thing.angle = 0.0f;
    const float pi = 3.14159265f;
    const struct {
        float age, k;
    } cases[] = {{0.0f, 0.0f}, {0.1f, 5.0f * std::sin(pi * 0.05f)}, {0.2f, 1.0f}, {1.0f, 1.0f},
                 {1.9f, 5.0f * std::sin(pi * 0.95f)}, {2.0f, 0.0f}};
    for (const auto& c : cases) {
        QuadBatcher batch;
        thing.age = c.age;
        thing.Draw(&batch);
        QuadBatch* drawn = batch.GetBatch(&bitmap, BLEND_NORMAL);
        ASSERT_EQ(drawn->quads.Count(), 1);
        const QuadVertex* v = drawn->quads[0].vertices;
        const float hw = 20.0f * c.k, hh = hw * 0.5f;
        EXPECT_NEAR(v[0].x, 100.0f - hw, 1e-3f) << c.age;
        EXPECT_NEAR(v[0].y, 200.0f - hh, 1e-3f) << c.age;
        EXPECT_NEAR(v[3].x, 100.0f + hw, 1e-3f) << c.age;
        EXPECT_NEAR(v[3].y, 200.0f + hh, 1e-3f) << c.age;
        EXPECT_FLOAT_EQ(v[1].u, 1.0f);
        EXPECT_FLOAT_EQ(v[2].v, 1.0f);
        EXPECT_FLOAT_EQ(v[0].z, -0.1f);
        EXPECT_EQ(v[0].color, 0xffffffffu);
    }
    QuadBatcher empty;
    thing.bitmap = nullptr;
    thing.Draw(&empty);
    EXPECT_EQ(empty.GetQuadCount(), 0);
}

TEST_F(DamagerThingTest, AThingIsDeadWhenItsOwnerIsGoneOrItsLifetimeIsOver) {
    SOActor* owner = Owner("");
    SOActor* player = Target(ACTOR_KIND_PLAYER, 105, 100, "player");
    DamagerThingManager::Add(DamagerThing::Make(owner, acid_, 100, 100, 20, 8, 100));
    DamagerThingManager::Add(DamagerThing::Make(owner, acid_, 100, 100, 20, 0, 0.5f));
    DamagerThingManager::Update(0.3f);
    EXPECT_EQ(DamagerThingManager::GetCount(), 2);
    DamagerThingManager::Update(0.3f);
    EXPECT_EQ(DamagerThingManager::GetCount(), 1);  // the short one ended
    EXPECT_FLOAT_EQ(Lost(player), 4.0f);  // two ticks of the long one
    stage_.DeleteStageObject(owner);
    DamagerThingManager::Update(0.3f);
    EXPECT_EQ(DamagerThingManager::GetCount(), 0);
    EXPECT_FLOAT_EQ(Lost(player), 4.0f);
}

TEST_F(DamagerThingTest, TheGamesFrameTicksTheThingsOnlyWhileTheStageRuns) {
    DamagerThingManager::Add(DamagerThing::Make(Owner(""), acid_, 100, 100, 20, 0, 5.0f));
    GloomkinCobaltfernDelegate game;
    stage_.paused = true;
    game.OnStageScreenUpdate(&stage_, nullptr, 0.3f);
    EXPECT_FLOAT_EQ(DamagerThingManager::GetAt(0)->age, 0.0f);
    stage_.paused = false;
    game.OnStageScreenUpdate(&stage_, nullptr, 0.3f);
    EXPECT_FLOAT_EQ(DamagerThingManager::GetAt(0)->age, 0.3f);
}

// ---- The area behaviour. ----

TEST_F(DamagerThingTest, TheAreaFollowsItsActorAndPausesWithItsTimersKept) {
    acid_->shape = DAMAGER_THING_BOX;
    SOActor* actor = Owner(StringValue("damager_thing_type", "ACID") + Float("damager_thing_size", 12) +
                           Float("damager_thing_dps", 4));
    actor->transform.scale = 2.0f;
    SOActor* player = Target(ACTOR_KIND_PLAYER, 300, 100, "player");
    AIBehaviorDamagerThingArea behavior;
    behavior.OnGameStart(actor);
    ASSERT_TRUE(behavior.has_area);
    EXPECT_FLOAT_EQ(behavior.area.size, 12.0f * actor->transform.GetStageScale());
    EXPECT_FLOAT_EQ(behavior.area.damage_per_tick, 1.0f);
    EXPECT_STREQ(actor->key_values.GetKeyValueString("area_shape", ""), "BOX");
    Place(actor, 300, 110);
    behavior.Think(actor, 0.2f);
    EXPECT_FLOAT_EQ(behavior.area.x, 300.0f);
    Send(actor, behavior, "remote_deactivate");
    behavior.Think(actor, 5.0f);
    EXPECT_FLOAT_EQ(behavior.area.tick_timer, 0.2f);
    EXPECT_FLOAT_EQ(Lost(player), 0.0f);
    Send(actor, behavior, "remote_activate");
    behavior.Think(actor, 0.1f);
    EXPECT_FLOAT_EQ(Lost(player), 1.0f);

    acid_->shape = DAMAGER_THING_CIRCLE;
    AIBehaviorDamagerThingArea round;
    round.OnGameStart(actor);
    EXPECT_STREQ(actor->key_values.GetKeyValueString("area_shape", ""), "CIRCLE");
}

// ---- The status-effect area. ----

class StatusEffectAreaTest : public DamagerThingTest {
protected:
    SOActor* Giver(const std::string& keys, float radius = 50) {
        SOActor* actor = Owner(StringValue("behavior_status_effect_type", "SLOW") +
                               Float("behavior_status_effect_area_radius", radius) + keys);
        behavior_.OnGameStart(actor);
        return actor;
    }
    std::vector<SOActor*> Receivers() {
        std::vector<SOActor*> targets;
        for (const StageCommandQueueEntry* entry : StatusCommands()) targets.push_back(entry->target);
        return targets;
    }
    AIBehaviorStatusEffectArea behavior_;
};

TEST_F(StatusEffectAreaTest, TheTargetKindsInsideGetTheEffectEachIntervalWithADurationOutlastingIt) {
    SOActor* giver = Giver(Boolean("behavior_status_effect_area_target_player", true) +
                           Float("behavior_status_effect_float_value", 0.7f));
    SOActor* inside = Kind(ACTOR_KIND_PLAYER, 130, 100, "", "inside");
    Kind(ACTOR_KIND_PLAYER, 300, 100, "", "outside");
    Kind(ACTOR_KIND_UNIT, 110, 100, "", "unit");
    EXPECT_FLOAT_EQ(behavior_.command.parameters->GetKeyValueFloat("duration", 0), 0.11f);
    EXPECT_GT(behavior_.command.parameters->GetKeyValueFloat("duration", 0), behavior_.interval);
    int given = 0;
    for (int i = 0; i < 10; i++) {  // 0.5 s in 50 ms frames: five intervals
        stage_.command_queue.Clear();
        Step(50);
        behavior_.Think(giver, 0.05f);
        const std::vector<SOActor*> targets = Receivers();
        for (SOActor* target : targets) EXPECT_EQ(target, inside);
        given += static_cast<int>(targets.size());
    }
    EXPECT_EQ(given, 5);
    const KeyValueStore* keys = behavior_.command.parameters;
    EXPECT_STREQ(keys->GetKeyValueString("effect_type", ""), "SLOW");
    EXPECT_FLOAT_EQ(keys->GetKeyValueFloat("float_value", 0), 0.7f);
    EXPECT_EQ(keys->GetKeyValueStageObject("sender", nullptr), giver);
}

TEST_F(StatusEffectAreaTest, UnitsAreTheDefaultTargetsTheGiverIncludedAndTheQueryTestsContact) {
    SOActor* giver = Giver("", 20);
    SOActor* touching = Kind(ACTOR_KIND_UNIT, 130, 100, "", "touching");  // 30 away, its radius 16 reaches in
    Kind(ACTOR_KIND_UNIT, 200, 100, "", "apart");
    stage_.command_queue.Clear();
    Send(giver, behavior_, "trigger_status_effect_area");
    std::vector<SOActor*> targets = Receivers();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_TRUE((targets[0] == giver && targets[1] == touching) || (targets[0] == touching && targets[1] == giver));
}

TEST_F(StatusEffectAreaTest, ANonContinuousAreaGivesOnlyOnCommandAndDrawsNoRing) {
    SOActor* giver = Giver(Boolean("behavior_status_effect_continuous", false));
    Kind(ACTOR_KIND_UNIT, 130, 100, "", "unit");
    g_quads_drawn = 0;
    services_.graphics->DR_Graphics_DrawBitmapQuad = CountQuad;
    services_.graphics->DR_Graphics_SetDepthDefault = IgnoreDepth;
    dr_bitmap_t ring = {};
    ring.width = 32;
    ring.height = 32;
    behavior_.ring_drawer.SetBitmap(&ring);
    stage_.command_queue.Clear();
    for (int i = 0; i < 5; i++) {
        Step(100);
        behavior_.Think(giver, 0.1f);
    }
    behavior_.DrawEffects(giver);
    EXPECT_TRUE(Receivers().empty());
    EXPECT_FLOAT_EQ(behavior_.ring_rotation, 0.0f);
    EXPECT_EQ(g_quads_drawn, 0);
    Send(giver, behavior_, "trigger_status_effect_area");
    Send(giver, behavior_, "trigger_status_effect_area");
    EXPECT_EQ(Receivers().size(), 4u);  // the unit and the giver, twice
}

TEST_F(StatusEffectAreaTest, TheRingTurnsWrapsAndIsDrawnOnlyWhileTheActorLives) {
    dr_bitmap_t ring = {};
    ring.width = 32;
    ring.height = 32;
    Bitmaps().bitmaps["images/status-area-ring.png"] = ring;
    const std::string indicator =
        "<node id=\"behavior_status_effect_area_indicator\" type=\"BITMAP\" value=\"images/status-area-ring.png\"/>";
    SOActor* giver = Giver(indicator);
    services_.graphics->DR_Graphics_DrawBitmapQuad = CountQuad;
    services_.graphics->DR_Graphics_SetDepthDefault = IgnoreDepth;
    behavior_.Think(giver, 10.0f);
    EXPECT_NEAR(behavior_.ring_rotation, 2.0f, 1e-5f);
    behavior_.Think(giver, 25.0f);  // 2 + 5 passes 2 pi once
    EXPECT_NEAR(behavior_.ring_rotation, 7.0f - 6.2831853f, 1e-5f);
    const struct {
        float hit_points;
        bool drawn;
    } cases[] = {{10.0f, true}, {0.0f, false}};
    for (const auto& c : cases) {
        g_quads_drawn = 0;
        giver->attributes.hit_points = c.hit_points;
        behavior_.DrawEffects(giver);
        EXPECT_EQ(g_quads_drawn > 0, c.drawn) << c.hit_points;
    }
}

}  // namespace actor_test
