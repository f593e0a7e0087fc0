// The tutorials: a second control in the hub triggers its tutorials, a tutorial is queued once
// and shown one a frame while the stage screen is on top, nothing queues in the tutorial quest,
// the requirement keywords, the hooks that trigger, showing by name, and the hub's control index
// of an input event.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/tutorial_manager_module.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace tutorial_manager_test {

const char kTemplates[] = "<root><array id=\"COMPONENTS\"></array></root>";
const char kTutorialUI[] = "ui/IngameTutorial.xml";

// A screen known by its name; the tutorial screen loads the game's UI file.
class NamedScreen : public Screen {
public:
    explicit NamedScreen(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override { return strcmp(GetName(), "IngameTutorial") != 0 || LoadUI("ui"); }
};

bool g_multiplayer = false;
bool AnswerFeature(const char* name) { return g_multiplayer && strcmp(name, "MULTIPLAYER") == 0; }

class TutorialManagerTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        // No button is registered: the button tags stay as they are.
        saved_buttons_ = g_game_buttons;
        g_game_buttons = GameControllerButtons();
        services_.StartScreenManager(kTemplates);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, AnswerFeature);
        g_multiplayer = false;
        ui_test::UIServices::Files()[kTutorialUI] = ProjectResource(kTutorialUI);
        for (const char* name : {"Stage", "IngameTutorial", "WorldMap", "Custom"}) {
            screens_.push_back(std::make_unique<NamedScreen>(name));
            ASSERT_TRUE(Screen::Preload(screens_.back().get()));
        }
        ASSERT_NE(Find("IngameTutorial")->GetComp("title"), nullptr);
        ASSERT_NE(Find("IngameTutorial")->GetComp("text"), nullptr);
        Profile::SetCurrent(&profile_);
        ControllerButtons::Global() = ControllerButtons();
        ControllerButtons::Global().Initialize(1);
        ScreenManager::Instance().PushScreen(Find("Stage"));
        tutorials_ = game_.tutorial_manager;
    }
    void TearDown() override {
        g_game_buttons = saved_buttons_;
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        ControllerButtons::Global() = ControllerButtons();
        Profile::SetCurrent(nullptr);
        game_.actor_cache->OnStageLeave(nullptr, &stage_);
        for (SOActor* actor : kinded_) {
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        DataManager::GetProgramInstance().UnloadDatabaseByName(GloomkinModuleTutorialManager::kFile);
        screens_.clear();
        ui_test::UIServices::Files().erase(kTutorialUI);
        LevelGenTest::TearDown();
    }
    // The tutorials of the nodes, loaded as the game starts.
    void Load(const std::string& nodes) {
        File(GloomkinModuleTutorialManager::kFile, "<root><array id=\"t\">" + nodes + "</array></root>");
        tutorials_->OnInit();
    }
    Screen* Find(const char* name) {
        for (auto& screen : screens_) {
            if (strcmp(screen->GetName(), name) == 0) return screen.get();
        }
        return nullptr;
    }
    const char* Top() const {
        const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
        return top ? top->GetName() : "";
    }
    std::string Queued() const {
        std::string names;
        for (const TutorialEntry* entry : tutorials_->queue) {
            names += (names.empty() ? "" : " ") + std::string(entry->name.c_str());
        }
        return names;
    }
    std::string Shown(const char* component) {
        return ScreenManager::Instance().GetCompText(Find("IngameTutorial")->GetComp(component), "").c_str();
    }
    TutorialEntry* Entry(const char* name) {
        for (TutorialEntry* entry : tutorials_->tutorials) {
            if (strcmp(entry->name.c_str(), name) == 0) return entry;
        }
        return nullptr;
    }
    void Frame() {
        float dt = 0.016f;
        tutorials_->OnFrame(&dt);
    }
    // An actor of the game kind; a unit carries the capabilities.
    SOActor* Kinded(int32_t kind, std::initializer_list<int32_t> capabilities = {}) {
        SOActor* actor = Spawn(Type("kind" + std::to_string(kind) + ".xml"));
        GloomkinAIState* state = kind == ACTOR_KIND_UNIT ? new UnitAIState : new GloomkinAIState;
        state->actor_kind = kind;
        for (int32_t id : capabilities) static_cast<UnitAIState*>(state)->AddBattleCapability(id);
        actor->ai_state = state;
        kinded_.push_back(actor);
        return actor;
    }

    GloomkinGame game_;
    GameControllerButtons saved_buttons_;
    GloomkinModuleTutorialManager* tutorials_ = nullptr;
    std::vector<std::unique_ptr<NamedScreen>> screens_;
    std::vector<SOActor*> kinded_;
    DMDatabase database_;
    Profile profile_{&database_};
};

