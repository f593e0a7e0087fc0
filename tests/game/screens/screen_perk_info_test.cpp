// The perk collection with perks of the test's own: the display order (the default character
// perk, damage groups, required players, forced rarity), the buttons of seen and unseen perks,
// the check boxes and co-op labels they draw, and the item information overlay that follows a
// hovered perk only while the collection is on top and goes when it is covered or left.
#include "game/screens/screen_perk_info.h"

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/screen_script_functions.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_set.h"
#include "game/items/affix_type.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/project_resources.h"

namespace perk_info_test {
namespace {

using game_screens_test::StubScreen;

// The overlay of the test's own: the affix type it was last told to show.
class OverlayScreen : public StubScreen {
public:
    OverlayScreen() : StubScreen("ItemInfo") {}
    void OnScreenPointer(const char* key, void* value) override {
        StubScreen::OnScreenPointer(key, value);
        if (key && strcmp(key, "affix_type") == 0) shown = value;
    }
    void* shown = nullptr;
};

const char kUI[] = "ui/PerkInfo.xml";

// What the perk buttons drew: the check box pictures and the texts.
struct Drawing {
    std::vector<const dr_bitmap_t*> bitmaps;
    std::vector<std::string> texts;
};

Drawing& Drawn() {
    static Drawing drawing;
    return drawing;
}

dr_bitmap_t& FullBox() {
    static dr_bitmap_t bitmap{};
    return bitmap;
}

dr_bitmap_t& EmptyBox() {
    static dr_bitmap_t bitmap{};
    return bitmap;
}

dr_bitmap_t* GetBitmap(const char* name) {
    const std::string text = name ? name : "";
    if (text == "ui/gfx/checkbox-perk-full.png") return &FullBox();
    if (text == "ui/gfx/checkbox-perk-empty.png") return &EmptyBox();
    return nullptr;
}

void DrawBitmapRS(dr_bitmap_t* bitmap, const float*, const float*, const float*, const float*) {
    Drawn().bitmaps.push_back(bitmap);
}

float DrawText(dr_font_t*, const float*, const float*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[256];
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Drawn().texts.push_back(buffer);
    return 0.0f;
}

class PerkInfoTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // Perks for two players or more exist only in the multiplayer product.
        DRI_ReadCommandLineOptions("--features MULTIPLAYER");
        ui_test::UIServices::Files()[kUI] = ProjectResource(kUI);
        ASSERT_FALSE(ui_test::UIServices::Files()[kUI].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        Mappings("<node id=\"COOP_PERK\" text=\"Co-op\"/>");
        StatusEffects();
        services_.graphics->DR_Graphics_GetBitmap = GetBitmap;
        services_.graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        services_.graphics->DR_Graphics_DrawText = DrawText;
        Drawn() = Drawing();
        GloomkinGame& game = GloomkinGame::Instance();
        saved_stats_ = game.stats;
        game.stats = &stats_;
        saved_find_perk_ = game.services.find_perk;
        // The statistics module finds used perks by id through the game's item services.
        game.services.find_perk = [](const char* id) -> const AffixType* {
            return ItemDatabase::Instance().GetAffixType(id);
        };
        saved_font_ = game.resources.font_small;
        game.resources.font_small = reinterpret_cast<dr_font_t*>(&font_storage_);
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        stubs_.clear();
        GloomkinGame& game = GloomkinGame::Instance();
        game.stats = saved_stats_;
        game.services.find_perk = saved_find_perk_;
        game.resources.font_small = saved_font_;
        Drawn() = Drawing();
        DataManager::GetProgramInstance().UnloadDatabaseByName(kUI);
        ui_test::UIServices::Files().erase(kUI);
        ItemsTest::TearDown();
    }

    // The perks of the ids with their attributes (each a GLOBAL perk), then the screen loaded.
    void Load(const std::vector<std::pair<std::string, std::string>>& perks) {
        Screen::UnloadAllScreens();
        ItemDatabase::Instance().Free();
        std::vector<std::pair<std::string, std::string>> types;
        for (const auto& perk : perks) types.push_back({perk.first, "slot=\"GLOBAL\" " + perk.second});
        AffixFile(types);
        ASSERT_TRUE(Screen::Preload(&info_));
    }

    StubScreen* Stub(const char* name) {
        stubs_.push_back(std::make_unique<StubScreen>(name));
        EXPECT_TRUE(Screen::Preload(stubs_.back().get()));
        return stubs_.back().get();
    }

    static void Frames(int count) {
        for (int i = 0; i < count; i++) ScreenManager::Instance().UpdateScreens(0.05f);
    }

    void Enter() {
        ScreenManager::Instance().PushScreen(&info_, 0);
        Frames(1);
    }

