// The cheats screen in process on the project's UI file and item and affix tables of the test's
// own: the type lists sorted by display name under their filter pairs, the level and rarity
// buttons, the switches reaching the settings cache (cinema mode with the UI and the wall
// culler), the camera smoothing box, the behaviour check boxes with "all_beh", the item and affix
// that "gen_i" and "gen_a" make, and the actions that need a living player doing nothing
// without one.
#include "game/screens/screen_cheats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/ai_behavior.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/services/game_settings.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/wall_culler_module.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace cheats_test {
namespace {

// Display names out of id order; two perks, two trinket affixes.
constexpr const char* kAffixes =
    "<root>"
    "<array id=\"SHARP\"><node id=\"info\" name=\"Sharp\" slot=\"WEAPON\"/></array>"
    "<array id=\"LUCKY\"><node id=\"info\" name=\"Lucky\" slot=\"GLOBAL\"/></array>"
    "<array id=\"GLOW\"><node id=\"info\" name=\"Glow\" slot=\"TRINKET\"/></array>"
    "<array id=\"BRAVE\"><node id=\"info\" name=\"Brave\" slot=\"GLOBAL\"/></array>"
    "<array id=\"SPARK\"><node id=\"info\" name=\"Spark\" slot=\"TRINKET\"/></array>"
    "<array id=\"THICK\"><node id=\"info\" name=\"Armoured\" slot=\"TORSO\"/></array>"
    "</root>";

constexpr const char* kItemTypes =
    "<root>"
    "<array id=\"TRINKET\"><node id=\"info\" name=\"Trinket\" slot=\"TRINKET\"/></array>"
    "<array id=\"CAP\"><node id=\"info\" name=\"Cap\" slot=\"HEAD\"/></array>"
    "<array id=\"AXE\"><node id=\"info\" name=\"Axe\" slot=\"WEAPON\"/></array>"
    "</root>";

class NamedBehavior : public AIBehavior {
public:
    explicit NamedBehavior(const char* name) : AIBehavior(name) {}
    AIBehavior* Clone() const override { return new NamedBehavior(*this); }
};

int32_t g_control_held = 0;
int AnswerKeyState(int key) { return key == 17 ? g_control_held : 0; }

class CheatsTest : public game_screens_test::GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Cheats"});
        if (HasFatalFailure()) return;
        g_control_held = 0;
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, AnswerKeyState);
        ui_test::UIServices::Files()["game_settings.xml"] =
            "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\"></array></root>";
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        ui_test::UIServices::Files()[AffixType::kFile] = kAffixes;
        ui_test::UIServices::Files()[ItemType::kFile] = kItemTypes;
        ItemDatabase::Instance().LoadAffixTypes();
        ItemDatabase::Instance().LoadItemTypes();
        owns_behaviors_ = AIBehavior::GetAIBehaviorCount() == 0;
        if (owns_behaviors_) {
            AIBehavior::RegisterAIBehavior(new NamedBehavior("wander"));
            AIBehavior::RegisterAIBehavior(new NamedBehavior("chase"));
        }
        ScreenCheats::all_behaviors_on = true;
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("draw_ui", true);
    }

    void TearDown() override {
        GloomkinGame::Instance().wall_culler->SetEnabled(true);
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("draw_ui", true);
        ScreenCheats::all_behaviors_on = true;
        if (owns_behaviors_) AIBehavior::ClearAIBehaviors();
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        for (const char* file : {AffixType::kFile, ItemType::kFile, "game_settings.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
        }
        GameSettings::Instance().DeleteCache();
        GameScreenTest::TearDown();
    }

    void Open() {
        ASSERT_TRUE(Screen::Preload(&screen_));
        screen_.OnEnter();
    }

    static GloomkinSettingsCache& Cache() { return *GetGloomkinSettingsCache(); }

    std::string Text(const char* name) {
        return ScreenManager::Instance().GetCompText(Comp(&screen_, name), "(none)").c_str();
    }
    void SetText(const char* name, const char* text) {
        ScreenManager::Instance().SetCompText(Comp(&screen_, name), "%s", text);
    }
    bool Ticked(const char* name) { return ScreenManager::Instance().GetCheckboxValue(Comp(&screen_, name), false); }
    void SetTicked(const char* name, bool on) { ScreenManager::Instance().SetCheckboxValue(Comp(&screen_, name), on); }

    // A click as the user makes it: a box that toggles itself turns over first.
    void ClickAsUser(const char* name) {
        UIComp* comp = Comp(&screen_, name);
        if (!comp) return;
        comp->OnClick(nullptr);
        screen_.OnClick(comp);
    }

    // The list's lines as "id:text".
    std::vector<std::string> Lines(const char* name) {
        std::vector<std::string> lines;
        auto* list = static_cast<UICompDropDownList*>(Comp(&screen_, name));
        for (int i = 0; list && i < list->GetLineCount(); i++) {
            lines.push_back(std::string(list->GetLine(i)->id.c_str()) + ":" + list->GetLine(i)->text.c_str());
        }
        return lines;
    }

    ScreenCheats screen_;
    bool owns_behaviors_ = false;
};

