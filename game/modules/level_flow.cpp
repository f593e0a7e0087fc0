// The level sequence of the current quest: the start of each level, the level-complete signal,
// the wait for the players' exit animations and the saved quest in the profile.
#include "game/modules/level_flow.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/profile.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_image.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "game/modules/world_state_base.h"
#include "tools/debug/crash_info.h"

namespace {

const char kSavedQuestArray[] = "saved_quest";
const char kSavedQuestNode[] = "current";

// Seconds a level-complete signal waits before the outcome, and the longest wait for the
// players' exit animations.
const float kCompletionDelay = 0.1f;
const float kMaxExitAnimationWait = 3.0f;

bool FileExists(const String& path) {
    return !path.IsEmpty() && dr && dr->fs && dr->fs->DR_FileSystem_FileExists &&
           dr->fs->DR_FileSystem_FileExists(path.c_str());
}

void DebugPrint(const char* format, int32_t a, int32_t b) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, a, b);
}

// Shows the quest's loading background on the loading screen's "bg" image.
void ShowLoadingBackground(const char* bitmap_name) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return;
    dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(bitmap_name, 0);
    Screen* screen = Screen::GetScreen("LoadingStage");
    if (UICompImage* image = screen ? dynamic_cast<UICompImage*>(screen->GetComp("bg")) : nullptr) {
        image->SetBitmap(bitmap);
    }
    // The image holds a reference of its own.
    if (bitmap && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

void RemoveSavedQuest() {
    if (Profile* profile = Profile::GetCurrent()) profile->RemoveArray(kSavedQuestArray);
}

}  // namespace

void LevelFlow::FillHealingBag() {
    GameSettings& settings = GameSettings::Instance();
    ShuffleBagEntry no_healing;
    no_healing.id = 0;
    no_healing.name = "no_healing";
    ShuffleBagEntry yes_healing;
    yes_healing.id = 1;
    yes_healing.name = "yes_healing";
    healing_bag.Add(settings.GetInt("CHANCE_NO_HEALING", 2), no_healing);
    healing_bag.Add(settings.GetInt("CHANCE_YES_HEALING", 2), yes_healing);
}

void LevelFlow::ClearQuest() {
    current_quest = nullptr;
    previous_tutorial = false;
}

void LevelFlow::SetQuest(Quest* quest) {
    current_quest = quest;
    GenerateNetwork(quest);
}

void LevelFlow::GenerateNetwork(Quest* quest) {
    if (GloomkinModuleQuestStructure* network = Network()) network->GenerateNetwork(quest);
}

GloomkinModuleQuestStructure* LevelFlow::Network() const { return game ? game->quest_structure : nullptr; }

void LevelFlow::ResetLevels() {
    next_level = kNextLevelUnset;
    LevelGenerator::Get().ResetInstructions();
    if (current_quest) current_quest->current_level = 0;
}

void LevelFlow::StartLevel() {
    GloomkinModuleQuestStructure* network = Network();
    if (!game || !network) return;
    int32_t level = GetQuestCurrentLevel();
    // A continued quest whose saved level lies past its network plays the network's last level.
    const LevelInstructions* last = network->GetLastLevel();
    if (last && last->node_index < level && current_quest && current_quest->resumed) {
        level = last->node_index;
        current_quest->current_level = level;
    }
    previous_tutorial = tutorial;
    tutorial = false;
    if (next_level == kQuestComplete) {
        game->CompleteQuest(current_quest, completion_value);
        return;
    }
    if (game->world_state) game->world_state->SaveWorldState();
    if (current_quest && !current_quest->loading_background.IsEmpty()) {
        ShowLoadingBackground(current_quest->loading_background.c_str());
    }
    LevelInstructions* node = network->GetLevel(level);
    if (!node) {
        // The quest cannot go on without its level: it ends here (the saved quest is dropped,
        // so a continue does not land here again) and the players go back to the hub.
        if (dr && dr->DR_Log) dr->DR_Log(1, "Level %d of the quest has no instructions; returning to the hub.", level);
        EndQuest();
        game->ReturnToHub(false);
        return;
    }
    LevelInstructions instructions = *node;
    CrashInfoGeneration generation;
    generation.seed = GetQuestSeed();
    generation.kind = instructions.mode;
    // The chosen layout's file is the stage to enter when the record names no stage of its own.
    const String layout_file = instructions.layout ? instructions.layout->path : String();
    generation.layout = layout_file.IsEmpty() ? instructions.stage_path.c_str() : layout_file.c_str();
    game->current_biome_file = instructions.biome ? instructions.biome->file : GloomkinGame::GetCurrentBiomeFile();
    generation.biome = game->current_biome_file.c_str();
    CrashInfo::Instance().SetLastGeneration(generation);

    if (!FileExists(instructions.stage_path)) {
        if (FileExists(layout_file)) {
            // The chosen layout is entered through the generation script, which pastes it.
            node->mode = LEVEL_MODE_LAYOUT;
            instructions.mode = LEVEL_MODE_LAYOUT;
        } else {
            // The level's own record becomes procedural: the generation asks for it again.
            node->mode = LEVEL_MODE_PROCEDURAL;
            instructions.mode = LEVEL_MODE_PROCEDURAL;
        }
    }
    String path;
    if (instructions.mode == LEVEL_MODE_HANDMADE) {
        tutorial = strstr(instructions.stage_path.c_str(), "tutorial") != nullptr;
        LevelGenerator::Get().SetInstructions(instructions);
        path = instructions.stage_path;
    } else {
        // The script builds the stage through the GenerateLevel script function.
        path = kGenerationScript;
    }
    CobaltfernFramework::Instance().LoadStageWithLoadingScreen(path.c_str());
    if (Profile* profile = Profile::GetCurrent()) profile->AddToStat("LevelStarted", 1);
    next_level = kQuestComplete;
}

