// The game's delegate: its name and settings, and the first start-up steps of its game (the
// terrain chunk size, the game settings with the game's cache, the automated time-out, the world
// state and the loot among the game core's modules).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/movement.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/damager_thing.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/decal_type.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/screens/item_info_panel.h"
#include "game/modules/indicator.h"
#include "game/items/affix_type.h"
#include "game/items/damage_rules.h"
#include "game/items/item_function.h"
#include "game/items/item_database.h"
#include "game/items/loot_module.h"
#include "game/items/upgrades.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/saves/world_state.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"

namespace gloomkin_delegate_test {

std::set<std::string> features;
bool FeatureExists(const char* token) { return token && features.count(token) > 0; }

class GloomkinDelegateTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        features.clear();
        ui_test::UIServices::Files()["game_settings.xml"] =
            "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\">"
            "<node id=\"PLAYER_HIT_POINTS\" value=\"250\"/><node id=\"DASH_MAX_CHARGES\" value=\"5\"/>"
            "</array></root>";
    }
    void TearDown() override {
        ActorType::ReleaseAllActorTypes();  // the types the game's start read
        ModelManager::FreeAll();            // and the models its item types named
        GameSettings::Instance().DeleteCache();
        CobaltfernFramework::Instance().settings.Clear();
        services_.Stop();
    }
    ui_test::UIServices services_;
};

TEST_F(GloomkinDelegateTest, SettingsAreTheGamesOwn) {
    GloomkinCobaltfernDelegate game;
    EXPECT_STREQ(game.GetName(), "Gloomkin");
    KeyValueStore settings;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    const int rules_before = framework.extra_profile_overrides.Count();
    game.SetDefaultKeyValues(&settings);
    // The options page's own options are user options a profile may bring back, in range.
    EXPECT_TRUE(framework.IsProfileOverrideAllowed("blood", KEY_VALUE_TYPE_BOOLEAN, "false"));
    EXPECT_TRUE(framework.IsProfileOverrideAllowed("overlay_map_alpha", KEY_VALUE_TYPE_FLOAT, "0.5"));
    EXPECT_FALSE(framework.IsProfileOverrideAllowed("cam_zoom", KEY_VALUE_TYPE_FLOAT, "2"));
    for (int i = framework.extra_profile_overrides.Count() - 1; i >= rules_before; i--) {
        framework.extra_profile_overrides.RemoveAt(i);
    }
    EXPECT_FALSE(settings.GetKeyValueBoolean("force_dash", true));
    EXPECT_TRUE(settings.GetKeyValueBoolean("blood", false));
    EXPECT_FLOAT_EQ(settings.GetKeyValueFloat("overlay_map_alpha", 0.0f), 0.13f);
    EXPECT_FLOAT_EQ(settings.GetKeyValueFloat("virtualcontrols_scale", 0.0f), 0.5f);
    EXPECT_TRUE(settings.GetKeyValueBoolean("vibra", false));
    // The framework's own defaults are not added by the game.
    EXPECT_EQ(settings.FindKeyValue("tutorials"), nullptr);
}

TEST_F(GloomkinDelegateTest, InitGameLoadsTheSettingsAndTheTimeOut) {
    struct Case {
        std::set<std::string> features;
        float timeout;
    } cases[] = {
        {{}, 0.0f},
        {{"TIME_OUT_2_MIN"}, 120000.0f},
        {{"TIME_OUT_4_MIN"}, 240000.0f},
        {{"TIME_OUT_2_MIN", "TIME_OUT_4_MIN"}, 240000.0f},
    };
    for (const Case& c : cases) {
        features = c.features;
        GloomkinCobaltfernDelegate game;
        game.InitGame();
        EXPECT_EQ(game.automated_timeout, c.timeout) << c.features.size();
        EXPECT_EQ(CobaltfernFramework::Instance().settings.GetKeyValueInteger("stage_chunk_terrain_chunk_size", 0), 6);
        auto* cache = dynamic_cast<GloomkinSettingsCache*>(GameSettings::Instance().GetSettingsCache());
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->player_hit_points, 250.0f);
        EXPECT_EQ(cache->dash_max_charges, 5);
        EXPECT_EQ(cache->dash_range, 90.0f);  // missing from the file: the default
        game.ShutdownGame();
        EXPECT_EQ(GameSettings::Instance().GetSettingsCache(), nullptr);
    }
}

