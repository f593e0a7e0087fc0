// The bestiary: the enemy files of ENEMY_DIR in their order (bosses last, then the home biome's
// difficulty, then hit points), a sort that survives an order with cycles, met and unmet pages,
// paging by buttons, shoulder buttons and the "type" message, the model's turn by stick and
// drag, the leveling lines, and the chart drawn only for developers.
#include "game/screens/screen_bestiary.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_model.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/enemy_type_list.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/project_resources.h"
#include "tests/support/recording_graphics.h"

namespace bestiary_test {
namespace {

bool& Developer() {
    static bool on = false;
    return on;
}
bool AnswerDeveloper() { return Developer(); }
bool AnswerFeature(const char* name) { return Developer() && name && strcmp(name, "DEVELOPER_UI") == 0; }

// Key states the test sets: the right stick and the left mouse button.
float& Stick() {
    static float value = 0.0f;
    return value;
}
float& MouseButton() {
    static float value = 0.0f;
    return value;
}
float AnswerKeyState(int key) { return key == 806 ? Stick() : key == 510 ? MouseButton() : 0.0f; }

struct Enemy {
    std::string file;  // under actors/enemies/
    std::string name;
    std::string tags;
    float hit_points;
    std::string keys;  // custom key value nodes
};

std::string Key(const char* id, const char* type, const char* value) {
    return std::string("<node id=\"") + id + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
}

std::string Biomes(const char* text) { return Key("compatible_biomes", "STRING", text); }

class BestiaryTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        if (HasFatalFailure()) return;
        Developer() = false;
        Stick() = MouseButton() = 0.0f;
        services_.engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, AnswerDeveloper);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, AnswerFeature);
        services_.engine->Set(&dr_api_t::DR_GetKeyStatef, AnswerKeyState);
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        for (const char* file : {"ui/Bestiary.xml", "models/question-mark.model", "models/cube.model"}) {
            ui_test::UIServices::Files()[file] = ProjectResource(file);
            ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
        }
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>"
                 "<node id=\"ENEMY_DIR\" value=\"actors/enemies/\"/>");
        OwnBiome("dungeon", "key.INTEGER.min_diff=\"1\"");
        OwnBiome("sewers", "key.INTEGER.min_diff=\"3\"");
        OwnBiome("palace", "key.INTEGER.min_diff=\"5\"");
        BiomeDatabase::Load();
        ScreenManager& sm = ScreenManager::Instance();
        std::copy(sm.ui_projection_inverse, sm.ui_projection_inverse + 16, saved_projection_);
        std::copy(sm.ui_eye, sm.ui_eye + 3, saved_eye_);
        saved_projection_size_[0] = sm.ui_projection_width, saved_projection_size_[1] = sm.ui_projection_height;
        saved_interface_ = sm.active_control_interface;
        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        saved_tag_boss_ = cache.tag_boss;
        cache.tag_boss = TagRegistry::GetTagById("BOSS");
    }

    void TearDown() override {
        GloomkinGame::Instance().resources.tag_boss = saved_tag_boss_;
        ScreenManager& screens = ScreenManager::Instance();
        std::copy(saved_projection_, saved_projection_ + 16, screens.ui_projection_inverse);
        std::copy(saved_eye_, saved_eye_ + 3, screens.ui_eye);
        screens.ui_projection_width = saved_projection_size_[0];
        screens.ui_projection_height = saved_projection_size_[1];
        screens.active_control_interface = saved_interface_;
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        LevelGenerator::Get().enemy_leveling.rows.Clear();
        Developer() = false;
        Stick() = MouseButton() = 0.0f;
        LevelGenTest::TearDown();
        ModelManager::FreeAll();
    }

    void Enemies(const std::vector<Enemy>& enemies) {
        for (const Enemy& e : enemies) {
            File("actors/enemies/" + e.file,
                 "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/><node id=\"name\" value=\"" + e.name +
                     "\"/><node id=\"tags\" value=\"" + e.tags + "\"/></array>"
                     "<array id=\"ATTRIBUTES\"><node id=\"max_hit_points\" value=\"" + std::to_string(e.hit_points) +
                     "\"/><node id=\"initial_scale\" value=\"1.5\"/></array>"
                     "<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>"
                     "<array id=\"ANIMATIONS\"><node id=\"idle\" category=\"idle\" wrap_mode=\"LOOP\"/></array>"
                     "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/>"
                     "<node id=\"model\" value=\"models/cube.model\"/></array>"
                     "<array id=\"CUSTOM_KEY_VALUES\">" + e.keys + "</array></root>");
        }
    }

    void Open() {
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1);
    }

    static void Frames(int count, float dt = 0.05f) {
        for (int i = 0; i < count; i++) ScreenManager::Instance().UpdateScreens(dt);
    }

    std::vector<std::string> ListedNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < screen_.enemies.Count(); i++) names.push_back(screen_.enemies[i]->display_name.c_str());
        return names;
    }

    std::string Text(const char* name) {
        UICompTextbox* box = screen_.GetComp<UICompTextbox>(name);
        EXPECT_NE(nullptr, box) << name;
        return box ? box->text.c_str() : "";
    }

    UICompModel* ModelComp() {
        UICompModel* model = screen_.GetComp<UICompModel>("model");
        EXPECT_NE(nullptr, model);
        return model;
    }

    // A click as the screen hears it.
    bool Click(Screen* screen, const char* name) {
        UIComp* comp = screen->GetComp(name);
        EXPECT_NE(nullptr, comp) << name;
        return comp && screen->OnClick(comp);
    }

    void KeyDown(int key) {
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        EXPECT_TRUE(screen_.OnEvent(&event));
    }

    void Pointer(int type, float x, float y) {
        dr_event_t event = {};
        event.pointer.type = type;
        event.pointer.x = static_cast<int32_t>(x);
        event.pointer.y = static_cast<int32_t>(y);
        event.pointer.button_key = 510;
        EXPECT_TRUE(screen_.OnEvent(&event));
    }

    ScreenBestiary screen_;
    int32_t saved_tag_boss_ = 0;
    float saved_projection_[16] = {}, saved_eye_[3] = {};
    int saved_projection_size_[2] = {};
    int32_t saved_interface_ = 0;
};

