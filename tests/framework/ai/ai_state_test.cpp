// The game AI state and the AI base: the tag and kind rules, shields, the hit flash, the emit
// cadence, immunities, and the base command words.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

using AIStateTest = GameAITest;

namespace {

// What the combat services were told of the shield the players' hits took, one entry per call.
std::vector<std::pair<SOActor*, float>>& ShieldAbsorbedCalls() {
    static std::vector<std::pair<SOActor*, float>> calls;
    return calls;
}

void RecordShieldAbsorbed(SOActor* player, float amount) { ShieldAbsorbedCalls().emplace_back(player, amount); }

// The broken shields the combat services heard of: (enemy, attacker), one entry per call.
std::vector<std::pair<SOActor*, SOActor*>>& ShieldBrokenCalls() {
    static std::vector<std::pair<SOActor*, SOActor*>> calls;
    return calls;
}

void RecordShieldBroken(SOActor* enemy, SOActor* attacker) { ShieldBrokenCalls().emplace_back(enemy, attacker); }

}  // namespace

// A state of another family: no tag, so no kind.
class ForeignState : public ActorAIState {
public:
    int32_t tag = kGloomkinAIStateTag;
    int32_t actor_kind = ACTOR_KIND_UNIT;
};

TEST_F(AIStateTest, KindsComeOnlyFromTaggedGameStatesAndTheCaseSensitiveOverride) {
    EXPECT_EQ(SOActor::GetActorKind(nullptr), 0);
    SOActor* plain = Spawn(Type("actors/plain.xml"));
    EXPECT_EQ(SOActor::GetActorKind(plain), 0);  // "Null" makes no state
    plain->ai_state = new ForeignState();
    EXPECT_FALSE(SOActor::HasGloomkinAIState(plain));
    EXPECT_EQ(SOActor::GetActorKind(plain), 0);
    EXPECT_FALSE(SOActor::HasStatusEffect(plain, 7));
    delete plain->ai_state;
    plain->ai_state = nullptr;

    const struct {
        const char* override_class;
        int32_t expected;
    } cases[] = {{"", 2}, {"TRAP", 7}, {"Trap", 0}, {"OBSTACLE", 10}, {"PLAYER,UNIT", 0}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "actors/kind" + std::to_string(n++) + ".xml";
        SOActor* actor = Spawn(TypeWith(name, new ActorAIBase("Base"), Custom(StringValue("override_actor_class", c.override_class))));
        ASSERT_TRUE(SOActor::HasGloomkinAIState(actor));
        State(actor)->actor_kind = ACTOR_KIND_UNIT;
        ActorAIBase::ApplyActorClassOverride(nullptr, actor);
        EXPECT_EQ(SOActor::GetActorKind(actor), c.expected) << c.override_class;
    }
    EXPECT_EQ(GetActorKindByName(nullptr), 0);
    EXPECT_EQ(GetActorKindByName("EXPLOSIVE"), 9);
}

