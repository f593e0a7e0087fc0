// The perk trigger functions on a small stage with ground: one player with its data, units,
// breakables and projectiles around it, perk types read from the affix file, fired through the
// player's data as the game fires them. What each function does is seen in hit points, queued
// and delayed commands, damager things, effect particles, the loot's throws and the perks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mersenne_twister.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/loot_module.h"
#include "game/items/upgrades.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/game_core_stand_ins.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/player_data.h"
#include "tests/game/ai/ranged_fixture.h"
#include "tests/game/items/loot_support.h"
#include "tests/game/trigger_recorder.h"

namespace actor_test {

namespace {

// The effect the test types name: one particle per spawn, told apart by its life of 7.5 s.
const char* const kFx = "effects/test/trigger.xml";
const float kFxLife = 7.5f;
// Projectiles are SOLID, as the game's are: area queries find only SOLID actors.
const char* const kSolid = "<node id=\"actor_flags\" value=\"SOLID\"/>";

// The game core's coin types are the test's type while alive.
class CoinTypesOver {
public:
    explicit CoinTypesOver(ActorType* type)
        : resources_(GloomkinGame::Instance().resources),
          coin_(resources_.actor_type_coin),
          coin_10_(resources_.actor_type_coin_10) {
        resources_.actor_type_coin = resources_.actor_type_coin_10 = type;
    }
    ~CoinTypesOver() {
        resources_.actor_type_coin = coin_;
        resources_.actor_type_coin_10 = coin_10_;
    }
    CoinTypesOver(const CoinTypesOver&) = delete;
    CoinTypesOver& operator=(const CoinTypesOver&) = delete;

private:
    GloomkinResourceCache& resources_;
    ActorType* coin_;
    ActorType* coin_10_;
};

}  // namespace

class AffixTriggerTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        FlattenFloor();
        Bitmaps().bitmaps["particles/dot.png"].width = 8;
        File(kFx, "<root><array id=\"DEFAULT\"><node class=\"BITMAP\" bitmaps=\"particles/dot.png\" "
                  "number_of_particles=\"1\" age_to_die=\"7.5\" move_speed=\"0\" gravity_multiplier=\"0\"/>"
                  "</array></root>");
        for (const char* word : {"rebirth", "spawn_puddle", "add_dash_charge"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        acid_ = DamagerThingType::Register("ACID");
        player_ = Kind(ACTOR_KIND_PLAYER, 100, 100, "PLAYERS", "player");
        player_->attributes.max_hit_points = 100.0f;
        player_->attributes.hit_points = 100.0f;
        AttachActorPlayerData(player_, &data_);
        data_.SetPlayer(player_, 0);
        saved_taunt_generator_ = GetTauntRandomGenerator();
    }
    void TearDown() override {
        recorder_.reset();
        data_.ClearPerks();
        data_.ClearInventory();
        AttachActorPlayerData(player_, nullptr);
        GloomkinGame& game = GloomkinGame::Instance();
        game.attack_telegraphs.Clear();
        game.enemy_bars.Clear();
        for (PlayerHud& hud : game.players.huds) hud = PlayerHud();
        GetTauntRandomGenerator() = saved_taunt_generator_;
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                if (StageCell* cell = stage_.GetCell(x, y)) cell->tile_type = nullptr;
            }
        }
        ItemDatabase::Instance().Free();
        GXItem::Services() = ItemServices();
        DataManager::GetProgramInstance().UnloadDatabaseByName(AffixType::kFile);
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        Upgrades::Game().Free();
        RangedTest::TearDown();
    }

    // The affix types of one file, (id, info attributes) in order, read by the database in
    // place of those before (no perk or item may use those any more).
    void Types(const std::vector<std::pair<std::string, std::string>>& types) {
        ItemDatabase::Instance().Free();
        std::string text = "<root>";
        for (const auto& type : types) {
            text += "<array id=\"" + type.first + "\"><node id=\"info\" " + type.second + "/></array>";
        }
        File(AffixType::kFile, text + "</root>");
        ItemDatabase::Instance().LoadAffixTypes();
    }
    // A perk of the type the player owns (its data deletes it).
    GXItemAffix* Perk(const char* type_id, int32_t rarity = 1) {
        GXItemAffix* perk = ItemDatabase::Instance().CreateAffix(type_id, 1, rarity);
        data_.inventory.perks.Add(perk);
        return perk;
    }
    // One perk of a type of that event and function with the further attributes, owned by the
    // player.
    GXItemAffix* PerkWith(const std::string& attributes, const char* event = "ATTACK_PRIMARY") {
        Types({{"P", std::string("slot=\"GLOBAL\" trigger_on_event=\"") + event + "\" " + attributes}});
        return Perk("P");
    }
    // The player's event of the kind at the point, about the targets; offered to its data.
    AffixTriggerEvent Event(int32_t kind, float x = 100, float y = 100, std::vector<SOActor*> targets = {}) {
        AffixTriggerEvent event;
        event.kind = kind;
        event.actor = player_;
        event.position = vec3_t{x, y, 0.0f};
        for (SOActor* target : targets) event.targets.Add(target);
        return event;
    }
    void Fire(const AffixTriggerEvent& event) { data_.TriggerAffixes(event); }

    SOActor* Target(int32_t kind, float x, float y, const char* group = "ENEMIES") {
        SOActor* actor = Kind(kind, x, y, group, "target");
        actor->attributes.max_hit_points = 100.0f;
        actor->attributes.hit_points = 100.0f;
        return actor;
    }
    static float Lost(const SOActor* actor) { return 100.0f - actor->attributes.hit_points; }

    // The live particles of the test effect and their points.
    std::vector<vec3_t> FxParticles() const {
        std::vector<vec3_t> points;
        const ParticlePool* pool = stage_.particle_system ? stage_.particle_system->bitmap_pool : nullptr;
        for (const Particle* p = pool ? pool->live_head : nullptr; p; p = p->next) {
            if (p->age_to_die == kFxLife) points.push_back(vec3_t{p->position[0], p->position[1], p->position[2]});
        }
        return points;
    }
    // The commands of the word queued for the actor in this step.
    std::vector<const Command*> Queued(const SOActor* actor, const char* word) const {
        std::vector<const Command*> found;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            const char* name = GetCommandWordName(entry.command.command_word);
            if (entry.target == actor && name && std::string(name) == word) found.push_back(&entry.command);
        }
        return found;
    }
    // Delayed commands of the word for the player, with their delays in milliseconds.
    std::vector<std::pair<uint32_t, const Command*>> Delayed(const char* word) const {
        std::vector<std::pair<uint32_t, const Command*>> found;
        for (const DelayedCommand* delayed : player_->delayed_commands) {
            const char* name = GetCommandWordName(delayed->command.command_word);
            if (!name || std::string(name) != word) continue;
            found.push_back({delayed->due_time - static_cast<uint32_t>(delayed->creation_time), &delayed->command});
        }
        return found;
    }
    void ClearDelayed() {
        for (DelayedCommand* delayed : player_->delayed_commands) delete delayed;
        player_->delayed_commands.Clear();
    }
    trigger_test::TriggerRecorder& Recorder() {
        if (!recorder_) recorder_.reset(new trigger_test::TriggerRecorder(&data_));
        return *recorder_;
    }
    std::vector<trigger_test::RecordedEvent> Recorded(int32_t kind) {
        std::vector<trigger_test::RecordedEvent> found;
        for (const trigger_test::RecordedEvent& event : Recorder().events) {
            if (event.kind == kind) found.push_back(event);
        }
        return found;
    }
    static SOActor* Referenced(const StageObjectHandle& handle) {
        StageObject* object = static_cast<StageObject*>(handle.Get());
        return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
    }

    DamagerThingType* acid_ = nullptr;
    PlayerData data_;
    SOActor* player_ = nullptr;
    std::unique_ptr<trigger_test::TriggerRecorder> recorder_;
    RandomGenerator saved_taunt_generator_;
};