TEST_F(CheatsTest, TheTypeListsAreSortedByDisplayNameAndTheFilterPairKeepsOneTicked) {
    Open();
    EXPECT_EQ((std::vector<std::string>{"AXE:Axe", "CAP:Cap", "TRINKET:Trinket"}), Lines("items"));
    EXPECT_EQ((std::vector<std::string>{"THICK:Armoured", "BRAVE:Brave", "GLOW:Glow", "LUCKY:Lucky", "SHARP:Sharp",
                                        "SPARK:Spark"}),
              Lines("affixes"));
    const std::vector<std::string> without_perks = {"THICK:Armoured", "GLOW:Glow", "SHARP:Sharp", "SPARK:Spark"};
    const std::vector<std::string> only_perks = {"BRAVE:Brave", "LUCKY:Lucky"};
    const std::vector<std::string> all = {"THICK:Armoured", "BRAVE:Brave", "GLOW:Glow",
                                          "LUCKY:Lucky",    "SHARP:Sharp", "SPARK:Spark"};
    const struct {
        const char* click;
        bool perks, others;
        std::vector<std::string> lines;
    } steps[] = {
        // Unticking the perks ticks the others (already ticked) and lists only the others.
        {"cb_perks_affixes", false, true, without_perks},
        // Unticking the others now ticks the perks again.
        {"cb_others_affixes", true, false, only_perks},
        // Ticking a box touches no partner.
        {"cb_others_affixes", true, true, all},
        {"cb_others_affixes", true, false, only_perks},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        ClickAsUser(step.click);
        EXPECT_EQ(step.perks, Ticked("cb_perks_affixes"));
        EXPECT_EQ(step.others, Ticked("cb_others_affixes"));
        EXPECT_EQ(step.lines, Lines("affixes"));
    }
    // The item filters refill only the affix list; the items keep their lines.
    ClickAsUser("cb_others_items");
    EXPECT_FALSE(Ticked("cb_others_items"));
    EXPECT_TRUE(Ticked("cb_perks_items"));
    EXPECT_EQ(3u, Lines("items").size());
}

