// The shell's input in a whole run: a test program, run headless by the Linux shell in a
// child process, pushes SDL events and plugs a virtual controller from its Update, and its
// HandleEvent records what reaches it through the shell's loop, the queue and the filter.
#include <SDL.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "platform/linux/linux_shell.h"

namespace {

namespace fs = std::filesystem;

dr_program_t program;
int updates = 0;
std::string record;  // one line per event or finding, sent to the parent at the end
int virtual_pad = -1;

void Push(SDL_Event event) { SDL_PushEvent(&event); }

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode) {
    SDL_Event e = {};
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    return e;
}

SDL_Event MouseButton(Uint32 type, int x, int y) {
    SDL_Event e = {};
    e.button.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Joystick* VirtualPad() {
    SDL_GameController* pad = SDL_GameControllerFromPlayerIndex(0);
    return pad ? SDL_GameControllerGetJoystick(pad) : nullptr;
}

int Init() {
    dr = program.api;
    return 1;
}

// The run's length shows that no key ended it early.
void Shutdown() { record += "updates " + std::to_string(updates) + "\n"; }

void Update(float) {
    updates++;
    if (updates == 2) {
        Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A));
        Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_A));
        // Escape is the game's back key like any other key: it does not end the run.
        Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
        Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
        SDL_Event text = {};
        text.text.type = SDL_TEXTINPUT;
        strcpy(text.text.text, "q");
        Push(text);
        SDL_Event motion = {};
        motion.motion.type = SDL_MOUSEMOTION;
        motion.motion.x = 10;
        motion.motion.y = 20;
        Push(motion);
        Push(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
        Push(MouseButton(SDL_MOUSEBUTTONUP, 10, 20));
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        virtual_pad = SDL_JoystickAttachVirtualEx(&desc);
    }
    if (updates == 4) {
        record += "connected " + std::to_string(dr->DR_GetKeyStatei(800)) + "\n";
        if (SDL_Joystick* pad = VirtualPad()) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    }
    if (updates == 5) {
        // The controller's back button (B) reaches the game as its key.
        if (SDL_Joystick* pad = VirtualPad()) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    }
    if (updates == 6) {
        if (SDL_Joystick* pad = VirtualPad()) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
        if (SDL_Joystick* pad = VirtualPad()) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 0);
    }
}

void Draw(float) {}

int HandleEvent(dr_event_t* event) {
    const dr_pointer_event_t& p = event->pointer;
    switch (event->type) {
        case DR_EVENT_CHARACTER: record += "char " + std::to_string(event->character.character) + "\n"; break;
        case DR_EVENT_KEY_DOWN: record += "down " + std::to_string(event->key.key) + "\n"; break;
        case DR_EVENT_KEY_UP: record += "up " + std::to_string(event->key.key) + "\n"; break;
        case DR_EVENT_POINTER_DOWN:
            record += "pdown " + std::to_string(p.pointer_index) + " " + std::to_string(p.button_key) + "\n";
            break;
        case DR_EVENT_POINTER_UP:
            record += "pup " + std::to_string(p.pointer_index) + " " + std::to_string(p.button_key) + "\n";
            break;
        case DR_EVENT_POINTER_MOVE: record += "pmove " + std::to_string(p.pointer_index) + "\n"; break;
        default: break;
    }
    return 0;
}

dr_program_t* GetProgram() {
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

// Runs the shell with the test program in a child process; its record comes back as lines.
std::vector<std::string> RunShell(const std::vector<std::string>& options) {
    char directory[] = "/tmp/gloomkin-input-XXXXXX";
    if (!mkdtemp(directory)) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        return {};
    }
    const fs::path base = directory;
    fs::create_directory(base / "res");
    fs::create_directory(base / "user");
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return {};
    }
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        std::vector<std::string> words = {"input-test", "--headless", "--size",    "64x48",
                                          "--frames",   "9",          "--timeout", "60"};
        for (const char* folder : {"res", "user"}) {
            words.push_back(std::string("--") + folder);
            words.push_back((base / folder).string());
        }
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        // The offscreen window never has the focus, without which SDL holds controller input back.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        const int code = DRI_RunLinuxShell((int)words.size(), argv.data(), GetProgram, "input test");
        record += "exit " + std::to_string(code) + "\n";
        ssize_t written = write(pipe_ends[1], record.data(), record.size());
        _exit(written == (ssize_t)record.size() ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, (size_t)n);
    close(pipe_ends[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    std::error_code error;
    fs::remove_all(base, error);
    EXPECT_TRUE(child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(LinuxInputShellTest, InputPushedDuringARunReachesTheProgram) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> lines;
    } cases[] = {
        {"desktop, controllers polled",
         {"--features", "GAMEPADS"},
         {"down 65", "up 65", "down 27", "up 27", "char 113", "pmove 0", "pdown 0 510", "pup 0 510", "connected 1",
          "down 826", "down 827", "up 826", "up 827", "updates 9", "exit 0"}},
        // The mouse is a finger: it does not hover.
        {"tablet, controllers not polled",
         {"--tablet"},
         {"down 65", "up 65", "down 27", "up 27", "char 113", "pdown 0 510", "pup 0 510", "connected 0", "updates 9",
          "exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunShell(c.options), c.lines);
    }
}

}  // namespace
