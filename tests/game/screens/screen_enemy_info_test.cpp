// The enemy encyclopedia drawn through the recording graphics: only registered enemy types with
// biomes are listed, bosses and biomes order them, the cells read the type, its leveling array
// and its biomes, texts shrink to their column, the row under the mouse is green, a reload lists
// each type once; and the main menu opens both developer views in developer mode.
#include "game/screens/screen_enemy_info.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/screen_main_menu.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/project_resources.h"
#include "tests/support/recording_graphics.h"

namespace enemy_info_test {
namespace {

float& MouseY() {
    static float y = -1000.0f;
    return y;
}

float AnswerKeyState(int key) { return key == 505 ? MouseY() : 0.0f; }

// The text scale of the last recorded text transform (1 before any).
float TextScale() {
    for (int i = DRI_GetRecordedGraphicsCallCount() - 1; i >= 0; i--) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "SetTextTransform") == 0) return call->values[0];
    }
    return 1.0f;
}

// The fake metrics: 8 units a character at the text scale.
float GetTextWidth(dr_font_t*, const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return 8.0f * TextScale() * static_cast<float>(strlen(text));
}

// One drawn row: its cells joined by "|", and the colour, text scale and wrap width in force
// at its first cell.
struct Row {
    std::string cells;
    float y = 0, red = 1, green = 1, blue = 1, name_scale = 0, name_wrap = 0;
};

// The recorded texts grouped into rows of equal y, in drawing order.
std::vector<Row> DrawnRows() {
    std::vector<Row> rows;
    float red = 1, green = 1, blue = 1, scale = 1, wrap = 0;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        const std::string name = call->name;
        if (name == "SetColor") red = call->values[0], green = call->values[1], blue = call->values[2];
        if (name == "SetTextTransform") scale = call->values[0];
        if (name == "SetTextWrapWidth") wrap = call->values[0];
        if (name != "DrawText") continue;
        if (rows.empty() || rows.back().y != call->values[1]) {
            Row row;
            row.y = call->values[1];
            row.red = red, row.green = green, row.blue = blue, row.name_scale = scale, row.name_wrap = wrap;
            rows.push_back(row);
            rows.back().cells = call->text;
        } else {
            rows.back().cells += "|" + std::string(call->text);
        }
    }
    return rows;
}

std::vector<std::string> Cells(const std::vector<Row>& rows) {
    std::vector<std::string> cells;
    for (const Row& row : rows) cells.push_back(row.cells);
    return cells;
}

struct Enemy {
    std::string file;  // under actors/
    std::string name;
    std::string tags;
    std::string damage;
    std::string keys;  // custom key value nodes
    bool registered;
};

std::string Biomes(const char* text) {
    return std::string("<node id=\"compatible_biomes\" type=\"STRING\" value=\"") + text + "\"/>";
}

class EnemyInfoTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        if (HasFatalFailure()) return;
        ui_test::UIServices::Files()["ui/EnemyInfo.xml"] = ProjectResource("ui/EnemyInfo.xml");
        ASSERT_FALSE(ui_test::UIServices::Files()["ui/EnemyInfo.xml"].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        services_.engine->Set(&dr_api_t::DR_GetKeyStatef, AnswerKeyState);
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_GetTextWidth = GetTextWidth;
        MouseY() = -1000.0f;
        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        saved_tag_boss_ = cache.tag_boss;
        cache.tag_boss = TagRegistry::GetTagById("BOSS");
    }

    void TearDown() override {
        GloomkinGame::Instance().resources.tag_boss = saved_tag_boss_;
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ScreenEnemyInfo::kLevelingFile);
        LevelGenTest::TearDown();
    }

    // The enemy files, the registered ones loaded as types.
    void Enemies(const std::vector<Enemy>& enemies) {
        for (const Enemy& e : enemies) {
            const std::string path = "actors/" + e.file;
            File(path, "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/><node id=\"name\" value=\"" +
                           e.name + "\"/><node id=\"tags\" value=\"" + e.tags + "\"/></array>"
                           "<array id=\"ATTRIBUTES\"><node id=\"damage\" value=\"" + e.damage + "\"/></array>"
                           "<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>"
                           "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/></array>"
                           "<array id=\"CUSTOM_KEY_VALUES\">" + e.keys + "</array></root>");
            if (e.registered) {
                ASSERT_NE(nullptr, ActorType::LoadActorType(path.c_str())) << path;
            }
        }
    }

    // Frames of the screen manager, so that deferred pops take effect.
    static void Frames(int count) {
        for (int i = 0; i < count; i++) ScreenManager::Instance().UpdateScreens(0.05f);
    }

    // The table's rows as the "draw" component draws them (titles not included).
    std::vector<Row> DrawTable() {
        DRI_ResetRecordingGraphics();
        UIComp* draw = screen_.GetComp("draw");
        EXPECT_NE(nullptr, draw);
        if (draw) screen_.OnDrawComp(draw);
        return DrawnRows();
    }

    ScreenEnemyInfo screen_;
    int32_t saved_tag_boss_ = 0;
};

