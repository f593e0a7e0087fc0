// Trigger areas and area traps: arming and the triggered cycle, the dead man's switch, what
// occupies an area, remote switching, the trap's damage and the scripts they run.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/script/squirrel_manager.h"
#include "framework/services/damage_types.h"
#include "game/ai/actor_ai_trigger_area.h"
#include "tests/game/ai/ranged_fixture.h"

namespace actor_test {
namespace {

class TriggerAreaTest : public RangedTest {
protected:
    // An area (or trap) type with the custom key nodes and the two animations.
    SOActor* Area(const std::string& keys, bool trap = false, float x = 300, float y = 300) {
        ActorAI* ai = trap ? static_cast<ActorAI*>(new ActorAITriggerAreaTrap()) : new ActorAITriggerArea();
        const std::string animations =
            "<array id=\"ANIMATIONS\">" + Animation("triggered", 0.2f) + Animation("reload", 0.2f) + "</array>";
        ActorType* type = TypeWith("actors/area" + std::to_string(types_++) + ".xml", ai, Custom(keys) + animations);
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        actor->state = ACTOR_STATE_ALIVE;
        actor->id = "area";
        return actor;
    }
    static std::string Script(const std::string& key, const std::string& text) {
        return "<node id=\"" + key + "\" type=\"SCRIPT\" value=\"" + text + "\"/>";
    }
    static ActorAITriggerArea* AI(SOActor* area) { return static_cast<ActorAITriggerArea*>(area->GetAI()); }
    void Start(SOActor* area) { area->GetAI()->OnGameStart(area); }
    void MoveTo(SOActor* actor, float x, float y) {
        stage_.SetStageObjectTransform(actor, vec3_t{x, y, actor->transform.stage_position[2]}, 0.0f, 1.0f);
    }
    // The scripts queued as run_script commands, taken off the queue.
    std::vector<std::string> TakeScripts() {
        std::vector<std::string> scripts;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.command.command_word != GetFrameworkCommandWordId(CW_RUN_SCRIPT)) continue;
            scripts.push_back(entry.command.parameters->GetKeyValueScript("script", ""));
        }
        stage_.command_queue.Clear();
        return scripts;
    }
    static std::string Playing(SOActor* actor) {
        const int count = actor->animation_tracks.Count();
        if (count == 0 || !actor->animation_tracks[count - 1].animation) return "";
        return actor->animation_tracks[count - 1].animation->id.c_str();
    }
};

TEST_F(TriggerAreaTest, SomethingSeenArmsForFourTenthsOfASecondThenTriggersAndReloadsASecondLater) {
    SOActor* area = Area(Float("size", 50) + Script("trigger_script", "Pressed();") +
                         Script("reload_script", "Released();"));
    Start(area);
    ActorAITriggerArea* ai = AI(area);
    EXPECT_EQ(State(area)->actor_kind, ACTOR_KIND_TRIGGER_AREA);
    Think(area, 0.1f);  // nobody there: still testing
    EXPECT_FLOAT_EQ(ai->timer, -1.0f);

    SOActor* player = Kind(ACTOR_KIND_PLAYER, 320, 300, "PLAYERS", "player");
    Think(area, 0.1f);
    EXPECT_FLOAT_EQ(ai->timer, 0.4f);
    EXPECT_TRUE(ai->occupied);
    // Leaving during the arming time does not stop the trigger.
    MoveTo(player, 900, 300);
    Think(area, 0.3f);
    EXPECT_FALSE(ai->triggered);
    Think(area, 0.1f);
    EXPECT_TRUE(ai->triggered);
    EXPECT_EQ(Playing(area), "triggered");
    EXPECT_FLOAT_EQ(ai->timer, 1.0f);
    EXPECT_EQ(TakeScripts(), std::vector<std::string>{"Pressed();"});

    Think(area, 0.9f);
    EXPECT_TRUE(ai->triggered);
    Think(area, 0.2f);
    EXPECT_FALSE(ai->triggered);
    EXPECT_EQ(Playing(area), "reload");
    EXPECT_EQ(TakeScripts(), std::vector<std::string>{"Released();"});
    // Back to testing: the empty area stays idle.
    Think(area, 0.1f);
    Think(area, 1.0f);
    EXPECT_FALSE(ai->triggered);
    EXPECT_TRUE(TakeScripts().empty());
}

TEST_F(TriggerAreaTest, ADeadMansSwitchIsTriggeredExactlyWhileOccupied) {
    SOActor* area = Area(Float("size", 50) + Boolean("dead_mans_switch", true) + Script("trigger_script", "On();") +
                         Script("reload_script", "Off();"));
    Start(area);
    SOActor* unit = Kind(ACTOR_KIND_UNIT, 300, 300, "ENEMIES", "unit");
    for (int i = 0; i < 3; i++) Think(area, 0.5f);
    EXPECT_TRUE(AI(area)->triggered);
    EXPECT_EQ(TakeScripts(), std::vector<std::string>{"On();"});
    MoveTo(unit, 900, 300);
    Think(area, 0.01f);
    EXPECT_FALSE(AI(area)->triggered);
    EXPECT_EQ(TakeScripts(), std::vector<std::string>{"Off();"});
}