TEST_F(TutorialManagerTest, ASecondControlInTheHubTriggersTheMultipleControlTutorials) {
    Load("<node id=\"COOP\" trigger_on_multiple_controls_in_hub=\"TRUE\"/><node id=\"OTHER\"/>");
    tutorials_->OnControlUsedInHub(1);
    tutorials_->OnControlUsedInHub(1);
    EXPECT_EQ(Queued(), "");
    tutorials_->OnControlUsedInHub(7);  // no control
    EXPECT_EQ(Queued(), "");
    tutorials_->OnControlUsedInHub(4);
    EXPECT_EQ(Queued(), "COOP");
}

TEST_F(TutorialManagerTest, ATutorialTriggeredTwiceIsQueuedOnce) {
    Load("<node id=\"LOOT\" trigger_on_item_find=\"1\"/>");
    tutorials_->OnItemFound(nullptr);
    tutorials_->OnItemFound(nullptr);
    EXPECT_EQ(Queued(), "LOOT");
}

TEST_F(TutorialManagerTest, TutorialsShowOneAFrameWhileTheStageScreenIsOnTop) {
    Load("<node id=\"LOOT\" trigger_on_item_find=\"true\" title=\"Loot\" text=\"You found {USE} an item\"/>"
         "<node id=\"SKULL\" trigger_on_skull_pickup=\"1\" title=\"Skull\" text=\"Caught\"/>"
         "<node id=\"ANYWHERE\" trigger_on_skull_pickup=\"1\" allow_outside_game=\"1\" custom_screen=\"Custom\"/>");
    tutorials_->OnItemFound(nullptr);
    tutorials_->OnSkullPickup(nullptr);
    EXPECT_EQ(Queued(), "LOOT SKULL ANYWHERE");
    // The camera looks at a taunting boss: nothing yet.
    game_.camera.camera.focus_time = 1.0f;
    Frame();
    EXPECT_STREQ(Top(), "Stage");
    game_.camera.camera.focus_time = 0.0f;
    Frame();
    EXPECT_STREQ(Top(), "IngameTutorial");
    EXPECT_EQ(Shown("title"), "Loot");
    EXPECT_EQ(Shown("text"), "You found {USE} an item");
    EXPECT_TRUE(profile_.IsAcknowledged("TUTOS", "LOOT"));
    // The second waits until the first one's screen is closed.
    Frame();
    EXPECT_EQ(Queued(), "SKULL ANYWHERE");
    ScreenManager::Instance().PopScreen(Find("IngameTutorial"), false);
    ScreenManager::Instance().UpdateScreens(0.0f);
    Frame();
    EXPECT_EQ(Shown("title"), "Skull");
    EXPECT_EQ(Queued(), "ANYWHERE");
    // One allowed outside the game does not wait.
    Frame();
    EXPECT_STREQ(Top(), "Custom");
    EXPECT_EQ(Queued(), "");
    EXPECT_TRUE(Entry("ANYWHERE")->done);
    // Done tutorials never trigger again.
    tutorials_->OnSkullPickup(nullptr);
    EXPECT_EQ(Queued(), "");
}

TEST_F(TutorialManagerTest, NothingQueuesDuringTheTutorialQuest) {
    Load("<node id=\"LOOT\" trigger_on_item_find=\"1\"/>");
    game_.level_flow.tutorial = true;
    tutorials_->OnItemFound(nullptr);
    EXPECT_EQ(Queued(), "");
    game_.level_flow.tutorial = false;
    tutorials_->OnItemFound(nullptr);
    EXPECT_EQ(Queued(), "LOOT");
}

