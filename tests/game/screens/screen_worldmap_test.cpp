// The world map on its own UI file with a small world built here (biomes from files of the
// test, quests added by hand): the buttons the quests get and their states, the lock while a
// run is saved, keyboard and gamepad navigation with its time gate, clicks that open a quest
// or the endless challenge's tutorial, the messages, and the developer-only buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/profile.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/game_settings.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_path.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "game/modules/tutorial_manager_module.h"
#include "game/modules/world_gen_module.h"
#include "game/screens/screen_worldmap.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace screen_worldmap_test {

using game_screens_test::GameScreenTest;
using game_screens_test::StubScreen;
using test_support::MessageKind;

const char kBiomeFolder[] = "stages/biomes";
const char kHiddenQuestPopup[] =
    "Error, somehow hidden quest in progress (quest is completed, failed, locked, but referenced in continue save)";
const char kNoSpotPopup[] = "Could not determine quest location!";

// The in-memory files directly inside a folder, in name order (the biome database lists it).
dr_string_list_t* ListMemoryFolder(const char* path, const char*, bool) {
    Array<String> found;
    std::string prefix = path ? path : "";
    if (prefix.empty() || prefix.back() != '/') prefix += "/";
    for (const auto& entry : ui_test::UIServices::Files()) {
        const std::string& name = entry.first;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.find('/', prefix.size()) != std::string::npos) continue;
        found.Add(String(name.c_str()));
    }
    return DRI_MakeStringList(found);
}

uint32_t& Clock() {
    static uint32_t now = 0;
    return now;
}
uint32_t AnswerClock() { return Clock(); }

std::map<int, float>& KeyStates() {
    static std::map<int, float> states;
    return states;
}
float AnswerKeyState(int key) { return KeyStates().count(key) ? KeyStates()[key] : 0.0f; }

bool& Developer() {
    static bool on = false;
    return on;
}
bool AnswerDeveloper() { return Developer(); }

class WorldMapTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"WorldMap"});
        services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = ListMemoryFolder;
        services_.engine->Set(&dr_api_t::DR_GetTime, AnswerClock);
        services_.engine->Set(&dr_api_t::DR_GetKeyStatef, AnswerKeyState);
        services_.engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, AnswerDeveloper);
        Clock() = 100000;
        KeyStates().clear();
        Developer() = false;
        saved_devices_ = ControllerButtons::Global();
        Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>");
        // No biome asks for generated quests: the world holds only the test's quests.
        Biome("dungeon", "key.INTEGER.num_quests=\"0\"");
        Biome("sewers", "key.INTEGER.num_quests=\"0\"");
        Biome("swamp", "key.INTEGER.num_quests=\"0\"");
        Biome("palace", "key.INTEGER.num_quests=\"0\" key.STRING.unlock_with_static_quest=\"never_done\"");
        BiomeDatabase::Load();
        ASSERT_EQ(BiomeDatabase::GetBiomeCount(), 4);
        Profile::SetCurrent(&profile_);
        world_.emplace();
        details_ = Stub("QuestDetails");
        map_ = std::make_unique<ScreenWorldmap>();
        ASSERT_TRUE(Screen::Preload(map_.get()));
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.UpdateScreens(0.0f);
        screens.screen_stack.Clear();
        screens.DeletePendingComponents();
        GloomkinGame& game = GloomkinGame::Instance();
        if (game.quest_structure) game.quest_structure->GenerateNetwork(nullptr);
        if (GloomkinModuleTutorialManager* tutorials = game.tutorial_manager) {
            for (TutorialEntry* entry : added_tutorials_) {
                for (int i = tutorials->tutorials.Count() - 1; i >= 0; i--) {
                    if (tutorials->tutorials[i] == entry) tutorials->tutorials.RemoveAt(i);
                }
                delete entry;
            }
        }
        map_.reset();
        world_.reset();
        Profile::SetCurrent(nullptr);
        BiomeDatabase::Clear();
        Settings("");
        GameSettings::Instance().DeleteCache();
        ControllerButtons::Global() = saved_devices_;
        KeyStates().clear();
        Developer() = false;
        GameScreenTest::TearDown();
    }

    void Settings(const std::string& nodes) {
        ui_test::UIServices::Files()["game_settings.xml"] =
            "<root><array id=\"GAME_SETTINGS\">" + nodes + "</array></root>";
        GameSettings::Instance().Load(nullptr);
    }

    void Biome(const std::string& id, const std::string& key_values) {
        ui_test::UIServices::Files()[std::string(kBiomeFolder) + "/" + id + ".xml"] =
            "<root><array id=\"data\"><node id=\"status\" value=\"\"/><node id=\"key_values\" " + key_values +
            "/></array></root>";
    }

    // A quest of the world in the biome, with a story of its own (nothing generated).
    Quest* AddQuest(const char* biome_id, int32_t tier = 1) {
        Quest* quest = new Quest;
        quest->biome = BiomeDatabase::GetBiome(biome_id);
        quest->tier = tier;
        quest->length = 2;
        quest->seed = 1000 + (*world_)->GetQuestCount();
        quest->story = new Story;
        (*world_)->AddQuest(quest);
        return quest;
    }

    void SaveAsSavedQuest(const Quest* quest) {
        Quest saved;
        saved.world_index = quest->world_index;
        saved.current_level = 1;
        saved.SaveToProfile("saved_quest", "current");
    }

    void Enter() { ScreenManager::Instance().PushScreen(map_.get()); }

    // The button of the quest; null when it has none.
    UIComp* ButtonOf(const Quest* quest) {
        for (UIComp* button : map_->quest_buttons) {
            if (std::string(button->user_string.c_str()) == std::to_string(quest->world_index)) return button;
        }
        return nullptr;
    }

    static std::string TemplateOf(const UIComp* comp) {
        return comp && comp->template_comp ? comp->template_comp->name.c_str() : "";
    }

    void UseGamepad() {
        ControllerButtons& devices = ControllerButtons::Global();
        devices.Initialize(1);
        devices.SetPlayerDevices(0, ControllerButtons::GAMEPAD, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
        ASSERT_EQ(devices.GetLastControlType(0), ControllerButtons::GAMEPAD);
    }

    // Moves the button so its centre is the screen point.
    static void PlaceAt(UIComp* button, float x, float y) {
        ScreenManager::Instance().ChangeComponentParent(button, nullptr);
        button->position_x = x / 800.0f;
        button->position_y = y / 600.0f;
        button->position_offset_x = button->position_offset_y = 0.0f;
    }

    bool Key(int key) {
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        return map_->OnEvent(&event);
    }

    void AddTutorial(const char* name, const char* screen_name) {
        GloomkinModuleTutorialManager* tutorials = GloomkinGame::Instance().tutorial_manager;
        ASSERT_NE(tutorials, nullptr);
        TutorialEntry* entry = new TutorialEntry;
        entry->name = name;
        entry->custom_screen = screen_name;
        tutorials->tutorials.Add(entry);
        added_tutorials_.push_back(entry);
    }

    static std::vector<std::string> Popups() { return test_support::Texts(MessageKind::kPopup); }
    static int Count(const std::vector<std::string>& texts, const std::string& text) {
        int count = 0;
        for (const std::string& line : texts) count += line.find(text) != std::string::npos;
        return count;
    }

    DMDatabase database_;
    Profile profile_{&database_};
    std::optional<ScopedWorldState> world_;
    ControllerButtons saved_devices_;
    StubScreen* details_ = nullptr;
    std::unique_ptr<ScreenWorldmap> map_;
    std::vector<TutorialEntry*> added_tutorials_;
};