// The program wires every hit through the damage rules at the start, and the rules' and the
// item functions' reads of the AIs; the shutdown takes them out again.
TEST_F(GloomkinDelegateTest, InitGameWiresTheDamageRulesAndShutdownUnwiresThem) {
    GloomkinCobaltfernDelegate game;
    ItemInfoPanel::GetArmorBar().width = 0.0f;
    game.InitGame();
    const CombatServices& combat = GetCombatServices();
    const DamageRulesServices& rules = DamageRules::Services();
    const ItemFunctionServices& functions = GXItemFunction::Services();
    const auto slots = [&] {
        return std::vector<bool>{combat.deal_damage != nullptr,
                                 combat.apply_damage != nullptr,
                                 combat.on_enemy_shield_destroyed != nullptr,
                                 combat.on_custom_heal_command != nullptr,
                                 rules.is_player_dashing != nullptr,
                                 rules.is_first_skull_throw != nullptr,
                                 rules.get_skull_throw_origin != nullptr,
                                 rules.unit_never_flinches != nullptr,
                                 rules.alert_unit != nullptr,
                                 functions.set_projectile_values != nullptr,
                                 functions.is_explosive_set_off != nullptr};
    };
    EXPECT_EQ(slots(), std::vector<bool>(11, true));
    // The item cards' shared armour bar has the resource cache's pictures from the start.
    const GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    EXPECT_EQ(ItemInfoPanel::GetArmorBar().foreground, resources.bitmap_player_hp_bar_full);
    EXPECT_EQ(ItemInfoPanel::GetArmorBar().background, resources.bitmap_player_hp_bar_empty);
    EXPECT_FLOAT_EQ(ItemInfoPanel::GetArmorBar().width, 100.0f);
    game.ShutdownGame();
    EXPECT_EQ(slots(), std::vector<bool>(11, false));
}

// The combat tables of the project's content load at the start, with level generation's hooks
// to the game, and are gone after the shutdown.
TEST_F(GloomkinDelegateTest, InitGameLoadsTheCombatTablesOfTheProjectsContent) {
    for (const char* name : {"movements.xml", "status-effects.xml", "status-effect-object-mapping.xml",
                             "damagesounds-settings.xml", "actors/player.xml", "damager-thing-types.xml",
                             "items/affixes.xml", "items/item_types.xml", "models/cube.model", "upgrades.xml"}) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
    }
    ActorType::CreateListLock();
    GloomkinCobaltfernDelegate game;
    game.InitGame();
    ASSERT_NE(Movement::GetMovement("lunge"), nullptr);
    EXPECT_EQ(Movement::GetMovement("dash")->move_dir_type, MOVE_DIR_PRIORITY_CONTROL_DIR);
    EXPECT_EQ(StatusEffectType::GetTypeCount(), 5);
    EXPECT_NE(StatusEffectType::FindByType(STATUS_EFFECT_PREVENT_ACTION)->object, nullptr);
    for (const char* size : {"DEFAULT", "LARGE", "LIQUID"}) {
        EXPECT_NE(DataManager::GetProgramInstance().GetArray("damagesounds-settings.xml", size), nullptr) << size;
    }
    ASSERT_GE(ActorCombat::GetTable().Count(), 1);
    EXPECT_STREQ(ActorCombat::GetTable()[0].type->GetFileName(), "actors/player.xml");
    EXPECT_NE(DamagerThingType::Find("ACID"), nullptr);
    // The affix and perk types and the upgrades they read.
    ASSERT_NE(ItemDatabase::Instance().GetAffixType("PERK_FIRE_NOVA"), nullptr);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixType("PERK_FIRE_NOVA")->trigger_event_kind, 1);  // DASH
    EXPECT_NE(Upgrades::Game().FindDefinition("HEALTH"), nullptr);
    EXPECT_EQ(Upgrades::Game().GetMaxLevel("HEALTH"), 5);
    // The item types, with the default weapon, hat and boots types.
    EXPECT_EQ(ItemDatabase::Instance().GetItemTypeCount(), 16);
    EXPECT_NE(ItemDatabase::Instance().sword_type, nullptr);
    EXPECT_NE(ItemDatabase::Instance().default_hat_type, nullptr);
    EXPECT_NE(ItemDatabase::Instance().no_boots_type, nullptr);
    // Level generation asks the game through its hooks from the start to the shutdown.
    const LevelGenerationHooks& hooks = GetLevelGenerationHooks();
    for (const bool set : {hooks.add_developer_marker != nullptr, hooks.add_text_marker != nullptr,
                           hooks.create_random_treasure != nullptr, hooks.any_player_has_capability != nullptr,
                           hooks.character_seed != nullptr, hooks.is_returning_to_hub != nullptr}) {
        EXPECT_TRUE(set);
    }
    game.ShutdownGame();
    EXPECT_EQ(nullptr, hooks.create_random_treasure);
    EXPECT_EQ(nullptr, hooks.character_seed);
    EXPECT_EQ(DamagerThingType::GetCount(), 0);
    EXPECT_EQ(Movement::GetMovementCount(), 0);
    EXPECT_EQ(StatusEffectType::GetTypeCount(), 0);
    EXPECT_EQ(ActorCombat::GetTable().Count(), 0);
    EXPECT_EQ(ItemDatabase::Instance().GetAffixTypeCount(), 0);
    EXPECT_EQ(ItemDatabase::Instance().GetItemTypeCount(), 0);
    EXPECT_EQ(Upgrades::Game().definitions.Count(), 0);
    ParticleEffectManager::Clear();  // the types' effects, which the framework owns
    ActorType::DestroyListLock();
    for (const char* name : {"movements.xml", "status-effects.xml", "status-effect-object-mapping.xml",
                             "damagesounds-settings.xml", "actors/player.xml", "damager-thing-types.xml",
                             "items/affixes.xml", "items/item_types.xml", "models/cube.model", "upgrades.xml"}) {
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
    }
}