void LevelFlow::SignalLevelComplete(SOActor* exit, int32_t value) {
    if (game) game->players.ReviveDeadPlayers();
    if (exit) {
        SOActor* root = SOActor::GetRootOwner(exit);
        if (!root) root = exit;
        const char* exit_stage = root->key_values.GetKeyValueStage("exit_stage", nullptr);
        if (!exit_stage) exit_stage = root->key_values.GetKeyValueString("exit_stage", nullptr);
        if (exit_stage && exit_stage[0]) {
            CobaltfernFramework::Instance().LoadStageWithLoadingScreen(exit_stage);
            return;
        }
        next_level = root->key_values.GetKeyValueInteger("next_level_id", kQuestComplete);
    } else if (GloomkinModuleQuestStructure* network = Network()) {
        if (const LevelInstructions* node = network->GetLevel(GetQuestCurrentLevel())) {
            // A level without an exit leads to one of its next levels, drawn from the quest's seed
            // and the level, so the same quest takes the same road.
            const int count = node->next_levels.Count();
            MersenneTwister draw;
            draw.Seed(static_cast<uint32_t>(GetQuestSeed()) * 2654435761u + static_cast<uint32_t>(GetQuestCurrentLevel()));
            next_level = count > 0 ? node->next_levels[static_cast<int>(draw.Next() % static_cast<uint32_t>(count))]->node_index
                                   : kQuestComplete;
        }
    }
    completion_value = value;
    DebugPrint("OnLevelCompleteSignaled, level numbers: %d -> %d", GetQuestCurrentLevel(), next_level);
    completion_delay = 0.0f;
    completion_pending = true;
}

void LevelFlow::AdvanceCompletionDelay(Stage* stage, float dt) {
    if (!completion_pending) return;
    completion_delay += dt;
    if (completion_delay <= kCompletionDelay) return;
    const bool animating = game && game->players.IsExitAnimationRunning();
    if (animating && completion_delay <= kMaxExitAnimationWait) return;
    completion_pending = false;
    completion_delay = 0.0f;
    if (game) game->CompleteLevel(stage, completion_value);
}

void LevelFlow::OnLevelCompleted(Stage* stage) {
    Profile* profile = Profile::GetCurrent();
    if (profile && stage && strstr(stage->filename.c_str(), "tutorial")) profile->SetAcknowledged("tutorial", "done", true);
    if (!current_quest) return;
    DebugPrint("OnLevelCompleted, traveling %d -> %d", current_quest->current_level, next_level);
    current_quest->current_level = next_level;
}

void LevelFlow::SaveCurrentQuest() {
    Profile* profile = Profile::GetCurrent();
    if (current_quest && profile) SaveQuestToProfile(current_quest, profile, kSavedQuestArray, kSavedQuestNode);
}