TEST_F(TriggerAreaTest, OnlyLivingPlayersAndUnitsOccupyAndNeverFakeDeveloperActors) {
    const struct {
        const char* what;
        int32_t kind;
        bool solid;
        bool fake;
        bool dead;
        bool ignore_non_solid;
        bool occupies;
    } cases[] = {
        {"player", ACTOR_KIND_PLAYER, true, false, false, false, true},
        {"fake developer actor", ACTOR_KIND_PLAYER, true, true, false, false, false},
        {"dead player", ACTOR_KIND_PLAYER, true, false, true, false, false},
        {"non-solid unit", ACTOR_KIND_UNIT, false, false, false, false, true},
        {"non-solid unit, solid only", ACTOR_KIND_UNIT, false, false, false, true, false},
        {"collectible", ACTOR_KIND_COLLECTIBLE, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SOActor* area = Area(Float("size", 50) + Boolean("ignore_non_solid", c.ignore_non_solid));
        Start(area);
        SOActor* other = Kind(c.kind, 310, 300, "ENEMIES", "other");
        other->SetActorFlag(ACTOR_FLAG_SOLID, c.solid);
        if (c.fake) other->tags.AddTag("FAKE_DEV_ACTOR");
        if (c.dead) other->attributes.hit_points = 0.0f;
        EXPECT_EQ(AI(area)->TestOccupancy(area), c.occupies) << c.what;
        stage_.DeleteStageObject(other);
        stage_.DeleteStageObject(area);
    }
}

// A players-only area (a tutorial's pop-up) is set off by a player, never by an enemy that
// roams into it.
TEST_F(TriggerAreaTest, APlayersOnlyAreaIsOccupiedByPlayersAlone) {
    const struct {
        const char* what;
        int32_t kind;
        bool players_only;
        bool occupies;
    } cases[] = {
        {"player", ACTOR_KIND_PLAYER, true, true},
        {"unit", ACTOR_KIND_UNIT, true, false},
        {"unit, any kind watched", ACTOR_KIND_UNIT, false, true},
    };
    for (const auto& c : cases) {
        SOActor* area = Area(Float("size", 50) + Boolean("players_only", c.players_only) +
                             Script("trigger_script", "ShowTutorial();"));
        Start(area);
        SOActor* other = Kind(c.kind, 310, 300, c.kind == ACTOR_KIND_PLAYER ? "PLAYERS" : "ENEMIES", "other");
        EXPECT_EQ(AI(area)->TestOccupancy(area), c.occupies) << c.what;
        for (int i = 0; i < 3; i++) Think(area, 0.3f);
        EXPECT_EQ(AI(area)->triggered, c.occupies) << c.what;
        EXPECT_EQ(TakeScripts().size(), c.occupies ? 1u : 0u) << c.what;
        stage_.DeleteStageObject(other);
        stage_.DeleteStageObject(area);
    }
}

TEST_F(TriggerAreaTest, TheShapeIsABoxUnlessTheTypeNamesAnotherAndTheSizeScales) {
    const struct {
        const char* shape;  // null: no "shape" key
        const char* area_shape;
        bool corner_occupies;  // an actor near the box corner, outside the circle
    } cases[] = {
        {nullptr, "BOX", true},
        {"BOX", "BOX", true},
        {"CIRCLE", "CIRCLE", false},
        {"ROUND", "ROUND", false},
    };
    for (const auto& c : cases) {
        SOActor* area = Area(Float("size", 25) + (c.shape ? StringValue("shape", c.shape) : ""));
        stage_.SetStageObjectScale(area, 2.0f);
        Start(area);
        EXPECT_FLOAT_EQ(AI(area)->size, 50.0f);
        EXPECT_STREQ(area->key_values.GetKeyValueString("area_shape", ""), c.area_shape);
        SOActor* other = Kind(ACTOR_KIND_PLAYER, 360, 360, "PLAYERS", "other");
        EXPECT_EQ(AI(area)->TestOccupancy(area), c.corner_occupies) << c.area_shape;
        MoveTo(other, 340, 300);  // inside both
        EXPECT_TRUE(AI(area)->TestOccupancy(area)) << c.area_shape;
        stage_.DeleteStageObject(other);
        stage_.DeleteStageObject(area);
    }
}

TEST_F(TriggerAreaTest, RemoteActivateTogglesAndRemoteDeactivateSwitchesOff) {
    SOActor* area = Area(Float("size", 50));
    Start(area);
    Kind(ACTOR_KIND_PLAYER, 300, 300, "PLAYERS", "player");
    const struct {
        const char* word;
        bool active;
    } steps[] = {
        {"remote_activate", false}, {"remote_activate", true}, {"remote_deactivate", false},
        {"remote_deactivate", false}, {"self_destruct", false}, {"remote_activate", true},
    };
    for (const auto& step : steps) {
        Send(area, step.word);
        EXPECT_EQ(AI(area)->active, step.active) << step.word;
        Think(area, 0.1f);
        EXPECT_FLOAT_EQ(AI(area)->timer, step.active ? 0.4f : -1.0f) << step.word;
        AI(area)->timer = -1.0f;
    }
    EXPECT_EQ(area->state, ACTOR_STATE_ALIVE);
}

TEST_F(TriggerAreaTest, ATrapDamagesSolidPlayersAndUnitsInItsBoxWhateverItsShape) {
    SOActor* trap = Area(StringValue("shape", "CIRCLE") + Float("size", 100) + Float("damage", 25) +
                             StringValue("damage_type", "SLASHING"),
                         true);
    Start(trap);
    EXPECT_EQ(State(trap)->actor_kind, ACTOR_KIND_TRAP);
    struct Case {
        SOActor* actor;
        bool hit;
    };
    const Case cases[] = {
        {Kind(ACTOR_KIND_PLAYER, 390, 390, "PLAYERS", "corner_player"), true},  // in the box, outside the circle
        {Kind(ACTOR_KIND_UNIT, 250, 300, "ENEMIES", "unit"), true},
        {Kind(ACTOR_KIND_UNIT, 300, 330, "ENEMIES", "ghost"), false},
        {Kind(ACTOR_KIND_UNIT, 600, 300, "ENEMIES", "far_unit"), false},
        {Kind(ACTOR_KIND_COLLECTIBLE, 300, 280, "PLAYERS", "coin"), false},
    };
    cases[2].actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
    for (const Case& c : cases) c.actor->attributes.hit_points = c.actor->attributes.max_hit_points = 100.0f;
    AI(trap)->Trigger(trap);
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.actor->attributes.hit_points, c.hit ? 75.0f : 100.0f) << c.actor->id.c_str();
    }
    EXPECT_TRUE(AI(trap)->triggered);
}