// ---- Damage. ----

TEST_F(AffixTriggerTest, DamageHitsOnlyTheUnitsAmongTheTargetsWithTheValueShareWhenTheBaseIsZero) {
    const struct {
        const char* base;
        float expected;
    } cases[] = {{"0", 10.0f}, {"7", 7.0f}};
    for (const auto& c : cases) {
        PerkWith(std::string("trigger_func=\"DAMAGE\" trigger_func_float=\"0.5\" damage_type=\"ACID\" fx=\"") + kFx +
                     "\" base_damage=\"" + c.base + "\"",
                 "RECEIVED_DAMAGE");
        SOActor* attacker = Target(ACTOR_KIND_UNIT, 130, 100);
        SOActor* other_player = Target(ACTOR_KIND_PLAYER, 70, 100, "PLAYERS");
        SOActor* breakable = Target(ACTOR_KIND_BREAKABLE, 100, 130);
        SOActor* projectile = Target(ACTOR_KIND_PROJECTILE, 100, 70);
        stage_.particle_system->Clear();
        AffixTriggerEvent event =
            Event(TRIGGER_RECEIVED_DAMAGE, 100, 100, {attacker, nullptr, other_player, breakable, projectile});
        event.value = 20.0f;
        Fire(event);
        EXPECT_FLOAT_EQ(Lost(attacker), c.expected) << c.base;
        EXPECT_TRUE(Referenced(attacker->last_damage.dealer) == player_);
        for (SOActor* spared : {other_player, breakable, projectile}) EXPECT_FLOAT_EQ(Lost(spared), 0.0f) << c.base;
        EXPECT_EQ(FxParticles().size(), 1u) << c.base;
        data_.ClearPerks();
    }
}