TEST_F(TutorialManagerTest, EveryRequirementKeywordFoundMustHold) {
    OwnBiome("sewers", "key.STRING.unlock_with_static_quest=\"SEWER_GATE\"");
    BiomeDatabase::Load();
    const struct {
        const char* requirements;
        bool keyboard;   // player 0 last used the keyboard and mouse (else a gamepad)
        bool unlocked;   // the sewers are unlocked
        bool armored;    // a unit with the ARMOR capability is on the stage (else one without)
        bool multiplayer;
        bool met;
    } kCases[] = {
        {"", false, false, false, false, true},
        {"UNLOCKED_BIOME_sewers,WASD_MOUSE", true, true, false, false, true},
        {"UNLOCKED_BIOME_sewers,WASD_MOUSE", false, true, false, false, false},
        {"UNLOCKED_BIOME_sewers,WASD_MOUSE", true, false, false, false, false},
        {"UNLOCKED_BIOME_sewers, WASD_MOUSE", true, true, false, false, true},
        {"ENEMY_CAPABILITY_ARMOR", false, false, true, false, true},
        {"ENEMY_CAPABILITY_ARMOR", false, false, false, false, false},
        {"ENEMY_CAPABILITY_DEFLECT,ENEMY_CAPABILITY_ARMOR", false, false, true, false, true},
        {"ENEMY_CAPABILITY", false, false, true, false, false},
        {"MULTIPLAYER", false, false, false, true, true},
        {"MULTIPLAYER", false, false, false, false, false},
    };
    const int32_t armor = ActorCombat::GetBattleCapability("ARMOR");
    ASSERT_NE(armor, 0);
    SOActor* armored = Kinded(ACTOR_KIND_UNIT, {armor});
    Kinded(ACTOR_KIND_UNIT);  // a unit without capabilities never counts
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.requirements);
        ControllerButtons::Global().SetPlayerDevices(0, c.keyboard ? 0 : 1, 0, 4, 0);
        levelgen_test::CompletedQuests() = c.unlocked ? "SEWER_GATE" : "";
        static_cast<UnitAIState*>(armored->ai_state)->battle_capabilities.Clear();
        if (c.armored) static_cast<UnitAIState*>(armored->ai_state)->AddBattleCapability(armor);
        g_multiplayer = c.multiplayer;
        TutorialEntry entry;
        entry.requirements = c.requirements;
        EXPECT_EQ(tutorials_->RequirementsMet(entry, nullptr, &stage_), c.met);
    }
}

TEST_F(TutorialManagerTest, TheEventHooksTriggerTheirTutorials) {
    Load("<node id=\"START\" trigger_on_level_start=\"1\"/>"
         "<node id=\"ENTER\" trigger_enter_screen=\"WorldMap\"/>"
         "<node id=\"LEAVE\" trigger_leave_screen=\"WorldMap\"/>"
         "<node id=\"CHEST\" trigger_on_interactives=\"kind2.xml, chest.xml\"/>"
         "<node id=\"POISON\" requirements=\"\"/>");
    StatusEffectType poison;
    poison.type = STATUS_EFFECT_POISONED;
    Entry("POISON")->status_effect = &poison;
    tutorials_->OnStageViewSetup(nullptr, &stage_, nullptr);
    EXPECT_EQ(Queued(), "START");
    tutorials_->queue.Clear();
    tutorials_->OnScreenEnter(Find("WorldMap"));
    tutorials_->OnScreenLeave(Find("WorldMap"));
    EXPECT_EQ(Queued(), "ENTER LEAVE");
    tutorials_->queue.Clear();
    // A unit gets poisoned: not a player, nothing; the player: its tutorial.
    SOActor* unit = Kinded(ACTOR_KIND_UNIT);
    SOActor* player = Kinded(ACTOR_KIND_PLAYER);
    game_.OnStatusEffectAdded(unit, &poison);
    EXPECT_EQ(Queued(), "");
    game_.OnStatusEffectAdded(player, &poison);
    EXPECT_EQ(Queued(), "POISON");
    EXPECT_EQ(game_.actor_cache->affected_actors.Count(), 2);
    tutorials_->queue.Clear();
    // Using an actor of a listed type (kind2.xml is the unit's type, unloaded when listed).
    ActorInteractionInstance used(nullptr, player, unit);
    tutorials_->OnInteractionDone(&used);
    EXPECT_EQ(Queued(), "CHEST");
}

TEST_F(TutorialManagerTest, ShowingByNameShowsTheLastEntryEvenWhenDone) {
    Load("<node id=\"ENDLESS_CHALLENGE\" title=\"First\"/><node id=\"ENDLESS_CHALLENGE\" title=\"Second\"/>");
    profile_.SetAcknowledged("TUTOS", "ENDLESS_CHALLENGE", true);
    tutorials_->OnProfileSelected(nullptr);
    ASSERT_TRUE(Entry("ENDLESS_CHALLENGE")->done);
    tutorials_->ShowTutorialByName("ENDLESS_CHALLENGE");
    EXPECT_STREQ(Top(), "IngameTutorial");
    EXPECT_EQ(Shown("title"), "Second");
    EXPECT_TRUE(tutorials_->tutorials[1]->done);
    EXPECT_TRUE(profile_.IsAcknowledged("TUTOS", "ENDLESS_CHALLENGE"));
    tutorials_->ShowTutorialByName("NO_SUCH_TUTORIAL");
    EXPECT_STREQ(Top(), "IngameTutorial");
}

