// The behavioural AI: slots, the too-many warning, phased think intervals, summed steering,
// "adjust_ai_behavior", the developer switches, state overrides and IsAllowed.
#include <utility>

#include "framework/ai/actor_ai_behavioral_base.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/services/game_settings.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

// Records its hooks with the stage time; steers by its parameters "sx" and "sy".
class RecordingBehavior : public AIBehaviorBase {
public:
    RecordingBehavior(const char* name, int32_t flags, float interval, bool is_stateless = false)
        : AIBehaviorBase(name, flags, interval, 0, 0, {}, {}), stateless(is_stateless) {}
    AIBehavior* Clone() const override { return new RecordingBehavior(*this); }
    bool IsStateless() const override { return stateless; }
    void OnAllocateActor(SOActor*) override { Calls().push_back("allocate " + std::string(GetName())); }
    void Think(SOActor* actor, float) override {
        Calls().push_back("think " + std::string(GetName()) + " " + std::to_string(actor->stage->stage_time));
    }
    vec3_t GetSteering(SOActor*) override {
        return vec3_t{parameters.GetKeyValueFloat("sx", 0.0f), parameters.GetKeyValueFloat("sy", 0.0f), 0.0f};
    }
    void OnCommand(SOActor*, Command* command) override {
        Calls().push_back("command " + std::string(GetName()) + " " + GetCommandWordName(command->command_word));
    }
    void OnDisabled(SOActor*) override { Calls().push_back("disabled " + std::string(GetName())); }

    bool stateless;
};

class PlainBehavior : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    AIBehavior* Clone() const override { return new PlainBehavior(*this); }
};

// Allowed only in the unit states its masks give; records its disabling.
class GatedBehavior : public AIBehaviorBase {
public:
    GatedBehavior(const char* name, int32_t required, int32_t forbidden)
        : AIBehaviorBase(name, 0, 0.0f, required, forbidden, {}, {}) {}
    AIBehavior* Clone() const override { return new GatedBehavior(*this); }
    void OnDisabled(SOActor*) override { Calls().push_back("disabled " + std::string(GetName())); }
};

// Its own permission rule: allowed exactly while the unit chases, whatever its masks say.
class OwnRuleBehavior : public AIBehaviorBase {
public:
    OwnRuleBehavior() : AIBehaviorBase("OwnRule", 0, 0.0f, UNIT_STATE_AGGRO, 0, {}, {}) {}
    AIBehavior* Clone() const override { return new OwnRuleBehavior(*this); }
    bool IsAllowed(SOActor*, int32_t state_bits) override { return (state_bits & UNIT_STATE_CHASING) != 0; }
    bool KeepsBaseAllowedRule() const override { return false; }
};

// No game behaviour: always enabled by the permissions pass.
class BareBehavior : public AIBehavior {
public:
    BareBehavior() : AIBehavior("Bare") {}
    AIBehavior* Clone() const override { return new BareBehavior(*this); }
};

// Opens the permissions pass a unit AI runs on every think.
class PermittingAI : public ActorAIBehavioralBase {
public:
    PermittingAI() : ActorAIBehavioralBase("Permitting") {}
    ActorAI* Clone() const override { return new PermittingAI(*this); }
    using ActorAIBehavioralBase::EnableAllowedBehaviors;
};

class BehavioralTest : public GameAITest {
protected:
    // An actor of a behavioural type listing the behaviours (node texts of AI_BEHAVIORS).
    SOActor* Behaving(const std::string& name, const std::string& nodes, const std::string& custom = "") {
        SOActor* actor = Spawn(TypeWith(name, new ActorAIBehavioralBase("Behavioral"),
                                        "<array id=\"AI_BEHAVIORS\">" + nodes + "</array>" + custom));
        actor->GetAI()->OnGameStart(actor);
        Calls().clear();
        return actor;
    }
    static ActorAIBehavioralBase* AI(SOActor* actor) { return static_cast<ActorAIBehavioralBase*>(actor->GetAI()); }
    void ThinkAt(SOActor* actor, uint32_t ms, float dt = 0.01f) {
        stage_.clock_before = stage_.stage_time;
        stage_.stage_time = ms;
        actor->GetAI()->OnThink(actor, &actor->intent, dt);
    }
};

