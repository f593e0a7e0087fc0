#include "game/modules/gloomkin_game.h"

#include "engine/data/key_value_kinds.h"
#include "framework/actors/damage_info.h"
#include "framework/flow/program_info.h"
#include "framework/screens/screen_manager.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_modules.h"
#include "tools/debug/crash_info.h"

namespace {

// Built when the program is loaded; its destruction is registered for the process's exit.
GloomkinGame game;

}  // namespace

GloomkinGame& GloomkinGame::Instance() { return game; }

template <typename M, typename... Args>
M* GloomkinGame::AddModule(M** slot, Args... args) {
    M* module = new M(args...);
    *slot = module;
    modules.Add(module);
    return module;
}

GloomkinGame::GloomkinGame() {
    int* ids[kButtonCount] = {
        &g_game_buttons.move,     &g_game_buttons.up,          &g_game_buttons.down,      &g_game_buttons.left,
        &g_game_buttons.right,    &g_game_buttons.use,         &g_game_buttons.dash,      &g_game_buttons.attack_1,
        &g_game_buttons.attack_2, &g_game_buttons.attack_3,    &g_game_buttons.pause,     &g_game_buttons.map,
        &g_game_buttons.overlay_map, &g_game_buttons.inventory, &g_game_buttons.complete, &g_game_buttons.report_issue,
    };
    for (int i = 0; i < kButtonCount; i++) button_ids[i] = ids[i];
    button_id_count = kButtonCount;

    AddModule(&stats);
    AddModule(&wall_culler);
    AddModule(&actor_cache);
    AddModule(&world_state);
    AddModule(&world_gen, world_state);
    AddModule(&minimap);
    AddModule(&loot);
    AddModule(&story_util);
    AddModule(&story_gen);
    AddModule(&challenge);
    AddModule(&fog_of_war);
    AddModule(&hub_manager);
    AddModule(&achievements);
    AddModule(&quest_structure);
    // The character-name generator's generator is made here, between the quest structure and
    // the new-game module; it receives no hooks.
    name_generator = new RandomGenerator;
    AddModule(&new_game);
    AddModule(&tutorial_manager);
    AddModule(&vibrator);
}

GloomkinGame::~GloomkinGame() {
    for (int i = 0; i < modules.Count(); i++) delete modules[i];
    modules.Clear();
    delete name_generator;
    name_generator = nullptr;
}

// ---- Operations with a module hook. ----

void GloomkinGame::OnProfileCreated() {
    // stand-in(saves): the saved loadouts are cleared here once they exist.
    CallHook(&GloomkinModule::OnProfileCreated);
}

void GloomkinGame::OnProfileActivated(KeyValueStore* values) {
    CallHook(&GloomkinModule::OnProfileSelected, values);
}

void GloomkinGame::CollectLocalizedTexts() {
    CallHook(&GloomkinModule::OnGatherLocalizationStrings);
}

void GloomkinGame::StartGame(Stage* stage) {
    CallHook(&GloomkinModule::OnGameStart, stage);
}

void GloomkinGame::OnStageScreenHook(Screen* screen) {
    CallHook(&GloomkinModule::OnStageScreenUILoaded, screen);
}

void GloomkinGame::OnStageLoaded(Stage* stage) {
    CallHook(&GloomkinModule::OnStageLoaded, stage);
}

void GloomkinGame::OnStageScreenUpdated(Stage* stage, float dt) {
    CallHook(&GloomkinModule::OnStageUpdated, stage, dt);
}

void GloomkinGame::OnStageUpdate(Stage* stage, float dt) {
    CallHook(&GloomkinModule::OnStageUpdate, stage, dt);
}

void GloomkinGame::OnActorKilled(SOActor* actor) {
    CallHook(&GloomkinModule::OnActorKilled, actor);
}

void GloomkinGame::OnActorDeathAnimationFinished(SOActor* actor) {
    CallHook(&GloomkinModule::OnActorDeathFinished, actor);
}