TEST_F(AffixTriggerTest, TheAlternativeDealerDealsTheTriggeredDamage) {
    PerkWith("trigger_func=\"DAMAGE\" base_damage=\"4\" damage_type=\"ACID\"", "SKULL_HIT_ENEMY");
    SOActor* skull = Target(ACTOR_KIND_THROWN_SKULL, 120, 100, "PLAYERS");
    skull->owner.Set(player_);
    SOActor* unit = Target(ACTOR_KIND_UNIT, 130, 100);
    AffixTriggerEvent event = Event(TRIGGER_SKULL_HIT_ENEMY, 130, 100, {unit});
    event.alternative_dealer = skull;
    Fire(event);
    EXPECT_FLOAT_EQ(Lost(unit), 4.0f);
    EXPECT_TRUE(Referenced(unit->last_damage.dealer) == skull);
}

TEST_F(AffixTriggerTest, AOEDamageHitsUnitsBreakablesAndExplosivesInTheRadiusAndSpawnsTheFxOnce) {
    const struct {
        const char* override_radius;
        float far_lost;
    } cases[] = {{"0", 0.0f}, {"300", 5.0f}};
    for (const auto& c : cases) {
        PerkWith(std::string("trigger_func=\"AOEDamage\" base_damage=\"5\" damage_type=\"ACID\" fx=\"") + kFx +
                 "\" override_radius=\"" + c.override_radius + "\"");
        SOActor* unit = Target(ACTOR_KIND_UNIT, 420, 400);
        SOActor* breakable = Target(ACTOR_KIND_BREAKABLE, 400, 425);
        SOActor* explosive = Target(ACTOR_KIND_EXPLOSIVE, 370, 400);
        SOActor* projectile = Target(ACTOR_KIND_PROJECTILE, 400, 390);
        SOActor* far = Target(ACTOR_KIND_UNIT, 400, 550);
        stage_.particle_system->Clear();
        AffixTriggerEvent event = Event(TRIGGER_ATTACK_PRIMARY, 400, 400);
        event.radius = 40.0f;
        Fire(event);
        for (SOActor* hit : {unit, breakable, explosive}) EXPECT_FLOAT_EQ(Lost(hit), 5.0f) << c.override_radius;
        EXPECT_FLOAT_EQ(Lost(projectile), 0.0f);
        EXPECT_FLOAT_EQ(Lost(player_), 0.0f);
        EXPECT_FLOAT_EQ(Lost(far), c.far_lost) << c.override_radius;
        const std::vector<vec3_t> fx = FxParticles();
        ASSERT_EQ(fx.size(), 1u);
        EXPECT_NEAR(fx[0].x, 400.0f, 1.0f);
        EXPECT_NEAR(fx[0].y, 400.0f, 1.0f);
        for (SOActor* actor : {unit, breakable, explosive, projectile, far}) stage_.DeleteStageObject(actor);
        data_.ClearPerks();
    }
}

TEST_F(AffixTriggerTest, CircleSweepDamageHitsTheUnitsAlongTheLineAsThePlayerWithAnFxEveryFiftyUnits) {
    PerkWith(std::string("trigger_func=\"CircleSweepDamage\" base_damage=\"6\" damage_type=\"ACID\" "
                         "override_radius=\"10\" fx=\"") + kFx + "\"");
    SOActor* beside = Target(ACTOR_KIND_UNIT, 160, 120);   // 20 off the line: within 10 + its 16
    SOActor* off = Target(ACTOR_KIND_UNIT, 160, 160);      // 60 off
    SOActor* beyond = Target(ACTOR_KIND_UNIT, 300, 100);   // 80 past the end
    SOActor* breakable = Target(ACTOR_KIND_BREAKABLE, 180, 100);
    SOActor* skull = Target(ACTOR_KIND_THROWN_SKULL, 100, 130, "PLAYERS");
    skull->owner.Set(player_);
    stage_.particle_system->Clear();
    AffixTriggerEvent event = Event(TRIGGER_ATTACK_PRIMARY, 220, 100);
    event.alternative_dealer = skull;
    Fire(event);
    EXPECT_FLOAT_EQ(Lost(beside), 6.0f);
    EXPECT_TRUE(Referenced(beside->last_damage.dealer) == player_);
    for (SOActor* spared : {off, beyond, breakable}) EXPECT_FLOAT_EQ(Lost(spared), 0.0f);
    // 120 units: two effects, 25 and 75 units from the player, on the ground.
    std::vector<float> xs;
    for (const vec3_t& at : FxParticles()) {
        xs.push_back(at.x);
        EXPECT_NEAR(at.y, 100.0f, 1.0f);
        EXPECT_NEAR(at.z, 0.0f, 1.0f);
    }
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_NEAR(xs[0], 125.0f, 1.0f);
    EXPECT_NEAR(xs[1], 175.0f, 1.0f);
    // Shorter than 50 units: none.
    stage_.particle_system->Clear();
    Fire(Event(TRIGGER_ATTACK_PRIMARY, 140, 100));
    EXPECT_TRUE(FxParticles().empty());
}

// ---- Deflecting. ----

