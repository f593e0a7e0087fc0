// The gloomkin executable: the Linux shell running the program.
// stand-in(game): a small program that hosts the scripting and shows the title UI, until the
// game's own program exists.
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/script/script_api_ui.h"
#include "framework/script/script_watchdog.h"
#include "framework/script/squirrel_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "platform/linux/linux_shell.h"

namespace {

dr_program_t program;
bool focused = true;  // the application is active: its window has the focus

bool ApplicationActive() { return focused; }

Screen* title = nullptr;  // the screen shown, made from "ui/title.xml"
Array<UIComp*> late_components;  // drawn after the others, in the order met

int64_t UITime() { return ScreenManager::Instance().ui_time; }

// stand-in(screens): enters the title screen the way the screen manager's enter procedure will:
// resources, refresh, the components told, then the "OnEnter" hook.
void EnterTitleScreen() {
    title = new Screen;
    title->SetName("Title");
    if (!title->LoadUIFromFile("ui/title.xml") || !title->ui_set) return;
    UISet* set = title->ui_set;
    title->entered = true;
    set->LoadResources();
    set->RefreshComponents();
    for (int i = 0; i < set->GetComponentCount(); i++) set->GetComponent(i)->OnScreenEnter(title);
    set->OnEnter();
}

// stand-in(screens): leaves and deletes the title screen: the "OnLeave" hook, the components
// told, resources released.
void LeaveTitleScreen() {
    if (!title) return;
    UISet* set = title->ui_set;
    if (set) {
        set->OnLeave();
        for (int i = 0; i < set->GetComponentCount(); i++) set->GetComponent(i)->OnScreenLeave(title);
        set->ReleaseResources();
    }
    title->entered = false;
    delete title;
    title = nullptr;
}

// Scripting comes up before anything else of the program, then the UI family joins; the
// screen manager's start-up loads the templates and runs "autoexec.nut" in the main machine.
// The UI is laid out for 800 x 600 on a virtual screen of the window's size.
int Init() {
    dr = program.api;
    AudioManager& audio = AudioManager::Get();
    audio.application_active = ApplicationActive;
    audio.Initialize();
    // Four players; the stored bindings hold only the dead zone until buttons are registered.
    ControllerButtons& buttons = ControllerButtons::Global();
    buttons.Initialize(4);
    buttons.LoadBindings();
    SquirrelManager& scripts = SquirrelManager::Instance();
    if (!scripts.Initialize()) return 0;
    RegisterUIScriptAPI();
    ScreenManager& ui = ScreenManager::Instance();
    ui.Init(800, 600);
    ui.SetVirtualScreenSize(program.parameters.width, program.parameters.height);
    SetScriptUITimeSource(UITime);
    EnterTitleScreen();
    return 1;
}

void Shutdown() {
    LeaveTitleScreen();
    SetScriptUITimeSource(nullptr);
    ScreenManager::Instance().Shutdown();
    SquirrelManager::Instance().Shutdown();
}

// stand-in(screens): the screen manager's update for the one screen: the UI clock, the
// "OnUpdate" hook and every component stepped in set order (no pointer hovers or presses yet).
void UpdateTitleScreen(float dt) {
    ScreenManager& ui = ScreenManager::Instance();
    ui.previous_ui_time = ui.ui_time;
    ui.ui_time += (int64_t)(dt * 1000.0f);
    if (ui.ui_time < 0) {
        ui.previous_ui_time = 0;
        ui.ui_time = (int64_t)(dt * 1000.0f);
    }
    if (!title || !title->ui_set) return;
    UISet* set = title->ui_set;
    set->OnUpdate(dt);
    for (int i = 0; i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        comp->set_index = i;
        comp->screen = title;
        UICompStepAnimation(comp, dt, false, false);
    }
    ui.DeletePendingComponents();
}

// The UI render state every screen starts from: plain text transform and alignment, full
// alpha, white, normal blending and the default 2D depth.
void ResetUIRenderState() {
    ScreenManager& ui = ScreenManager::Instance();
    const float one = 1.0f, zero = 0.0f;
    const int no_align = 0;
    dr->graphics->DR_Graphics_SetTextTransform(&one, &one, &zero);
    dr->graphics->DR_Graphics_SetTextAlign(&no_align);
    dr->graphics->DR_Graphics_SetAlpha(&one);
    dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    dr->graphics->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    ui.ResetDefaultDepth();
}

// stand-in(screens): the screen manager's draw for the one screen: cleared to black, then each
// visible component in set order placed, laid out when marked, transformed and drawn; those
// drawing on top come last. Then the "OnDraw" hook.
void DrawTitleScreen() {
    ScreenManager& ui = ScreenManager::Instance();
    const float near_depth = ui.minimum_dimension / 50.0f + 0.5f;
    const float far_depth = ui.minimum_dimension * 0.8f;
    ResetUIRenderState();
    dr->graphics->DR_Graphics_SetDepthRange(near_depth, ui.GetDefaultDepth(), far_depth);
    dr->graphics->DR_Graphics_Clear(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    if (!title || !title->ui_set) return;
    UISet* set = title->ui_set;
    ResetUIRenderState();
    late_components.Clear();
    for (int i = 0; i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (!comp->IsVisible() || comp->GetFinalAlpha() <= 0.0f) continue;
        Screen::PrepareComponent(comp);
        if (comp->DrawsOnTop()) {
            late_components.Add(comp);
        } else {
            title->DrawComponent(comp);
        }
    }
    for (int i = 0; i < late_components.Count(); i++) title->DrawComponent(late_components[i]);
    ResetUIRenderState();
    set->OnDraw();
    ResetUIRenderState();
}

void Update(float dt) {
    AudioManager::Get().Update(dt);
    UpdateTitleScreen(dt);
    SquirrelManager::Instance().DestroyQueuedVMs();
}

void Draw(float) { DrawTitleScreen(); }

// Reports the lifecycle events the shell gives, so a run's log shows them.
int HandleEvent(dr_event_t* event) {
    if (event->type == DR_EVENT_FOCUS) {
        focused = !event->focus.inactive;
        dr->DR_Log(0, "Focus %s.", event->focus.inactive ? "lost" : "regained");
    }
    else if (event->type == DR_EVENT_NOTIFICATION && event->notification.key)
        dr->DR_Log(0, "Notification '%s'.", event->notification.key);
    return 0;
}

dr_program_t* GetProgramDescriptor() {
    memset(&program, 0, sizeof(program));
    program.interface_version = DR_INTERFACE_VERSION;
    program.Init = Init;
    program.Shutdown = Shutdown;
    program.Update = Update;
    program.Draw = Draw;
    program.HandleEvent = HandleEvent;
    program.parameters.windowed = 1;
    return &program;
}

}  // namespace

int main(int argc, char** argv) {
    DRI_SetLinuxStopHandler(ScriptWatchdog::RequestStop);
    return DRI_RunLinuxShell(argc, argv, GetProgramDescriptor, "Gloomkin");
}