// Bosses, then dungeon, sewers, undervault, palace; not registered, no biomes or outside the
// enemy folder: not listed.
const std::vector<Enemy> kBestiary = {
    {"enemies/rat.xml", "Rat", "", "3", Biomes("sewers"), true},
    {"enemies/ghost.xml", "Ghost", "", "1", Biomes("crypts"), true},
    {"enemies/knight.xml", "Knight", "", "12.5", Biomes("palace,dungeon"), true},
    {"enemies/rat_king.xml", "Rat King", "BOSS", "20", Biomes("sewers"), true},
    {"enemies/warden.xml", "Warden", "BOSS", "30", Biomes("dungeon"), true},
    {"enemies/lurker.xml", "Lurker", "", "2", Biomes("undervault"), true},
    {"enemies/wanderer.xml", "Wanderer", "", "2", "", true},
    {"enemies/unloaded.xml", "Unloaded", "", "2", Biomes("dungeon"), false},
    {"other/bat.xml", "Bat", "", "2", Biomes("dungeon"), true},
};

TEST_F(EnemyInfoTest, OnlyRegisteredEnemiesWithBiomesAreListedBossesFirstThenByBiome) {
    Enemies(kBestiary);
    ASSERT_TRUE(Screen::Preload(&screen_));
    std::vector<std::string> names;
    for (const Row& row : DrawTable()) names.push_back(row.cells.substr(0, row.cells.find('|')));
    EXPECT_EQ((std::vector<std::string>{"Warden", "Rat King", "Knight", "Rat", "Lurker", "Ghost"}), names);
}

TEST_F(EnemyInfoTest, CellsShowDamageThreatsPerLevelAndBiomeMarks) {
    const std::string threat = "<node id=\"threat_value\" type=\"FLOAT\" value=\"1.5\"/>";
    Enemies({
        {"enemies/knight.xml", "Knight", "", "12.5", Biomes("dungeon,palace") + threat, true},
        {"enemies/rat.xml", "Rat", "", "3", Biomes("sewers"), true},
        {"enemies/odd.xml", "100% %s %n odd", "", "0.125", Biomes("undervault"), true},
    });
    // The knight's array: levels 1 and 2 with their threat, level 3 without it, no level 4.
    File(ScreenEnemyInfo::kLevelingFile,
         "<root><array id=\"actors/enemies/knight.xml\"><node id=\"1\" key.FLOAT.threat_value=\"3\"/>"
         "<node id=\"2\" key.FLOAT.threat_value=\"4.50\"/><node id=\"3\" key.FLOAT.damage_multiply=\"2\"/>"
         "</array><array id=\"actors/enemies/odd.xml\"><node id=\"1\" key.FLOAT.threat_value=\"%d\"/></array>"
         "</root>");
    ASSERT_TRUE(Screen::Preload(&screen_));
    EXPECT_EQ((std::vector<std::string>{
                  "Knight|12.50|1.5|3|4.50|||X|||X",
                  "Rat|3.00|0|-|-|-|-||X||",
                  "100% %s %n odd|0.12|0|%d||||||X|",
              }),
              Cells(DrawTable()));
    // The header row: the eleven titles at the titles' centre, each a column further on.
    DRI_ResetRecordingGraphics();
    UIComp* titles = screen_.GetComp("titles");
    ASSERT_NE(nullptr, titles);
    screen_.OnDrawComp(titles);
    EXPECT_EQ((std::vector<std::string>{"Type|Damage|Threat_0|Threat_1|Threat_2|Threat_3|Threat_4|dungeon|sewers|"
                                        "undervault|palace"}),
              Cells(DrawnRows()));
}