const std::vector<Enemy> kOrdered = {
    {"warden.xml", "Warden", "BOSS", 900, Biomes("dungeon")},
    {"rat.xml", "Rat", "", 20, Biomes("sewers")},
    {"knight.xml", "Knight", "", 200, Biomes("palace,dungeon")},
    {"slime.xml", "Slime", "", 40, Biomes("dungeon")},
    {"king.xml", "King", "BOSS", 800, Biomes("palace")},
    {"skeleton.xml", "Skeleton", "", 30, Biomes("dungeon")},
    {"sewer_lord.xml", "Sewer Lord", "BOSS", 700, Key("reference_biome", "STRING", "sewers")},
    {"guard.xml", "Guard", "", 50, Biomes("palace")},
    {"bat.xml", "Bat", "", 5, Key("compatible_biomes", "STRING", "sewers") + Key("in_bestiary", "BOOLEAN", "false")},
};

TEST_F(BestiaryTest, EnemiesAreOrderedByBiomeDifficultyThenHitPointsWithBossesLast) {
    Enemies(kOrdered);
    ASSERT_TRUE(Screen::Preload(&screen_));
    // The knight goes by its first biome (the palace, not the dungeon); the sewer lord by its
    // reference biome; the bat is kept out of the bestiary.
    EXPECT_EQ((std::vector<std::string>{"Skeleton", "Slime", "Rat", "Guard", "Knight", "Warden", "Sewer Lord", "King"}),
              ListedNames());
    // A reload builds the list afresh.
    Screen::UnloadAllScreens();
    ASSERT_TRUE(Screen::Preload(&screen_));
    EXPECT_EQ(8, screen_.enemies.Count());
}