TEST_F(BehavioralTest, SixteenSlotsAtMostWithOneWarning) {
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("B", 0, 0.0f));
    std::string nodes;
    for (int i = 0; i < 17; i++) nodes += "<node id=\"B\"/>";
    File("actors/crowd.xml", TypeFile("", "", "<array id=\"AI_BEHAVIORS\">" + nodes + "</array>"));
    ActorType* type = ActorType::LoadActorType("actors/crowd.xml");
    delete type->ai;
    type->ai = new ActorAIBehavioralBase("Behavioral");
    Calls().clear();
    SOActor* actor = Spawn(type);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "allocate B"), 16);
    ClearConsole();
    actor->GetAI()->OnGameStart(actor);
    EXPECT_EQ(AI(actor)->slot_count, 16);
    const CobaltfernConsole& console = CobaltfernFramework::Instance().console;
    ASSERT_EQ(console.messages.Count(), 1);
    EXPECT_NE(std::string(console.messages[0]->text.c_str()).find("too many behaviors, not using all. ActorType:"),
              std::string::npos);
    Calls().clear();
    ThinkAt(actor, 10);
    EXPECT_EQ(Calls().size(), 16u);  // the seventeenth never thinks
}

TEST_F(BehavioralTest, IntervalsArePhasedByTheActorAndSteeringIsSummedEveryThink) {
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Slow", AI_BEHAVIOR_STEERING, 0.1f));
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Fast", AI_BEHAVIOR_STEERING, 0.0f));
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Still", 0, 0.0f));
    SOActor* actor = Behaving("actors/steer.xml",
                              "<node id=\"Slow\" key.FLOAT.sx=\"1\"/><node id=\"Fast\" key.FLOAT.sy=\"2\"/>"
                              "<node id=\"Still\" key.FLOAT.sx=\"100\"/>");
    actor->random_phase = 0.3f;
    AI(actor)->slots[1].weight = 0.0f;  // contributes nothing, still thinks
    AI(actor)->slots[0].weight = 0.5f;
    std::vector<std::string> slow;
    for (uint32_t ms = 10; ms <= 350; ms += 10) {
        actor->intent.direction[0] = actor->intent.direction[1] = 0.0f;
        Calls().clear();
        ThinkAt(actor, ms);
        for (const std::string& call : Calls()) {
            if (call.rfind("think Slow", 0) == 0) slow.push_back(call);
        }
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "think Fast " + std::to_string(ms)), 1);
        EXPECT_EQ(actor->intent.direction[0], 0.5f);
        EXPECT_EQ(actor->intent.direction[1], 0.0f);
    }
    EXPECT_EQ(slow, (std::vector<std::string>{"think Slow 130", "think Slow 230", "think Slow 330"}));
}

TEST_F(BehavioralTest, AdjustingABehaviourChangesOnlyTheFirstOfItsNameElseTheCommandPassesOn) {
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Seek", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f));
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Mute", 0, 0.0f));
    SOActor* actor = Behaving("actors/adjust.xml", "<node id=\"Seek\"/><node id=\"Seek\"/><node id=\"Mute\"/>");
    Send(actor, "adjust_ai_behavior", [](Command* command) {
        command->text = "Seek";
        command->boolean_value = 0;
        command->float_value = 0.25f;
    });
    EXPECT_EQ(AI(actor)->slots[0].enabled, 0);
    EXPECT_EQ(AI(actor)->slots[0].weight, 0.25f);
    EXPECT_EQ(AI(actor)->slots[1].enabled, 1);
    EXPECT_EQ(AI(actor)->slots[1].weight, 1.0f);
    EXPECT_TRUE(Calls().empty());

    Send(actor, "adjust_ai_behavior", [](Command* command) { command->text = "Nope"; });
    // Only the enabled behaviours that take commands hear it.
    EXPECT_EQ(Calls(), std::vector<std::string>{"command Seek adjust_ai_behavior"});
}