TEST_F(EnemyInfoTest, LongNamesShrinkToTheirColumnDownToATenthThenWrap) {
    struct Case {
        const char* name;
        size_t length;
        float factor;  // of the text scale
    } cases[] = {
        {"fits", 10, 1.0f},               // 80 wide in a 130 column
        {"shrinks", 25, 130.0f / 205.0f},  // 200 wide
        {"a tenth at most", 300, 0.1f},
    };
    std::vector<Enemy> enemies;
    for (const Case& c : cases) {
        enemies.push_back({std::string("enemies/") + c.name + ".xml", std::string(c.length, 'n'), "", "1",
                           Biomes("dungeon"), true});
    }
    Enemies(enemies);
    ASSERT_TRUE(Screen::Preload(&screen_));
    UIComp* draw = screen_.GetComp("draw");
    ASSERT_NE(nullptr, draw);
    draw->final_scale = 1.0f;
    const std::vector<Row> rows = DrawTable();
    ASSERT_EQ(3u, rows.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row* row = nullptr;
        // The recorder keeps the first 63 characters of a text.
        const std::string shown(std::min<size_t>(c.length, DRI_RECORDING_TEXT_LENGTH), 'n');
        for (const Row& r : rows) row = r.cells.find(shown + "|") == 0 ? &r : row;
        ASSERT_NE(nullptr, row);
        EXPECT_NEAR(c.factor, row->name_scale, 1e-4f);
        EXPECT_FLOAT_EQ(130.0f, row->name_wrap);
    }
}

TEST_F(EnemyInfoTest, TheRowUnderTheMouseIsLightGreen) {
    Enemies({
        {"enemies/a.xml", "A", "", "1", Biomes("dungeon"), true},
        {"enemies/b.xml", "B", "", "1", Biomes("sewers"), true},
        {"enemies/c.xml", "C", "", "1", Biomes("palace"), true},
    });
    ASSERT_TRUE(Screen::Preload(&screen_));
    UIComp* draw = screen_.GetComp("draw");
    ASSERT_NE(nullptr, draw);
    draw->final_scale = 0.5f;
    float x0, y0;
    draw->GetCenter(&x0, &y0);
    struct Case {
        const char* name;
        float mouse_y;
        std::string green;  // the rows drawn green
    } cases[] = {
        {"on the second row", y0 + 12.0f, "B"},
        {"just inside the first row", y0 - 4.5f, "A"},
        {"just outside the first row", y0 - 5.5f, ""},
        {"below the table", y0 + 100.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseY() = c.mouse_y;
        std::string green;
        for (const Row& row : DrawTable()) {
            const bool light_green = row.red == 0.4f && row.green == 1.0f && row.blue == 0.4f;
            const bool white = row.red == 1.0f && row.green == 1.0f && row.blue == 1.0f;
            EXPECT_TRUE(light_green || white) << row.cells;
            if (light_green) green += row.cells.substr(0, 1);
        }
        EXPECT_EQ(c.green, green);
    }
}

TEST_F(EnemyInfoTest, LoadingTheUIAgainListsEachEnemyOnceAndSizesTheScrollArea) {
    Enemies(kBestiary);
    ASSERT_TRUE(Screen::Preload(&screen_));
    // Every screen's UI unloaded and loaded again, as a reload does.
    Screen::UnloadAllScreens();
    ASSERT_TRUE(Screen::Preload(&screen_));
    EXPECT_EQ(6u, DrawTable().size());
    EXPECT_EQ(6, screen_.enemies.Count());
    UICompTouchField* field = screen_.GetComp<UICompTouchField>("tf");
    UIComp* draw = screen_.GetComp("draw");
    ASSERT_NE(nullptr, field);
    ASSERT_NE(nullptr, draw);
    draw->final_scale = 0.5f;
    ScreenManager::Instance().PushScreen(&screen_, 0);
    EXPECT_GT(draw->final_scale, 0.0f);
    EXPECT_FLOAT_EQ(draw->final_scale * 24.0f * 6.0f + 10.0f, field->content_size[1]);
    // Back leaves the screen.
    screen_.OnBackAction();
    Frames(1);
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
}

}  // namespace
}  // namespace enemy_info_test

namespace game_screens_test {
namespace {

// Both developer views open from the main menu's developer buttons.
class DeveloperViewsTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"MainMenu"});
        UseProfileIndex();
        ASSERT_TRUE(Screen::Preload(&menu_));
    }
    ScreenMainMenu menu_;
};

TEST_F(DeveloperViewsTest, TheMainMenuOpensEachViewByItsDeveloperButton) {
    for (const char* name : {"EnemyInfo", "WeaponInfo"}) {
        SCOPED_TRACE(name);
        StubScreen* view = Stub(name);
        UIComp* button = Comp(&menu_, name);
        ASSERT_NE(nullptr, button);
        EXPECT_NE(nullptr, strstr(button->required_features.c_str(), "DEVELOPER_MODE"));
        EXPECT_TRUE(Click(&menu_, name));
        Frames(1);
        ASSERT_FALSE(StackNames().empty());
        EXPECT_EQ(name, StackNames().back());
        EXPECT_EQ(1, view->entries);
    }
}

}  // namespace
}  // namespace game_screens_test