TEST_F(BestiaryTest, TheHomeBiomeIsTheFirstCompatibleOneElseTheReferenceBiome) {
    struct Case {
        std::string keys;
        const char* biome;
    } cases[] = {
        {Biomes("sewers,palace,dungeon"), "sewers"},
        {Biomes("palace"), "palace"},
        {Biomes(",palace") + Key("reference_biome", "STRING", "dungeon"), "dungeon"},
        {Key("reference_biome", "STRING", "sewers"), "sewers"},
        {"", ""},
        {Biomes(std::string(1100, 'b').c_str()), nullptr},  // cut at 1,022 characters
    };
    std::vector<Enemy> enemies;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        enemies.push_back({"e" + std::to_string(i) + ".xml", "E" + std::to_string(i), "", 10.0f + i, cases[i].keys});
    }
    Enemies(enemies);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        SCOPED_TRACE(i);
        const ActorType* type = ActorType::GetLoadedActorType(("actors/enemies/" + enemies[i].file).c_str());
        ASSERT_NE(nullptr, type);
        const std::string expected = cases[i].biome ? cases[i].biome : std::string(1022, 'b');
        EXPECT_EQ(expected, ScreenBestiary::HomeBiomeId(type).c_str());
    }
}

// Hit points compare the first two, biomes the others, and the third has no biome: a before b
// before c before a. Any arrangement will do, as long as every enemy is listed once.
TEST_F(BestiaryTest, AnOrderWithACycleStillListsEveryEnemyOnce) {
    Enemies({
        {"a.xml", "A", "", 300, Biomes("dungeon")},
        {"b.xml", "B", "", 100, Biomes("sewers")},
        {"c.xml", "C", "", 200, ""},
    });
    ASSERT_TRUE(Screen::Preload(&screen_));
    std::vector<std::string> names = ListedNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), names);
}

// Orders that are no strict weak order at all: the sort keeps to the array and keeps every
// element (a library sort may read past the end with such an order).
bool Always(const ActorType*, const ActorType*) { return true; }
bool Coin(const ActorType*, const ActorType*) {
    static std::mt19937 random(7);
    return (random() & 1u) != 0;
}

TEST(EnemyTypeSortTest, AnyComparisonKeepsEveryElementOnce) {
    // Stand-in addresses: these orders never look at the types.
    static char storage[40];
    std::vector<ActorType*> types;
    for (char& slot : storage) types.push_back(reinterpret_cast<ActorType*>(&slot));
    for (bool (*order)(const ActorType*, const ActorType*) : {Always, Coin}) {
        for (int count : {0, 1, 2, 17, 40}) {
            SCOPED_TRACE(count);
            Array<ActorType*> list;
            for (int i = 0; i < count; i++) list.Add(types[i]);
            SortEnemyTypes(&list, order);
            std::vector<ActorType*> sorted(list.begin(), list.end()), original;
            for (int i = 0; i < count; i++) original.push_back(types[i]);
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(original, sorted);
        }
    }
}