TEST_F(AffixTriggerTest, DeflectingQueuesTheDeflectOnEnemyProjectilesAndLeavesThePlayersOwnAlone) {
    const struct {
        const char* group;
        float damage;
        bool convert;
        bool already_deflecting;
        bool deflected;
    } cases[] = {
        {"PLAYERS", 5.0f, false, false, false},  // a friend of the players
        {"ENEMIES", 5.0f, false, false, true},
        {"ENEMIES", 5.0f, true, false, true},    // converting takes only heal projectiles
        {"ENEMIES", -4.0f, false, false, true},  // a heal projectile without converting
        {"ENEMIES", 5.0f, false, true, false},   // its deflect is already on the way
    };
    PerkWith("trigger_func=\"DEFLECT_TARGETS\"");
    Recorder();
    data_.stat_modifiers.SetKeyValueFloat("deflect_damage_mul", 1.5f);
    ActorType* type = ProjectileType("", kSolid);
    for (const auto& c : cases) {
        data_.stat_modifiers.SetKeyValueBoolean("convert_heal_on_deflect", c.convert);
        SOActor* shot = Projectile(type, c.group, 140, 100, -30, 0);
        shot->attributes.damage = c.damage;
        if (c.already_deflecting) shot->tags.AddTag("DEFLECTING");
        Recorder().events.clear();
        stage_.command_queue.Clear();
        Fire(Event(TRIGGER_ATTACK_PRIMARY, 100, 100, {shot}));
        const std::vector<trigger_test::RecordedEvent> hits = Recorded(TRIGGER_HIT_PROJECTILE);
        const std::vector<const Command*> commands = Queued(shot, "deflect_projectile");
        ASSERT_EQ(hits.size(), c.deflected ? 1u : 0u) << c.group << " " << c.damage;
        ASSERT_EQ(commands.size(), c.deflected ? 1u : 0u) << c.group << " " << c.damage;
        EXPECT_EQ(shot->tags.ContainsTag("DEFLECTING"), c.deflected || c.already_deflecting);
        if (c.deflected) {
            EXPECT_TRUE(hits[0].actor == player_);
            ASSERT_EQ(hits[0].targets.size(), 1u);
            EXPECT_TRUE(hits[0].targets[0] == shot);
            EXPECT_FLOAT_EQ(hits[0].position.x, 140.0f);
            EXPECT_TRUE(hits[0].alternative_dealer == nullptr);
            EXPECT_FLOAT_EQ(commands[0]->float_value, 1.5f);
            EXPECT_TRUE(Referenced(commands[0]->object) == player_);
        }
        stage_.DeleteStageObject(shot);
    }
}

TEST_F(AffixTriggerTest, AHealProjectileDeflectedWithConvertingBecomesAFireballBuiltFromTheOldOnesValues) {
    ProjectFile("actors/projectiles/fireball-deflect.xml");
    PerkWith("trigger_func=\"DEFLECT_TARGETS\"");
    data_.stat_modifiers.SetKeyValueFloat("deflect_damage_mul", 1.5f);
    data_.stat_modifiers.SetKeyValueBoolean("convert_heal_on_deflect", true);
    SOActor* healer = Target(ACTOR_KIND_UNIT, 300, 300);
    SOActor* shot = Projectile(ProjectileType("", kSolid), "ENEMIES", 140, 120, 30, 40);
    shot->attributes.damage = -4.0f;
    shot->move_speed = 50.0f;
    shot->owner.Set(healer);
    StageObjectHandle old_shot;
    old_shot.Set(shot);
    Fire(Event(TRIGGER_ATTACK_PRIMARY, 100, 100, {shot}));
    EXPECT_EQ(old_shot.Get(), nullptr);
    ActorType* fireball_type = ActorType::GetLoadedActorType("actors/projectiles/fireball-deflect.xml");
    SOActor* fireball = nullptr;
    for (StageObject* object : stage_.type_lists[SO_TYPE_ACTOR]) {
        SOActor* actor = static_cast<SOActor*>(object);
        if (actor && actor->serial != 0 && actor->actor_type == fireball_type) fireball = actor;
    }
    ASSERT_NE(fireball, nullptr);
    EXPECT_FLOAT_EQ(fireball->transform.stage_position[0], 140.0f);
    EXPECT_FLOAT_EQ(fireball->transform.stage_position[1], 120.0f);
    EXPECT_NEAR(fireball->transform.GetAngle(), std::atan2(-40.0f, -30.0f), 1e-4f);
    EXPECT_FLOAT_EQ(fireball->linear_velocity[0], -30.0f);
    EXPECT_FLOAT_EQ(fireball->linear_velocity[1], -40.0f);
    EXPECT_FLOAT_EQ(fireball->move_speed, -50.0f);
    EXPECT_FLOAT_EQ(fireball->attributes.damage, 6.0f);
    EXPECT_TRUE(Referenced(fireball->owner) == player_);
    EXPECT_TRUE(GetUnitAttackTarget(fireball) == healer);
    EXPECT_TRUE(fireball->FindPlayingAnimation("travel"));
    // On the players' side, as its owner: it burns enemies, not players.
    EXPECT_EQ(fireball->attributes.friend_group.group, FriendGroup::GetFriendGroup("PLAYERS"));
    EXPECT_TRUE(Queued(fireball, "deflect_projectile").empty());
}