TEST_F(CheatsTest, PlusAndMinusStepTheLevelByOneOrTenWithControlAndNeverBelowOne) {
    Open();
    const struct {
        const char* shown;
        const char* click;
        bool control;
        const char* result;
    } rows[] = {
        {"1", "minus", false, "1"},  {"25", "minus", true, "15"}, {"", "plus", false, "1"},
        {"5", "minus", true, "1"},   {"7", "plus", true, "17"},   {"abc", "plus", false, "1"},
        {"3", "minus", false, "2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.shown) + " " + row.click);
        SetText("lvl", row.shown);
        g_control_held = row.control ? 1 : 0;
        ClickAsUser(row.click);
        EXPECT_EQ(row.result, Text("lvl"));
    }
}

TEST_F(CheatsTest, RarityCyclesThroughTheFourAndAnyOtherTextTurnsToNone) {
    Open();
    const struct {
        const char* shown;
        const char* result;
    } rows[] = {
        {"RARITY_COMMON", "RARITY_RARE"}, {"RARITY_RARE", "RARITY_EPIC"},   {"RARITY_EPIC", "RARITY_LEGENDARY"},
        {"RARITY_LEGENDARY", "RARITY_COMMON"}, {"rare", "NONE"}, {"NONE", "NONE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        SetText("rarity", row.shown);
        ClickAsUser("rarity");
        EXPECT_EQ(row.result, Text("rarity"));
    }
}

TEST_F(CheatsTest, TheSwitchesReachTheSettingsCacheAndCinemaHidesTheUIAndStopsTheWallCuller) {
    Open();
    // Both aim-assist boxes start ticked, like their switches; enemy coins too.
    EXPECT_TRUE(Ticked("autoaim"));
    EXPECT_TRUE(Ticked("autoaim_offscreen"));
    EXPECT_TRUE(Ticked("enemy_coins"));
    EXPECT_FALSE(Ticked("godmode"));
    EXPECT_FALSE(Ticked("cinema"));
    const struct {
        const char* box;
        bool GloomkinSettingsCache::*field;
    } rows[] = {
        {"godmode", &GloomkinSettingsCache::god_mode},
        {"enemy_coins", &GloomkinSettingsCache::enemy_coins},
        {"autoaim", &GloomkinSettingsCache::auto_aim},
        {"autoaim_offscreen", &GloomkinSettingsCache::auto_aim_onscreen_only},
        {"cinema", &GloomkinSettingsCache::cinema_mode},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        for (int click = 0; click < 2; click++) {
            ClickAsUser(row.box);
            EXPECT_EQ(Ticked(row.box), Cache().*row.field);
        }
    }
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    GloomkinModuleWallCuller* culler = GloomkinGame::Instance().wall_culler;
    ClickAsUser("cinema");
    EXPECT_TRUE(Cache().cinema_mode);
    EXPECT_FALSE(settings.GetKeyValueBoolean("draw_ui", true));
    EXPECT_FALSE(culler->IsEnabled());
    ClickAsUser("cinema");
    EXPECT_FALSE(Cache().cinema_mode);
    EXPECT_TRUE(settings.GetKeyValueBoolean("draw_ui", false));
    EXPECT_TRUE(culler->IsEnabled());
}

TEST_F(CheatsTest, TheCameraSmoothingIsShownOnEntryAndReadOnLeave) {
    Cache().camera_blend_rate = 2.5f;
    Open();
    EXPECT_EQ("2.500", Text("cam_lerp"));
    const struct {
        const char* typed;
        float rate;
    } rows[] = {{"0.25", 0.25f}, {"", 1.0f}, {"3", 3.0f}, {"x", 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        SetText("cam_lerp", row.typed);
        screen_.OnLeave();
        EXPECT_FLOAT_EQ(row.rate, Cache().camera_blend_rate);
    }
}

TEST_F(CheatsTest, EachBehaviourHasATickedBoxWhoseClicksAndAllBehSetTheSwitches) {
    if (!owns_behaviors_) GTEST_SKIP() << "behaviours registered by another test";
    Open();
    ASSERT_EQ(2, screen_.behavior_checkboxes.Count());
    UIComp* aligner = Comp(&screen_, "behalign");
    for (const char* name : {"wander", "chase"}) {
        SCOPED_TRACE(name);
        UIComp* box = Comp(&screen_, name);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(UICOMP_CHECKBOX, box->type);
        EXPECT_TRUE(Ticked(name));
        EXPECT_EQ(name, Text(name));
        EXPECT_FALSE(box->save_to_ui_xml);
        EXPECT_EQ(aligner, box->parent);
    }
    KeyValueStore& switches = Cache().behavior_switches;
    ClickAsUser("chase");
    EXPECT_FALSE(switches.GetKeyValueBoolean("chase", true));
    EXPECT_EQ(nullptr, switches.FindKeyValueBoolean("wander"));
    ClickAsUser("chase");
    EXPECT_TRUE(switches.GetKeyValueBoolean("chase", false));
    // The flag starts on: the first press switches everything off, the second on again.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        ClickAsUser("all_beh");
        for (const char* name : {"wander", "chase"}) {
            EXPECT_EQ(on, Ticked(name)) << name;
            EXPECT_EQ(on, switches.GetKeyValueBoolean(name, !on)) << name;
        }
    }
}

TEST_F(CheatsTest, AGeneratedTrinketGetsExactlyOneTrinketAffixAndOtherItemsNone) {
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        GloomkinGame::Instance().random.Seed(seed);
        GXItem* trinket = ScreenCheats::MakeItem("TRINKET", 5);
        ASSERT_NE(nullptr, trinket);
        ASSERT_EQ(1, trinket->affixes.Count());
        const GXItemAffix* affix = trinket->affixes[0];
        ASSERT_NE(nullptr, affix->affix_type);
        EXPECT_EQ(ITEM_SLOT_TRINKET, affix->affix_type->slot);
        EXPECT_EQ(1, affix->level);
        EXPECT_EQ(RARITY_COMMON, affix->rarity);
        delete trinket;
    }
    GXItem* cap = ScreenCheats::MakeItem("CAP", 7);
    ASSERT_NE(nullptr, cap);
    EXPECT_EQ(7, cap->level);
    EXPECT_EQ(0, cap->affixes.Count());
    delete cap;
    EXPECT_EQ(nullptr, ScreenCheats::MakeItem("NO_SUCH_ITEM", 1));
}

TEST_F(CheatsTest, AGeneratedAffixTakesTheLevelAndRarityItsSlotAllows) {
    const struct {
        const char* id;
        int32_t level, rarity;
        int32_t used_level, used_rarity;
    } rows[] = {
        {"LUCKY", 9, RARITY_EPIC, 1, RARITY_EPIC},     {"LUCKY", 9, RARITY_NONE, 1, RARITY_COMMON},
        {"BRAVE", 3, RARITY_LEGENDARY, 1, RARITY_LEGENDARY}, {"GLOW", 9, RARITY_EPIC, 1, RARITY_COMMON},
        {"SHARP", 7, RARITY_EPIC, 7, RARITY_COMMON},   {"THICK", 0, RARITY_RARE, 0, RARITY_COMMON},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.id) + " " + std::to_string(row.rarity));
        GXItemAffix* affix = ScreenCheats::MakeAffix(row.id, row.level, row.rarity);
        ASSERT_NE(nullptr, affix);
        ASSERT_NE(nullptr, affix->affix_type);
        EXPECT_STREQ(row.id, affix->affix_type->id);
        EXPECT_EQ(row.used_level, affix->level);
        EXPECT_EQ(row.used_rarity, affix->rarity);
        delete affix;
    }
    EXPECT_EQ(nullptr, ScreenCheats::MakeAffix("NO_SUCH_AFFIX", 1, 1));
}

TEST_F(CheatsTest, WithoutALivingPlayerTheSpawnsMakeNothing) {
    test_support::ClearMessages();
    Open();
    ASSERT_EQ(nullptr, GloomkinGame::Instance().players.GetFirstLivingPlayer());
    auto* items = static_cast<UICompDropDownList*>(Comp(&screen_, "items"));
    auto* affixes = static_cast<UICompDropDownList*>(Comp(&screen_, "affixes"));
    items->SetSelectedIndex(0);
    affixes->SetSelectedIndex(0);
    const int32_t next_uid = ItemDatabase::Instance().next_item_uid;
    for (const char* click : {"gen_i", "gen_a", "mega_items", "heal"}) {
        SCOPED_TRACE(click);
        EXPECT_TRUE(Click(&screen_, click));
    }
    // No item was made (each takes the next uid), and neither the screen nor a click reported
    // anything.
    EXPECT_EQ(next_uid, ItemDatabase::Instance().next_item_uid);
    EXPECT_EQ(std::vector<std::string>{}, test_support::Texts(test_support::MessageKind::kPopup));
    // A name the screen does not know is not its click.
    EXPECT_FALSE(Click(&screen_, "no_such_button"));
}

}  // namespace
}  // namespace cheats_test
