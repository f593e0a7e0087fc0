// The program's managers: starts and stops the framework's long-lived managers (scripts,
// product information, audio, localization, accounts, the screen manager, the timeline) in
// their fixed order, and holds the installed application delegate.
#pragma once

#include "engine/core/program.h"

class AppDelegate;

class Manager {
public:
    static Manager& Instance();

    // When the engine reports its services ready (event 16), before the program's Init.
    void PreInitialize();
    // From the program's Init.
    void Initialize();
    // The first step of the program's shutdown, before the framework's: the news feed stops, the
    // screens leave and are unloaded (their previews' stages, their models, pictures and scripts
    // go with them) and the timeline is unloaded, while the stages, pools, actor types, models
    // and bitmaps those hold still stand.
    void ShutdownScreens();
    // The last step, after the framework's shutdown: the managers that outlive the framework.
    void Shutdown();

    // The descriptor's display block as it was when the managers started.
    dr_parameters_t display = {};
    AppDelegate* app_delegate = nullptr;  // null until the program's Init sets the game's
};

// The program's descriptor (one static record), filled by GetProgramDescriptor.
dr_program_t* ProgramDescriptor();
// Fills the descriptor for the engine (program_entry.cpp).
dr_program_t* GetProgramDescriptor();
// Whether the application has the focus, for the audio manager.
void SetApplicationFocused(bool on);
