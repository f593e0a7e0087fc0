// The game core's stage-screen messages, its drawing hooks around the stage, its camera set-up
// for a level, the game's graphics presets, its localisable texts and its developer tools.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/stage_validation.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/enemy_spawner.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/player_data_base.h"
#include "game/modules/world_state_base.h"

namespace {

// The touch-control editing components of the "Stage" screen fade to the edit mode's visibility.
void FadeTouchEditComps() {
    Screen* stage_screen = Screen::GetScreen("Stage");
    if (!stage_screen) return;
    const bool editing = VirtualControls::IsEditMode();
    for (const char* name : {"control_shader", "edit_text", "save_controls", "reset_controls"}) {
        if (UIComp* comp = stage_screen->GetComp(name)) ScreenManager::Instance().FadeCompVisible(comp, editing);
    }
}

}  // namespace

float GloomkinGame::GetHudAlpha() const { return std::min(1.0f, std::max(0.0f, 1.0f - exit_time)); }

void GloomkinGame::OnStageScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "EditTouchControls") == 0) {
        VirtualControls::SetEditMode(true);
        FadeTouchEditComps();
    } else if (strcmp(key, "SaveTouchControls") == 0) {
        VirtualControls::SetEditMode(false);
        VirtualControls::SaveCustomPositions();
        FadeTouchEditComps();
    } else if (strcmp(key, "ResetTouchControls") == 0) {
        if (Profile* profile = Profile::GetCurrent()) profile->RemoveArray("CUSTOM_CONTROLS");
        VirtualControls::Reload();
        VirtualControls::SetEditMode(true);
    } else if (strcmp(key, "num_players") == 0) {
        players.ClearSavedPlayerArrays();
        players.SetCount(value && value[0] ? atoi(value) : 1);
    } else if (strcmp(key, "cam_mode") == 0) {
        camera.OnScreenMessage(key, value);
    }
}

void GloomkinGame::DrawBeforeOverlay(Stage* stage, SOCamera* camera_object) {
    CallHook(&GloomkinModule::OnStageDraw, stage, camera_object);
    for (int slot = 0; slot < kMaxPlayers; slot++) {
        PlayerDataBase* data = players.GetLivingPlayer(slot) ? players.GetPlayerData(slot) : nullptr;
        if (data) data->DrawWorld();
    }
    if (wave_time > 0.0f) {
        // The exit wave spreads from where it started.
        hud.Draw(GameHud::kWaveRing);
        hud.DrawExitWave(wave_centre[0], wave_centre[1], wave_centre[2], GetWaveRadius());
    }
    if (services.draw_ai_states) services.draw_ai_states(stage);
    // The attack telegraphs' normal pass (they set and restore their own render states).
    attack_telegraphs.Draw();
}

void GloomkinGame::DrawDebug(Stage* stage) {
    if (services.draw_ai_debug) services.draw_ai_debug(stage);
    if (CobaltfernFramework::Instance().settings.GetKeyValueBoolean("gloomkin_debug_draw", false)) {
        attack_telegraphs.DrawDebug();
    }
}

void GloomkinGame::DrawAfterStage() {
    if (IsCinemaModeOn()) return;
    camera.DrawAfterStage();
    announcements.Draw(GetHudAlpha());
}

void GloomkinGame::OnCameraUpdate(Screen* screen, Stage* stage, SOCamera* camera_object) {
    CallHook(&GloomkinModule::OnStageViewSetup, screen, stage, camera_object);
    if (!stage || stage->stage_editor_open) return;
    SOActor* target = nullptr;
    const bool override_camera = camera.OnStageViewSetup(stage, &target);
    // The boss introduction: its sound, its line, then the camera's focus on it (held for the
    // taunt's length; cleared without a boss).
    if (target && resources.sound_boss_intro) AudioManager::Get().PlaySound(resources.sound_boss_intro, 1.0f, 0.0f, 1.0f);
    taunts.TauntActor(target);
    camera.camera.SetFocus(stage, target);
    if (override_camera) return;
    // The hub without a character opens the character selection, once: the view is set up every
    // frame, and a second push of a stacked screen is refused with a popup.
    ScreenManager& screens = ScreenManager::Instance();
    if (is_hub && !HasSelectedCharacter() && !screens.IsNamedScreenInStack("SkeletonSelect")) {
        screens.PushScreenByName("SkeletonSelect", 0);
    }
}

bool GloomkinGame::HasSelectedCharacter() const { return world_state && world_state->GetCharacterSeed() >= 0; }