TEST_F(TutorialManagerTest, TheHubControlOfAnEvent) {
    const struct {
        int32_t type;
        int32_t key;
        uint32_t interfaces;  // offered control interfaces, one bit per kind; 0 the default ones
        int32_t control;      // -1: none
    } kCases[] = {
        {DR_EVENT_KEY_DOWN, 'A', 0, 4},   {DR_EVENT_KEY_DOWN, 254, 0, 4},   {DR_EVENT_KEY_DOWN, 255, 0, -1},
        {DR_EVENT_KEY_DOWN, 799, 0, -1},  {DR_EVENT_KEY_DOWN, 800, 0, 0},   {DR_EVENT_KEY_DOWN, 864, 0, 0},
        {DR_EVENT_KEY_DOWN, 865, 0, 1},   {DR_EVENT_KEY_DOWN, 928, 0, 1},   {DR_EVENT_KEY_DOWN, 929, 0, 2},
        {DR_EVENT_KEY_DOWN, 992, 0, 2},   {DR_EVENT_KEY_DOWN, 993, 0, 3},   {DR_EVENT_KEY_DOWN, 1056, 0, 3},
        {DR_EVENT_KEY_DOWN, 1057, 0, -1}, {DR_EVENT_POINTER_DOWN, 0, 0, 4},
        {DR_EVENT_POINTER_DOWN, 0, 1u << PROGRAM_INTERFACE_GAMEPAD, -1},
        {DR_EVENT_POINTER_MOVE, 0, 0, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.key));
        ProgramInfo::SetControlInterfacesForTesting(c.interfaces);
        dr_event_t event{};
        event.type = c.type;
        if (c.type == DR_EVENT_KEY_DOWN) event.key.key = c.key;
        EXPECT_EQ(GloomkinGame::GetEventDevice(&event), c.control);
    }
    ProgramInfo::SetControlInterfacesForTesting(0);
}

// The game's own tutorials: every trigger kind is used, every screen, actor type and status
// effect they name resolves, and every pop-up has its texts.
TEST_F(TutorialManagerTest, TheGamesTutorialsResolveWhatTheyName) {
    ui_test::UIServices::Files()["status-effects.xml"] = ProjectResource("status-effects.xml");
    StatusEffectType::LoadStatusEffects();
    screens_.push_back(std::make_unique<NamedScreen>("Loadout"));
    ASSERT_TRUE(Screen::Preload(screens_.back().get()));
    const char* file = GloomkinModuleTutorialManager::kFile;
    ui_test::UIServices::Files()[file] = ProjectResource(file);
    tutorials_->OnInit();
    ASSERT_GT(tutorials_->tutorials.Count(), 0);
    int level_start = 0, interactives = 0, status = 0, skull = 0, item = 0, controls = 0, screen = 0;
    for (const TutorialEntry* entry : tutorials_->tutorials) {
        SCOPED_TRACE(entry->name.c_str());
        EXPECT_FALSE(entry->title.IsEmpty());
        EXPECT_FALSE(entry->text.IsEmpty());
        level_start += entry->on_level_start;
        interactives += entry->interactive_types.Count();
        if (entry->status_effect) {
            EXPECT_NE(entry->status_effect->type, STATUS_EFFECT_NONE);
            status++;
        }
        skull += entry->on_skull_pickup;
        item += entry->on_item_find;
        controls += entry->on_multiple_controls_in_hub;
        screen += entry->enter_screen != nullptr;
    }
    for (int count : {level_start, interactives, status, skull, item, controls, screen}) EXPECT_GT(count, 0);
    StatusEffectType::ClearStatusEffects();
    for (const char* file : {"status-effects.xml", "status-effect-object-mapping.xml"}) {
        DataManager::GetProgramInstance().UnloadDatabaseByName(file);
    }
    ui_test::UIServices::Files().erase("status-effects.xml");
    ui_test::UIServices::Files().erase(file);
}

}  // namespace tutorial_manager_test
