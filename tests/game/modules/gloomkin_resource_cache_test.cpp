// The game's resource cache over the engine's own bitmap, font, sound, model and effect services
// on in-memory files (the fonts on a fresh res/ folder): its loading bracketed by its debug
// lines, the immunity icons by damage type, the handles kept for files that are missing, the
// game's actor types and effects read from res/ without a warning, and the game's two fonts.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/command_words.h"
#include "engine/core/threading.h"
#include "engine/data/tags.h"
#include "engine/graphics/fonts/font_registry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/ai/actor_ai_obstacle.h"
#include "framework/actors/animation_controllers.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/shader_effect.h"
#include "framework/actors/ai_behavior.h"
#include "framework/services/command_words.h"
#include "framework/services/damage_types.h"
#include "game/ai/actor_ai_breakable.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/ai/actor_ai_player.h"
#include "game/ai/actor_ai_projectile.h"
#include "game/ai/actor_ai_thrown_skull.h"
#include "game/ai/actor_ai_transporter.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/ai_behavior_attack_ballistic.h"
#include "game/ai/ai_behavior_heal.h"
#include "game/ai/ai_behavior_movement.h"
#include "game/ai/ai_behavior_route.h"
#include "game/ai/ai_behavior_targeting.h"
#include "game/modules/gloomkin_resource_cache.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/framework/actors/actor_test_services.h"
#include "tests/project_resources.h"

namespace gloomkin_resource_cache_test {

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '/' || c == '-';
}

// The model, clip, shadow and texture files a text names, in order: "models/", "shadows/" or
// "textures/", then the longest run of name characters (letters, digits, "_./-") that ends in
// ".model", ".anim", ".png" or ".jpg". Scanned by hand: std::regex over the model files is
// slow under the sanitizers.
std::vector<std::string> NamedResourceFiles(const std::string& text) {
    static const char* const kFolders[] = {"models/", "shadows/", "textures/"};
    static const char* const kExtensions[] = {".model", ".anim", ".png", ".jpg"};
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t match_end = std::string::npos;
        for (const char* folder : kFolders) {
            const size_t length = strlen(folder);
            if (text.compare(at, length, folder) != 0) continue;
            const size_t first = at + length;
            size_t run_end = first;
            while (run_end < text.size() && IsNameCharacter(text[run_end])) run_end++;
            // The longest: the last extension that starts one character or more into the run.
            for (size_t dot = run_end; dot > first + 1 && match_end == std::string::npos; dot--) {
                for (const char* extension : kExtensions) {
                    const size_t extension_length = strlen(extension);
                    if (dot - 1 + extension_length <= run_end &&
                        text.compare(dot - 1, extension_length, extension) == 0) {
                        match_end = dot - 1 + extension_length;
                        break;
                    }
                }
            }
            break;
        }
        if (match_end == std::string::npos) {
            at++;
            continue;
        }
        found.push_back(text.substr(at, match_end - at));
        at = match_end;
    }
    return found;
}

using test_support::MessageKind;

const char* const kImmunityIcons[] = {
    "core_game_gfx/immunity-icons/fire.png",      "core_game_gfx/immunity-icons/poison.png",
    "core_game_gfx/immunity-icons/necrotic.png",  "core_game_gfx/immunity-icons/lightning.png",
    "core_game_gfx/immunity-icons/cold.png",
};