// A screen of the name with nothing on it.
class NamedScreen : public Screen {
public:
    explicit NamedScreen(const char* screen_name) { SetName(screen_name); }
};

// The program's start puts the real world state at its place among the game core's modules,
// with its upgrade table as the game's; a failed run reaches it through the game core (the
// world's day advances and the world is written into the profile); the shutdown takes it out.
TEST_F(GloomkinDelegateTest, InitGameInstallsTheWorldStateThatARunsOutcomeReaches) {
    ui_test::UIServices::Files()["upgrades.xml"] = ProjectResource("upgrades.xml");
    DataManager::GetProgramInstance().UnloadDatabaseByName("upgrades.xml");
    NamedScreen fail("Fail");
    ASSERT_TRUE(Screen::Preload(&fail));
    DMDatabase database;
    Profile profile(&database);
    Profile::SetCurrent(&profile);
    GloomkinGame& core = GloomkinGame::Instance();
    ASSERT_EQ(core.world_state, nullptr);

    GloomkinCobaltfernDelegate game;
    game.InitGame();
    GloomkinModuleWorldState* world = GetWorldState();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(core.modules[GloomkinGame::kWorldStateIndex], world);
    EXPECT_EQ(&Upgrades::Game(), &world->upgrades);
    EXPECT_NE(world->upgrades.FindDefinition("HEALTH"), nullptr);
    const int32_t day = world->GetWorldTime();
    core.FailQuest();
    EXPECT_EQ(day + 1, world->GetWorldTime());
    EXPECT_STREQ(std::to_string(day + 1).c_str(), profile.GetValue("world_state", "ws", "key.INTEGER.WS_TIME"));

    game.ShutdownGame();
    EXPECT_EQ(core.world_state, nullptr);
    EXPECT_EQ(core.modules[GloomkinGame::kWorldStateIndex], nullptr);
    EXPECT_EQ(Upgrades::Game().definitions.Count(), 0);
    ScreenManager& screens = ScreenManager::Instance();
    screens.PopAllScreens(false);
    screens.screen_stack.Clear();
    Profile::SetCurrent(nullptr);
    DataManager::GetProgramInstance().UnloadDatabaseByName("upgrades.xml");
}

// The program's start puts the loot module at its place among the game core's modules before the
// game core starts, so its start-up hook reads the loot bags; the shutdown takes it out.
TEST_F(GloomkinDelegateTest, InitGameInstallsTheLootModuleBeforeTheGameCoreStarts) {
    const char* const kBags = GloomkinModuleLoot::kBagsFile;
    ui_test::UIServices::Files()[kBags] =
        "<?xml version=\"1.0\"?>\n<root><array id=\"item_slot\"><node id=\"weapon\" num=\"2\"/>"
        "<node id=\"boots\" int_id=\"3\"/></array></root>";
    DataManager::GetProgramInstance().UnloadDatabaseByName(kBags);
    GloomkinGame& core = GloomkinGame::Instance();
    ASSERT_EQ(core.loot, nullptr);

    GloomkinCobaltfernDelegate game;
    game.InitGame();
    GloomkinModuleLoot* loot = GetLootModule();
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(core.modules[GloomkinGame::kLootIndex], loot);
    EXPECT_EQ(loot->item_slot.all.Count(), 3);
    game.ShutdownGame();
    EXPECT_EQ(core.loot, nullptr);
    EXPECT_EQ(core.modules[GloomkinGame::kLootIndex], nullptr);
    ui_test::UIServices::Files().erase(kBags);
    DataManager::GetProgramInstance().UnloadDatabaseByName(kBags);
}

// The game's start reads its files in the order of its steps: the game settings, then the
// damager things, the attack visualisations, the movements, the status effects and the combat
// data (its damage sounds first).
TEST_F(GloomkinDelegateTest, InitGameReadsTheGamesFilesInItsOrder) {
    const std::vector<std::string> files = {"game_settings.xml", "damager-thing-types.xml", "viz-infos.xml",
                                            "movements.xml", "status-effects.xml", "damagesounds-settings.xml"};
    for (const std::string& name : files) {
        if (name != "game_settings.xml") ui_test::UIServices::Files()[name] = ProjectResource(name.c_str());
        DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
    }
    std::vector<std::string> opened;
    test_support::MemoryFiles().on_open = [&](const std::string& path, std::unique_lock<std::mutex>&) {
        for (const std::string& name : files) {
            const bool ends_with = path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
            if (ends_with && std::find(opened.begin(), opened.end(), name) == opened.end()) opened.push_back(name);
        }
    };
    ActorType::CreateListLock();
    GloomkinCobaltfernDelegate game;
    game.InitGame();
    test_support::MemoryFiles().on_open = nullptr;
    EXPECT_EQ(opened, files);
    game.ShutdownGame();
    ParticleEffectManager::Clear();
    DecalType::FreeAll();  // the visualisations' decals, which the framework owns
    ActorType::DestroyListLock();
    for (const std::string& name : files) DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
}

}  // namespace gloomkin_delegate_test
