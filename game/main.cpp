// The gloomkin executable: the Linux shell running the program.
// stand-in(game): a small program that clears the screen to a slowly changing colour and
// hosts the scripting, until the game's own program exists.
#include <math.h>
#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/script/script_api_ui.h"
#include "framework/script/script_watchdog.h"
#include "framework/script/squirrel_manager.h"
#include "platform/linux/linux_shell.h"

namespace {

dr_program_t program;
float seconds = 0.0f;  // time the program has run
bool focused = true;    // the application is active: its window has the focus

bool ApplicationActive() { return focused; }

// Scripting comes up before anything else of the program, then the UI family joins and
// "autoexec.nut" runs in the main machine, as the screen manager's start-up will do.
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
    scripts.ExecFile(scripts.GetMainVM(), "autoexec.nut");
    return 1;
}

void Shutdown() { SquirrelManager::Instance().Shutdown(); }

void Update(float dt) {
    seconds += dt;
    AudioManager::Get().Update(dt);
    SquirrelManager::Instance().DestroyQueuedVMs();
}

void Draw(float) {
    float red = 0.10f + 0.10f * sinf(seconds);
    float green = 0.35f + 0.15f * sinf(seconds * 0.7f);
    dr->graphics->DR_Graphics_ClearRGB(red, green, 0.45f);
}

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