// A fresh res/ and documents/ folder with the real file system started on them and put in the
// services table in place of the in-memory files: the font generator looks for a font's glyph
// strip through the file system itself, not through the table.
class RealFiles {
public:
    void Start(test_support::TestEngine* engine) {
        char pattern[] = "/tmp/rcache-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        res = root_ + "/res";
        documents_ = root_ + "/documents";
        ASSERT_EQ(mkdir(res.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(documents_.c_str(), 0777), 0);
        saved_options_ = DRI_LinuxOptions;
        saved_program_ = DRI_ConfiguredProgram;
        DRI_LinuxOptions.res_dir = res.c_str();
        DRI_LinuxOptions.user_dir = documents_.c_str();
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
        engine->With(&dr_api_t::fs, DRI_FillFileSystemTable);
        started_ = true;
        ASSERT_TRUE(DRI_InitFileSystem());
        DRI_InitUserDirectories();
        DR_FileSystem_AddSearchPath("res://", false);
    }
    void Stop() {
        if (!started_) return;
        DRI_ShutdownFileSystem();
        for (const std::string& path : fs_test::ListToVector(DR_FileSystem_GetSearchPaths()))
            DR_FileSystem_RemoveSearchPath(path.c_str());
        DRI_LinuxOptions = saved_options_;
        DRI_ConfiguredProgram = saved_program_;
        nftw(root_.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
        started_ = false;
    }
    // A project resource copied to the same name in res/.
    void Copy(const std::string& name) {
        const std::string bytes = ProjectResource(name.c_str());
        ASSERT_FALSE(bytes.empty()) << name;
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) fs_test::MakeDirectories(res + "/" + name.substr(0, slash));
        fs_test::WriteNative(res + "/" + name, bytes);
    }

    std::string res;

private:
    static int Remove(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

    bool started_ = false;
    std::string root_, documents_;
    LinuxOptions saved_options_;
    dr_program_t saved_program_;
};

class GloomkinResourceCacheTest : public actor_test::ActorTest {
protected:
    void TearDown() override {
        // Every database asked for (actor types and effects of missing files included) is
        // forgotten with the test.
        for (int i = 0; i < ActorType::GetActorTypeCount(); i++) files_.insert(ActorType::GetActorTypeAt(i)->GetFileName());
        for (ParticleEffect* effect : Effects()) {
            if (effect) files_.insert(effect->file_name.c_str());
        }
        // The cache keeps its references for the process; the test gives back what it took so
        // that the next test finds the engine's tables empty.
        for (dr_sound_t* sound : Sounds()) {
            if (sound) dr->audio->DR_Audio_ReleaseSound(sound);
        }
        for (int i = 0; i < DRI_GetFontSlotCount(); i++) {
            if (dr_font_t* font = DRI_GetFontSlot(i)) {
                CoreMutexLock lock(DRI_CORE_MUTEX_GET_FONT);
                DRI_FONTS_ReleaseFont(font);
            }
        }
        for (int i = 0; i < DR_Graphics_GetNumBitmaps(); i++) {
            if (dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&i)) DRI_FreeBitmap(bitmap);
        }
        // The real file system goes before the services' mutexes.
        real_files_.Stop();
        actor_test::ActorTest::TearDown();
    }

    // Copies project resources into the in-memory res/.
    void UseProjectFiles(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const std::string bytes = ProjectResource(name.c_str());
            ASSERT_FALSE(bytes.empty()) << name;
            ui_test::UIServices::Files()[name] = bytes;
            files_.insert(name);
        }
    }

    std::vector<ParticleEffect*> Effects() const {
        return {cache_.effect_green_bubbling, cache_.effect_ground_pound, cache_.effect_steam,
                cache_.effect_red_mist, cache_.effect_purple_haze, cache_.effect_hub_highlight,
                cache_.effect_paying_bloodstone_birth, cache_.effect_hud_perk_upgrade,
                cache_.effect_challenge_enemy_spawn, cache_.effect_boss_frozen,
                cache_.effect_enemy_shield_repair};
    }

    std::vector<dr_sound_t*> Sounds() const {
        return {cache_.sound_player_dash, cache_.sound_dash_no_charges, cache_.sound_dash_available,
                cache_.sound_dash_added, cache_.sound_head_pickup, cache_.sound_perk_picked,
                cache_.sound_perk_picker_opened, cache_.sound_item_picker_opened,
                cache_.sound_player_spawn_puddle, cache_.sound_boss_intro, cache_.sound_ui_open_screen,
                cache_.sound_ui_close_screen, cache_.sound_ui_dialogue_page_turn,
                cache_.sound_ui_enter_map_screen, cache_.sound_level_exit, cache_.sound_quest_complete,
                cache_.sound_quest_continue, cache_.sound_skull_return, cache_.sound_beam_hit_loop,
                cache_.sound_sell, cache_.sound_announce};
    }