void GloomkinGame::ApplyDetailLevel(const char* level) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    KeyValueStore& settings = framework.settings;
    settings.SetKeyValueFloat("render_scale", 1.0f);
    framework.EnableScreenFilter("Noise", false);
    struct Preset {
        const char* level;
        bool bloom, fxaa;
        float render_scale;
        bool leave_actor_decals;
        int32_t particle_detail, shadow_level;
        bool dynamic_shadows;
    };
    const bool medium_shadows_off = ProgramInfo::ProductFeatureExists("DEFAULT_DYNAMIC_SHADOWS_OFF");
    const Preset presets[] = {
        {"HIGH", true, true, 1.0f, true, 0, 4, true},
        {"MEDIUM", false, false, 1.0f, true, 1, medium_shadows_off ? 0 : 2, !medium_shadows_off},
        {"LOW", false, false, 0.65f, false, 2, 0, false},
    };
    static const char* const kParticleDetailNames[] = {"DEFAULT", "MEDIUM", "LOW"};
    bool dynamic_shadows = true;
    for (const Preset& preset : presets) {
        if (!level || strcmp(level, preset.level) != 0) continue;
        framework.EnableScreenFilter("Bloom", preset.bloom);
        framework.EnableScreenFilter("FXAA", preset.fxaa);
        framework.EnableScreenFilter("Vignette", true);
        framework.EnableScreenFilter("Blur", false);
        settings.SetKeyValueFloat("render_scale", preset.render_scale);
        settings.SetKeyValueBoolean("leave_actor_decals", preset.leave_actor_decals);
        settings.SetKeyValueString("particle_effect_detail", kParticleDetailNames[preset.particle_detail]);
        ParticleEffectManager::SetDetailLevel(preset.particle_detail);
        settings.SetKeyValueInteger("dynamic_shadow_detail_level", preset.shadow_level);
        dynamic_shadows = preset.dynamic_shadows;
        break;
    }
    settings.SetKeyValueBoolean("draw_shadows", !dynamic_shadows);
    settings.SetKeyValueBoolean("draw_shadows_dynamic", dynamic_shadows);
}

namespace {

// A node may opt out of the collection ("block_localization" 1 or true).
bool BlocksLocalization(const DMNode* node) {
    const char* block = node->GetValue("block_localization");
    return block && (strcmp(block, "1") == 0 || strcmp(block, "true") == 0 || strcmp(block, "TRUE") == 0);
}

void LocalizeValue(const DMNode* node, const char* key) {
    if (const char* text = node->GetValue(key)) LocalizationManager::Localize(text);
}

// Hands every node of every array of a game database that does not opt out to `collect`; a
// database the content does not have gives nothing (the collection is a developer command and
// a missing database is not its business).
template <typename Collect>
void CollectDatabaseTexts(const char* path, Collect collect) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists || !dr->fs->DR_FileSystem_FileExists(path)) return;
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(path);
    if (!database) return;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        for (int n = 0; n < array->GetNodeCount(); n++) {
            if (!BlocksLocalization(array->GetNodeAt(n))) collect(array->GetNodeAt(n));
        }
    }
}

void CollectDatabaseTexts(const char* path, std::initializer_list<const char*> keys) {
    CollectDatabaseTexts(path, [keys](const DMNode* node) {
        for (const char* key : keys) LocalizeValue(node, key);
    });
}

// Each hand-made stage is read into a stage of its own, which is freed again.
void CollectHandMadeStageTexts() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles("stages/handmade/", "*.*", false);
    if (!files) return;
    for (int i = 0; i < files->count; i++) {
        Stage stage;
        if (stage.Load(files->items[i])) stage.CollectLocalizedStrings(true);
        stage.Free();
    }
    dr->DR_ReleaseStringList(files);
}

}  // namespace

void GloomkinGame::CollectLocalizedTexts() {
    LocalizationManager& localization = LocalizationManager::Instance();
    CollectDatabaseTexts("dialogues.xml", {"text"});
    CollectDatabaseTexts("taunts.xml", {"text"});
    CollectDatabaseTexts("tutorials.xml", {"text", "title"});
    localization.AddNewStringsComment("item type names and descriptions. don't localize strings inside {tags}");
    CollectDatabaseTexts("items/item_types.xml", {"name", "description"});
    localization.AddNewStringsComment(
        "perks and item affixes names and descriptions. don't localize strings inside {tags}");
    CollectDatabaseTexts("items/affixes.xml", [](const DMNode* node) {
        // An affix name is a text of its own only in the GLOBAL and TRINKET slots.
        const char* slot = node->GetValue("slot");
        if (slot && (strcmp(slot, "GLOBAL") == 0 || strcmp(slot, "TRINKET") == 0)) LocalizeValue(node, "name");
        LocalizeValue(node, "description");
    });
    ControllerButtons::Global().CollectButtonLabels();
    CollectHandMadeStageTexts();
    ActorType::CollectLocalizedStrings();
    CallHook(&GloomkinModule::OnGatherLocalizationStrings);
}

