// The affixes overview in process on an affix table of the test's own over the six slots, drawn
// through the recording graphics: the counts per slot under the difficulty, booth and player
// filters, the scrolling height, the cells of each row, their colours under the mouse and for the
// damage type and the minimum difficulty, long texts shrunk down to a tenth, and the log of the
// icon files in use.
#include "game/screens/screen_affixes_viewer.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/status_effects.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/recording_graphics.h"

namespace affixes_viewer_test {
namespace {

using game_screens_test::Features;

std::map<std::string, dr_bitmap_t>& Bitmaps() {
    static std::map<std::string, dr_bitmap_t> bitmaps;
    return bitmaps;
}
dr_bitmap_t* LoadBitmap(const char* name, int) {
    if (!name || !*name) return nullptr;
    dr_bitmap_t& bitmap = Bitmaps()[name];
    bitmap.width = bitmap.height = 16;
    return &bitmap;
}
void ReleaseBitmap(dr_bitmap_t*) {}

float& MouseY() {
    static float y = -1000.0f;
    return y;
}
float AnswerKeyState(int key) { return key == 505 ? MouseY() : 0.0f; }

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

// One drawn text with the colour, text scale and wrap width in force.
struct Cell {
    std::string text;
    float x = 0, y = 0, color[3] = {1, 1, 1}, scale = 1, wrap = 0;
};

std::vector<std::vector<Cell>> DrawnRows() {
    std::vector<std::vector<Cell>> rows;
    float color[3] = {1, 1, 1}, scale = 1, wrap = 0;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        const std::string name = call->name;
        if (name == "SetColor" || name == "SetColorWithAlpha") {
            for (int c = 0; c < 3; c++) color[c] = call->values[c];
        }
        if (name == "SetTextTransform") scale = call->values[0];
        if (name == "SetTextWrapWidth") wrap = call->values[0];
        if (name != "DrawText") continue;
        Cell cell;
        cell.text = call->text;
        cell.x = call->values[0];
        cell.y = call->values[1];
        for (int c = 0; c < 3; c++) cell.color[c] = color[c];
        cell.scale = scale;
        cell.wrap = wrap;
        if (rows.empty() || rows.back().front().y != cell.y) rows.emplace_back();
        rows.back().push_back(cell);
    }
    return rows;
}

std::string Joined(const std::vector<Cell>& row) {
    std::string text;
    for (size_t i = 0; i < row.size(); i++) text += (i ? "|" : "") + row[i].text;
    return text;
}

// Eight types over the six slots: a multiplayer-only pair of boots, a torso disabled in booth
// mode, a head with a status effect, a global one naming an unknown status effect, a trinket
// with an icon of the icon folder and a torso whose icon is not loaded (only trinkets and
// globals load theirs).
constexpr const char* kAffixes =
    "<root>"
    "<array id=\"SHARP\"><node id=\"info\" name=\"Sharp\" slot=\"WEAPON\" base_damage=\"5\" damage_type=\"FIRE\" "
    "trigger_on_event=\"DASH\" force_rarity=\"RARITY_EPIC\" difficulty_level_min=\"2\" difficulty_level_max=\"5\" "
    "description=\"Cuts deep.\"/></array>"
    "<array id=\"DULL\"><node id=\"info\" name=\"Dull\" slot=\"WEAPON\" no_leveling=\"1\" "
    "trigger_on_event=\"NOT_A_TRIGGER\" description=\"Blunt.\"/></array>"
    "<array id=\"PLATE\"><node id=\"info\" name=\"Plate\" slot=\"TORSO\" disabled_in_booth_mode=\"1\" "
    "icon=\"items/affix_icons/skull.png\" difficulty_level_min=\"1\" description=\"Heavy.\"/></array>"
    "<array id=\"HOOD\"><node id=\"info\" name=\"Hood\" slot=\"HEAD\" status_effect=\"POISONED\" base_damage=\"3\" "
    "difficulty_level_min=\"-2\" description=\"Toxic.\"/></array>"
    "<array id=\"PAIR\"><node id=\"info\" name=\"Pair\" slot=\"BOOTS\" require_min_players=\"2\" "
    "description=\"Two.\"/></array>"
    "<array id=\"SWIFT\"><node id=\"info\" name=\"Swift\" slot=\"BOOTS\" difficulty_level_min=\"0\" "
    "difficulty_level_max=\"0\" description=\"Fast.\"/></array>"
    "<array id=\"RING\"><node id=\"info\" name=\"Ring\" slot=\"TRINKET\" icon=\"items/affix_icons/ring.png\" "
    "description=\"Shiny.\"/></array>"
    "<array id=\"ODDITY\"><node id=\"info\" name=\"Oddity\" slot=\"GLOBAL\" status_effect=\"NO_SUCH_EFFECT\" "
    "base_damage=\"2\" description=\"Strange.\"/></array>"
    "</root>";

// ODD is no known kind: it is the record an unknown status effect id stands for.
constexpr const char* kStatusEffects =
    "<root><array id=\"a\"><node id=\"POISONED\" resistable_type=\"POISON\"/>"
    "<node id=\"ODD\" resistable_type=\"ACID\"/></array></root>";

class AffixesViewerTest : public game_screens_test::GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Affixes"});
        if (HasFatalFailure()) return;
        dr_graphics_api_t* g = services_.graphics;
        g->DR_Graphics_LoadBitmap = LoadBitmap;
        g->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        DRI_FillRecordingShapeAndTextSlots(g);
        g->DR_Graphics_GetTextWidth = GetTextWidth;
        services_.engine->Set(&dr_api_t::DR_GetKeyStatef, AnswerKeyState);
        services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = levelgen_test::ListMemoryFolder;
        MouseY() = -1000.0f;
        CobaltfernFramework::Instance().RegisterDamageTypes();
        ui_test::UIServices::Files()["status-effects.xml"] = kStatusEffects;
        StatusEffectType::LoadStatusEffects();
        // The icon folder's files in listing order; the .pix source beside them is no icon.
        ui_test::UIServices::Files()["items/affix_icons/ring.png"] = "png";
        ui_test::UIServices::Files()["items/affix_icons/skull.png"] = "png";
        ui_test::UIServices::Files()["items/affix_icons/zz-unused.png"] = "png";
        ui_test::UIServices::Files()[AffixType::kFile] = kAffixes;
        ItemDatabase::Instance().LoadAffixTypes();
    }

    void TearDown() override {
        ItemDatabase::Instance().Free();
        StatusEffectType::ClearStatusEffects();
        DataManager::GetProgramInstance().UnloadDatabaseByName(AffixType::kFile);
        DataManager::GetProgramInstance().UnloadDatabaseByName("status-effects.xml");
        GameScreenTest::TearDown();
        Bitmaps().clear();
    }

    void Open() {
        ASSERT_TRUE(Screen::Preload(&screen_));
        screen_.OnEnter();
    }

    std::string Text(const char* name) {
        return ScreenManager::Instance().GetCompText(Comp(&screen_, name), "(none)").c_str();
    }

    std::string Counts() {
        std::string text;
        for (const char* slot : {"WEAPON", "TORSO", "HEAD", "BOOTS", "TRINKET", "GLOBAL"}) {
            text += (text.empty() ? "" : " ") + Text(("slot_" + std::string(slot)).c_str());
        }
        return text;
    }

    std::vector<std::vector<Cell>> DrawTable() {
        DRI_ResetRecordingGraphics();
        UIComp* draw = Comp(&screen_, "draw");
        if (draw) screen_.OnDrawComp(draw);
        return DrawnRows();
    }

    std::vector<std::string> TableTexts() {
        std::vector<std::string> texts;
        for (const auto& row : DrawTable()) texts.push_back(Joined(row));
        return texts;
    }

    ScreenAffixes screen_;
};