    GloomkinResourceCache cache_;
    RealFiles real_files_;
};

TEST_F(GloomkinResourceCacheTest, LoadBracketsItsWorkBetweenItsStartAndEndDebugLines) {
    test_support::ClearMessages();
    cache_.Load();
    const std::vector<std::string> lines = test_support::NumberedLines();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "debug: RCACHE START");
    EXPECT_EQ(lines.back(), "debug: RCACHE END");
    EXPECT_EQ(test_support::CountTexts("RCACHE START"), 1);
    EXPECT_EQ(test_support::CountTexts("RCACHE END"), 1);
    // The services' own lines fall between the two: the first bitmap is cached in between.
    const auto cached = std::find(lines.begin(), lines.end(), "debug: ..caching bitmap 'ui/gfx/overlay_lowhealth_intense.png'");
    EXPECT_NE(cached, lines.end());
}

TEST_F(GloomkinResourceCacheTest, ImmunityIconsByDamageType) {
    UseProjectFiles({std::begin(kImmunityIcons), std::end(kImmunityIcons)});
    cache_.Load();
    struct Case {
        int32_t damage_type;
        const char* icon;  // null: no icon
    } cases[] = {
        {1, kImmunityIcons[0]}, {2, kImmunityIcons[1]}, {4, kImmunityIcons[2]}, {5, kImmunityIcons[3]},
        {6, kImmunityIcons[4]}, {0, nullptr},           {3, nullptr},           {-1, nullptr},
        {7, nullptr},           {1000, nullptr},
    };
    std::set<dr_bitmap_t*> icons;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage_type);
        dr_bitmap_t* icon = cache_.GetImmunityIcon(c.damage_type);
        if (!c.icon) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_STREQ(icon->name, c.icon);
        EXPECT_EQ(icon->pixel_width, 12);
        EXPECT_EQ(icon->pixel_height, 12);
        icons.insert(icon);
    }
    EXPECT_EQ(icons.size(), 5u);
    // The damage-type list the framework registers names the same ids.
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
             {1, "FIRE"}, {2, "POISON"}, {3, "ACID"}, {4, "NECROTIC"}, {5, "LIGHTNING"}, {6, "COLD"}}) {
        EXPECT_EQ(FindDamageType(name), id) << name;
    }
}