TEST_F(BehavioralTest, ASlotAnswersForTheBehaviourItHoldsNow) {
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Hears", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f));
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Deaf", 0, 0.0f));
    SOActor* actor = Behaving("actors/swap.xml", "<node id=\"Hears\"/><node id=\"Deaf\"/>");
    Send(actor, "adjust_ai_behavior", [](Command* command) { command->text = "Nope"; });
    EXPECT_EQ(Calls(), std::vector<std::string>{"command Hears adjust_ai_behavior"});

    // The two behaviours change slots: the command and the disabling follow the behaviours.
    Array<AIBehavior*>& behaviors = actor->attributes.behaviors;
    std::swap(behaviors[0], behaviors[1]);
    Calls().clear();
    Send(actor, "adjust_ai_behavior", [](Command* command) { command->text = "Nope"; });
    AI(actor)->SetBehaviorEnabled(actor, 0, false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"command Hears adjust_ai_behavior", "disabled Deaf"}));
    std::swap(behaviors[0], behaviors[1]);
}

TEST_F(BehavioralTest, DisablingTellsTheBehaviourOnceAndDeveloperSwitchesKeepItOff) {
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Wander", 0, 0.0f));
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Guard", 0, 0.0f));
    SOActor* actor = Behaving("actors/switch.xml", "<node id=\"Wander\"/><node id=\"Guard\"/>");
    ActorAIBehavioralBase* ai = AI(actor);
    ai->SetBehaviorEnabledByName(actor, "Guard", false);
    ai->SetBehaviorEnabled(actor, 1, false);
    ai->SetBehaviorEnabled(actor, -1, false);
    ai->SetAllBehaviorsEnabled(actor, false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"disabled Guard", "disabled Wander"}));
    EXPECT_EQ(ActorAIBehavioralBase::FindBehaviorIndex(actor, "Guard"), 1);
    EXPECT_EQ(ActorAIBehavioralBase::FindBehaviorIndex(actor, nullptr), -1);

    ai->SetAllBehaviorsEnabled(actor, true);
    GameSettings::Instance().Load(nullptr);
    GameSettings::Instance().GetSettingsCache()->behavior_switches.SetKeyValueBoolean("Wander", false);
    DeveloperMode() = true;
    Calls().clear();
    ThinkAt(actor, 10);
    EXPECT_EQ(Calls(), std::vector<std::string>{"think Guard 10"});
    EXPECT_EQ(ai->slots[0].enabled, 0);
    GameSettings::Instance().DeleteCache();
}