TEST_F(AIStateTest, TheGameAndUnitStatesAreFoundOnlyOnTaggedStatesOfTheirKind) {
    SOActor* actor = Spawn(Type("actors/states.xml"));
    enum Made { kNone, kForeign, kGame, kUnit };
    const struct {
        Made made;
        int32_t kind;  // set on a game or unit state
        bool game, unit;
    } cases[] = {
        {kNone, 0, false, false},   {kForeign, 0, false, false},
        {kGame, ACTOR_KIND_UNIT, true, false},  // a unit's kind on a plain game state: no unit state
        {kUnit, ACTOR_KIND_UNIT, true, true},   {kUnit, ACTOR_KIND_TRAP, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        delete actor->ai_state;
        actor->ai_state = nullptr;
        if (c.made == kForeign) actor->ai_state = new ForeignState();
        if (c.made == kGame) actor->ai_state = new GloomkinAIState();
        if (c.made == kUnit) actor->ai_state = new UnitAIState();
        if (GloomkinAIState* state = actor->ai_state ? actor->ai_state->game_state : nullptr) state->actor_kind = c.kind;
        EXPECT_EQ(ActorAIBase::GetState(actor) != nullptr, c.game);
        EXPECT_EQ(ActorAIBase::GetState(actor), c.game ? actor->ai_state : nullptr);
        EXPECT_EQ(SOActor::GetUnitAIState(actor) != nullptr, c.unit);
        EXPECT_EQ(SOActor::GetUnitAIState(actor), c.unit ? actor->ai_state : nullptr);
    }
    EXPECT_EQ(ActorAIBase::GetState(nullptr), nullptr);
    EXPECT_EQ(SOActor::GetUnitAIState(nullptr), nullptr);
    delete actor->ai_state;
    actor->ai_state = nullptr;
}

TEST_F(AIStateTest, ShieldsAbsorbAndAUnitWhoseShieldBreaksIsReported) {
    SOActor* unit = Spawn(Type("actors/shielded.xml", new ActorAIBase("Base")));
    SOActor* player = Spawn(Type("actors/shielded-player.xml", new ActorAIBase("Base")));
    SOActor* attacker = Spawn(Type("actors/attacker.xml"));
    unit->id = "unit";
    attacker->id = "attacker";
    State(unit)->actor_kind = ACTOR_KIND_UNIT;
    State(player)->actor_kind = ACTOR_KIND_PLAYER;
    ShieldAbsorbedCalls().clear();
    GetCombatServices().player_shield_absorbed = RecordShieldAbsorbed;
    GetCombatServices().on_enemy_shield_destroyed = RecordShieldBroken;

    const struct {
        SOActor* target;
        float shield;
        float amount;
        float left_amount, left_shield, absorbed;
        bool broken;
    } cases[] = {
        {unit, 4, 10, 6, 0, 4, true},
        {unit, 20, 10, 0, 10, 10, false},
        {unit, 0, 10, 10, 0, 0, false},
        {player, 4, 10, 6, 0, 4, false},  // only units report a broken shield
        {player, 0, 10, 10, 0, 0, false},
    };
    for (const auto& c : cases) {
        ShieldBrokenCalls().clear();
        State(c.target)->shield_points = c.shield;
        DamageInfo damage;
        damage.target.Set(c.target);
        damage.dealer.Set(attacker);
        damage.amount = c.amount;
        c.target->GetAI()->OnTakeDamage(&damage);
        EXPECT_EQ(damage.amount, c.left_amount) << c.shield;
        EXPECT_EQ(State(c.target)->shield_points, c.left_shield) << c.shield;
        EXPECT_EQ(damage.shield_absorbed, c.absorbed) << c.shield;
        using Calls = std::vector<std::pair<SOActor*, SOActor*>>;
        const Calls broken = c.broken ? Calls{{unit, attacker}} : Calls{};
        EXPECT_EQ(ShieldBrokenCalls(), broken) << c.shield;
        if (c.absorbed > 0) {
            EXPECT_EQ(c.target->last_damage.shield_absorbed, c.absorbed);
        }
    }
    // Only the player's hit that its shield took is handed on, to take it out of its items' armour.
    const std::vector<std::pair<SOActor*, float>> expected = {{player, 4.0f}};
    EXPECT_EQ(ShieldAbsorbedCalls(), expected);
    ShieldAbsorbedCalls().clear();
    ShieldBrokenCalls().clear();
}

TEST_F(AIStateTest, DamageFlashesTheTargetUnlessSelfInflictedOrHidden) {
    SOActor* target = Spawn(Type("actors/flashing.xml", new ActorAIBase("Base")));
    SOActor* other = Spawn(Type("actors/other.xml"));
    GameSettings::Instance().Load(nullptr);
    const struct {
        SOActor* dealer;
        bool hidden;
        float flash;
    } cases[] = {{other, false, 1.0f}, {target, false, 0.0f}, {other, true, 0.0f}};
    for (const auto& c : cases) {
        GameSettings::Instance().GetSettingsCache()->hide_hit_flash = c.hidden;
        State(target)->flash_time = 0.0f;
        target->attributes.damage_type_accept_mask = 0;  // filtered to 0: still flashes
        DamageInfo damage;
        damage.target.Set(target);
        damage.dealer.Set(c.dealer);
        damage.amount = 5.0f;
        target->GetAI()->OnTakeDamage(&damage);
        EXPECT_EQ(damage.amount, 0.0f);
        EXPECT_EQ(State(target)->flash_time, c.flash);
    }
    GameSettings::Instance().DeleteCache();
}

// Outside a hit flash every surface of the actor's model shows its material's own colour; the
// flash brightens the flash colour and ends back on the material colours, as does death.
TEST_F(AIStateTest, TheModelShowsItsMaterialColoursOutsideAFlash) {
    SOActor* actor = Spawn(Type("actors/coloured.xml", new ActorAIBase("Base")));
    Model model("models/coloured.model");
    const float colours[2][4] = {{0.8f, 0.4f, 0.2f, 1.0f}, {0.1f, 0.5f, 0.9f, 1.0f}};
    for (const auto& colour : colours) {
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
        material->Init();
        memcpy(material->color, colour, sizeof colour);
        model.AddMaterial(material);
        ModelSurface* surface = new ModelSurface;
        surface->material = material;
        model.AddSurface(surface);
    }
    model.references = 1;
    ModelInstance instance;
    instance.Init(&model, nullptr);
    actor->render_instance = &instance;
    ActorAIBase* ai = static_cast<ActorAIBase*>(actor->GetAI());
    auto expect_material_colours = [&]() {
        for (int i = 0; i < 2; i++) {
            for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(instance.records[i].color[k], colours[i][k]) << i << "," << k;
        }
    };
    ai->OnThink(actor, &actor->intent, 0.1f);
    expect_material_colours();
    GloomkinAIState* state = State(actor);
    state->flash_time = 3.0f;
    const float red[4] = {1, 0, 0, 1};
    memcpy(state->flash_color, red, sizeof red);
    ai->OnThink(actor, &actor->intent, 0.1f);
    EXPECT_FLOAT_EQ(instance.records[0].color[0], 2.0f);
    EXPECT_FLOAT_EQ(instance.records[1].color[2], 0.0f);
    for (int think = 0; think < 6; think++) ai->OnThink(actor, &actor->intent, 0.1f);
    EXPECT_EQ(state->flash_time, 0.0f);
    expect_material_colours();
    state->flash_time = 3.0f;
    ai->OnThink(actor, &actor->intent, 0.1f);
    ai->OnDeathStart(actor);
    expect_material_colours();
    actor->render_instance = nullptr;
    model.references = 0;
}

TEST_F(AIStateTest, AFlashLastsItsLengthAndTheEmitterKeepsItsRemainder) {
    SOActor* actor = Spawn(Type("actors/flash.xml", new ActorAIBase("Base")));
    Send(actor, "flash", [](Command* command) {
        command->parameters->SetKeyValueFloat("flash_length", 0.5f);
        command->parameters->SetKeyValueColor("flash_color", 1, 0, 0, 1);
    });
    GloomkinAIState* state = State(actor);
    EXPECT_EQ(state->flash_time, 3.0f);
    EXPECT_EQ(state->flash_color[1], 0.0f);
    ActorAIBase* ai = static_cast<ActorAIBase*>(actor->GetAI());
    // An effect without a file: it spawns nothing.
    ai->emit_effect =
        reinterpret_cast<dr_particle_effect_t*>(ParticleEffectManager::FindOrCreateEffect("effects/flash-emit.xml"));
    ai->emit_interval = 0.25f;
    ActorAIBase::emitted_effect_count = 0;
    std::vector<int> flashing, spawning;
    for (int think = 1; think <= 8; think++) {
        const int before = ActorAIBase::emitted_effect_count;
        ai->OnThink(actor, &actor->intent, 0.1f);
        if (state->flash_time > 0.0f) flashing.push_back(think);
        if (ActorAIBase::emitted_effect_count > before) spawning.push_back(think);
    }
    EXPECT_EQ(flashing, (std::vector<int>{1, 2, 3, 4}));  // 0.5 s at 0.1 s per think
    EXPECT_EQ(state->flash_time, 0.0f);
    EXPECT_EQ(spawning, (std::vector<int>{3, 5, 8}));
    ai->emit_effect = nullptr;
    ParticleEffectManager::Clear();
}

TEST_F(AIStateTest, GameStartReadsShieldsNameAndImmunitiesFromTheActorThenTheType) {
    ActorType* type = TypeWith("actors/immune.xml", new ActorAIBase("Base"),
                               Custom("<node id=\"shield_points\" type=\"FLOAT\" flags=\"PERSISTENT\" value=\"12\"/>" +
                                      StringValue("immune_to_status_effects", "POISONED,FLEE,NOPE")));
    SOActor* from_type = Spawn(type);
    SOActor* own = Spawn(type);
    own->key_values.SetKeyValueFloat("shield_points", 30.0f);
    own->key_values.SetKeyValueString("name", "Gate keeper");
    own->key_values.SetKeyValueBoolean("immune_FIRE", true);
    own->key_values.SetKeyValueBoolean("immune_RADIANT", true);
    own->key_values.SetKeyValueBoolean("immune_COLD", false);
    for (SOActor* actor : {from_type, own}) actor->GetAI()->OnGameStart(actor);
    EXPECT_EQ(State(from_type)->shield_points, 12.0f);
    EXPECT_EQ(State(own)->shield_points_max, 30.0f);
    EXPECT_STREQ(State(own)->name.c_str(), "Gate keeper");
    const Array<const StatusEffectType*>& immune = State(own)->immune_status_effects;
    ASSERT_EQ(immune.Count(), 3);
    EXPECT_EQ(immune[0], StatusEffectType::FindByType(1));
    EXPECT_EQ(immune[1], StatusEffectType::FindByType(11));
    EXPECT_EQ(immune[2], nullptr);  // an unknown id appends no type

    Send(own, "set_immunities");
    Send(own, "set_immunities");  // rebuilt, not appended
    const Array<DamageTypeModifier>& records = State(own)->damage_immunities;
    ASSERT_EQ(records.Count(), 2);
    EXPECT_EQ(records[0].damage_type, 1);
    EXPECT_EQ(records[1].damage_type, 12);
    EXPECT_EQ(records[1].damage_factor, 0.0f);
    EXPECT_EQ(records[1].show_immune, 1);
    own->GetAI()->OnThink(own, &own->intent, 0.25f);
    EXPECT_EQ(State(own)->damage_immunities[0].text_cooldown, -0.5f);
}

TEST_F(AIStateTest, APuddleNeedsAKnownDamagerThingType) {
    DamagerThingType::Register("acid");
    stage_.GetCell(0, 0)->tile_type = GroundTileType::Create("grass");  // ground: a free spawn point
    SOActor* actor = Spawn(Type("actors/puddler.xml", new ActorAIBase("Base")));
    const struct {
        const char* type;
        int made;
    } cases[] = {{"acid", 1}, {"lava", 0}, {"", 0}};
    for (const auto& c : cases) {
        DamagerThingManager::Clear();
        test_support::ClearMessages();
        Send(actor, "spawn_puddle", [&](Command* command) {
            command->parameters->SetKeyValueString("damager_thing_type", c.type);
            command->parameters->SetKeyValueFloat("size", 30.0f);
            command->parameters->SetKeyValueFloat("damage", 8.0f);
        });
        EXPECT_EQ(DamagerThingManager::GetCount(), c.made) << c.type;
        EXPECT_EQ(LogCount(std::string("spawn_puddle names no damager thing type '") + c.type + "'"), 1 - c.made)
            << c.type;
    }
    DamagerThingManager::Clear();
    Send(actor, "spawn_puddle", [](Command* command) { command->parameters->SetKeyValueString("damager_thing_type", "acid"); });
    ASSERT_EQ(DamagerThingManager::GetCount(), 1);
    EXPECT_EQ(DamagerThingManager::GetAt(0)->GetOwner(), actor);
    EXPECT_EQ(DamagerThingManager::GetAt(0)->x, actor->transform.position[0]);
    stage_.GetCell(0, 0)->tile_type = nullptr;
    GroundTileType::DeleteAll();
}

TEST_F(AIStateTest, StatusEffectsReachOnlyLivingPlayersAndUnits) {
    SOActor* actor = Spawn(Type("actors/affected.xml", new ActorAIBase("Base")));
    const struct {
        int32_t kind;
        float hit_points;
        bool applied;
    } cases[] = {{ACTOR_KIND_UNIT, 10, true}, {ACTOR_KIND_PLAYER, 10, true}, {ACTOR_KIND_UNIT, 0, false},
                 {ACTOR_KIND_BREAKABLE, 10, false}};
    for (const auto& c : cases) {
        State(actor)->status_effects.Clear(actor);
        State(actor)->actor_kind = c.kind;
        actor->attributes.hit_points = c.hit_points;
        Send(actor, "reset_or_add_status_effect", [](Command* command) {
            command->parameters->SetKeyValueString("effect_type", "SLOW");
            command->parameters->SetKeyValueFloat("duration", 2.0f);
        });
        EXPECT_EQ(SOActor::HasStatusEffect(actor, 8), c.applied) << c.kind << " " << c.hit_points;
    }
    actor->attributes.hit_points = 10;
    actor->GetAI()->OnDeathStart(actor);
    EXPECT_FALSE(SOActor::HasStatusEffect(actor, 8));
}

TEST_F(AIStateTest, EachThinkRunsTheStatusEffectsDownAndDropsTheSpentOnes) {
    SOActor* actor = Spawn(Type("actors/effects.xml", new ActorAIBase("Base")));
    StatusEffectList& effects = State(actor)->status_effects;
    const int32_t kSlow = 8, kSpeed = 9;
    // A spent effect (no time left) stays until the next think, which deletes it.
    const struct {
        float slow, speed;  // durations; 0 for none
        int thinks;
        int left;
        float slow_elapsed;  // -1 once gone
    } rows[] = {
        {0.0f, 0.0f, 3, 0, -1.0f},  {0.25f, 0.0f, 2, 1, 0.2f},  {0.25f, 0.0f, 3, 1, 0.3f},
        {0.25f, 0.0f, 4, 0, -1.0f}, {0.25f, 1.0f, 4, 1, -1.0f}, {1.0f, 1.0f, 4, 2, 0.4f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.slow << " " << row.speed << " " << row.thinks);
        effects.Clear(actor);
        if (row.slow > 0.0f) effects.Add(actor, StatusEffectType::FindByType(kSlow), nullptr, row.slow, 0.5f);
        if (row.speed > 0.0f) effects.Add(actor, StatusEffectType::FindByType(kSpeed), nullptr, row.speed, 2.0f);
        for (int think = 0; think < row.thinks; think++) actor->GetAI()->OnThink(actor, &actor->intent, 0.1f);
        EXPECT_EQ(effects.Count(), row.left);
        EXPECT_NEAR(effects.GetElapsed(kSlow), row.slow_elapsed, 1e-5f);
    }
    effects.Clear(actor);
}

TEST_F(AIStateTest, DestroyingAStateReleasesItsRouteCache) {
    stage_.roadmaps->CreateDefaultRoadmap(&stage_);
    stage_.roadmaps->RegisterOrDeleteRoadmap(new RoadmapBase(&stage_, "walk16", 16.0f, -10.0f));
    const int live = stage_.roadmaps->route_caches.Count();
    SOActor* actor = Spawn(Type("actors/router.xml", new ActorAIBase("Base")));
    State(actor)->route_cache = CreateAIRouteCache(&stage_, "walk16", vec3_t{30, 30, 0}, 150.0f);
    ASSERT_NE(State(actor)->route_cache, nullptr);
    EXPECT_EQ(stage_.roadmaps->route_caches.Count(), live + 1);
    stage_.SetStageObjectPosition(actor, vec3_t{90, 45, 0});
    actor->GetAI()->OnThink(actor, &actor->intent, 0.1f);
    EXPECT_EQ(State(actor)->route_cache->source.x, 90.0f);
    stage_.DeleteStageObject(actor);
    EXPECT_EQ(stage_.roadmaps->route_caches.Count(), live);
    stage_.roadmaps->Clear();
}

TEST_F(AIStateTest, ADeadStaticObjectFreesPathfindingSpaceOnlyInAStartedGame) {
    ActorType* type = Type("actors/static.xml", new ActorAIBase("Base"));
    const struct {
        uint32_t flags;
        bool started;
        int refreshes;
    } cases[] = {{ACTOR_FLAG_STATIC, true, 1},
                 {ACTOR_FLAG_STATIC, false, 0},
                 {ACTOR_FLAG_STATIC | ACTOR_FLAG_PROP, true, 0},
                 {0, true, 0}};
    for (const auto& c : cases) {
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE | c.flags);
        GetPathfindingRefreshes().Clear();
        stage_.game_mode = c.started;
        stage_.game_started = c.started;
        actor->bounds[3] = 20.0f;
        actor->GetAI()->OnDeallocateActor(actor);
        EXPECT_EQ(actor->ai_state, nullptr);
        ASSERT_EQ(GetPathfindingRefreshes().Count(), c.refreshes) << c.flags << " " << c.started;
        if (c.refreshes) {
            EXPECT_STREQ(GetPathfindingRefreshes()[0].what.c_str(), "grid");
            EXPECT_EQ(GetPathfindingRefreshes()[0].size, 80.0f);
            EXPECT_TRUE(GetPathfindingRefreshes()[0].add_only);
            EXPECT_TRUE(stage_.changed_space_valid);
        }
        stage_.game_mode = false;
        stage_.game_started = false;
    }
}

}  // namespace actor_test

namespace actor_test {

TEST_F(AIStateTest, ADecalCommandLaysTheNamedDecalAtTheActor) {
    DecalType::Create("rubble");
    SOActor* actor = Spawn(Type("actors/crumbling.xml", new ActorAIBase("Base")), ACTOR_FLAG_ALIVE, 90, 45);
    const int before = stage_.GetNumStageObjectsOfType(SO_TYPE_DECAL);
    Send(actor, "create_decal", [](Command* command) {
        command->parameters->SetKeyValueString("decal", "rubble");
        command->parameters->SetKeyValueFloat("scale", 2.0f);
    });
    Send(actor, "create_decal");  // no decal named: nothing
    ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_DECAL), before + 1);
    SODecal* decal = static_cast<SODecal*>(stage_.GetStageObjectOfType(SO_TYPE_DECAL, before));
    EXPECT_STREQ(decal->decal_type->id.c_str(), "rubble");
    EXPECT_EQ(decal->transform.position[0], 90.0f);
    EXPECT_EQ(decal->transform.scale, 2.0f);
    EXPECT_EQ(decal->sort_layer, 0);
    stage_.DeleteStageObject(decal);
    DecalType::FreeAll();
}

}  // namespace actor_test