TEST_F(GloomkinResourceCacheTest, MissingFilesLeaveTheServicesPlaceholdersAndNothingCrashes) {
    // Built with no engine at all, like the game core at program load.
    dr_api_t* services = dr;
    dr = nullptr;
    GloomkinResourceCache* early = new GloomkinResourceCache;
    dr = services;
    EXPECT_EQ(early->tag_player, 0);
    EXPECT_EQ(early->bitmap_cloud_sync, nullptr);
    EXPECT_EQ(early->friend_group_obstacles.group, nullptr);
    delete early;

    cache_.bitmap_circle_perk_spare = reinterpret_cast<dr_bitmap_t*>(0x10);
    cache_.Load();
    // Bitmaps, sounds, types, effects and models: the services' handles under the asked names.
    EXPECT_STREQ(cache_.bitmap_overlay_damage->name, "ui/gfx/overlay_damage.png");
    EXPECT_STREQ(cache_.bitmap_cloud_sync->name, "ui/gfx/cloud_sync.png");
    EXPECT_EQ(cache_.bitmap_circle_perk_spare, nullptr);
    EXPECT_STREQ(cache_.sound_sell->name, "sfx/sell");
    EXPECT_STREQ(cache_.actor_type_player->GetFileName(), "actors/player.xml");
    EXPECT_STREQ(cache_.actor_type_fire_mage->GetFileName(), "actors/enemies/fire-mage.xml");
    ASSERT_NE(cache_.effect_enemy_shield_repair, nullptr);
    EXPECT_EQ(cache_.model_giant_rock, cache_.model_giant_rock_second);
    EXPECT_EQ(cache_.model_giant_rock->references, 0);
    ASSERT_NE(cache_.model_rising_bridge_collider_blocked, nullptr);
    EXPECT_EQ(cache_.model_rising_bridge_collider_blocked->references, 1);
    // Fonts: a slot with no glyphs.
    ASSERT_NE(cache_.font_small, nullptr);
    EXPECT_EQ(cache_.font_small->size, 0);
    // Without a friend-groups file every holder is cleared.
    EXPECT_EQ(cache_.friend_group_players.group, nullptr);
    // Tag ids are the registry's, one per name.
    EXPECT_EQ(cache_.tag_player, TagRegistry::FindTagId("PLAYER"));
    EXPECT_EQ(cache_.tag_enemy_type_support, TagRegistry::FindTagId("ENEMY_TYPE_SUPPORT"));
    EXPECT_NE(cache_.tag_player, cache_.tag_exit);
    EXPECT_GT(cache_.tag_enemy_type_support, 0);

    // The shader effects are looked up apart; none exists here.
    cache_.LoadShaderEffects();
    EXPECT_EQ(cache_.shader_circle_clip, nullptr);
    EXPECT_EQ(cache_.shader_particle_lit_diffuse, nullptr);
}

TEST_F(GloomkinResourceCacheTest, ShaderEffectsAreTheUIEffectsOfTheirNamesAndParticleLitDiffuseOfAnyKind) {
    struct Case {
        const char* name;
        int32_t kind;
        ShaderEffect* GloomkinResourceCache::*field;
        bool cached;
    } cases[] = {
        {"FontBlackShadowOutline", SHADER_EFFECT_UI, &GloomkinResourceCache::shader_font_black_shadow_outline, true},
        {"ParticleLitDiffuse", SHADER_EFFECT_SURFACE_MATERIAL, &GloomkinResourceCache::shader_particle_lit_diffuse, true},
        {"TranslucentMap", SHADER_EFFECT_PLAIN, &GloomkinResourceCache::shader_translucent_map, false},
        {"CirclePerk", SHADER_EFFECT_UI, &GloomkinResourceCache::shader_circle_perk, true},
        {"CircleClip", SHADER_EFFECT_UI, &GloomkinResourceCache::shader_circle_clip, true},
    };
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    for (const Case& c : cases) {
        ShaderEffect* effect = new ShaderEffect(c.name, nullptr);
        effect->kind = c.kind;
        registry.Add(effect);
    }
    cache_.LoadShaderEffects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cache_.*c.field, c.cached ? registry.FindEffect(c.name) : nullptr);
        EXPECT_NE(registry.FindEffect(c.name), nullptr);
    }
    registry.Shutdown();
}