TEST_F(BehavioralTest, PermissionsEnableEachSlotAsItsBehaviourAllowsAndTellOnlyTheNewlyDisabled) {
    AIBehavior::RegisterAIBehavior(new GatedBehavior("Seek", UNIT_STATE_AGGRO, 0));
    AIBehavior::RegisterAIBehavior(new GatedBehavior("Wander", 0, UNIT_STATE_AGGRO));
    AIBehavior::RegisterAIBehavior(new GatedBehavior("Hit", UNIT_STATE_ATTACKING, 0));
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Plain", 0, 0.0f));
    SOActor* actor = Spawn(TypeWith("actors/permitted.xml", new PermittingAI(),
                                    "<array id=\"AI_BEHAVIORS\"><node id=\"Seek\"/><node id=\"Wander\"/>"
                                    "<node id=\"Hit\"/><node id=\"Plain\"/></array>"));
    actor->GetAI()->OnGameStart(actor);
    auto* ai = static_cast<PermittingAI*>(actor->GetAI());
    // Rows in turn on the same actor: each starts from the slots the row before left.
    const struct {
        int32_t states;
        const char* enabled;  // per slot
        std::vector<std::string> calls;
    } rows[] = {
        {0, "0101", {"disabled Seek", "disabled Hit"}},
        {UNIT_STATE_AGGRO, "1001", {"disabled Wander"}},
        {UNIT_STATE_AGGRO | UNIT_STATE_ATTACKING, "1011", {}},
        {UNIT_STATE_AGGRO | UNIT_STATE_ATTACKING, "1011", {}},
        {0, "0101", {"disabled Seek", "disabled Hit"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.states);
        Calls().clear();
        ai->EnableAllowedBehaviors(actor, row.states);
        std::string enabled;
        for (int i = 0; i < 4; i++) enabled += ai->slots[i].enabled ? '1' : '0';
        EXPECT_EQ(enabled, row.enabled);
        EXPECT_EQ(Calls(), row.calls);
    }
}

TEST_F(BehavioralTest, PermissionsFromTheSlotsEqualEachBehavioursOwnAnswer) {
    AIBehavior::RegisterAIBehavior(new GatedBehavior("Seek", UNIT_STATE_AGGRO, 0));
    AIBehavior::RegisterAIBehavior(new GatedBehavior("Hit", UNIT_STATE_ATTACKING, UNIT_STATE_CHASING));
    AIBehavior::RegisterAIBehavior(
        new PlainBehavior("Flee", 0, 0.0f, 0, UNIT_STATE_ATTACKING, {}, {kStatusEffectFlee}));
    AIBehavior::RegisterAIBehavior(
        new PlainBehavior("Block", 0, 0.0f, UNIT_STATE_AGGRO, 0, {kStatusEffectPreventAction}, {}));
    AIBehavior::RegisterAIBehavior(new OwnRuleBehavior());
    AIBehavior::RegisterAIBehavior(new BareBehavior());
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("Shared", 0, 0.0f, true));
    SOActor* actor = Spawn(TypeWith("actors/answers.xml", new PermittingAI(),
                                    "<array id=\"AI_BEHAVIORS\"><node id=\"Seek\"/><node id=\"Hit\"/>"
                                    "<node id=\"Flee\"/><node id=\"Block\"/><node id=\"OwnRule\"/>"
                                    "<node id=\"Bare\"/><node id=\"Shared\"/></array>" +
                                        Custom(StringValue("behavior_Shared_forbidden_states", "AGGRO"))));
    actor->GetAI()->OnGameStart(actor);
    auto* ai = static_cast<PermittingAI*>(actor->GetAI());
    const int count = actor->attributes.behaviors.Count();
    ASSERT_EQ(count, 7);
    // The answers each behaviour gives itself, one character per slot.
    auto own_answers = [&](int32_t states) {
        std::string answers;
        for (AIBehavior* behavior : actor->attributes.behaviors) {
            auto* game = dynamic_cast<AIBehaviorBase*>(behavior);
            answers += !game || game->IsAllowed(actor, states) ? '1' : '0';
        }
        return answers;
    };
    auto slots = [&]() {
        std::string enabled;
        for (int i = 0; i < count; i++) enabled += ai->slots[i].enabled ? '1' : '0';
        return enabled;
    };
    const std::vector<int32_t> effect_sets[] = {{}, {kStatusEffectFlee}, {kStatusEffectPreventAction},
                                                {kStatusEffectFlee, kStatusEffectPreventAction}, {}};
    // Every state and status effect mix in turn, so that slots go from enabled to disabled
    // and back; then the shared behaviour's masks change at another actor's game start.
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) {
            actor->actor_type->custom_key_values.SetKeyValueString("behavior_Shared_forbidden_states", "CHASING");
            actor->attributes.behaviors[6]->OnGameStart(actor);
            ASSERT_EQ(static_cast<AIBehaviorBase*>(actor->attributes.behaviors[6])->forbidden_states,
                      UNIT_STATE_CHASING);
        }
        for (const std::vector<int32_t>& effects : effect_sets) {
            StatusEffectList& list = State(actor)->status_effects;
            list.Clear(actor);
            for (int32_t kind : effects) list.Add(actor, StatusEffectType::FindByType(kind), nullptr, 10.0f, 1.0f);
            for (int32_t states = 0; states < 8; states++) {
                SCOPED_TRACE(::testing::Message() << "pass " << pass << " states " << states << " effects "
                                                  << effects.size());
                ai->EnableAllowedBehaviors(actor, states);
                EXPECT_EQ(slots(), own_answers(states));
            }
        }
    }
    // The rows met both answers of every game behaviour's slot.
    EXPECT_EQ(own_answers(UNIT_STATE_AGGRO | UNIT_STATE_CHASING), "1001110");
    EXPECT_EQ(own_answers(UNIT_STATE_ATTACKING), "0100011");
}