void GloomkinGame::Init() {
    // The camera reads its settings.
    camera.OnGameStart();
    CallHook(&GloomkinModule::OnInit);
    if (ProgramInfo::ProductFeatureExists("CRASH_CATCHER")) CrashInfo::Instance().Activate();
}

void GloomkinGame::DrawBeforeOverlay(Stage* stage, SOCamera* camera_object) {
    CallHook(&GloomkinModule::OnStageDraw, stage, camera_object);
}

void GloomkinGame::OnActorGameStart(SOActor* actor) {
    CallHook(&GloomkinModule::OnActorGameStart, actor);
}

void GloomkinGame::OnStageScreenLeft(Screen* screen, Stage* stage) {
    quest_started_here = false;
    CallHook(&GloomkinModule::OnStageLeave, screen, stage);
}

void GloomkinGame::OnStageCommand(Command* command) {
    if (!command) return;
    CallHook(&GloomkinModule::OnCommandWord, &command->command_word);
}

bool GloomkinGame::DrawStageScreenComponent(UIComp* comp) {
    bool drawn = false;
    for (int i = 0; i < modules.Count(); i++) drawn = modules[i]->OnDrawComponent(comp);
    return drawn;
}

void GloomkinGame::OnCameraUpdate(Screen* screen, Stage* stage, SOCamera* camera_object) {
    CallHook(&GloomkinModule::OnStageViewSetup, screen, stage, camera_object);
    // Then the camera starts on the stage and chooses its mode.
    camera.OnStageViewSetup(stage);
}

void GloomkinGame::OnStageScreenUpdate(Stage* stage, Screen* screen, float dt) {
    // The camera runs its frame first.
    camera.Update(stage, dt);
    CallHook(&GloomkinModule::OnStageScreenUpdate, stage, screen, dt);
}

void GloomkinGame::Shutdown() {
    CallHook(&GloomkinModule::OnShutdown);
    // The crash information records a clean end.
    CrashInfo::Instance().MarkCleanExit();
}

void GloomkinGame::OnActorSpawned(SOActor* actor) {
    CallHook(&GloomkinModule::OnActorPlaced, actor);
}

void GloomkinGame::OnInteractionEnded(Interaction* interaction) {
    CallHook(&GloomkinModule::OnInteractionDone, interaction);
}

void GloomkinGame::Update(float* dt) {
    CallHook(&GloomkinModule::OnFrame, dt);
    // The crash information follows the game while screens are up.
    if (ScreenManager::Instance().GetScreenFromTop(0)) CrashInfo::Instance().Update();
}

void GloomkinGame::RefreshUI() {
    CallHook(&GloomkinModule::OnStageScreenUIStarted);
}

void GloomkinGame::CompleteLevel(Stage* stage, int32_t exit_index) {
    CallHook(&GloomkinModule::OnLevelExit, stage, 0, exit_index);
}

void GloomkinGame::FailQuest() {
    CallHook(&GloomkinModule::OnQuestFailed);
}

void GloomkinGame::StartQuest(Quest* quest) {
    CallHook(&GloomkinModule::OnQuestStarted, quest);
}

void GloomkinGame::OnDamage(const DamageInfo& damage) {
    DamageInfo copy = damage;
    CallHook(&GloomkinModule::OnDamage, &copy);
}

void GloomkinGame::CompleteQuest(Quest* quest, int32_t exit_index) {
    CallHook(&GloomkinModule::OnQuestCompleted, quest, exit_index);
}

void GloomkinGame::OnScreenEntered(Screen* screen) {
    CallHook(&GloomkinModule::OnScreenEnter, screen);
}

void GloomkinGame::OnScreenPopped(Screen* screen) {
    CallHook(&GloomkinModule::OnScreenLeave, screen);
}

// ---- Operations without a module hook. ----

// stand-in(game_modules): the HUD is told that the stage was initialised or freed once it exists.
void GloomkinGame::OnStageInitialize(Stage*) {}
void GloomkinGame::OnStageFreed(Stage*) {}
