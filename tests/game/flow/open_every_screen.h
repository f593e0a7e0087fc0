// The window host's "--open-every-screen": once the main menu is fully shown, every registered
// screen is pushed over it, one per update in the order of their names, each sent first the
// message its usual opener sends (the actor-type sub-editors are told the first actor type, as the
// actor type editor tells them); when every pushed screen has entered (or after a generous wait)
// the program is asked to quit with all of them still open, so that its shutdown takes them off.
// Included by tests/game/flow/window_host.cpp after the program's entry.
#pragma once

#include <SDL.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"

namespace open_every_screen {

// The screen that is not pushed, as it is a step of the program rather than a view: "Loading"
// starts the framework, which is already up. "ApplyingMods" is pushed: it reloads the models,
// actor types and UIs under the screens pushed over it, whose previews must let go of their
// stages and take them again.
inline bool IsLeftOut(const Screen* screen) { return strcmp(screen->GetName(), "Loading") == 0; }

struct State {
    bool enabled = false;
    bool started = false;
    bool quit_asked = false;
    std::vector<std::string> names;  // the screens still to push, by name
    std::vector<std::string> pushed;
    int last_push_update = 0;
};

inline State& Get() {
    static State state;
    return state;
}

// The message a screen is sent before it is pushed: what the actor type editor sends its
// sub-editors, the first actor type, to every screen (the others do not take it).
inline void SendDefaultMessage(Screen* screen) {
    if (ActorType::GetActorTypeCount() == 0) return;
    ActorType* first = ActorType::GetActorTypeAt(0);
    if (first) ScreenManager::Instance().SendScreenMessage(screen, "SetActorType", first->file_name.c_str());
}

inline void Quit() {
    SDL_Event quit;
    memset(&quit, 0, sizeof(quit));
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// One host update: starts once the main menu is fully shown, pushes the next screen, and asks
// for the quit once every pushed screen has entered or 600 updates after the last push.
inline void Update(int host_updates) {
    State& state = Get();
    if (!state.enabled || state.quit_asked) return;
    ScreenManager& manager = ScreenManager::Instance();
    if (!state.started) {
        const Screen* top = manager.GetScreenFromTop(0);
        if (!top || strcmp(top->GetName(), "MainMenu") != 0 || top->transition_phase < 1.0f) return;
        state.started = true;
        if (Screen* head = Screen::GetFirstScreen()) {
            Screen* screen = head;
            do {
                if (!IsLeftOut(screen)) state.names.push_back(screen->GetName());
                screen = screen->next_screen;
            } while (screen && screen != head);
        }
        std::sort(state.names.begin(), state.names.end());
        std::reverse(state.names.begin(), state.names.end());
        dr->DR_Log(3, "Window host: opening %d screens.", static_cast<int>(state.names.size()));
    }
    if (!state.names.empty()) {
        const std::string name = state.names.back();
        state.names.pop_back();
        Screen* screen = Screen::FindScreen(name.c_str());
        if (!screen || manager.IsScreenInStack(screen) || manager.IsScreenInOverlayStack(screen)) return;
        if (!screen->preloaded && !manager.PreloadScreen(screen)) return;
        SendDefaultMessage(screen);
        manager.PushScreen(screen);
        state.pushed.push_back(name);
        state.last_push_update = host_updates;
        return;
    }
    bool all_entered = true;
    for (const std::string& name : state.pushed) {
        Screen* screen = Screen::FindScreen(name.c_str());
        if (screen && manager.IsScreenInStack(screen) && !screen->leaving && screen->transition_phase < 1.0f) {
            all_entered = false;
        }
    }
    if (!all_entered && host_updates < state.last_push_update + 600) return;
    int open = 0;
    for (const std::string& name : state.pushed) {
        Screen* screen = Screen::FindScreen(name.c_str());
        if (screen && (manager.IsScreenInStack(screen) || manager.IsScreenInOverlayStack(screen))) open++;
    }
    dr->DR_Log(3, "Window host: pushed %d screens, %d still open; quitting.", static_cast<int>(state.pushed.size()),
               open);
    state.quit_asked = true;
    Quit();
}

}  // namespace open_every_screen