TEST_F(GloomkinResourceCacheTest, TheGamesActorTypesAndEffectsLoadFromResWithoutAWarning) {
    // Every actor type the cache names, loaded at start-up or at first use, with the AI it asks for.
    const struct {
        const char* file;
        const char* ai;
    } types[] = {
        {"actors/player.xml", "Player"},
        {"actors/items/prop.xml", "Null"},
        {"actors/projectiles/skull.xml", "ThrownSkull"},
        {"actors/coin.xml", "Collectible"},
        {"actors/coin_10.xml", "Collectible"},
        {"actors/blood-crystal.xml", "Collectible"},
        {"actors/projectiles/fireball-deflect.xml", "Projectile"},
        {"actors/destroyables/urn-blue.xml", "Breakable"},
        {"actors/items/collectible.xml", "Collectible"},
        {"actors/items/collectible_affix.xml", "Collectible"},
        {"actors/interactive/level-clear-portal.xml", "Null"},
        {"actors/interactive/armor.xml", "Obstacle"},
        {"actors/interactive/chest-common.xml", "Obstacle"},
        {"actors/interactive/potion-red.xml", "Obstacle"},
        {"actors/interactive/potion-full.xml", "Obstacle"},
        {"actors/interactive/chest-treasure.xml", "Obstacle"},
        {"actors/interactive/weapon-rack.xml", "Obstacle"},
        {"actors/interactive/deed.xml", "Obstacle"},
        {"actors/interactive/healing-fountain.xml", "Obstacle"},
        {"actors/interactive/perk-skeleton.xml", "Obstacle"},
        {"actors/interactive/interactive-winch.xml", "Obstacle"},
        {"actors/misc/paying-bloodstone.xml", "Transporter"},
        {"actors/enemies/cleric.xml", "Unit"},
        {"actors/enemies/fire-mage.xml", "Unit"},
    };
    const char* const effects[] = {
        "effects/green-bubbling.xml", "effects/ground-pound.xml",         "effects/steam.xml",
        "effects/red-mist.xml",       "effects/purple-haze.xml",          "effects/hub-hilight.xml",
        "effects/paying-bloodstone-birth.xml", "effects/hud-perk-upgrade.xml", "effects/challenge-enemy-spawn.xml",
        "effects/boss-frozen.xml",    "effects/enemy_shield_repair.xml",
    };
    // The interaction scripts are read with their types: the dropped item's pick-up, the potions'
    // and the fountain's drink.
    std::vector<std::string> names = {"friend-groups.xml", "scripts/interactions/item-pickup.nut",
                                      "actors/interactive/potion.nut", "actors/interactive/healing-fountain.nut"};
    for (const auto& type : types) names.push_back(type.file);
    names.insert(names.end(), std::begin(effects), std::end(effects));
    // The models, clips, shadows and textures the types name, and the textures the models name.
    for (size_t i = 0; i < names.size(); i++) {
        if (names[i].rfind("actors/", 0) != 0 && names[i].rfind("models/", 0) != 0) continue;
        for (const std::string& named : NamedResourceFiles(ProjectResource(names[i].c_str()))) {
            if (std::find(names.begin(), names.end(), named) == names.end()) names.push_back(named);
        }
    }
    UseProjectFiles(names);
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
    // The animation controllers, command words and renderers the program registers for the types' files.
    ActorAnimationController::RegisterFrameworkControllers();
    ActorAnimationController::RegisterGameControllers();
    struct ClearControllers {
        ~ClearControllers() { ActorAnimationController::ClearRegistry(); }
    } clear_controllers;
    if (GetCommandWordId("footstep") == 0) RegisterFrameworkCommandWordTable();
    if (GetCommandWordId("melee_attack") == 0) RegisterGameCommandWordTable();
    GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
    GetActorRendererRegistry().Register(new ActorRendererModel());
    GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
    GetActorRendererRegistry().Register(new ActorRendererUnit("ActorRendererUnit", ACTOR_RENDERER_MODEL));
    GetActorRendererRegistry().Register(new ActorRendererWall("ActorRendererGloomkinWall", ACTOR_RENDERER_MODEL));
    ActorAI::RegisterActorAI(new ActorAINull());
    ActorAI::RegisterActorAI(new ActorAIObstacle());
    ActorAI::RegisterActorAI(new ActorAIPlayer());
    ActorAI::RegisterActorAI(new ActorAIThrownSkull());
    ActorAI::RegisterActorAI(new ActorAIProjectile());
    ActorAI::RegisterActorAI(new ActorAIBreakable());
    ActorAI::RegisterActorAI(new ActorAICollectible());
    ActorAI::RegisterActorAI(new ActorAITransporter());
    ActorAI::RegisterActorAI(new ActorAIUnit());
    // The behaviours the cached enemies (the cleric and the fire mage) name, forgotten with the test.
    struct ClearBehaviours {
        ~ClearBehaviours() { AIBehavior::ClearAIBehaviors(); }
    } clear_behaviours;
    for (AIBehavior* behavior : std::initializer_list<AIBehavior*>{
             new AIBehaviorTargetFinder(), new AIBehaviorTargetFriend(), new AIBehaviorHeal(),
             new AIBehaviorTurnTowardsAttackTarget(), new AIBehaviorWanderAround(), new AIBehaviorAvoidPlayer(),
             new AIBehaviorAvoidTraps(), new AIBehaviorAvoidFriends(), new AIBehaviorAttackBallistic()}) {
        AIBehavior::RegisterAIBehavior(behavior);
    }
    // Interactions name the buttons the game registers at start-up; the registry is put back.
    const ControllerButtons saved_buttons = ControllerButtons::Global();
    struct RestoreButtons {
        const ControllerButtons& saved;
        ~RestoreButtons() { ControllerButtons::Global() = saved; }
    } restore_buttons{saved_buttons};
    if (ControllerButtons::Global().GetButtonIndex("USE") < 0) ControllerButtons::Global().RegisterButton("USE", 0, -1);
    test_support::ClearMessages();

    for (const auto& type : types) {
        SCOPED_TRACE(type.file);
        ActorType* loaded = ActorType::LoadActorType(type.file);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->GetFileName(), type.file);
        ASSERT_NE(loaded->ai, nullptr);
        EXPECT_STREQ(loaded->ai->GetName(), type.ai);
        EXPECT_NE(loaded->attributes.friend_group.group, nullptr);
    }
    for (const char* name : effects) {
        SCOPED_TRACE(name);
        ParticleEffect* effect = ParticleEffectManager::GetEffect(name);
        ASSERT_NE(effect, nullptr);
        int32_t counts[4] = {0, 0, 0, 0};  // UNKNOWN, BITMAP, MODEL, TEXT
        effect->CountParticles(1.0f, counts);
        EXPECT_GT(counts[1], 0);
    }
    EXPECT_EQ(LogCount(""), 0) << testing::PrintToString(test_support::Texts(MessageKind::kLog));
    EXPECT_TRUE(test_support::Texts(MessageKind::kPopup).empty())
        << testing::PrintToString(test_support::Texts(MessageKind::kPopup));
}