TEST_F(TriggerAreaTest, ScriptsRunOnlyForStagesOfTheGamesContent) {
    SOActor* area = Area(Float("size", 50) + Script("trigger_script", "function AreaTriggered() {}"));
    Start(area);
    Kind(ACTOR_KIND_PLAYER, 300, 300, "PLAYERS", "player");
    SquirrelManager& scripts = SquirrelManager::Instance();
    for (const char* stage_file : {"user://downloads/stage.xml", "stages/crypt.xml"}) {
        stage_.filename = stage_file;
        test_support::ClearMessages();
        AI(area)->triggered = false;
        AI(area)->timer = 0.01f;
        Think(area, 0.02f);
        ASSERT_EQ(stage_.command_queue.Count(), 1);
        Command command = stage_.command_queue[0].command;
        stage_.command_queue.Clear();
        area->HandleCommand(&command);
        const bool game_content = stage_file[0] == 's';
        EXPECT_EQ(scripts.HasFunction(stage_.misc_script_vm, "AreaTriggered"), game_content) << stage_file;
        EXPECT_EQ(LogCount("run_script refused"), game_content ? 0 : 1) << stage_file;
    }
}

TEST_F(TriggerAreaTest, TheProjectsPlateAndTrapReadTheirConfiguration) {
    ProjectFile("actors/traps/pressure-plate.xml");
    ProjectFile("actors/traps/blade-trap.xml");
    SOActor* plate = Spawn(ActorType::LoadActorType("actors/traps/pressure-plate.xml"), ACTOR_FLAG_ALIVE, 300, 300);
    SOActor* trap = Spawn(ActorType::LoadActorType("actors/traps/blade-trap.xml"), ACTOR_FLAG_ALIVE, 600, 300);
    ASSERT_STREQ(plate->GetAI()->GetName(), "TriggerArea");
    ASSERT_STREQ(trap->GetAI()->GetName(), "TriggerAreaTrap");
    Start(plate);
    Start(trap);
    EXPECT_FALSE(AI(plate)->is_circle);
    EXPECT_TRUE(AI(plate)->ignore_non_solid);
    EXPECT_FALSE(AI(plate)->trigger_script.IsEmpty());
    EXPECT_FALSE(AI(plate)->reload_script.IsEmpty());
    const ActorAITriggerAreaTrap* blades = static_cast<ActorAITriggerAreaTrap*>(trap->GetAI());
    EXPECT_TRUE(blades->is_circle);
    EXPECT_FLOAT_EQ(blades->size, 60.0f);
    EXPECT_FLOAT_EQ(blades->damage, 25.0f);
    EXPECT_EQ(blades->damage_type, FindDamageType("SLASHING"));
}

}  // namespace
}  // namespace actor_test