TEST_F(AffixTriggerTest, DeflectAOEDeflectsTheProjectilesInTheRadiusAndSpawnsTheFxThere) {
    PerkWith(std::string("trigger_func=\"DEFLECT_AOE\" override_radius=\"50\" fx=\"") + kFx + "\"");
    ActorType* type = ProjectileType("", kSolid);
    SOActor* near = Projectile(type, "ENEMIES", 130, 100, -30, 0);
    SOActor* far = Projectile(type, "ENEMIES", 300, 100, -30, 0);
    stage_.particle_system->Clear();
    Fire(Event(TRIGGER_ATTACK_PRIMARY, 100, 100));
    EXPECT_EQ(Queued(near, "deflect_projectile").size(), 1u);
    EXPECT_TRUE(Queued(far, "deflect_projectile").empty());
    EXPECT_EQ(FxParticles().size(), 1u);
}

// ---- Status effects. ----

TEST_F(AffixTriggerTest, TheStatusEffectFunctionsSendTheEffectToTheirReceivers) {
    SOActor* unit = Target(ACTOR_KIND_UNIT, 120, 100);
    SOActor* breakable = Target(ACTOR_KIND_BREAKABLE, 100, 120);
    SOActor* far = Target(ACTOR_KIND_UNIT, 400, 400);
    enum Receiver { kUnit = 1, kBreakable = 2, kFar = 4, kPlayer = 8 };
    const struct {
        const char* function;
        const char* effect;
        int receivers;
    } cases[] = {
        {"STATUS_EFFECT_AOE", "SLOW", kUnit},
        {"STATUS_EFFECT", "SLOW", kUnit | kBreakable | kFar},  // every target, of any kind
        {"STATUS_EFFECT_PLAYER", "SLOW", kPlayer},
        {"STATUS_EFFECT_AOE", "", 0},
        {"STATUS_EFFECT", "", 0},
        {"STATUS_EFFECT_PLAYER", "", 0},
    };
    for (const auto& c : cases) {
        std::string attributes = std::string("trigger_func=\"") + c.function +
                                 "\" base_duration=\"3\" trigger_func_float=\"0.5\" override_radius=\"60\"";
        if (*c.effect) attributes += std::string(" status_effect=\"") + c.effect + "\"";
        PerkWith(attributes);
        stage_.command_queue.Clear();
        Fire(Event(TRIGGER_ATTACK_PRIMARY, 100, 100, {unit, breakable, nullptr, far}));
        const std::pair<SOActor*, int> receivers[] = {{unit, kUnit}, {breakable, kBreakable}, {far, kFar},
                                                      {player_, kPlayer}};
        for (const auto& receiver : receivers) {
            const std::vector<const Command*> sent = Queued(receiver.first, "reset_or_add_status_effect");
            ASSERT_EQ(sent.size(), (c.receivers & receiver.second) ? 1u : 0u) << c.function << " " << receiver.second;
            if (sent.empty()) continue;
            const KeyValueStore* values = sent[0]->parameters;
            EXPECT_STREQ(values->GetKeyValueString("effect_type", ""), "SLOW");
            EXPECT_FLOAT_EQ(values->GetKeyValueFloat("duration", 0.0f), 3.0f);
            EXPECT_FLOAT_EQ(values->GetKeyValueFloat("float_value", 0.0f), 0.5f);
            const KeyValueStageObjectReference* sender = values->FindKeyValueStageObjectReference("sender");
            ASSERT_NE(sender, nullptr);
            EXPECT_TRUE(static_cast<StageObject*>(sender->GetStageObject()) == player_);
        }
        data_.ClearPerks();
    }
}

// ---- Puddles. ----

TEST_F(AffixTriggerTest, APuddleIsMadeOnlyOnAFreeSpawnPointAndNotWithoutADamagerThingType) {
    const struct {
        const char* thing;
        float height;
        int made;
        int logged;
    } cases[] = {{"ACID", 0.0f, 1, 0}, {"ACID", 6.0f, 0, 0}, {nullptr, 0.0f, 0, 1}};
    StageCell* cell = stage_.GetCellAtPosition(300, 300);
    ASSERT_TRUE(cell);
    for (const auto& c : cases) {
        std::string attributes = "trigger_func=\"PUDDLE\" base_damage=\"8\"";
        if (c.thing) attributes += std::string(" damager_thing_type=\"") + c.thing + "\"";
        PerkWith(attributes);
        DamagerThingManager::Clear();
        test_support::ClearMessages();
        cell->SetHeight(c.height);
        Fire(Event(TRIGGER_ATTACK_PRIMARY, 300, 300));
        ASSERT_EQ(DamagerThingManager::GetCount(), c.made) << c.height;
        EXPECT_EQ(LogCount("no damager_thing_type found for affix making a puddle. affix type: P"), c.logged);
        if (c.made) {
            const DamagerThing* thing = DamagerThingManager::GetAt(0);
            EXPECT_EQ(thing->type, acid_);
            EXPECT_FLOAT_EQ(thing->x, 300.0f);
            EXPECT_FLOAT_EQ(thing->y, 300.0f);
            EXPECT_FLOAT_EQ(thing->size, 40.0f);
            EXPECT_FLOAT_EQ(thing->damage_per_tick, 8.0f * DamagerThing::kTickInterval);
            EXPECT_FLOAT_EQ(thing->lifetime, 10.0f);
            EXPECT_TRUE(thing->GetOwner() == player_);
        }
        cell->SetHeight(0.0f);
        data_.ClearPerks();
    }
}