TEST_F(GloomkinResourceCacheTest, TheGamesFontsAreInResAndLoad) {
    real_files_.Start(&*services_.engine);
    for (const char* name : {"fonts/small.mft.xml", "fonts/small_strip.png", "fonts/medium.mft.xml",
                             "fonts/medium_strip.png", "friend-groups.xml"}) {
        real_files_.Copy(name);
        files_.insert(name);
    }
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
    cache_.Load();
    struct Case {
        dr_font_t* font;
        const char* name;
    } cases[] = {{cache_.font_small, "fonts/small.mft"}, {cache_.font_medium, "fonts/medium.mft"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.font, nullptr);
        EXPECT_STREQ(c.font->name, c.name);
        EXPECT_GT(c.font->size, 0);
        const dr_font_glyph_t* glyph = dr->graphics->DR_Graphics_GetFontGlyph(c.font, 'A');
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->bitmap.width, 0);
    }
    EXPECT_LT(cache_.font_small->size, cache_.font_medium->size);
    for (const std::string& popup : test_support::Texts(MessageKind::kPopup)) EXPECT_EQ(popup.find("font"), std::string::npos) << popup;
    // The game's three friend groups are held with their ids.
    EXPECT_EQ(cache_.friend_group_players.group, FriendGroup::GetFriendGroup("PLAYERS"));
    EXPECT_EQ(cache_.friend_group_enemies.group_id, 100);
    EXPECT_EQ(cache_.friend_group_obstacles.group, FriendGroup::GetFriendGroup("OBSTACLES"));
    EXPECT_EQ(cache_.friend_group_obstacles.group_id, 1000);
}

}  // namespace gloomkin_resource_cache_test