    UIComp* Button(const char* id) {
        for (int i = 0; info_.ui_set && i < info_.ui_set->GetComponentCount(); i++) {
            UIComp* comp = info_.ui_set->GetComponent(i);
            const AffixType* perk = static_cast<const AffixType*>(comp->user_pointer);
            const bool perk_button = comp->name.c_str() && strncmp(comp->name.c_str(), "perk_", 5) == 0;
            if (perk_button && perk && strcmp(perk->id, id) == 0) return comp;
        }
        ADD_FAILURE() << "no button for " << id;
        return nullptr;
    }

    // The perk ids of perk_0, perk_1, ... in turn.
    std::vector<std::string> ButtonOrder() {
        std::vector<std::string> ids;
        for (int i = 0;; i++) {
            UIComp* comp = info_.GetComp(("perk_" + std::to_string(i)).c_str());
            if (!comp) break;
            ids.push_back(static_cast<const AffixType*>(comp->user_pointer)->id);
        }
        return ids;
    }

    // What drawing the perk's button draws.
    Drawing Draw(const char* id) {
        Drawn() = Drawing();
        if (UIComp* button = Button(id)) info_.OnDrawComp(button);
        return Drawn();
    }

    static bool InOverlays(Screen* screen) { return ScreenManager::Instance().IsScreenInOverlayStack(screen); }