TEST_F(WorldMapTest, EachShownQuestGetsAButtonWithItsStateAndPlace) {
    struct Case {
        const char* description;
        const char* biome;
        int32_t tier;
        bool completed, failed, boss;
        int32_t required_xp;
        const char* id;
        const char* perma_unlocks;
        const char* forced_feature;
        bool has_button;
        const char* template_name;
        bool active;
    };
    const Case cases[] = {
        {"easy", "dungeon", 1, false, false, false, 0, "", "", "", true, "QuestButtonNormal", true},
        {"medium", "sewers", 2, false, false, false, 0, "", "", "", true, "QuestButtonNormalMed", true},
        {"hard", "dungeon", 3, false, false, false, 0, "", "", "", true, "QuestButtonNormalHard", true},
        {"endless", "sewers", 3, false, false, false, 0, "", "", "ENDLESS_CHALLENGE", true, "QuestButtonNormalEndless",
         true},
        {"completed", "dungeon", 1, true, false, false, 0, "", "", "", false, "", false},
        {"failed", "dungeon", 1, false, true, false, 0, "", "", "", false, "", false},
        {"killed boss", "dungeon", 1, true, false, true, 0, "", "", "", true, "QuestButtonKilledBoss", false},
        {"boss of a locked biome", "palace", 1, false, false, true, 0, "", "", "", true, "QuestButtonFutureBoss",
         false},
        {"failed boss", "dungeon", 1, false, true, true, 0, "", "", "", true, "QuestButtonCompleted", false},
        {"bought with bloodstones, locked", "sewers", 1, false, false, false, 50, "Q9", "", "",
         true, "QuestButtonNormalBoss", false},
        {"bought with bloodstones, unlocked for good", "sewers", 1, false, false, false, 50, "Q9", "A,Q9", "",
         true, "QuestButtonNormalBoss", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Quest* quest = AddQuest(c.biome, c.tier);
        quest->completed = c.completed;
        quest->failed = c.failed;
        quest->has_boss = c.boss;
        quest->required_xp = c.required_xp;
        quest->id = c.id;
        quest->forced_feature = c.forced_feature;
        (*world_)->data.perma_unlocks = c.perma_unlocks;
        test_support::ClearMessages();
        map_->RefreshQuests();
        UIComp* button = ButtonOf(quest);
        ASSERT_EQ(button != nullptr, c.has_button);
        EXPECT_EQ(Count(Popups(), kHiddenQuestPopup), 0);
        if (!button) {
            (*world_)->ClearQuests();
            continue;
        }
        EXPECT_EQ(TemplateOf(button), c.template_name);
        EXPECT_EQ(button->active, c.active);
        EXPECT_EQ(button->interactive, c.active);
        EXPECT_EQ(std::string(button->name.c_str()), "quest_" + std::to_string(quest->world_index));
        EXPECT_EQ(button->parent, map_->GetComp("panel"));
        EXPECT_FALSE(button->save_to_ui_xml);
        EXPECT_FLOAT_EQ(button->scale, 0.68f);
        if (c.required_xp > 0 && c.active) {
            EXPECT_FLOAT_EQ(static_cast<UICompButton*>(button)->icon_scale, 1.2f);
        }
        // The button stands inside its biome's region.
        char region_name[32];
        snprintf(region_name, sizeof region_name, "%s_1", c.biome);
        for (char* p = region_name; *p; p++) *p = static_cast<char>(toupper(*p));
        const UICompPath* region = map_->GetComp<UICompPath>(region_name);
        ASSERT_NE(region, nullptr);
        float left = 0, top = 0, x = 0, y = 0;
        region->GetTopLeft(&left, &top);
        Array<MapPoint> polygon;
        for (const PathPoint& point : region->points) polygon.Add(MapPoint{point.x + left, point.y + top});
        button->GetScreenPosition(&x, &y);
        EXPECT_TRUE(IsInsideMapPolygon(polygon, x, y)) << x << " " << y;
        EXPECT_EQ(Count(Popups(), kNoSpotPopup), 0);
        (*world_)->ClearQuests();
    }
}

TEST_F(WorldMapTest, QuestsStandOnTheirOwnComponentOrGetThePopupWithoutASpot) {
    Quest* fixed = AddQuest("dungeon");
    fixed->id = "quest_dungeon_end";
    fixed->has_boss = true;
    Quest* homeless = AddQuest("swamp");
    test_support::ClearMessages();
    Enter();
    float x = 0, y = 0, anchor_x = 0, anchor_y = 0;
    ButtonOf(fixed)->GetScreenPosition(&x, &y);
    map_->GetComp("quest_dungeon_end")->GetScreenPosition(&anchor_x, &anchor_y);
    EXPECT_FLOAT_EQ(x, anchor_x);
    EXPECT_FLOAT_EQ(y, anchor_y);
    // The swamp has no region on the map.
    ButtonOf(homeless)->GetScreenPosition(&x, &y);
    EXPECT_NEAR(x, 0.0f, 0.01f);
    EXPECT_NEAR(y, 0.0f, 0.01f);
    EXPECT_EQ(Count(Popups(), kNoSpotPopup), 1);
}

TEST_F(WorldMapTest, OneWorldSeedKeepsTheLayoutAndEachQuestHasItsOwnSpot) {
    std::vector<Quest*> quests;
    for (int i = 0; i < 6; i++) quests.push_back(AddQuest(i % 2 ? "dungeon" : "sewers"));
    (*world_)->data.seed = 42;
    Enter();
    std::vector<std::pair<float, float>> first;
    for (Quest* quest : quests) {
        float x = 0, y = 0;
        ButtonOf(quest)->GetScreenPosition(&x, &y);
        for (const auto& other : first) EXPECT_FALSE(other.first == x && other.second == y);
        first.push_back({x, y});
    }
    ScreenManager::Instance().SendScreenPointer(map_.get(), "quests_updated", quests[0]);
    for (size_t i = 0; i < quests.size(); i++) {
        float x = 0, y = 0;
        ButtonOf(quests[i])->GetScreenPosition(&x, &y);
        EXPECT_EQ(first[i], std::make_pair(x, y)) << i;
    }
    // A retry moves the quest elsewhere in its biome.
    quests[1]->retries = 3;
    map_->RefreshQuests();
    float x = 0, y = 0;
    ButtonOf(quests[1])->GetScreenPosition(&x, &y);
    EXPECT_NE(first[1], std::make_pair(x, y));
}

TEST_F(WorldMapTest, WhileARunIsSavedOnlyItsQuestIsOpen) {
    Quest* other = AddQuest("dungeon");
    Quest* saved = AddQuest("sewers");
    Quest* unlocked_price = AddQuest("dungeon");
    unlocked_price->required_xp = 10;
    unlocked_price->id = "Q1";
    (*world_)->data.unlocks = "Q1";
    SaveAsSavedQuest(saved);
    UseGamepad();
    Enter();
    EXPECT_FALSE(ButtonOf(other)->active);
    EXPECT_FALSE(ButtonOf(unlocked_price)->active);
    EXPECT_TRUE(ButtonOf(saved)->active);
    EXPECT_TRUE(ButtonOf(saved)->interactive);
    // The gamepad's pre-selection is the saved quest's button.
    EXPECT_EQ(map_->selected_button, ButtonOf(saved));
    EXPECT_EQ(map_->selected_quest_index, saved->world_index);
    EXPECT_EQ(map_->marker->parent, ButtonOf(saved));

    // A saved quest that is already finished is reported, and keeps its finished look.
    saved->completed = true;
    saved->has_boss = true;
    test_support::ClearMessages();
    map_->RefreshQuests();
    EXPECT_EQ(Count(Popups(), kHiddenQuestPopup), 1);
    EXPECT_EQ(TemplateOf(ButtonOf(saved)), "QuestButtonKilledBoss");
}

TEST_F(WorldMapTest, NavigationScoresTheButtonsInTheDirection) {
    const std::map<std::string, std::pair<float, float>> places = {
        {"A", {400, 300}}, {"B", {500, 300}}, {"C", {400, 150}}, {"D", {300, 310}},
        {"E", {600, 300}}, {"F", {420, 500}}, {"G", {480, 200}}};
    std::map<std::string, Quest*> quests;
    for (const auto& place : places) quests[place.first] = AddQuest("dungeon");
    Enter();
    for (const auto& place : places) PlaceAt(ButtonOf(quests[place.first]), place.second.first, place.second.second);
    const int kPad2 = 2 * 64;
    struct Case {
        const char* description;
        const char* from;
        int key;
        float stick_x, stick_y;
        const char* to;
    };
    const Case cases[] = {
        {"right: the nearer of two in line", "A", 39, 0, 0, "B"},
        {"left: the only one within the angle", "A", 37, 0, 0, "D"},
        {"up: straight above beats nearer but aside", "A", 38, 0, 0, "C"},
        {"down on the third pad's cross", "A", 811 + kPad2, 0, 0, "F"},
        {"the left stick's direction, up and right", "A", 804, 0.7f, -0.7f, "G"},
        {"the right stick of the third pad", "A", 806 + kPad2, -1.0f, 0.0f, "D"},
        {"nothing within a radian keeps the selection", "E", 39, 0, 0, "E"},
        {"a stick at rest keeps the selection", "A", 805, 0, 0, "A"},
        {"another key keeps the selection", "A", 65, 0, 0, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        KeyStates().clear();
        const int block = c.key >= 804 ? 804 + ((c.key - 804) / 64) * 64 : 804;
        const int stick = c.key >= 804 && (c.key - 804) % 64 >= 2 && (c.key - 804) % 64 <= 3 ? 2 : 0;
        KeyStates()[block + stick] = c.stick_x;
        KeyStates()[block + stick + 1] = c.stick_y;
        UIComp* from = ButtonOf(quests[c.from]);
        map_->SelectQuestButton(from);
        map_->selected_button = from;
        Clock() += 1000;
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(map_->selected_button, ButtonOf(quests[c.to]));
        EXPECT_EQ(map_->selected_quest_index, quests[c.to]->world_index);
        EXPECT_EQ(map_->marker->parent, ButtonOf(quests[c.to]));
    }
}

TEST_F(WorldMapTest, StepsComeAtLeast101MillisecondsApartAndTheFirstStartsFromTheFirstButton) {
    Quest* first = AddQuest("dungeon");
    Quest* second = AddQuest("dungeon");
    Quest* third = AddQuest("dungeon");
    Enter();
    PlaceAt(ButtonOf(first), 200, 300);
    PlaceAt(ButtonOf(second), 300, 300);
    PlaceAt(ButtonOf(third), 400, 300);
    map_->DropSelection();
    map_->selected_button = nullptr;
    // Without a selection the first press selects the first button and steps on from it.
    Key(39);
    EXPECT_EQ(map_->selected_button, ButtonOf(second));
    struct Case {
        const char* description;
        uint32_t after_ms;
        int key;
        UIComp* expected;
    };
    const Case cases[] = {
        {"100 ms later: ignored", 100, 39, ButtonOf(second)},
        {"101 ms after the step: taken", 1, 39, ButtonOf(third)},
        {"an ignored press does not restart the wait", 50, 37, ButtonOf(third)},
        {"101 ms after the last step taken", 51, 37, ButtonOf(second)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Clock() += c.after_ms;
        Key(c.key);
        EXPECT_EQ(map_->selected_button, c.expected);
    }
    // No interactive button: the press is not handled.
    ButtonOf(first)->interactive = ButtonOf(second)->interactive = ButtonOf(third)->interactive = false;
    map_->selected_button = nullptr;
    Clock() += 1000;
    EXPECT_FALSE(Key(39));
}

TEST_F(WorldMapTest, AcceptClicksTheSelectionAndMovingTheMouseDropsIt) {
    Quest* quest = AddQuest("dungeon");
    Enter();
    struct Case {
        const char* description;
        int key;
    };
    const Case cases[] = {{"RETURN", 13}, {"the second pad's A", 826 + 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        details_->pointers.clear();
        Clock() += 1000;
        Key(40);
        ASSERT_EQ(map_->selected_button, ButtonOf(quest));
        Key(c.key);
        ASSERT_EQ(details_->pointers, std::vector<std::string>{"quest_ptr"});
        EXPECT_EQ(details_->last_pointer, quest);
        EXPECT_TRUE(ScreenManager::Instance().IsScreenInStack(details_));
        ScreenManager::Instance().PopScreen(details_, false);
    }
    // The mouse moves: the keyboard's selection and its marker go.
    dr_event_t move = {};
    move.pointer.type = DR_EVENT_POINTER_MOVE;
    EXPECT_TRUE(map_->OnEvent(&move));
    EXPECT_EQ(map_->selected_button, nullptr);
    EXPECT_EQ(map_->selected_quest_index, -1);
    EXPECT_EQ(map_->marker->parent, nullptr);
    // The pointer entering a button selects it again; a component without an index does not.
    map_->OnCompHoverEnter(nullptr, ButtonOf(quest));
    EXPECT_EQ(map_->selected_quest_index, quest->world_index);
    map_->OnCompHoverLeave(nullptr, ButtonOf(quest));
    map_->OnCompHoverEnter(nullptr, map_->GetComp("quest_dungeon_end"));
    EXPECT_EQ(map_->selected_quest_index, -1);
}

TEST_F(WorldMapTest, TheEndlessChallengeOpensOnceItsBiomeIsClearOrAfterNewGamePlus) {
    AddTutorial("ENDLESS_CHALLENGE", "EndlessTutorial");
    StubScreen* tutorial = Stub("EndlessTutorial");
    struct Case {
        const char* description;
        bool other_open_quest;
        int32_t new_game_level, max_new_game_level;
        bool tutorial;
    };
    const Case cases[] = {
        {"another open quest in the biome", true, 0, 0, true},
        {"the biome has no other open quest", false, 0, 0, false},
        {"in a new game plus", true, 1, 1, false},
        {"after a new game plus", true, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Quest* endless = AddQuest("sewers");
        endless->forced_feature = "ENDLESS_CHALLENGE";
        Quest* done = AddQuest("sewers");
        done->completed = true;
        if (c.other_open_quest) AddQuest("sewers");
        AddQuest("dungeon");
        (*world_)->data.new_game_level = c.new_game_level;
        (*world_)->data.max_new_game_level = c.max_new_game_level;
        details_->pointers.clear();
        Enter();
        map_->OnClick(ButtonOf(endless));
        EXPECT_EQ(ScreenManager::Instance().IsScreenInStack(tutorial), c.tutorial);
        EXPECT_EQ(ScreenManager::Instance().IsScreenInStack(details_), !c.tutorial);
        EXPECT_EQ(details_->pointers.size(), c.tutorial ? 0u : 1u);
        ScreenManager::Instance().PopAllScreens(false);
        ScreenManager::Instance().UpdateScreens(0.0f);
        (*world_)->ClearQuests();
    }
}

TEST_F(WorldMapTest, AResetWaitsUntilTheMapIsOnTopAgain) {
    const Quest* quest = AddQuest("dungeon");
    (*world_)->data.seed = 7;
    // The world generation's own generator is put back afterwards.
    GloomkinModuleWorldGen* world_gen = GloomkinGame::Instance().world_gen;
    ASSERT_NE(world_gen, nullptr);
    const MersenneTwister saved_random = world_gen->random;
    Enter();
    StubScreen* above = Stub("Above");
    ScreenManager::Instance().PushScreen(above);
    ScreenManager::Instance().SendScreenPointer(map_.get(), "reset_on_map_becoming_top", nullptr);
    Frames(3);
    EXPECT_EQ((*world_)->GetQuestAt(0), quest);
    EXPECT_EQ((*world_)->data.seed, 7);
    ScreenManager::Instance().PopScreen(above, false);
    Frames(3);
    // A new world: another seed, and the test's quest is gone (the reset deleted it).
    EXPECT_NE((*world_)->data.seed, 7);
    EXPECT_EQ((*world_)->CountOpenQuests(nullptr, nullptr), 0);
    EXPECT_EQ(map_->quest_buttons.Count(), 0);
    EXPECT_FALSE(map_->reset_pending);
    world_gen->random = saved_random;
}

TEST_F(WorldMapTest, DebugButtonsAndKeysActOnlyInDeveloperMode) {
    AddQuest("dungeon");
    Enter();
    struct Case {
        bool developer;
        int32_t stones_after_click;
        int32_t level_after_click;
    };
    for (const Case& c : {Case{false, 0, 0}, Case{true, 1, 1}}) {
        SCOPED_TRACE(c.developer ? "developer mode" : "player mode");
        Developer() = c.developer;
        (*world_)->currencies.SetCurrencyToValue("BLOODSTONE", 0);
        (*world_)->data.new_game_level = 0;
        EXPECT_FALSE(Click(map_.get(), "add_bloodstones"));
        EXPECT_FALSE(Click(map_.get(), "ngplus"));
        EXPECT_EQ((*world_)->GetBloodStones(), c.stones_after_click);
        EXPECT_EQ((*world_)->data.new_game_level, c.level_after_click);
        const std::string debug_text = map_->GetComp<UICompTextbox>("debug")->GetShownText();
        EXPECT_EQ(debug_text.find("New game level:1") != std::string::npos, c.developer);
    }
    // The developer's reset key.
    GloomkinModuleWorldGen* world_gen = GloomkinGame::Instance().world_gen;
    ASSERT_NE(world_gen, nullptr);
    const MersenneTwister saved_random = world_gen->random;
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "R in developer mode" : "R in player mode");
        Developer() = developer;
        (*world_)->data.seed = 7;
        Key('R');
        EXPECT_EQ((*world_)->data.seed != 7, developer);
    }
    world_gen->random = saved_random;
    // The back action leaves through the fade-out.
    Click(map_.get(), "wood_bg");
    EXPECT_TRUE(map_->leaving);
}

TEST_F(WorldMapTest, TheHeaderShowsTheBloodstonesAloneAndHidesTheOtherCurrencies) {
    ui_test::UIServices::Files()["currencies.xml"] = ProjectResource("currencies.xml");
    (*world_)->currencies.LoadDefinitions("currencies.xml");
    DataManager::GetProgramInstance().UnloadDatabaseByName("currencies.xml");
    (*world_)->currencies.SetCurrencyToValue("BLOODSTONE", 37);
    Enter();
    EXPECT_EQ(std::string(map_->GetComp<UICompTextbox>("points")->GetShownText()), "37");
    for (const char* hidden : {"coins", "image_3", "image_5", "lifeforce"}) {
        EXPECT_FALSE(map_->GetComp(hidden)->visible) << hidden;
    }
    // A later change shows once the map is the top screen again.
    StubScreen* above = Stub("Above");
    ScreenManager::Instance().PushScreen(above);
    (*world_)->currencies.SetCurrencyToValue("BLOODSTONE", 40);
    ScreenManager::Instance().PopScreen(above, false);
    Frames(2);
    EXPECT_EQ(std::string(map_->GetComp<UICompTextbox>("points")->GetShownText()), "40");
}

// The hub's map table opens the map through its interaction script.
TEST_F(WorldMapTest, TheHubsMapTableOpensTheMap) {
    const std::string script = ProjectResource("scripts/interactions/world-map.nut");
    ASSERT_FALSE(script.empty());
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("WorldMapTable");
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(scripts.ExecString(vm, (script + "\nOnInteraction(0, 0);\n").c_str()));
    scripts.DestroyVM(vm);
    EXPECT_TRUE(ScreenManager::Instance().IsScreenInStack(map_.get()));
}

}  // namespace screen_worldmap_test