TEST_F(BestiaryTest, UnmetEnemiesShowAQuestionMarkUntilMetOrShownByTheDeveloper) {
    ScopedWorldState world;
    Enemies({
        {"ghoul.xml", "Ghoul", "", 10, Biomes("dungeon") + Key("desc", "STRING", "Eats 100% %s of the dead") +
                                         Key("bestiary_offset", "FLOAT3", "0.1,0.2,0.3")},
        {"wisp.xml", "Wisp", "", 20, Biomes("dungeon")},
    });
    ASSERT_TRUE(Screen::Preload(&screen_));
    ASSERT_EQ(2, screen_.enemies.Count());
    ActorType* ghoul = screen_.enemies[0];
    ASSERT_NE(nullptr, ghoul->model);
    world->data.encounters.Add(ghoul);
    Open();
    UICompModel* model = ModelComp();
    ASSERT_NE(nullptr, model);
    // The shown model stands up and fills the same part of the page whatever its own size: its
    // largest extent at the given size, the middle of its height at the component's place
    // (moved by the enemy's own offset).
    const auto largest_extent = [](const Model* shown) {
        float extent = 0.0f;
        for (int k = 0; k < 3; k++) extent = std::max(extent, shown->bounds_max[k] - shown->bounds_min[k]);
        return extent;
    };
    EXPECT_FLOAT_EQ(1.5708f, model->angle_x);
    // Met: the enemy itself, at its own offset.
    EXPECT_EQ("Ghoul", Text("name"));
    EXPECT_EQ("Eats 100% %s of the dead", Text("desc"));
    EXPECT_EQ(ghoul->model, model->model);
    EXPECT_FLOAT_EQ(ScreenBestiary::kEnemyShownSize, model->scale_multiplier * largest_extent(ghoul->model));
    EXPECT_STREQ("", model->animation_name.c_str());  // its idle has no clip
    EXPECT_FLOAT_EQ(0.1f, model->position_offset_x);
    EXPECT_FLOAT_EQ(0.2f + ScreenBestiary::CentringOffset(model), model->position_offset_y);
    EXPECT_FLOAT_EQ(0.3f, model->position_offset_z);
    // Not met: the question mark, the name but no description.
    EXPECT_TRUE(Click(&screen_, "page_next"));
    EXPECT_EQ("Wisp", Text("name"));
    EXPECT_EQ("???", Text("desc"));
    EXPECT_EQ(screen_.question_mark, model->model);
    ASSERT_NE(nullptr, screen_.question_mark);
    EXPECT_FLOAT_EQ(ScreenBestiary::kQuestionMarkShownSize,
                    model->scale_multiplier * largest_extent(screen_.question_mark));
    EXPECT_STREQ("", model->animation_name.c_str());
    EXPECT_FLOAT_EQ(0.0f, model->position_offset_x);
    // The question mark stands on its origin: its middle is half its shown height above it.
    const float question_offset = ScreenBestiary::CentringOffset(model);
    EXPECT_GT(question_offset, 0.0f);
    EXPECT_FLOAT_EQ(question_offset, model->position_offset_y);
    // Outside developer mode "dev_show" does nothing; in it, the next page shows in full.
    EXPECT_TRUE(Click(&screen_, "dev_show"));
    EXPECT_TRUE(Click(&screen_, "page_prev"));
    EXPECT_TRUE(Click(&screen_, "page_next"));
    EXPECT_EQ("???", Text("desc"));
    Developer() = true;
    EXPECT_TRUE(Click(&screen_, "dev_show"));
    EXPECT_EQ("???", Text("desc"));
    EXPECT_TRUE(Click(&screen_, "page_prev"));
    EXPECT_TRUE(Click(&screen_, "page_next"));
    EXPECT_EQ("No string 'desc' key value set for actor type", Text("desc"));
    EXPECT_EQ(ghoul->model, model->model);
}