    GloomkinModuleStats stats_;
    GloomkinModuleStats* saved_stats_ = nullptr;
    const AffixType* (*saved_find_perk_)(const char* id) = nullptr;
    dr_font_t* saved_font_ = nullptr;
    int font_storage_ = 0;
    std::vector<std::unique_ptr<StubScreen>> stubs_;
    OverlayScreen overlay_;
    ScreenPerkInfo info_;
};

TEST_F(PerkInfoTest, PerksStandInDisplayOrder) {
    // In file order; the damage groups: PSYCHIC 8, COLD 6 (the SLOW effect resists as COLD),
    // POISON 2 (the POISONED effect), FIRE 1, none 0. Among the COLD ones one player comes before
    // two, and at one player the lower forced rarity first.
    const std::vector<std::pair<std::string, std::string>> perks = {
        {"PLAIN", ""},
        {"FIRE_CAP", "require_capability=\"DAMAGE_TYPE_FIRE\""},
        {"COLD_2P", "damage_type=\"COLD\" require_min_players=\"2\""},
        {"DEF", "require_capability=\"DAMAGE_TYPE_FIRE\""},
        {"SLOW_CAP",
         "require_capability=\"STATUS_EFFECT_SLOW\" force_rarity=\"RARITY_RARE\" require_min_players=\"1\""},
        {"PSY", "damage_type=\"PSYCHIC\""},
        {"COLD_EPIC", "damage_type=\"COLD\" force_rarity=\"RARITY_EPIC\" require_min_players=\"1\""},
        {"POISON_EFFECT", "require_capability=\"STATUS_EFFECT_POISONED\""},
        {"COLD_CAP", "require_capability=\"DAMAGE_TYPE_COLD\" require_min_players=\"1\""},
    };
    const struct {
        const char* setting;  // DEFAULT_CHARACTER_PERK; null: no setting
        std::vector<std::string> order;
    } rows[] = {
        {"DEF",
         {"DEF", "PSY", "COLD_CAP", "SLOW_CAP", "COLD_EPIC", "COLD_2P", "POISON_EFFECT", "FIRE_CAP", "PLAIN"}},
        {nullptr,
         {"PSY", "COLD_CAP", "SLOW_CAP", "COLD_EPIC", "COLD_2P", "POISON_EFFECT", "FIRE_CAP", "DEF", "PLAIN"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting ? row.setting : "no setting");
        Settings(row.setting ? std::string("<node id=\"DEFAULT_CHARACTER_PERK\" value=\"") + row.setting + "\"/>" : "");
        Load(perks);
        Enter();
        EXPECT_EQ(row.order, ButtonOrder());
        ScreenManager::Instance().PopScreen(&info_, false);
        Frames(1);
    }
}

TEST_F(PerkInfoTest, SeenPerksShowTheirIconAndATickOnceTakenOthersThePlaceholder) {
    Load({{"SEEN", ""}, {"TAKEN", ""}, {"UNSEEN", ""}, {"UNSEEN_COOP", "require_min_players=\"2\""},
          {"SEEN_COOP", "require_min_players=\"3\""}});
    ItemDatabase& database = ItemDatabase::Instance();
    for (const char* id : {"SEEN", "TAKEN", "SEEN_COOP"}) stats_.AddSeenPerk(database.GetAffixType(id));
    stats_.AddUsedPerkByName("TAKEN");
    Enter();
    const struct {
        const char* id;
        bool seen;
        const dr_bitmap_t* box;  // null: none
        bool coop;
    } rows[] = {
        {"SEEN", true, &EmptyBox(), false},
        {"TAKEN", true, &FullBox(), false},
        {"UNSEEN", false, nullptr, false},
        {"UNSEEN_COOP", false, nullptr, true},
        {"SEEN_COOP", true, &EmptyBox(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        UIComp* button = Button(row.id);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(row.seen, button->interactive);
        EXPECT_EQ(row.seen, button->active);
        EXPECT_EQ(row.seen ? 1 : 0, button->user_value);
        EXPECT_FALSE(button->save_to_ui_xml);
        const Drawing drawing = Draw(row.id);
        const std::vector<const dr_bitmap_t*> boxes =
            row.box ? std::vector<const dr_bitmap_t*>{row.box} : std::vector<const dr_bitmap_t*>{};
        std::vector<const dr_bitmap_t*> drawn_boxes;
        for (const dr_bitmap_t* bitmap : drawing.bitmaps) {
            if (bitmap == &FullBox() || bitmap == &EmptyBox()) drawn_boxes.push_back(bitmap);
        }
        EXPECT_EQ(boxes, drawn_boxes);
        EXPECT_EQ(row.coop ? std::vector<std::string>{"Co-op"} : std::vector<std::string>{}, drawing.texts);
    }
    // Taking the seen perk once (in any run) fills its box on the next entry.
    ScreenManager::Instance().PopScreen(&info_, false);
    Frames(1);
    stats_.AddUsedPerkByName("SEEN");
    Enter();
    const Drawing drawing = Draw("SEEN");
    ASSERT_FALSE(drawing.bitmaps.empty());
    EXPECT_EQ(&FullBox(), drawing.bitmaps.back());
}

TEST_F(PerkInfoTest, TheOverlayFollowsASeenPerkOnlyWhileOnTopAndGoesWhenCoveredOrLeft) {
    Load({{"SEEN", ""}, {"UNSEEN", ""}});
    stats_.AddSeenPerk(ItemDatabase::Instance().GetAffixType("SEEN"));
    OverlayScreen* overlay = &overlay_;
    ASSERT_TRUE(Screen::Preload(overlay));
    StubScreen* above = Stub("Above");
    Enter();
    UIComp* seen = Button("SEEN");
    UIComp* unseen = Button("UNSEEN");
    ASSERT_TRUE(seen && unseen);

    info_.OnCompHoverEnter(nullptr, unseen);
    EXPECT_FALSE(InOverlays(overlay));
    info_.OnCompHoverEnter(nullptr, seen);
    Frames(20);
    EXPECT_TRUE(InOverlays(overlay));
    EXPECT_EQ(seen, info_.tooltip_owner);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("SEEN"), overlay->shown);

    // Covered: the overlay goes, and hovering does nothing while the other screen is on top.
    ScreenManager::Instance().PushScreen(above, 0);
    Frames(20);
    EXPECT_FALSE(InOverlays(overlay));
    info_.OnCompHoverEnter(nullptr, seen);
    Frames(1);
    EXPECT_FALSE(InOverlays(overlay));
    ScreenManager::Instance().PopScreen(above, false);
    Frames(1);

    // On top again: hovering shows it, leaving the button takes it away.
    info_.OnCompHoverEnter(nullptr, seen);
    EXPECT_TRUE(InOverlays(overlay));
    info_.OnCompHoverLeave(nullptr, seen);
    Frames(20);
    EXPECT_FALSE(InOverlays(overlay));

    // Leaving the screen takes the overlay and the buttons away.
    info_.OnCompHoverEnter(nullptr, seen);
    ScreenManager::Instance().PopScreen(&info_);
    Frames(40);
    EXPECT_FALSE(InOverlays(overlay));
    EXPECT_EQ(nullptr, info_.GetComp("perk_0"));
    EXPECT_EQ(nullptr, info_.tooltip_owner);
}

TEST_F(PerkInfoTest, TheHubsBookOfPerksOpensTheCollection) {
    Load({{"SEEN", ""}});
    const char script[] = "scripts/interactions/perk-collection.nut";
    ui_test::UIServices::Files()[script] = ProjectResource(script);
    SquirrelManager& scripts = SquirrelManager::Instance();
    RegisterScreenScriptFunctions();
    HSQUIRRELVM vm = scripts.CreateVM("PerkInfoTest");
    ASSERT_NE(nullptr, vm);
    EXPECT_TRUE(scripts.ExecFile(vm, script));
    EXPECT_TRUE(scripts.ExecString(vm, "OnInteraction(0, 0);"));
    Frames(1);
    EXPECT_EQ(&info_, ScreenManager::Instance().GetScreenFromTop(0));
    scripts.DestroyVM(vm);
    ui_test::UIServices::Files().erase(script);
    DataManager::GetProgramInstance().UnloadDatabaseByName(script);
}

TEST_F(PerkInfoTest, WithoutPerksTheScreenIsEmpty) {
    Load({});
    Enter();
    EXPECT_TRUE(ButtonOrder().empty());
    EXPECT_FALSE(info_.OnClick(info_.GetComp("title")));
    EXPECT_FALSE(info_.OnEvent(nullptr));
}

}  // namespace
}  // namespace perk_info_test