TEST_F(AffixesViewerTest, EntryListsEveryTypeOfEachSlotAndTheCellsReadTheType) {
    Open();
    EXPECT_EQ("any", Text("diff"));
    // The multiplayer pair of boots needs the MULTIPLAYER feature.
    EXPECT_EQ("WEAPON: 2 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1", Counts());
    EXPECT_EQ((std::vector<std::string>{
                  "WEAPON|Sharp|Cuts deep.|Yes|RARITY_EPIC|FIRE|DASH|2|5",
                  "WEAPON|Dull|Blunt.|No|Any|-|-|0|9999999",
                  "TORSO|Plate|Heavy.|Yes|Any|-|-|1|9999999",
                  // The damage type of the status effect, and of kind 0's record for an unknown one.
                  "HEAD|Hood|Toxic.|Yes|Any|POISON|-|-2|9999999",
                  "BOOTS|Swift|Fast.|Yes|Any|-|-|0|0",
                  "TRINKET|Ring|Shiny.|Yes|Any|-|-|0|9999999",
                  "GLOBAL|Oddity|Strange.|Yes|Any|ACID|-|0|9999999",
              }),
              TableTexts());
    // The title row: all ten titles, the last one empty.
    DRI_ResetRecordingGraphics();
    screen_.OnDrawComp(Comp(&screen_, "titles"));
    const auto titles = DrawnRows();
    ASSERT_EQ(1u, titles.size());
    EXPECT_EQ("Slot|Name|Desc|Levels|Rarity|DmgType|Trigger|MinDiff|MaxDiff|", Joined(titles[0]));

    Features().insert("MULTIPLAYER");
    screen_.OnEnter();
    EXPECT_EQ("WEAPON: 2 TORSO: 1 HEAD: 1 BOOTS: 2 TRINKET: 1 GLOBAL: 1", Counts());
    EXPECT_EQ(8u, TableTexts().size());
}