TEST_F(BestiaryTest, PagesStayWithinTheListWhateverTurnsThem) {
    Enemies({
        {"a.xml", "A", "", 1, Biomes("dungeon")},
        {"b.xml", "B", "", 2, Biomes("dungeon")},
        {"c.xml", "C", "", 3, Biomes("dungeon")},
    });
    ASSERT_TRUE(Screen::Preload(&screen_));
    Open();
    struct Case {
        const char* name;
        int32_t from;
        const char* click;  // or a key
        int key;
        const char* shown;
    } cases[] = {
        {"next", 0, "page_next", 0, "B"},
        {"next past the last", 2, "page_next", 0, "C"},
        {"back", 2, "page_prev", 0, "B"},
        {"back before the first", 0, "page_prev", 0, "A"},
        {"right shoulder of gamepad 0", 0, nullptr, 825, "B"},
        {"right shoulder of gamepad 3 at the end", 2, nullptr, 1017, "C"},
        {"left shoulder of gamepad 1", 2, nullptr, 888, "B"},
        {"left shoulder of gamepad 2 at the start", 0, nullptr, 952, "A"},
        {"left shoulder from beyond the list", 7, nullptr, 824, "C"},
        {"another key", 1, nullptr, 826, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.selected = 1;
        screen_.Refresh();
        screen_.selected = c.from;
        if (c.click) {
            EXPECT_TRUE(Click(&screen_, c.click));
        } else {
            KeyDown(c.key);
        }
        EXPECT_EQ(c.shown, Text("name"));
    }
}

TEST_F(BestiaryTest, TheTypeMessageOpensItsPageAndAnUnknownTypeClosesTheScreen) {
    Enemies({
        {"a.xml", "A", "", 1, Biomes("dungeon")},
        {"b.xml", "B", "", 2, Biomes("dungeon")},
        {"outsider.xml", "Outsider", "", 3, Biomes("dungeon") + Key("in_bestiary", "BOOLEAN", "false")},
    });
    ASSERT_TRUE(Screen::Preload(&screen_));
    ActorType* b = ActorType::GetLoadedActorType("actors/enemies/b.xml");
    ActorType* outsider = ActorType::GetLoadedActorType("actors/enemies/outsider.xml");
    ScreenManager::Instance().SendScreenPointer(&screen_, "type", b);
    Open();
    EXPECT_EQ("B", Text("name"));
    ScreenManager::Instance().SendScreenPointer(&screen_, "type", outsider);
    EXPECT_EQ(-1, screen_.selected);
    Frames(40);
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
    // Leaving starts the next visit at the first page.
    EXPECT_EQ(0, screen_.selected);
    Open();
    EXPECT_EQ("A", Text("name"));
}

TEST_F(BestiaryTest, TheStickAndADragTurnTheModelAndANewPageTurnsItBack) {
    Enemies({
        {"a.xml", "A", "", 1, Biomes("dungeon")},
        {"b.xml", "B", "", 2, Biomes("dungeon")},
    });
    ASSERT_TRUE(Screen::Preload(&screen_));
    ScreenManager& sm = ScreenManager::Instance();
    const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
    sm.CaptureUIProjectionFrom(projection.m, 800, 600);
    Open();
    Frames(40);  // fully shown: the scissor area is in place
    UICompModel* model = ModelComp();
    UIComp* scissor = screen_.GetComp("scissor");
    ASSERT_NE(nullptr, model);
    ASSERT_NE(nullptr, scissor);
    EXPECT_FLOAT_EQ(ScreenBestiary::kBaseAngle, model->angle_z);
    // The stick: a quarter to the right for half a second.
    Stick() = 0.25f;
    screen_.OnUpdate(0.5f);
    Stick() = 0.0f;
    const float turned = ScreenBestiary::kBaseAngle - 0.375f;
    EXPECT_FLOAT_EQ(turned, model->angle_z);
    // The scissor's centre: with the renderer's projection of an 800 x 600 target, UI units
    // are window pixels.
    float centre_x = 0.0f, centre_y = 0.0f;
    scissor->GetCenter(&centre_x, &centre_y);
    ASSERT_TRUE(scissor->ContainsPoint(centre_x, centre_y));
    // A press outside the area does not drag.
    MouseButton() = 1.0f;
    Pointer(DR_EVENT_POINTER_DOWN, -4000.0f, -4000.0f);
    Pointer(DR_EVENT_POINTER_MOVE, -4100.0f, -4000.0f);
    EXPECT_FLOAT_EQ(0.0f, model->angle_offset_z);
    Pointer(DR_EVENT_POINTER_UP, -4100.0f, -4000.0f);
    // A drag 50 pixels to the left shows 0.5 more while dragging and keeps it on release.
    Pointer(DR_EVENT_POINTER_DOWN, centre_x, centre_y);
    Pointer(DR_EVENT_POINTER_MOVE, centre_x - 50.0f, centre_y);
    EXPECT_FLOAT_EQ(0.5f, model->angle_offset_z);
    EXPECT_FLOAT_EQ(turned, model->angle_z);
    // Moving without the button held changes nothing.
    MouseButton() = 0.0f;
    Pointer(DR_EVENT_POINTER_MOVE, centre_x - 80.0f, centre_y);
    EXPECT_FLOAT_EQ(0.5f, model->angle_offset_z);
    Pointer(DR_EVENT_POINTER_UP, centre_x - 80.0f, centre_y);
    EXPECT_FLOAT_EQ(turned + 0.5f, model->angle_z);
    EXPECT_FLOAT_EQ(0.0f, model->angle_offset_z);
    EXPECT_FALSE(screen_.dragging);
    // A new page: the base angle again.
    EXPECT_TRUE(Click(&screen_, "page_next"));
    EXPECT_FLOAT_EQ(ScreenBestiary::kBaseAngle, model->angle_z);
}

TEST_F(BestiaryTest, ThePageButtonsShowForPointersAndTheHintsForGamepads) {
    Enemies({{"a.xml", "A", "", 1, Biomes("dungeon")}});
    ASSERT_TRUE(Screen::Preload(&screen_));
    Open();
    for (int kind : {UI_CONTROL_MOUSE, UI_CONTROL_GAMEPAD, UI_CONTROL_KEYBOARD}) {
        SCOPED_TRACE(kind);
        ScreenManager::Instance().active_control_interface = kind;
        screen_.OnUpdate(0.0f);
        const bool gamepad = kind == UI_CONTROL_GAMEPAD;
        for (const char* name : {"page_prev", "page_next"}) EXPECT_EQ(!gamepad, screen_.GetComp(name)->visible) << name;
        for (const char* name : {"prev_hint", "next_hint"}) EXPECT_EQ(gamepad, screen_.GetComp(name)->visible) << name;
    }
}

// The knight's own rows: level 2 and level 5 (levels 3 and 4 repeat level 2, the rest level 5);
// its base row is level 1 with its own threat.
void KnightRows(ActorType* knight) {
    Array<EnemyLevelRow>& rows = LevelGenerator::Get().enemy_leveling.rows;
    EnemyLevelRow two;
    two.actor_type = knight;
    two.attack_speed_multiply = 1.1f, two.threat_value = 3.0f, two.hit_points_multiply = 1.5f;
    two.damage_multiply = 1.2f, two.level = 2, two.valid = true, two.min_diff = 0;
    EnemyLevelRow five = two;
    five.attack_speed_multiply = 1.2f, five.threat_value = 6.0f, five.hit_points_multiply = 3.0f;
    five.damage_multiply = 2.0f, five.shield_points = 10.0f, five.level = 5, five.min_diff = 4;
    rows.Add(two);
    rows.Add(five);
}

TEST_F(BestiaryTest, TheInfoListsEachStatsRangeRatioAndGrowthPerLevel) {
    Enemies({
        {"knight.xml", "Knight", "", 10, Biomes("dungeon") + Key("threat_value", "FLOAT", "2")},
        {"zombie.xml", "Zombie", "", 20, Biomes("dungeon") + Key("threat_value", "FLOAT", "2")},
    });
    ASSERT_TRUE(Screen::Preload(&screen_));
    KnightRows(screen_.enemies[0]);
    Open();
    EXPECT_EQ("atkspd: 1.00-1.20 (1.2) 0.05 per/lvl +5% per/lvl\n"
              "threat: 2.00-6.00 (3.0) 1.00 per/lvl +32% per/lvl\n"
              "hpmulti: 1.00-3.00 (3.0) 0.50 per/lvl +32% per/lvl\n"
              "dmgmulti: 1.00-2.00 (2.0) 0.25 per/lvl +19% per/lvl\n"
              "shldmulti: 0.00-0.00 (0.0) 0.00 per/lvl +0% per/lvl\n"
              "shldpts: 0.00-10.00 (0.0) 2.50 per/lvl +0% per/lvl\n",
              Text("info"));
    // Only the base level: no growth (not a division by zero).
    EXPECT_TRUE(Click(&screen_, "page_next"));
    EXPECT_EQ("atkspd: 1.00-1.00 (1.0) 0.00 per/lvl +0% per/lvl\n"
              "threat: 2.00-2.00 (1.0) 0.00 per/lvl +0% per/lvl\n"
              "hpmulti: 1.00-1.00 (1.0) 0.00 per/lvl +0% per/lvl\n"
              "dmgmulti: 1.00-1.00 (1.0) 0.00 per/lvl +0% per/lvl\n"
              "shldmulti: 0.00-0.00 (0.0) 0.00 per/lvl +0% per/lvl\n"
              "shldpts: 0.00-0.00 (0.0) 0.00 per/lvl +0% per/lvl\n",
              Text("info"));
}

// The recorded texts and the number of lines.
struct Chart {
    std::vector<std::string> texts;
    int lines = 0;
};

Chart Recorded() {
    Chart chart;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "DrawText") == 0) chart.texts.push_back(call->text);
        if (strcmp(call->name, "DrawLine") == 0) chart.lines++;
    }
    return chart;
}