TEST_F(AffixTriggerTest, PuddlesOverTimeSendsEightPuddleCommandsHalfASecondApart) {
    PerkWith("trigger_func=\"PUDDLES_OVER_TIME\" base_damage=\"2.5\" damager_thing_type=\"ACID\"");
    Fire(Event(TRIGGER_ATTACK_PRIMARY));
    const auto sent = Delayed("spawn_puddle");
    ASSERT_EQ(sent.size(), 8u);
    for (size_t i = 0; i < sent.size(); i++) {
        EXPECT_EQ(sent[i].first, 500u * i);
        const KeyValueStore* values = sent[i].second->parameters;
        EXPECT_FLOAT_EQ(values->GetKeyValueFloat("size", 0.0f), 40.0f);
        EXPECT_FLOAT_EQ(values->GetKeyValueFloat("damage", 0.0f), 2.5f);
        EXPECT_FLOAT_EQ(values->GetKeyValueFloat("duration", 0.0f), 10.0f);
        EXPECT_STREQ(values->GetKeyValueString("damager_thing_type", ""), "ACID");
    }

    data_.ClearPerks();
    ClearDelayed();
    test_support::ClearMessages();
    PerkWith("trigger_func=\"PUDDLES_OVER_TIME\" base_damage=\"2.5\"");
    Fire(Event(TRIGGER_ATTACK_PRIMARY));
    EXPECT_TRUE(Delayed("spawn_puddle").empty());
    EXPECT_EQ(LogCount("no damager_thing_type found for affix sending spawn_puddle kv. affix type: P"), 1);
}

// ---- The loot's perks and coins. ----

// The granted perk comes through the loot module as the perk command for the player, and is
// never one of the single-use perks (the excluded ones) nor a perk of another slot.
TEST_F(AffixTriggerTest, RandomPerkGrantsAPerkThatIsNeverSingleUse) {
    if (!GetCommandWordId("generate_affix_for_player")) RegisterCommandWord("generate_affix_for_player", "");
    Types({{"GRANT", "slot=\"GLOBAL\" trigger_on_event=\"LEVEL_START\" trigger_func=\"RANDOM_PERK\""},
           {"ONCE_A", "slot=\"GLOBAL\" single_use=\"true\""},
           {"PLAIN", "slot=\"GLOBAL\""},
           {"WEAPON_ONCE", "slot=\"WEAPON\" single_use=\"true\""},
           {"ONCE_B", "slot=\"GLOBAL\" single_use=\"true\""}});
    Perk("GRANT");
    Fire(Event(TRIGGER_LEVEL_START));
    EXPECT_TRUE(Queued(player_, "generate_affix_for_player").empty());  // no loot module: nothing
    ScopedLoot loot;
    loot->Seed(3);
    const size_t kFires = 12;
    for (size_t i = 0; i < kFires; i++) Fire(Event(TRIGGER_LEVEL_START));
    const std::vector<const Command*> sent = Queued(player_, "generate_affix_for_player");
    ASSERT_EQ(sent.size(), kFires);
    for (const Command* command : sent) {
        const std::string type = command->parameters->GetKeyValueString("type", "");
        EXPECT_TRUE(type == "GRANT" || type == "PLAIN") << type;
    }
}

// The whole coins are thrown out of the first target, or the player when there is none or it
// is gone; no multiplier (two coins for 2.9).
TEST_F(AffixTriggerTest, GiveCoinsThrowsTheWholeCoinsOutOfTheFirstTargetOrThePlayer) {
    SOActor* enemy = Target(ACTOR_KIND_UNIT, 140, 100);
    SOActor* gone = Target(ACTOR_KIND_UNIT, 160, 100);
    stage_.DeleteStageObject(gone);
    const struct {
        std::vector<SOActor*> targets;
        SOActor* source;
    } cases[] = {{{enemy}, enemy}, {{}, player_}, {{nullptr, enemy}, player_}, {{gone}, player_}};
    CoinTypesOver coins(Type("actors/test-coin.xml"));
    PerkWith("trigger_func=\"GIVE_COINS\" trigger_func_float=\"2.9\"", "BREAKABLE_BROKEN");
    ScopedLoot loot;
    for (const auto& c : cases) {
        loot->pending_throws.Clear();
        Fire(Event(TRIGGER_BREAKABLE_BROKEN, 100, 100, c.targets));
        ASSERT_EQ(loot->pending_throws.Count(), 2);
        for (const PendingLootThrow& record : loot->pending_throws) {
            EXPECT_TRUE(Referenced(record.spawner) == c.source);
            EXPECT_EQ(record.stage, &stage_);
        }
    }
}

