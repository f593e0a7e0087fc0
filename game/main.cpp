// The gloomkin executable: the Linux shell running the program.
// stand-in(game): a small program that hosts the scripting and shows the title UI, until the
// game's own program exists.
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/script/script_api_ui.h"
#include "framework/script/script_watchdog.h"
#include "framework/script/squirrel_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "platform/linux/linux_shell.h"

namespace {

dr_program_t program;
bool focused = true;  // the application is active: its window has the focus

bool ApplicationActive() { return focused; }

int64_t UITime() { return ScreenManager::Instance().ui_time; }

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
    SetScriptUITimeSource(UITime);
    Screen* title = ui.CreateScreenFromUIFile("Title", "ui/title.xml");
    if (title && ui.PreloadScreen(title)) ui.PushScreen(title);
    return 1;
}

void Shutdown() {
    SetScriptUITimeSource(nullptr);
    ScreenManager::Instance().Shutdown();
    SquirrelManager::Instance().Shutdown();
}

void Update(float dt) {
    // The manager stands still while the developer console is open.
    if (!program.parameters.console) ScreenManager::Instance().Update(dt);
}

void Draw(float dt) { ScreenManager::Instance().Draw(dt); }

// Reports the lifecycle events the shell gives, so a run's log shows them, and passes every
// event to the screen manager, whose answer is the program's.
int HandleEvent(dr_event_t* event) {
    if (event->type == DR_EVENT_FOCUS) {
        focused = !event->focus.inactive;
        dr->DR_Log(0, "Focus %s.", event->focus.inactive ? "lost" : "regained");
    }
    else if (event->type == DR_EVENT_NOTIFICATION && event->notification.key)
        dr->DR_Log(0, "Notification '%s'.", event->notification.key);
    return ScreenManager::Instance().HandleEvent(event);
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