void GloomkinGame::ReportIssue(bool capture_stage, const char* title, const char* description, int32_t severity) {
    if (!ProgramInfo::ProductFeatureExists("ISSUE_REPORTER")) return;
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.IsNamedScreenInStack("ReportIssue")) return;
    screens.SendScreenMessageByName("ReportIssue", "CaptureStage", capture_stage ? "true" : "false");
    screens.PushScreenByName("ReportIssue", 0);
    screens.SendScreenMessageByName("ReportIssue", "BugTitle", title ? title : "");
    screens.SendScreenMessageByName("ReportIssue", "BugDesc", description ? description : "");
    char text[16];
    snprintf(text, sizeof(text), "%d", static_cast<int>(severity));
    screens.SendScreenMessageByName("ReportIssue", "BugSeverity", text);
}

void GloomkinGame::DrawRenderableClusterExtras(int32_t render_pass) {
    if (render_pass == 2) {
        // The ground pass. The ground marks of the stage being drawn (the active stage while its
        // renderer is in this pass) go into its ground-level batch, which it draws at the end of
        // the pass; the damager things' sprites, queued afresh, lie over the decals and under the
        // stage-space HUD.
        Stage* stage = Stage::GetActive();
        StageRenderer* renderer =
            stage && stage->renderer && stage->renderer->current_pass == 2 ? stage->renderer : nullptr;
        hud.DrawGroundMarks(renderer, renderer ? stage : nullptr);
        hud.DrawSpriteBatch();
        if (dr && dr->graphics && dr->graphics->DR_Graphics_SetRenderStateValue) {
            dr->graphics->DR_Graphics_SetRenderStateValue(1, 2);
        }
        hud.Draw(GameHud::kStageSpaceLayer);
        if (dr && dr->graphics && dr->graphics->DR_Graphics_SetRenderStateValue) {
            dr->graphics->DR_Graphics_SetRenderStateValue(1, 0);
        }
    }
    if (services.draw_unit_ai_cluster_extras) services.draw_unit_ai_cluster_extras(render_pass);
}

const GloomkinGame::EditorToolText GloomkinGame::kEditorTools[GloomkinGame::kEditorToolCount] = {
    {"GXLayoutValidation", "Validate Layout", "Validates layout."},
    {"GXTestWithGenerator", "Test Generator", "Test layout generator."},
    {"GXTestWithGeneratorMany", "Test Generator Many", "Test layout generator many levels."},
};

int32_t GloomkinGame::OnEditorToolClicked(const char* id) {
    if (!id) return 0;
    if (strcmp(id, "GXLayoutValidation") == 0) {
        if (StageValidation::ValidateLayout(Stage::GetActive(), HasRevengeTargetPlacement)) {
            CobaltfernFramework::Instance().console.Printf(0, "Layout is valid - congrats!");
            return 1;
        }
        return 0;
    }
    int32_t runs = 0;
    if (strcmp(id, "GXTestWithGenerator") == 0) runs = 1;
    else if (strcmp(id, "GXTestWithGeneratorMany") == 0) runs = 100;
    Stage* stage = Stage::GetActive();
    if (!stage) return 0;
    for (int32_t i = 0; i < runs; i++) {
        stage->Initialize(60, 60, false, 2);
        LevelGenerator::Get().macro.Generate(stage, LevelInstructions());
    }
    return runs;
}

Array<EditorTool*> GloomkinGame::GetEditorTools() {
    Array<EditorTool*> tools;
    for (int i = 0; i < kEditorToolCount; i++) {
        EditorTool& tool = editor_tools[i];
        tool.name = kEditorTools[i].id;
        tool.category = 0;
        tool.label = kEditorTools[i].title;
        tool.tooltip_text = kEditorTools[i].description;
        tool.command = kEditorTools[i].id;
        tools.Add(&tool);
    }
    return tools;
}

void GloomkinGame::OnEditorToolClicked(EditorTool* tool) {
    if (tool) OnEditorToolClicked(tool->name.c_str());
}