// ---- Healing and armour. ----

TEST_F(AffixTriggerTest, HealRestoresAShareOfTheMaximumHitPointsOnlyForAPositiveShare) {
    const struct {
        const char* share;
        float expected;
    } cases[] = {{"0.25", 65.0f}, {"0", 40.0f}, {"-0.25", 40.0f}};
    for (const auto& c : cases) {
        PerkWith(std::string("trigger_func=\"HEAL\" trigger_func_float=\"") + c.share + "\"", "LEVEL_START");
        player_->attributes.max_hit_points = 100.0f;
        player_->attributes.hit_points = 40.0f;
        Fire(Event(TRIGGER_LEVEL_START));
        EXPECT_FLOAT_EQ(player_->attributes.hit_points, c.expected) << c.share;
        data_.ClearPerks();
    }
}

// A heal perk that listens to heals sends a heal event of its own; it does not fire again
// inside its own heal.
TEST_F(AffixTriggerTest, AHealPerkOnHealEventsHealsOncePerEvent) {
    PerkWith("trigger_func=\"HEAL\" trigger_func_float=\"0.1\"", "HEAL");
    Recorder();
    player_->attributes.max_hit_points = 100.0f;
    player_->attributes.hit_points = 50.0f;
    Fire(Event(TRIGGER_HEAL));
    EXPECT_FLOAT_EQ(player_->attributes.hit_points, 60.0f);
    // The outer event and the heal's own.
    EXPECT_EQ(Recorded(TRIGGER_HEAL).size(), 2u);
}

TEST_F(AffixTriggerTest, ArmourRepairsAddToTheItemsArmourAndReachTheActor) {
    const struct {
        const char* function;
        const char* value;
        float expected;
    } cases[] = {{"REPAIR_ARMOR", "7", 12.0f}, {"REPAIR_ARMOR_PERCENTAGE", "0.25", 10.0f},
                 {"REPAIR_ARMOR", "100", 20.0f}};
    for (const auto& c : cases) {
        PerkWith(std::string("trigger_func=\"") + c.function + "\" trigger_func_float=\"" + c.value + "\"");
        File(ItemType::kFile, "<root><array id=\"VEST\"><node id=\"info\" slot=\"TORSO\" base_armor=\"20\"/>"
                              "</array></root>");
        ItemDatabase::Instance().LoadItemTypes();
        GXItem* vest = ItemDatabase::Instance().CreateItem("VEST", 1, -1);
        ASSERT_NE(vest, nullptr);
        ASSERT_TRUE(data_.inventory.EquipItem(vest, true));
        vest->armor = 5.0f;
        Fire(Event(TRIGGER_ATTACK_PRIMARY));
        EXPECT_FLOAT_EQ(vest->armor, c.expected) << c.function << " " << c.value;
        EXPECT_FLOAT_EQ(State(player_)->shield_points, c.expected) << c.function;
        data_.ClearPerks();
        data_.ClearInventory();
    }
}

// ---- Perk upgrades, dash charges and rebirth. ----

TEST_F(AffixTriggerTest, UpgradePerkRaisesOneRaisablePerkPickedWithTheTauntGenerator) {
    Types({{"UP", "slot=\"GLOBAL\" trigger_on_event=\"LEVEL_START\" trigger_func=\"UPGRADE_PERK\" "
                  "no_leveling=\"true\""},
           {"A", "slot=\"GLOBAL\""}});
    Perk("UP");
    GXItemAffix* legendary = Perk("A", 4);
    GXItemAffix* character = Perk("A", 1);
    character->character_perk = true;
    Fire(Event(TRIGGER_LEVEL_START));
    EXPECT_EQ(legendary->rarity, 4);
    EXPECT_EQ(character->rarity, 1);

    GXItemAffix* common = Perk("A", 1);
    Fire(Event(TRIGGER_LEVEL_START));
    EXPECT_EQ(common->rarity, 2);  // the only one: no draw

    GXItemAffix* rare = Perk("A", 2);
    GetTauntRandomGenerator().Seed(7);
    MersenneTwister same;
    same.Seed(7);
    const uint32_t pick = same.Next() % 2;
    Fire(Event(TRIGGER_LEVEL_START));
    EXPECT_EQ(common->rarity, pick == 0 ? 3 : 2);
    EXPECT_EQ(rare->rarity, pick == 1 ? 3 : 2);
}

TEST_F(AffixTriggerTest, AddDashChargeQueuesTheChargeOnThePlayer) {
    PerkWith("trigger_func=\"ADD_DASH_CHARGE\" trigger_func_float=\"0.5\"", "SKULL_PICKUP");
    Fire(Event(TRIGGER_SKULL_PICKUP));
    const std::vector<const Command*> sent = Queued(player_, "add_dash_charge");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FLOAT_EQ(sent[0]->float_value, 0.5f);
}