bool LevelFlow::ContinueSavedQuest() {
    next_level = kNextLevelUnset;
    Quest* world_quest = nullptr;
    const bool loaded = LoadQuestFromProfile(&saved_quest, Profile::GetCurrent(), kSavedQuestArray, kSavedQuestNode);
    if (loaded && game && game->world_state) world_quest = game->world_state->GetQuestByWorldIndex(saved_quest);
    if (!world_quest) {
        // Nothing to continue: the saved record is dropped so the next continue does not fail
        // again, and no quest is current.
        if (dr && dr->DR_Log) {
            if (loaded) {
                dr->DR_Log(1, "The saved quest names world quest %d, which the world state does not have.",
                           saved_quest.world_index);
            } else {
                dr->DR_Log(1, "There is no saved quest to continue.");
            }
        }
        RemoveSavedQuest();
        current_quest = nullptr;
        GenerateNetwork(nullptr);
        return false;
    }
    world_quest->current_level = saved_quest.current_level;
    if (saved_quest.seed != world_quest->seed && GloomkinGame::IsDeveloperMode() && dr && dr->DR_Log) {
        dr->DR_Log(2, "Saved quest different from world quest %d vs %d , index %d", saved_quest.seed, world_quest->seed,
                   saved_quest.world_index);
    }
    current_quest = world_quest;
    current_quest->resumed = true;
    GenerateNetwork(current_quest);
    return true;
}

void LevelFlow::EndQuest() {
    next_level = kNextLevelUnset;
    LevelGenerator::Get().ResetInstructions();
    if (current_quest) current_quest->current_level = 0;
    current_quest = nullptr;
    RemoveSavedQuest();
    ProfileServicesSaveProfiles();
}

bool LevelFlow::GenerateLevel(Stage* stage) {
    if (!game || !stage) return false;
    LevelInstructions copy = LevelGenerator::Get().current;
    if (current_quest && Network()) {
        if (const LevelInstructions* node = Network()->GetLevel(GetQuestCurrentLevel())) copy = *node;
    }
    LevelGenerator::Get().GenerateAndEnter(stage, copy);
    return true;
}

void LevelFlow::CheckTargetKilled(SOActor* actor) {
    if (game && actor && actor->tags.ContainsTag("REVENGE_TARGET")) game->OnTargetKilled(actor);
}

int32_t LevelFlow::GetQuestCurrentLevel() const { return current_quest ? current_quest->current_level : 0; }

int32_t LevelFlow::GetQuestLevelCount() const {
    // Level numbers are the nodes' indices, as in the level-start banner's "level n of count".
    const GloomkinModuleQuestStructure* network = Network();
    int32_t highest = -1;
    for (int i = 0; network && i < network->nodes.Count(); i++) {
        if (network->nodes[i]->level_number > highest) highest = network->nodes[i]->level_number;
    }
    return highest + 1;
}

int32_t LevelFlow::GetQuestSeed() const { return current_quest ? current_quest->GetSeed() : 0; }

String LevelFlow::GetLevelSourceName() const {
    const LevelInstructions& current = LevelGenerator::Get().current;
    if (current.mode == LEVEL_MODE_PROCEDURAL) return String("procedural");
    if (current.mode == LEVEL_MODE_HANDMADE && !current.stage_path.IsEmpty()) return current.stage_path;
    return String("notset");
}

bool LevelFlow::IsTutorialDone() {
    const Profile* profile = Profile::GetCurrent();
    return profile && profile->IsAcknowledged("tutorial", "done");
}

String LevelFlow::BuildLevelIconText(const LevelInstructions* instructions, bool all) {
    String text;
    if (!instructions) return text;
    // The location kinds in order of first appearance, with their counts.
    int32_t order[TIP_TYPE_MAX];
    int32_t counts[TIP_TYPE_MAX] = {};
    int32_t kinds = 0;
    Array<int32_t> locations;
    instructions->GetPrefabLocations(&locations);
    for (int i = 0; i < locations.Count(); i++) {
        const int32_t type = locations[i];
        if (type < 0 || type >= TIP_TYPE_MAX) continue;
        if (counts[type]++ == 0) order[kinds++] = type;
    }
    for (int i = 0; i < kinds; i++) {
        const int32_t type = order[i];
        const char* icon = GetTipTypeIconName(type);
        if (!icon) continue;
        if (all) {
            for (int n = 0; n < counts[type]; n++) text.AppendFormat("|img src='%s' scale=0.4|", icon);
            continue;
        }
        switch (type) {
            case TIP_TYPE_GRAVES:
            case TIP_TYPE_EXIT:
            case TIP_TYPE_STAIRS:
            case TIP_TYPE_BOSS_ROOM:
            case TIP_TYPE_BLOOD_STONES:
            case TIP_TYPE_CHALLENGE_LEVEL:
                break;
            case TIP_TYPE_PERK:
                if (counts[type] > 1) {
                    text.AppendFormat("|img src='%s' scale=0.4|x%d", icon, counts[type]);
                } else {
                    text.AppendFormat("|img src='%s' scale=0.4|", icon);
                }
                break;
            default:
                text.AppendFormat("|img src='%s' scale=0.4|", icon);
                break;
        }
    }
    return text;
}