TEST_F(BestiaryTest, TheChartIsDrawnForDevelopersOnly) {
    Enemies({{"knight.xml", "Knight", "", 10, Biomes("dungeon") + Key("threat_value", "FLOAT", "2")}});
    ASSERT_TRUE(Screen::Preload(&screen_));
    KnightRows(screen_.enemies[0]);
    Open();
    UIComp* chart = screen_.GetComp("viz_marker");
    ASSERT_NE(nullptr, chart);
    // The threat curve asked for.
    EXPECT_TRUE(Click(&screen_, "chartcb_1"));
    EXPECT_TRUE(screen_.chart_flags[1]);
    const int rows = screen_.level_rows.Count();
    ASSERT_EQ(79, rows);
    struct Case {
        const char* name;
        bool developer;
        int lines;
    } cases[] = {
        // A line per level, two axes, the threat curve between the valid levels, six legend marks.
        {"developer", true, rows + 2 + (rows - 1) + 6},
        {"player", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Developer() = c.developer;
        DRI_ResetRecordingGraphics();
        screen_.OnDrawComp(chart);
        const Chart drawn = Recorded();
        EXPECT_EQ(c.lines, drawn.lines);
        if (!c.developer) {
            EXPECT_TRUE(drawn.texts.empty());
            continue;
        }
        // The level numbers, the smallest difficulty of the knight's level 5 (its later copies
        // too) and the legend.
        EXPECT_EQ("1", drawn.texts.front());
        EXPECT_EQ(static_cast<size_t>(rows + (rows - 4) + 6), drawn.texts.size());
        EXPECT_EQ("4", drawn.texts[rows]);
        const std::vector<std::string> legend(drawn.texts.end() - 6, drawn.texts.end());
        const std::vector<std::string> names = {"atkspd", "threat", "hpmulti", "dmgmulti", "shldmulti", "shldpts"};
        EXPECT_EQ(names, legend);
    }
    // A second click takes the curve away.
    EXPECT_TRUE(Click(&screen_, "chartcb_1"));
    EXPECT_FALSE(screen_.chart_flags[1]);
}

// The hub's lectern opens the bestiary through its interaction script.
TEST_F(BestiaryTest, TheHubsLecternOpensTheBestiary) {
    const char hub[] = "stages/handmade/hub.xml";
    const char lectern[] = "actors/misc/bestiary-lectern.xml";
    const char script[] = "scripts/interactions/bestiary.nut";
    for (const char* file : {hub, lectern, script}) {
        ui_test::UIServices::Files()[file] = ProjectResource(file);
        ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
    }
    DataManager& data = DataManager::GetProgramInstance();
    EXPECT_STREQ(lectern, data.GetNodeValue(hub, "ACTOR", "bestiary_lectern", "type"));
    EXPECT_STREQ(script, data.GetNodeValueAt(lectern, "INTERACTIONS", 0, "interaction_0_external_script"));
    data.UnloadDatabaseByName(hub);
    data.UnloadDatabaseByName(lectern);
    ASSERT_TRUE(Screen::Preload(&screen_));
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("BestiaryLectern");
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(scripts.ExecString(vm, (ui_test::UIServices::Files()[script] + "\nOnInteraction(0, 0);\n").c_str()));
    scripts.DestroyVM(vm);
    EXPECT_TRUE(ScreenManager::Instance().IsScreenInStack(&screen_));
}

}  // namespace
}  // namespace bestiary_test
