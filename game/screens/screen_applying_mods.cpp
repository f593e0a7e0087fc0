// The modal progress screen "ApplyingMods": after the set of mounted mods changed it reloads the
// game data in steps, one every 0.3 s, then tells the screen below "Reloaded" and runs the mods'
// start scripts.
#include "game/screens/screen_applying_mods.h"

#include <string.h>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/flow/mod_manager.h"
#include "framework/render/shader_effect.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "game/screens/screen_mods.h"

namespace {

const int kEscapeKey = 27;

const char* const kStepTexts[ScreenApplyingMods::kLastStep + 1] = {
    "Applying mods....",      "Reloading databases...",     "Reloading models...",
    "Reloading actor types...", "Reloading bitmaps...",      "Reloading shaders...",
    "Reloading Miscellaneous...", "Reloading UIs...",         "Done.",
};

void ReloadDatabases() {
    const char* active = Timeline::GetActiveTimelineName();
    const String timeline(active ? active : "");
    Timeline::Unload();
    DataManager::GetProgramInstance().ReloadModified();
    if (!timeline.IsEmpty()) Timeline::SetActiveTimeline(timeline.c_str());
}

// Every model read again from its file (a mounted mod may now hold it), in the manager's order.
void ReadModelsAgain() {
    for (int i = 0; i < ModelManager::GetModelCount(); i++) {
        Model* model = ModelManager::GetModelAt(i);
        if (!model) continue;
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("MODEL #%d - '%s'", i, model->name.c_str());
        ModelManager::ReloadModel(model);
    }
}

// The previews' stages, whose actors hold the models' materials and the types' assets, are let
// go before and loaded again after either reload.
void ReloadModels() { StagePreview::ReloadAround(ReadModelsAgain); }

void ReadActorTypesAgain() {
    for (int i = 0; i < ActorType::GetActorTypeCount(); i++) {
        ActorType* type = ActorType::GetActorTypeAt(i);
        if (type) type->LoadAssets(type->GetReferenceCount() > 0);
    }
}

void ReloadActorTypes() { StagePreview::ReloadAround(ReadActorTypesAgain); }

// The engine's resource reload: the bitmaps (with the fonts and sounds) whose files changed.
void ReloadBitmaps() {
    if (dr && dr->DR_Call) dr->DR_Call("Cache", "ReloadResources");
}

// Every screen's UI but the two mod screens in use; the list is taken first, as a reload may
// make screens.
void ReloadScreenUIs() {
    Array<Screen*> screens;
    Screen* first = Screen::GetFirstScreen();
    for (Screen* s = first; s; s = s->next_screen) {
        screens.Add(s);
        if (s->next_screen == first) break;
    }
    for (int i = 0; i < screens.Count(); i++) {
        const char* name = screens[i]->GetName();
        if (strcmp(name, ScreenMods::kName) == 0 || strcmp(name, ScreenApplyingMods::kName) == 0) continue;
        ScreenManager::Instance().ReloadScreenUI(screens[i]);
    }
}

}  // namespace

ScreenApplyingMods::ScreenApplyingMods() { SetName(kName); }

const char* ScreenApplyingMods::GetStepText(int32_t step) {
    if (step < 0 || step > kLastStep) return "";
    return kStepTexts[step];
}

bool ScreenApplyingMods::OnLoad() {
    if (!LoadUI("editor/ui")) return false;
    running = false;
    return true;
}

void ScreenApplyingMods::OnEnter() {
    if (running) return;
    running = true;
    entry_timer = finish_timer = step_timer = 0.0f;
    step_index = 0;
    finished = false;
    cancelled = false;
    ScreenManager::Instance().SetCompText(GetComp("Text"), "%s", "Applying mods...");
}

// Fully shown, or (while leaving) faded out; never once the run was cancelled. After the last
// reload the machine goes on to step 8 while the close is pending.
bool ScreenApplyingMods::StepsMayAdvance() const {
    if (cancelled || entry_timer <= kStepSeconds) return false;
    return leaving ? transition_phase <= 0.0f : transition_phase >= 1.0f;
}

void ScreenApplyingMods::OnUpdate(float dt) {
    entry_timer += dt;
    if (StepsMayAdvance()) {
        step_timer += dt;
        ScreenManager::Instance().SetCompText(GetComp("Text"), "%s", GetStepText(step_index));
        if (step_timer > kStepSeconds) {
            step_timer = 0.0f;
            RunStep();
            if (step_index == kLastStep) finished = true;
        }
    }
    if (finished && !leaving) {
        finish_timer += dt;
        if (finish_timer > kFinishSeconds) Finish();
    }
}

void ScreenApplyingMods::RunStep() {
    switch (step_index) {
        case 1: ReloadDatabases(); break;
        case 2: ReloadModels(); break;
        case 3: ReloadActorTypes(); break;
        case 4: ReloadBitmaps(); break;
        case 5: ShaderEffectRegistry::Instance().ReloadAll(); break;
        case 7: ReloadScreenUIs(); break;
        case kLastStep:
            running = false;
            return;
        default: break;
    }
    step_index++;
}

void ScreenApplyingMods::Finish() {
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessage(screens.GetScreenFromTop(1), "Reloaded", return_message.c_str());
    screens.PopScreen(this, true);
    // A cancelled run reloaded only part of the data: the mods are not marked applied and their
    // scripts do not run.
    if (!cancelled) GetScreenModManager().RunModScripts();
}

void ScreenApplyingMods::Cancel() {
    finished = true;
    cancelled = true;
    running = false;
}

bool ScreenApplyingMods::OnClick(UIComp* comp) {
    if (!comp || strcmp(comp->name.c_str(), "Back") != 0) return false;
    Cancel();
    ScreenManager::Instance().PopScreen(this, true);
    return true;
}

bool ScreenApplyingMods::OnEvent(const dr_event_t* event) {
    if (!finished && event && event->type == DR_EVENT_KEY_DOWN && event->key.key == kEscapeKey) {
        ScreenManager::Instance().SetCompText(GetComp("Text"), "%s", "Cancelled before started!");
        Cancel();
    }
    return true;
}

void ScreenApplyingMods::OnScreenMessage(const char* key, const char* value) {
    if (key && strcmp(key, "ReturnMessage") == 0) return_message = value ? value : "";
}