TEST_F(AffixesViewerTest, TheDifficultyFilterKeepsTypesWhoseRangeHoldsIt) {
    Open();
    const struct {
        const char* click;
        const char* diff;
        const char* counts;
    } steps[] = {
        {"diff_minus", "any", "WEAPON: 2 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1"},
        {"diff_plus", "0", "WEAPON: 1 TORSO: 0 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1"},
        {"diff_plus", "1", "WEAPON: 1 TORSO: 1 HEAD: 1 BOOTS: 0 TRINKET: 1 GLOBAL: 1"},
        {"diff_plus", "2", "WEAPON: 2 TORSO: 1 HEAD: 1 BOOTS: 0 TRINKET: 1 GLOBAL: 1"},
        {"diff_minus", "1", "WEAPON: 1 TORSO: 1 HEAD: 1 BOOTS: 0 TRINKET: 1 GLOBAL: 1"},
        {"diff_minus", "0", "WEAPON: 1 TORSO: 0 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1"},
        {"diff_minus", "any", "WEAPON: 2 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1"},
        {"diff_minus", "any", "WEAPON: 2 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.click) + " to " + step.diff);
        // The click is never reported as handled.
        EXPECT_FALSE(game_screens_test::GameScreenTest::Click(&screen_, step.click));
        EXPECT_EQ(step.diff, Text("diff"));
        EXPECT_EQ(step.counts, Counts());
    }
    // The table follows the filter: at 0 the dull weapon, the hood, the swift boots, the ring
    // and the oddity.
    game_screens_test::GameScreenTest::Click(&screen_, "diff_plus");
    std::vector<std::string> names;
    for (const auto& row : DrawTable()) names.push_back(row[1].text);
    EXPECT_EQ((std::vector<std::string>{"Dull", "Hood", "Swift", "Ring", "Oddity"}), names);
}

TEST_F(AffixesViewerTest, BoothModeHidesItsTypesAndTheScrollingHeightFollowsTheRows) {
    Open();
    UIComp* booth = Comp(&screen_, "booth");
    ASSERT_NE(nullptr, booth);
    UIComp* draw = Comp(&screen_, "draw");
    auto* field = screen_.GetComp<UICompTouchField>("tf");
    ASSERT_TRUE(draw && field);
    const float scale = draw->final_scale;
    EXPECT_NEAR(24.0f * 7 * scale + 10.0f, field->content_size[1], 1e-3f);

    ScreenManager::Instance().SetCheckboxValue(booth, true);
    EXPECT_FALSE(screen_.OnClick(booth));
    EXPECT_TRUE(screen_.booth_mode);
    EXPECT_EQ("WEAPON: 2 TORSO: 0 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1", Counts());
    EXPECT_EQ(6u, TableTexts().size());
    EXPECT_NEAR(24.0f * 6 * scale + 10.0f, field->content_size[1], 1e-3f);

    ScreenManager::Instance().SetCheckboxValue(booth, false);
    screen_.OnClick(booth);
    EXPECT_EQ("WEAPON: 2 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 1 GLOBAL: 1", Counts());
}

TEST_F(AffixesViewerTest, TheRowUnderTheMouseIsGreenButItsDamageTypeAndMinimumDifficultyKeepTheirColours) {
    Open();
    UIComp* draw = Comp(&screen_, "draw");
    ASSERT_NE(nullptr, draw);
    draw->final_scale = 1.0f;
    const auto rows = DrawTable();
    ASSERT_EQ(7u, rows.size());
    const float sharp_y = rows[0][0].y, dull_y = rows[1][0].y;
    EXPECT_FLOAT_EQ(24.0f, dull_y - sharp_y);
    float fire[4] = {-1, -1, -1, -1}, grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    GetDamageTypeColor(1, &fire[0], &fire[1], &fire[2], &fire[3]);
    ASSERT_GE(fire[0], 0.0f);

    const struct {
        const char* name;
        float mouse_y;
        int row;
        float row_color[3];
        float damage_color[3];
        float min_color[3];
    } cases[] = {
        // The sharp weapon: FIRE in its colour, a minimum of 2 in white.
        {"hovered weapon", sharp_y + 9.5f, 0, {0.4f, 1.0f, 0.4f}, {fire[0], fire[1], fire[2]}, {1, 1, 1}},
        {"weapon away from the mouse", sharp_y + 10.5f, 0, {1, 1, 1}, {fire[0], fire[1], fire[2]}, {1, 1, 1}},
        // The dull weapon: no damage type of its own (grey), a minimum of 0 in grey.
        {"hovered dull weapon", dull_y - 3.0f, 1, {0.4f, 1.0f, 0.4f}, {grey[0], grey[1], grey[2]}, {0.3f, 0.3f, 0.3f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MouseY() = c.mouse_y;
        const auto drawn = DrawTable();
        ASSERT_EQ(7u, drawn.size());
        const std::vector<Cell>& row = drawn[c.row];
        ASSERT_EQ(9u, row.size());
        for (int column = 0; column < 9; column++) {
            SCOPED_TRACE(column);
            const float* expected = column == 5 ? c.damage_color : column == 7 ? c.min_color : c.row_color;
            for (int k = 0; k < 3; k++) EXPECT_NEAR(expected[k], row[column].color[k], 1e-4f);
        }
    }
    // A minimum below 0 is grey too.
    MouseY() = -1000.0f;
    const auto drawn = DrawTable();
    EXPECT_NEAR(0.3f, drawn[3][7].color[0], 1e-4f);
    EXPECT_EQ("-2", drawn[3][7].text);
}

TEST_F(AffixesViewerTest, LongTextsShrinkToTheirColumnButNeverBelowATenth) {
    const struct {
        const char* name;
        size_t length;
        float factor;
    } cases[] = {
        // At a row scale of one half: the description column holds (300 - 20) / 2 = 140.
        {"fits", 30, 1.0f},                // 120 wide
        {"shrinks", 50, 140.0f / 205.0f},  // 200 wide
        {"a tenth at most", 1000, 0.1f},
    };
    std::string table = "<root>";
    for (const auto& c : cases) {
        table += std::string("<array id=\"") + c.name + "\"><node id=\"info\" name=\"" + c.name +
                 "\" slot=\"WEAPON\" description=\"" + std::string(c.length, 'd') + "\"/></array>";
    }
    ui_test::UIServices::Files()[AffixType::kFile] = table + "</root>";
    ItemDatabase::Instance().Free();
    DataManager::GetProgramInstance().UnloadDatabaseByName(AffixType::kFile);
    ItemDatabase::Instance().LoadAffixTypes();
    Open();
    UIComp* draw = Comp(&screen_, "draw");
    ASSERT_NE(nullptr, draw);
    const float s = 0.5f;
    draw->final_scale = s;
    const auto rows = DrawTable();
    ASSERT_EQ(3u, rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        const Cell& desc = rows[i][2];
        EXPECT_NEAR(cases[i].factor * s, desc.scale, 1e-4f);
        EXPECT_FLOAT_EQ(280.0f * s, desc.wrap);
        // Each column starts its width further on.
        EXPECT_FLOAT_EQ(rows[i][0].x + (100.0f + 170.0f) * s, desc.x);
    }
}

TEST_F(AffixesViewerTest, EntryLogsTheIconFilesInUseThenTheOthersInFileOrder) {
    Open();
    std::vector<std::string> lines;
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kDebugPrint)) {
        if (text.rfind("icon ", 0) == 0) lines.push_back(text);
    }
    EXPECT_EQ((std::vector<std::string>{
                  "icon in use: items/affix_icons/ring.png",
                  "icon NOT in use: items/affix_icons/skull.png",
                  "icon NOT in use: items/affix_icons/zz-unused.png",
              }),
              lines);
}

}  // namespace
}  // namespace affixes_viewer_test