TEST_F(BehavioralTest, StateOverridesParseExactNamesAndWarnForSharedBehaviours) {
    const struct {
        const char* text;
        int32_t mask;
    } cases[] = {{"AGGRO,CHASING", 5}, {"aggro", 0}, {"", 0}, {"ATTACKING", 2}, {"AGGRO, CHASING", 1},
                 {"CHASING,,AGGRO", 5}};
    for (const auto& c : cases) EXPECT_EQ(AIBehaviorBase::ParseStateMask(c.text), c.mask) << c.text;

    AIBehavior::RegisterAIBehavior(new RecordingBehavior("AttackRanged", 0, 0.0f));
    AIBehavior::RegisterAIBehavior(new RecordingBehavior("AttackMelee", 0, 0.0f, true));
    test_support::ClearMessages();
    SOActor* actor = Behaving("actors/override.xml", "<node id=\"AttackRanged\"/><node id=\"AttackMelee\"/>",
                              Custom(StringValue("behavior_AttackRanged_forbidden_states", "AGGRO,CHASING") +
                                     StringValue("behavior_AttackMelee_required_states", "ATTACKING")));
    auto* ranged = static_cast<AIBehaviorBase*>(ActorAIBehavioralBase::FindBehaviorByName(actor, "AttackRanged"));
    auto* melee = static_cast<AIBehaviorBase*>(ActorAIBehavioralBase::FindBehaviorByName(actor, "AttackMelee"));
    EXPECT_EQ(ranged->forbidden_states, 5);
    EXPECT_EQ(ranged->required_states, 0);  // absent key: unchanged
    EXPECT_EQ(melee->required_states, 2);
    EXPECT_EQ(melee, actor->actor_type->attributes.behaviors[1]);  // the shared instance changed
    const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].rfind("trying to override stateless behavior AttackMelee for", 0), 0u);
}

TEST_F(BehavioralTest, AllowedNeedsTheStatesAndTheStatusEffects) {
    SOActor* actor = Spawn(Type("actors/allowed.xml", new ActorAIBehavioralBase("Behavioral")));
    PlainBehavior flee("Flee", AI_BEHAVIOR_STEERING, 0.0f, UNIT_STATE_AGGRO, UNIT_STATE_ATTACKING,
                        {kStatusEffectPreventAction}, {kStatusEffectFlee});
    PlainBehavior seek("Seek", 0, 0.0f, UNIT_STATE_AGGRO, UNIT_STATE_CHASING, {7, 11}, {});
    const struct {
        AIBehaviorBase* behavior;
        int32_t states;
        std::vector<int32_t> effects;
        bool allowed;
    } cases[] = {
        {&flee, 1, {11}, true},  {&flee, 1, {}, false},     {&flee, 1, {11, 7}, false},
        {&flee, 3, {11}, false}, {&flee, 0, {11}, false},   {&seek, 1, {}, true},
        {&seek, 5, {}, false},   {&seek, 1, {8}, true},     {&seek, 1, {11}, false},
    };
    for (const auto& c : cases) {
        StatusEffectList& effects = State(actor)->status_effects;
        effects.Clear(actor);
        for (int32_t kind : c.effects) effects.Add(actor, StatusEffectType::FindByType(kind), nullptr, 10.0f, 1.0f);
        EXPECT_EQ(c.behavior->IsAllowed(actor, c.states), c.allowed) << c.behavior->GetName() << " " << c.states;
    }
}

}  // namespace actor_test
