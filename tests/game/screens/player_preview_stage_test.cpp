// The player preview on the project's own preview stage: the row the shown players stand in
// for one to four players, switching the shown player, the equipment fallbacks and the weapon's
// animations, dressing from the stored player data at the next update, the camera's distance
// after updates, and the active stage on activation and release with and without the game's
// stage screen and another preview owner in the stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/stage.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/inventory.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "game/screens/player_preview_stage.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace player_preview_stage_test {

class NamedDelegate : public CobaltfernDelegate {
public:
    explicit NamedDelegate(const char* name) : name_(name) {}
    const char* GetName() override { return name_; }

private:
    const char* name_;
};

class NamedScreen : public Screen {
public:
    explicit NamedScreen(const char* screen_name) { SetName(screen_name); }
};

std::string ReadSourceFile(const std::string& path) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The item types: a weapon with its own idle and walk, a helmet, boots, the three fallbacks;
// each prop is an actor of a type named after the item, so a test sees what was put on.
const char* const kItemTypes[][3] = {
    // id, slot, extra info attributes
    {"AXE", "WEAPON", "animation_idle=\"idle_axe\" animation_walk=\"walk_axe\""},
    {"HELMET", "HEAD", ""},
    {"IRON_BOOTS", "BOOTS", ""},
    {"DEFAULT_HAT", "HEAD", ""},
    {"NO_BOOTS", "BOOTS", ""},
    {"SWORD", "WEAPON", "animation_idle=\"idle_sword\" animation_walk=\"walk_sword\""},
};

std::string PropTypeName(const std::string& item_id) { return "actors/test/prop-" + item_id + ".xml"; }

class PlayerPreviewStageTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        GroundTileType::Create("grass");
        for (const char* file : {PlayerPreviewStage::kDefaultStageFile, "stages/biomes/sewers/player-preview.xml"}) {
            const std::string text = ReadSourceFile(std::string("res/") + file);
            ASSERT_FALSE(text.empty()) << file;
            ui_test::UIServices::Files()[file] = text;
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
            stage_files_.push_back(file);
        }
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.AddDelegate(new NamedDelegate("Main"));
        framework.AddDelegate(new NamedDelegate(PlayerPreviewStage::kDelegateName));
        framework.SetActiveDelegate("Main");
        framework.main_stage = &stage_;

        const std::string animations =
            "<array id=\"ANIMATIONS\">"
            "<node id=\"idle\" category=\"idle\" wrap_mode=\"LOOP\" play_on_create=\"true\"/>"
            "<node id=\"walk\" category=\"walk\" wrap_mode=\"LOOP\" play_on_create=\"true\"/>"
            "<node id=\"idle_axe\" category=\"idle\" wrap_mode=\"LOOP\"/>"
            "<node id=\"walk_axe\" category=\"walk\" wrap_mode=\"LOOP\"/>"
            "<node id=\"idle_sword\" category=\"idle\" wrap_mode=\"LOOP\"/>"
            "<node id=\"walk_sword\" category=\"walk\" wrap_mode=\"LOOP\"/></array>";
        File(Inventory::kPlayerActorType, TypeFile("", "", animations));
        GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
        saved_player_type_ = resources.actor_type_player;
        resources.actor_type_player = ActorType::LoadActorType(Inventory::kPlayerActorType);
        Type(PlayerPreviewStage::kFocusActorType);

        std::string items = "<root>";
        for (const auto& item : kItemTypes) {
            Type(PropTypeName(item[0]));
            items += std::string("<array id=\"") + item[0] + "\"><node id=\"info\" slot=\"" + item[1] +
                     "\" player_bone_ids_for_prop=\"bone\" prop_actors=\"" + PropTypeName(item[0]) + "\" " + item[2] +
                     "/></array>";
        }
        File(ItemType::kFile, items + "</root>");
        ASSERT_EQ(6, ItemDatabase::Instance().LoadItemTypes());
    }
    void TearDown() override {
        preview_.Release();
        for (Item* item : items_) delete item;
        items_.clear();
        ScreenManager::Instance().screen_stack.Clear();
        for (Screen* owner : owners_) PlayerPreviewStage::ForgetOwnerScreen(owner);
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        GloomkinGame::Instance().resources.actor_type_player = saved_player_type_;
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.main_stage = nullptr;
        framework.DeleteDelegates();
        for (const std::string& file : stage_files_) {
            ui_test::UIServices::Files().erase(file);
            DataManager::GetProgramInstance().UnloadDatabaseByName(file.c_str());
        }
        GroundTileType::DeleteAll();
        ActorStageTest::TearDown();
    }

    using Item = GXItem;
    Item* NewItem(const char* type_id) {
        Item* item = ItemDatabase::Instance().CreateItem(type_id, 1, -1);
        items_.push_back(item);
        return item;
    }
    // The preview shows the slots in order, the first loaded.
    void Show(const std::vector<int32_t>& slots, const char* biome = nullptr) {
        ASSERT_TRUE(preview_.Load(slots[0], &owner_, biome));
        for (size_t i = 1; i < slots.size(); i++) preview_.AddPlayer(slots[i]);
    }
    int CountPlayerActors() {
        int count = 0;
        for (int i = 0; i < preview_.GetStage()->GetNumActors(); i++) {
            SOActor* actor = preview_.GetStage()->GetActorByIndex(i);
            count += actor && actor->actor_type == GloomkinGame::Instance().resources.actor_type_player;
        }
        return count;
    }
    // The item ids whose props the actor wears, in order.
    static std::vector<std::string> Worn(SOActor* actor) {
        std::vector<std::string> worn;
        for (int i = 0; i < actor->props.Count(); i++) {
            const SOActor* prop = actor->props[i] ? actor->props[i]->actor : nullptr;
            const std::string name = prop && prop->actor_type ? prop->actor_type->GetFileName() : "?";
            const size_t start = name.find("prop-");
            worn.push_back(start == std::string::npos ? name : name.substr(start + 5, name.size() - start - 9));
        }
        return worn;
    }
    static std::string Playing(SOActor* actor, const char* category) {
        ActorAnimationTrack* track = actor->FindPlayingAnimationByCategory(category);
        return track && track->animation ? track->animation->id.c_str() : "(none)";
    }
    // The screen of that name stacked: the program's own when one exists (a name is found
    // once), else one of the test's.
    Screen* StackScreen(const char* name, bool owner) {
        Screen* screen = Screen::FindScreen(name);
        if (!screen) {
            screens_.emplace_back(new NamedScreen(name));
            screen = screens_.back().get();
        }
        if (owner) {
            PlayerPreviewStage::RegisterOwnerScreen(screen);
            owners_.push_back(screen);
        }
        ScreenManager::Instance().screen_stack.Add(screen);
        return screen;
    }

    ActorType* saved_player_type_ = nullptr;
    std::vector<std::string> stage_files_;
    std::vector<Item*> items_;
    std::vector<std::unique_ptr<NamedScreen>> screens_;
    std::vector<Screen*> owners_;
    NamedScreen owner_{"PreviewOwner"};
    PlayerPreviewStage preview_;
};

