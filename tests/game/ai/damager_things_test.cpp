// Damager things and the behaviours that make and use them on a small stage with ground: the
// types file, the size fitted to free ground, spawning by distance, period and command, the
// ticks (damage records, status effects, puffs), the birth sound, the list's removals, the
// game core's step and ground pass, the swelling sprite, the area that follows its actor, and
// the status-effect area.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/damage_info.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/damager_thing_drawing.h"
#include "framework/render/quad_batcher.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "game/ai/ai_behavior_damager_things.h"
#include "game/ai/ai_behavior_status_effect_area.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/ai/ranged_fixture.h"

namespace actor_test {

namespace {

int g_quads_drawn = 0;
void CountQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { g_quads_drawn++; }
void IgnoreDepth(const float*) {}

// The damage records the rules' slot is handed.
std::vector<DamageInfo>& Records() {
    static std::vector<DamageInfo> records;
    return records;
}
void RecordDamage(DamageInfo* record) { Records().push_back(*record); }

// The sounds played, with their volume, pan and frequency.
struct PlayedSound {
    dr_sound_t* sound;
    float volume, pan, frequency;
};
std::vector<PlayedSound>& Played() {
    static std::vector<PlayedSound> played;
    return played;
}
dr_sound_t g_birth_sound = {};
dr_sound_t* FindSound(const char* name) { return std::string(name) == "sfx/knock" ? &g_birth_sound : nullptr; }
uint64_t RecordPlay(dr_sound_t* sound, float volume, float pan, float frequency) {
    Played().push_back({sound, volume, pan, frequency});
    return 1;
}

}  // namespace

class DamagerThingTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        FlattenFloor();
        for (const char* word : {"force_damager_thing_spawn", "trigger_status_effect_area"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        acid_ = DamagerThingType::Register("ACID");
        acid_->damage_type = 3;
        srand(11);
        stage_.clock_before = 1000;
        stage_.stage_time = 1000;
        Records().clear();
        Played().clear();
        dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
        audio->DR_Audio_GetSound = FindSound;
        audio->DR_Audio_PlaySound = RecordPlay;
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
    // The cell under the point loses its ground (or gets it back): no spawn point is free there.
    void Ground(float x, float y, bool present) {
        StageCell* cell = stage_.GetCellAtPosition(x, y);
        ASSERT_TRUE(cell);
        cell->tile_type = present ? &floor_ : nullptr;
    }
    // The records the rules' slot saw from the dealer to the target.
    static int RecordsBetween(const SOActor* dealer, const SOActor* target) {
        int count = 0;
        for (const DamageInfo& record : Records()) {
            if (record.dealer.Get() == dealer && record.target.Get() == target) count++;
        }
        return count;
    }

    DamagerThingType* acid_ = nullptr;
};

// ---- The types file. ----

TEST_F(DamagerThingTest, TheTypesFileIsReadAndEachBadValueIsLoggedOnce) {
    ProjectFile("damager-thing-types.xml");
    DamagerThingType::ClearAll();
    EXPECT_EQ(DamagerThingType::LoadTypes(), 3);
    const DamagerThingType* acid = DamagerThingType::Find("ACID");
    ASSERT_TRUE(acid);
    EXPECT_EQ(acid->damage_type, 3);
    EXPECT_EQ(acid->shape, DAMAGER_THING_CIRCLE);
    EXPECT_TRUE(acid->remove_on_owner_death);
    // The burning patch outlives whoever lit it and slows those inside.
    const DamagerThingType* burning = DamagerThingType::Find("BURNING_PATCH");
    ASSERT_TRUE(burning);
    EXPECT_EQ(burning->damage_type, 1);  // FIRE
    EXPECT_EQ(burning->shape, DAMAGER_THING_CIRCLE);
    EXPECT_STREQ(burning->status_effect.c_str(), "SLOW");
    EXPECT_FLOAT_EQ(burning->float_value, 0.7f);
    EXPECT_FLOAT_EQ(burning->effect_interval, 0.2f);
    EXPECT_FALSE(burning->remove_on_owner_death);
    EXPECT_EQ(burning->birth_sound, nullptr);
    // The spikes of a spike plate: a box that pierces, drawn by the plate itself.
    const DamagerThingType* spikes = DamagerThingType::Find("SPIKES");
    ASSERT_TRUE(spikes);
    EXPECT_EQ(spikes->damage_type, 9);  // PIERCING
    EXPECT_EQ(spikes->shape, DAMAGER_THING_BOX);
    EXPECT_TRUE(spikes->remove_on_owner_death);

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

TEST_F(DamagerThingTest, OnlyExactTextsGiveABoxOrKeepTheThingPastItsOwnersDeath) {
    const struct {
        const char* attributes;
        int32_t shape;
        bool remove_on_owner_death;
    } cases[] = {
        {"", DAMAGER_THING_CIRCLE, true},
        {"shape=\"BOX\" remove_on_owner_death=\"1\"", DAMAGER_THING_BOX, true},
        {"shape=\"box\" remove_on_owner_death=\"true\"", DAMAGER_THING_CIRCLE, true},
        {"shape=\"Box\" remove_on_owner_death=\"TRUE\"", DAMAGER_THING_CIRCLE, true},
        {"shape=\"CIRCLE\" remove_on_owner_death=\"false\"", DAMAGER_THING_CIRCLE, false},
        {"remove_on_owner_death=\"0\"", DAMAGER_THING_CIRCLE, false},
        {"remove_on_owner_death=\"True\"", DAMAGER_THING_CIRCLE, false},
        {"remove_on_owner_death=\"\"", DAMAGER_THING_CIRCLE, false},
    };
    for (const auto& c : cases) {
        DamagerThingType::ClearAll();
        File("texts.xml", std::string("<root><array id=\"a\"><node id=\"T\" ") + c.attributes + "/></array></root>");
        ASSERT_EQ(DamagerThingType::LoadTypes("texts.xml"), 1) << c.attributes;
        const DamagerThingType* type = DamagerThingType::Find("T");
        EXPECT_EQ(type->shape, c.shape) << c.attributes;
        EXPECT_EQ(type->remove_on_owner_death, c.remove_on_owner_death) << c.attributes;
    }
}

TEST_F(DamagerThingTest, ABirthSoundIsLoadedByNameAndPlayedOnceWhenTheThingJoinsTheList) {
    DamagerThingType::ClearAll();
    File("sounds.xml",
         "<root><array id=\"a\"><node id=\"LOUD\" birth_sound=\"sfx/knock\"/><node id=\"QUIET\"/>"
         "<node id=\"LOST\" birth_sound=\"sfx/none\"/></array></root>");
    ASSERT_EQ(DamagerThingType::LoadTypes("sounds.xml"), 3);
    EXPECT_EQ(DamagerThingType::Find("LOUD")->birth_sound, &g_birth_sound);
    EXPECT_EQ(DamagerThingType::Find("LOST")->birth_sound, nullptr);
    SOActor* owner = Owner("");
    srand(5);
    DamagerThing* loud = DamagerThing::Make(owner, DamagerThingType::Find("LOUD"), 100, 100, 20, 1, 2);
    EXPECT_EQ(loud->birth_sound, &g_birth_sound);
    EXPECT_TRUE(Played().empty());  // made, not yet added
    // The frequency is the draw after the one that turned the ground image.
    srand(5);
    rand();
    const float frequency = 0.9f + 0.2f * static_cast<float>(rand()) / 2147483647.0f;
    srand(5);
    rand();
    DamagerThingManager::Add(loud);
    DamagerThingManager::Add(DamagerThing::Make(owner, DamagerThingType::Find("QUIET"), 100, 100, 20, 1, 2));
    DamagerThingManager::Add(DamagerThing::Make(owner, DamagerThingType::Find("LOST"), 100, 100, 20, 1, 2));
    DamagerThingManager::Update(0.1f);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0].sound, &g_birth_sound);
    EXPECT_FLOAT_EQ(Played()[0].volume, AudioManager::Get().sound_volume);  // volume 1 at the player's setting
    EXPECT_FLOAT_EQ(Played()[0].pan, 0.0f);
    EXPECT_FLOAT_EQ(Played()[0].frequency, frequency);
    EXPECT_EQ(DamagerThingManager::GetCount(), 3);
}

// ---- Fitting to free ground. ----

TEST_F(DamagerThingTest, ASizeShrinksByThirtyPerBlockedProbeUntilAPassIsFreeButNeverBelowThirty) {
    // The centre (300, 300) is in cell (5, 5); cells are 60 units wide.
    const struct {
        const char* what;
        float size;
        std::vector<std::pair<float, float>> blocked;
        float fitted;
    } cases[] = {
        {"every probe free", 40, {}, 40},
        {"east blocked: 10 is below 30, fitting stops", 40, {{340, 300}}, 30},
        {"25 is never fitted", 25, {{325, 300}, {300, 325}, {275, 300}, {300, 275}}, 25},
        {"30 is never fitted", 30, {{330, 300}}, 30},
        // East at 100 and 70 lies in the blocked cell, east at 40 no longer does.
        {"two passes lower it, the third is free", 100, {{400, 300}}, 40},
        // The north-east probe reaches 1.1412135 x size along each axis: at 150 and 120 it falls
        // in cell (7, 7), at 90 in cell (6, 6).
        {"the diagonal's reach", 150, {{450, 450}}, 90},
    };
    for (const auto& c : cases) {
        for (const auto& point : c.blocked) Ground(point.first, point.second, false);
        EXPECT_FLOAT_EQ(FitDamagerThingSize(&stage_, 300, 300, c.size), c.fitted) << c.what;
        for (const auto& point : c.blocked) Ground(point.first, point.second, true);
    }
    EXPECT_FLOAT_EQ(FitDamagerThingSize(nullptr, 300, 300, 100), 100);
    EXPECT_TRUE(std::isnan(FitDamagerThingSize(&stage_, 300, 300, NAN)));
}

TEST_F(DamagerThingTest, APlayersNecroticThingGrowsByItsStatModifierBeforeItIsFitted) {
    GetCombatServices().player_key_value_float = [](SOActor*, const char* key, float fallback) {
        return std::string(key) == "necrotic_puddles_size_increase" ? 15.0f : fallback;
    };
    DamagerThingType* necrotic = DamagerThingType::Register("NECROTIC_POOL");
    necrotic->damage_type = 4;
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 300, 300, "", "player");
    SOActor* unit = Owner("", 300, 300);
    SOActor* bolt = Owner("", 300, 300);
    bolt->owner.Set(player);  // a player's projectile: its root owner is the player
    const struct {
        const char* what;
        SOActor* creator;
        const DamagerThingType* type;
        float size;
        bool east_blocked;
        float made;
    } cases[] = {
        {"player, necrotic", player, necrotic, 20, false, 35},
        {"player's projectile, necrotic", bolt, necrotic, 20, false, 35},
        {"player, acid", player, acid_, 20, false, 20},
        {"unit, necrotic", unit, necrotic, 20, false, 20},
        // 20 + 15 = 35 is fitted: its east probe lies in the blocked cell (the centre's own).
        {"player, necrotic, then fitted", player, necrotic, 20, true, 30},
        {"unit, acid, fitted", unit, acid_, 45, true, 30},
    };
    for (const auto& c : cases) {
        if (c.east_blocked) Ground(340, 300, false);
        DamagerThing* thing = DamagerThing::Make(c.creator, c.type, 300, 300, c.size, 4, 2);
        ASSERT_TRUE(thing) << c.what;
        EXPECT_FLOAT_EQ(thing->size, c.made) << c.what;
        delete thing;
        Ground(340, 300, true);
    }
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

TEST_F(DamagerThingTest, TheOwnersOwnKindIsSparedAndATrapsThingHurtsEveryKind) {
    GetCombatServices().apply_damage = RecordDamage;
    SOActor* unit = Target(ACTOR_KIND_UNIT, 110, 100, "unit");
    SOActor* player = Target(ACTOR_KIND_PLAYER, 90, 100, "player");
    SOActor* breakable = Target(ACTOR_KIND_BREAKABLE, 100, 110, "breakable");
    SOActor* explosive = Target(ACTOR_KIND_EXPLOSIVE, 100, 90, "explosive");
    SOActor* collectible = Target(ACTOR_KIND_COLLECTIBLE, 105, 105, "collectible");
    const struct {
        int32_t owner_kind;
        std::vector<int32_t> kinds;
        std::vector<SOActor*> hurt;
    } cases[] = {
        {ACTOR_KIND_PLAYER,
         {ACTOR_KIND_UNIT, ACTOR_KIND_BREAKABLE, ACTOR_KIND_EXPLOSIVE},
         {unit, breakable, explosive}},
        {ACTOR_KIND_TRAP,
         {ACTOR_KIND_UNIT, ACTOR_KIND_PLAYER, ACTOR_KIND_BREAKABLE, ACTOR_KIND_EXPLOSIVE},
         {unit, player, breakable, explosive}},
        {ACTOR_KIND_UNIT,
         {ACTOR_KIND_PLAYER, ACTOR_KIND_BREAKABLE, ACTOR_KIND_EXPLOSIVE},
         {player, breakable, explosive}},
    };
    for (const auto& c : cases) {
        SOActor* owner = Owner("", 500, 300);  // well outside the thing
        State(owner)->actor_kind = c.owner_kind;
        DamagerThing thing;
        thing.Start(owner, acid_, 100, 100, 40, 20, 10);
        EXPECT_EQ(std::vector<int32_t>(thing.affected_kinds.begin(), thing.affected_kinds.end()), c.kinds)
            << c.owner_kind;
        Records().clear();
        thing.Update(0.3f);
        for (SOActor* actor : {unit, player, breakable, explosive, collectible}) {
            const bool hurt = std::find(c.hurt.begin(), c.hurt.end(), actor) != c.hurt.end();
            EXPECT_EQ(RecordsBetween(owner, actor), hurt ? 1 : 0) << c.owner_kind << " " << actor->id.c_str();
        }
        stage_.DeleteStageObject(owner);
    }
}

TEST_F(DamagerThingTest, EachTicksRecordCarriesTheTicksDamageNoFlinchAndTheAreaMarker) {
    GetCombatServices().apply_damage = RecordDamage;
    SOActor* owner = Owner("");
    SOActor* player = Target(ACTOR_KIND_PLAYER, 110, 100, "player");
    for (int32_t shape : {DAMAGER_THING_CIRCLE, DAMAGER_THING_BOX}) {
        Records().clear();
        DamagerThing thing;
        thing.Start(owner, acid_, 100, 100, 40, 20, 10);
        thing.shape = shape;
        EXPECT_FLOAT_EQ(thing.damage_per_tick, 5.0f);  // 20 a second, a tick a quarter second
        thing.Update(0.3f);
        ASSERT_EQ(Records().size(), 1u) << shape;
        const DamageInfo& record = Records()[0];
        EXPECT_EQ(record.target.Get(), player);
        EXPECT_EQ(record.dealer.Get(), owner);
        EXPECT_EQ(record.damage_type, 3);
        EXPECT_FLOAT_EQ(record.amount, 5.0f);
        EXPECT_FLOAT_EQ(record.stagger, 0.0f) << shape;
        EXPECT_EQ(record.area_marker, 1) << shape;
        EXPECT_EQ(record.impact_size, 0);
        EXPECT_EQ(record.hit_effect_kind, 1);
        EXPECT_EQ(record.time, static_cast<int32_t>(stage_.GetTimeMilliseconds()));
    }
}

TEST_F(DamagerThingTest, ATenSecondThingTicksAtMostFortyTimesWhateverTheFrameLength) {
    GetCombatServices().apply_damage = RecordDamage;
    SOActor* owner = Owner("");
    SOActor* player = Target(ACTOR_KIND_PLAYER, 110, 100, "player");
    // A tick needs more than a quarter second since the last; the excess is dropped.
    const struct {
        float frame;
        int ticks;
    } cases[] = {{0.2501f, 40}, {0.26f, 39}, {0.25f, 20}, {0.3f, 34}, {0.1f, 33}, {1.0f / 60.0f, 37}, {5.0f, 3}};
    for (const auto& c : cases) {
        Records().clear();
        DamagerThing thing;
        thing.Start(owner, acid_, 100, 100, 40, 20, 10);
        for (int frame = 0; !thing.dead && frame < 10000; frame++) thing.Update(c.frame);
        EXPECT_TRUE(thing.dead) << c.frame;
        EXPECT_EQ(RecordsBetween(owner, player), c.ticks) << c.frame;
        EXPECT_LE(RecordsBetween(owner, player), 40) << c.frame;
    }
}

TEST_F(DamagerThingTest, UnderTheGamesDamageRulesEachTickTakesItsDamageFromTheActorsInside) {
    InstallDamageRulesCombatServices();
    SOActor* trap = Owner("", 500, 300);
    State(trap)->actor_kind = ACTOR_KIND_TRAP;
    SOActor* unit = Target(ACTOR_KIND_UNIT, 110, 100, "unit");
    SOActor* breakable = Target(ACTOR_KIND_BREAKABLE, 90, 100, "breakable");
    DamagerThing thing;
    thing.Start(trap, acid_, 100, 100, 40, 20, 10);
    thing.Update(0.3f);
    thing.Update(0.3f);
    // Two ticks of 5; the rules double a trap's damage to units.
    EXPECT_FLOAT_EQ(Lost(unit), 20.0f);
    EXPECT_FLOAT_EQ(Lost(breakable), 10.0f);
    for (SOActor* actor : {unit, breakable}) {
        EXPECT_EQ(actor->last_damage.dealer.Get(), trap);
        EXPECT_FLOAT_EQ(actor->last_damage.stagger, 0.0f);
        EXPECT_EQ(actor->last_damage.area_marker, 1);
    }
    DamageRules::Services() = DamageRulesServices();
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
        DrawDamagerThing(thing, &batch);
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
    DrawDamagerThing(thing, &empty);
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

TEST_F(DamagerThingTest, TheGameCoresStepTicksTheThingsAndTheScreenFrameDoesNot) {
    DamagerThingManager::Add(DamagerThing::Make(Owner(""), acid_, 100, 100, 20, 0, 5.0f));
    GloomkinCobaltfernDelegate delegate;
    delegate.OnStageScreenUpdate(&stage_, nullptr, 0.3f);
    EXPECT_FLOAT_EQ(DamagerThingManager::GetAt(0)->age, 0.0f);
    // Each simulation step of the stage (already scaled by its time scale) ages them once.
    GloomkinGame& game = GloomkinGame::Instance();
    const bool was_hub = game.is_hub;
    game.is_hub = true;  // no players here: outside the hub the step would end the quest
    delegate.OnStageUpdate(&stage_, 0.1f);
    delegate.OnStageUpdate(&stage_, 0.2f);
    game.is_hub = was_hub;
    game.camera.camera.OnStageStart(nullptr);  // the game camera lets go of this test's stage
    EXPECT_FLOAT_EQ(DamagerThingManager::GetAt(0)->age, 0.3f);
}

TEST_F(DamagerThingTest, TheGroundPassDrawsEachThingsGroundImageAndNoOtherPassDoes) {
    dr_bitmap_t bitmap = {};
    bitmap.width = 32;
    bitmap.height = 32;
    SOActor* owner = Owner("");
    for (int i = 0; i < 2; i++) {
        DamagerThing* thing = DamagerThing::Make(owner, acid_, 100, 100, 20, 0, 2.0f);
        thing->bitmap = &bitmap;
        thing->age = 1.0f;
        DamagerThingManager::Add(thing);
    }
    DamagerThingManager::Add(DamagerThing::Make(owner, acid_, 100, 100, 20, 0, 2.0f));  // no image
    services_.graphics->DR_Graphics_DrawBitmapQuad = CountQuad;
    services_.graphics->DR_Graphics_SetDepthDefault = IgnoreDepth;
    for (int32_t pass = 1; pass <= 4; pass++) {
        g_quads_drawn = 0;
        GloomkinGame::Instance().DrawRenderableClusterExtras(pass);
        EXPECT_EQ(g_quads_drawn, pass == 2 ? 2 : 0) << pass;
    }
    DamagerThingManager::Clear();
    g_quads_drawn = 0;
    GloomkinGame::Instance().DrawRenderableClusterExtras(2);
    EXPECT_EQ(g_quads_drawn, 0);  // last frame's images are not drawn again
    GloomkinGame::Instance().hud.ClearDraws();
}

TEST_F(DamagerThingTest, AnOwnersDeathRemovesOnlyItsThingsThatGoWithItAndTheOthersKeepTheirOrder) {
    DamagerThingType* lasting = DamagerThingType::Register("LASTING");
    lasting->remove_on_owner_death = false;
    SOActor* a = Owner("");
    SOActor* b = Owner("");
    // The sizes (none above 30, so none fitted) tell the things apart.
    const struct {
        SOActor* owner;
        const DamagerThingType* type;
        float size;
    } things[] = {{a, acid_, 21}, {a, lasting, 22}, {b, acid_, 23}, {a, acid_, 24}, {b, lasting, 25}};
    for (const auto& t : things) DamagerThingManager::Add(DamagerThing::Make(t.owner, t.type, 100, 100, t.size, 1, 5));
    auto sizes = [] {
        std::vector<float> out;
        for (int i = 0; i < DamagerThingManager::GetCount(); i++) out.push_back(DamagerThingManager::GetAt(i)->size);
        return out;
    };
    DamagerThingManager::RemoveOwnedBy(a);
    EXPECT_EQ(sizes(), (std::vector<float>{22, 23, 25}));
    DamagerThingManager::RemoveOwnedBy(nullptr);
    DamagerThingManager::RemoveAt(-1);
    DamagerThingManager::RemoveAt(3);
    EXPECT_EQ(sizes(), (std::vector<float>{22, 23, 25}));
    DamagerThingManager::RemoveAt(0);
    EXPECT_EQ(sizes(), (std::vector<float>{23, 25}));
}

TEST_F(DamagerThingTest, ADeathATickCausesRemovesTheVictimsThingsWithoutAnotherUpdate) {
    // The rules' slot stands for a lethal hit: the victim's things go, as on a unit's death.
    GetCombatServices().apply_damage = [](DamageInfo* record) {
        RecordDamage(record);
        StageObject* object = static_cast<StageObject*>(record->target.Get());
        if (object && object->type == SO_TYPE_ACTOR) DamagerThingManager::RemoveOwnedBy(static_cast<SOActor*>(object));
    };
    SOActor* trap = Owner("", 100, 100);
    State(trap)->actor_kind = ACTOR_KIND_TRAP;
    SOActor* unit = Target(ACTOR_KIND_UNIT, 110, 100, "unit");
    SOActor* player = Target(ACTOR_KIND_PLAYER, 400, 300, "player");
    // The walk goes from the last: the unit's second thing, the trap's (which hits the unit),
    // then the unit's first, already gone.
    DamagerThingManager::Add(DamagerThing::Make(unit, acid_, 400, 300, 20, 20, 10));
    DamagerThingManager::Add(DamagerThing::Make(trap, acid_, 100, 100, 20, 20, 10));
    DamagerThingManager::Add(DamagerThing::Make(unit, acid_, 400, 300, 20, 20, 10));
    DamagerThingManager::Update(0.3f);
    ASSERT_EQ(DamagerThingManager::GetCount(), 1);
    EXPECT_EQ(DamagerThingManager::GetAt(0)->GetOwner(), trap);
    EXPECT_EQ(RecordsBetween(trap, unit), 1);
    EXPECT_EQ(RecordsBetween(unit, player), 1);  // the second thing ticked before the death
    DamagerThingManager::Update(0.3f);
    EXPECT_EQ(RecordsBetween(trap, unit), 2);
    EXPECT_EQ(RecordsBetween(unit, player), 1);
}

// ---- The command. ----

TEST_F(DamagerThingTest, SpawnPuddleMakesAThingOfTheNamedTypeAndLogsAnUnknownName) {
    SOActor* actor = Owner("", 300, 300);
    const struct {
        const char* type;
        int made;
    } cases[] = {{"ACID", 1}, {"LAVA", 0}, {"", 0}};
    for (const auto& c : cases) {
        DamagerThingManager::Clear();
        test_support::ClearMessages();
        Send(actor, "spawn_puddle", [&c](Command* command) {
            command->parameters->SetKeyValueFloat("size", 20.0f);
            command->parameters->SetKeyValueFloat("damage", 8.0f);
            command->parameters->SetKeyValueFloat("duration", 3.0f);
            command->parameters->SetKeyValueString("damager_thing_type", c.type);
        });
        EXPECT_EQ(DamagerThingManager::GetCount(), c.made) << c.type;
        const std::string line = std::string("spawn_puddle names no damager thing type '") + c.type + "'";
        EXPECT_EQ(LogCount(line), 1 - c.made) << c.type;
        EXPECT_EQ(LogCount("Unknown damager thing type"), 0) << c.type;
        if (!c.made) continue;
        // The command's values at the actor's position.
        const DamagerThing* thing = DamagerThingManager::GetAt(0);
        EXPECT_EQ(thing->type, acid_);
        EXPECT_EQ(thing->GetOwner(), actor);
        EXPECT_FLOAT_EQ(thing->x, 300.0f);
        EXPECT_FLOAT_EQ(thing->y, 300.0f);
        EXPECT_FLOAT_EQ(thing->size, 20.0f);
        EXPECT_FLOAT_EQ(thing->damage_per_tick, 2.0f);
        EXPECT_FLOAT_EQ(thing->lifetime, 3.0f);
    }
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
        for (const StageCommandQueueEntry* entry : StatusCommands()) {
            targets.push_back(static_cast<SOActor*>(entry->target));
        }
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