TEST_F(AffixTriggerTest, RebirthSendsTheRebirthWithTheWeaponsAnimationAfterOneSecond) {
    const struct {
        const char* weapon_attributes;
        const char* animation;
    } cases[] = {{nullptr, "phoenix_1h_weapon"},
                 {"slot=\"WEAPON\"", "phoenix_1h_weapon"},
                 {"slot=\"WEAPON\" animation_rebirth=\"phoenix_2h_weapon\"", "phoenix_2h_weapon"}};
    for (const auto& c : cases) {
        PerkWith("trigger_func=\"REBIRTH\" trigger_func_float=\"0.3\"", "PLAYER_DIE");
        if (c.weapon_attributes) {
            File(ItemType::kFile, std::string("<root><array id=\"W\"><node id=\"info\" ") + c.weapon_attributes +
                                      "/></array></root>");
            ItemDatabase::Instance().LoadItemTypes();
            ASSERT_TRUE(data_.inventory.EquipItem(ItemDatabase::Instance().CreateItem("W", 1, -1), true));
        }
        ClearDelayed();
        Fire(Event(TRIGGER_PLAYER_DIE));
        const auto sent = Delayed("rebirth");
        ASSERT_EQ(sent.size(), 1u) << c.animation;
        EXPECT_EQ(sent[0].first, 1000u);
        EXPECT_FLOAT_EQ(sent[0].second->float_value, 0.3f);
        EXPECT_EQ(sent[0].second->boolean_value, 0);
        EXPECT_STREQ(sent[0].second->text.c_str(), c.animation);
        data_.ClearPerks();
        data_.ClearInventory();
    }
}

// ---- Firing. ----

TEST_F(AffixTriggerTest, APerkOnCooldownDoesNotFireUntilTheCooldownIsOver) {
    GXItemAffix* perk = PerkWith("trigger_func=\"ADD_DASH_CHARGE\" trigger_func_float=\"1\" event_cooldown=\"2\"");
    const struct {
        float wait;
        size_t queued;
    } steps[] = {{0.0f, 1}, {0.0f, 1}, {1.5f, 1}, {0.6f, 2}};
    for (const auto& step : steps) {
        perk->UpdateCooldown(step.wait);
        Fire(Event(TRIGGER_ATTACK_PRIMARY));
        EXPECT_EQ(Queued(player_, "add_dash_charge").size(), step.queued) << step.wait;
    }
    // Another event kind never fires it.
    perk->UpdateCooldown(5.0f);
    Fire(Event(TRIGGER_ATTACK_SECONDARY));
    EXPECT_EQ(Queued(player_, "add_dash_charge").size(), 2u);
}

TEST_F(AffixTriggerTest, OneOfTwoSingleUsePerksFiresPerEventAndIsUsedUp) {
    Types({{"ONCE", "slot=\"GLOBAL\" trigger_on_event=\"ATTACK_PRIMARY\" trigger_func=\"ADD_DASH_CHARGE\" "
                    "trigger_func_float=\"1\" single_use=\"true\""}});
    Perk("ONCE");
    Perk("ONCE");
    for (size_t event = 1; event <= 3; event++) {
        Fire(Event(TRIGGER_ATTACK_PRIMARY));
        EXPECT_EQ(Queued(player_, "add_dash_charge").size(), event < 3 ? event : 2u) << event;
        EXPECT_EQ(data_.inventory.perks.Count(), event < 3 ? static_cast<int>(2 - event) : 0) << event;
    }
}

TEST_F(AffixTriggerTest, AFiringPerkWithAnAttackVisualShowsItsImpactAtTheEventWithTheAreaRadius) {
    const struct {
        const char* attributes;
        int impacts;
        float radius;
    } cases[] = {{"viz_info=\"BLAST\"", 1, 30.0f},
                 {"viz_info=\"BLAST\" override_radius=\"80\"", 1, 80.0f},
                 {"", 0, 0.0f}};
    for (const auto& c : cases) {
        PerkWith(std::string("trigger_func=\"ADD_DASH_CHARGE\" ") + c.attributes);
        AttackVisualizer& telegraphs = GloomkinGame::Instance().attack_telegraphs;
        telegraphs.Clear();
        const Array<AttackVisualizer::Telegraph>& impacts = telegraphs.entries;
        AffixTriggerEvent event = Event(TRIGGER_ATTACK_PRIMARY, 250, 150);
        event.radius = 30.0f;
        Fire(event);
        ASSERT_EQ(impacts.Count(), c.impacts) << c.attributes;
        if (c.impacts) {
            EXPECT_EQ(impacts[0].area.shape, ATTACK_SHAPE_CIRCLE);
            EXPECT_FLOAT_EQ(impacts[0].area.size, c.radius);
            EXPECT_FLOAT_EQ(impacts[0].area.start[0], 250.0f);
            EXPECT_FLOAT_EQ(impacts[0].area.start[1], 150.0f);
            EXPECT_TRUE(Referenced(impacts[0].area.attacker) == player_);
        }
        data_.ClearPerks();
    }
}

}  // namespace actor_test