TEST_F(PlayerPreviewStageTest, ThePlayersStandInARowBeforeTheFocusObjectTurnedToIt) {
    struct Case {
        std::vector<int32_t> slots;
        std::vector<float> y_offsets;  // fy minus the actor's y, in list order
        std::vector<float> angles;
    };
    const Case cases[] = {
        {{0}, {0.0f}, {0.0f}},
        {{0, 1}, {-25.0f, 25.0f}, {-0.2f, 0.2f}},
        {{2, 0, 1}, {-50.0f, 0.0f, 50.0f}, {-0.4f, 0.0f, 0.4f}},
        {{0, 1, 2, 3}, {-75.0f, -25.0f, 25.0f, 75.0f}, {-0.6f, -0.2f, 0.2f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots.size());
        Show(c.slots);
        SOActor* focus = preview_.GetFocusActor();
        ASSERT_NE(nullptr, focus);
        EXPECT_NEAR(0.1f, focus->transform.scale, 1e-6f);
        const float* f = focus->transform.stage_position;
        ASSERT_EQ(static_cast<int>(c.slots.size()), preview_.shown_slots.Count());
        for (size_t i = 0; i < c.slots.size(); i++) {
            SOActor* actor = preview_.FindPlayerActor(c.slots[i]);
            ASSERT_NE(nullptr, actor) << i;
            EXPECT_EQ("p" + std::to_string(c.slots[i]), actor->id.c_str());
            const float* p = actor->transform.stage_position;
            EXPECT_NEAR(f[0] + 90.0f, p[0], 1e-3f) << i;
            EXPECT_NEAR(c.y_offsets[i], f[1] - p[1], 1e-3f) << i;
            EXPECT_NEAR(f[2], p[2], 1e-3f) << i;
            EXPECT_NEAR(c.angles[i], actor->transform.angles[2], 1e-5f) << i;
        }
        EXPECT_EQ(static_cast<int>(c.slots.size()), CountPlayerActors());
    }
}

TEST_F(PlayerPreviewStageTest, SwitchingTheShownPlayerLeavesOneActorOnTheAxis) {
    Show({0}, "sewers");
    EXPECT_NE(nullptr, strstr(preview_.GetStage()->filename.c_str(), "stages/biomes/sewers/player-preview.xml"));
    preview_.AddPlayer(0);   // already shown
    preview_.RemovePlayer(3);  // not shown
    EXPECT_EQ(1, preview_.shown_slots.Count());
    EXPECT_EQ(1, CountPlayerActors());

    preview_.RemovePlayer(0);
    preview_.AddPlayer(2);
    EXPECT_EQ(1, CountPlayerActors());
    EXPECT_EQ(nullptr, preview_.FindPlayerActor(0));
    SOActor* actor = preview_.FindPlayerActor(2);
    ASSERT_NE(nullptr, actor);
    const float* f = preview_.GetFocusActor()->transform.stage_position;
    EXPECT_NEAR(f[0] + 90.0f, actor->transform.stage_position[0], 1e-3f);
    EXPECT_NEAR(f[1], actor->transform.stage_position[1], 1e-3f);
    EXPECT_NEAR(0.0f, actor->transform.angles[2], 1e-6f);
    // "p2" exactly: a longer name does not count.
    actor->id.Assign("p21");
    EXPECT_EQ(nullptr, preview_.FindPlayerActor(2));
}

TEST_F(PlayerPreviewStageTest, ABiomeIdThatIsNoPlainNameShowsTheDefaultStage) {
    for (const char* biome : {"../sewers", "sewers/..", ""}) {
        SCOPED_TRACE(biome);
        Show({0}, biome);
        EXPECT_NE(nullptr, strstr(preview_.GetStage()->filename.c_str(), PlayerPreviewStage::kDefaultStageFile));
    }
}

TEST_F(PlayerPreviewStageTest, MissingKindsGetTheFallbacksAndOnlyAWeaponSwitchesTheAnimations) {
    struct Case {
        const char* name;
        std::vector<const char*> items;  // nullptr: an item without a type
        std::vector<std::string> worn;
        const char* idle;
        const char* walk;
    };
    const Case cases[] = {
        {"nothing", {}, {"DEFAULT_HAT", "NO_BOOTS", "SWORD"}, "idle", "walk"},
        {"a helmet", {"HELMET"}, {"HELMET", "NO_BOOTS", "SWORD"}, "idle", "walk"},
        {"axe and boots", {"IRON_BOOTS", "AXE"}, {"IRON_BOOTS", "AXE", "DEFAULT_HAT"}, "idle_axe", "walk_axe"},
        {"all three", {"AXE", "HELMET", "IRON_BOOTS"}, {"AXE", "HELMET", "IRON_BOOTS"}, "idle_axe", "walk_axe"},
        {"an untyped item", {nullptr, "HELMET"}, {"HELMET", "NO_BOOTS", "SWORD"}, "idle", "walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show({1});
        Array<GXItem*> equipped;
        for (const char* id : c.items) {
            GXItem* item = id ? NewItem(id) : new GXItem;
            if (!id) items_.push_back(item);
            equipped.Add(item);
        }
        SOActor* actor = preview_.FindPlayerActor(1);
        ASSERT_NE(nullptr, actor);
        Stage* before = Stage::GetActive();
        preview_.DressPlayer(1, equipped);
        EXPECT_EQ(c.worn, Worn(actor));
        EXPECT_EQ(c.idle, Playing(actor, "idle"));
        EXPECT_EQ(c.walk, Playing(actor, "walk"));
        EXPECT_EQ(before, Stage::GetActive());
        // Dressed again: the props are replaced, not added.
        preview_.DressPlayer(1, equipped);
        EXPECT_EQ(c.worn, Worn(actor));
    }
}

TEST_F(PlayerPreviewStageTest, AnUpdateDressesFromTheStoredDataAndTheCameraSettlesAtTwoHundred) {
    ScopedWorldState world;
    PlayerData* stored = world->GetWorldPlayerData(0);
    ASSERT_NE(nullptr, stored);
    stored->inventory.slots[ITEM_SLOT_HEAD] = ItemDatabase::Instance().CreateItem("HELMET", 1, -1);
    Show({0});
    const float loaded = preview_.distance;
    ASSERT_FLOAT_EQ(loaded, preview_.target_distance);
    EXPECT_FALSE(preview_.dressed);

    preview_.Update(0.016f);
    EXPECT_TRUE(preview_.dressed);
    EXPECT_EQ((std::vector<std::string>{"HELMET", "NO_BOOTS", "SWORD"}), Worn(preview_.FindPlayerActor(0)));
    EXPECT_NEAR(loaded, preview_.distance, 1e-3f) << "the first step eases toward the loaded distance";
    EXPECT_FLOAT_EQ(200.0f, preview_.target_distance);
    preview_.Update(0.016f);
    EXPECT_NEAR(loaded * 0.8f + 200.0f * 0.2f, preview_.distance, 1e-2f);
    EXPECT_EQ(&stage_, Stage::GetActive());

    // A player added later is dressed at the next update.
    preview_.AddPlayer(1);
    EXPECT_FALSE(preview_.dressed);
    preview_.Update(0.016f);
    EXPECT_EQ((std::vector<std::string>{"DEFAULT_HAT", "NO_BOOTS", "SWORD"}), Worn(preview_.FindPlayerActor(1)));
    preview_.Release();
}

TEST_F(PlayerPreviewStageTest, ActivationMakesThePreviewStageActiveOnlyOutsideARun) {
    for (bool in_run : {false, true}) {
        SCOPED_TRACE(in_run);
        ScreenManager::Instance().screen_stack.Clear();
        if (in_run) StackScreen("Stage", false);
        Show({0});
        preview_.Update(0.016f);
        ASSERT_TRUE(preview_.dressed);
        preview_.Activate();
        EXPECT_FALSE(preview_.dressed);
        EXPECT_EQ(in_run ? &stage_ : preview_.GetStage(), Stage::GetActive());
        Stage::SetActive(&stage_);
    }
}

TEST_F(PlayerPreviewStageTest, ReleaseRestoresTheGameStageUnlessAnotherOwnerIsStacked) {
    struct Case {
        const char* name;
        bool stage_screen;
        bool other_owner;
        bool restored;
    };
    const Case cases[] = {
        {"in a run", true, false, true},
        {"in a run under another owner", true, true, false},
        {"outside a run", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenManager::Instance().screen_stack.Clear();
        if (c.stage_screen) StackScreen("Stage", false);
        if (c.other_owner) StackScreen("OtherOwner", true);
        ScreenManager::Instance().screen_stack.Add(&owner_);
        Stage game_stage;
        Stage::SetActive(&game_stage);
        Show({0, 1});
        preview_.Release();
        EXPECT_EQ(nullptr, preview_.GetStage());
        EXPECT_EQ(0, preview_.shown_slots.Count());
        EXPECT_FALSE(preview_.dressed);
        EXPECT_EQ(c.restored ? &game_stage : &stage_, Stage::GetActive());
        Stage::SetActive(&stage_);
    }
}

}  // namespace player_preview_stage_test
