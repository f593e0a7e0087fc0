// Loading the program: the entry function that hands the engine the program's descriptor,
// the interface-version check, and the built-in fallback program that runs in its place.
#pragma once

#include <cstdint>

#include "engine/core/program.h"

struct dr_event_t;

// The function that returns the program's static descriptor, or null.
typedef dr_program_t* (*dr_program_entry_t)();

// Binds the program's entry function (the game's GetProgramDescriptor, or a test program).
// The platform layer calls it before pre-initialisation; null unbinds.
void DRI_SetProgramEntry(dr_program_entry_t entry);

// Start-up step, after the log file is open: calls the entry function and makes its
// descriptor the active one (DRI_Program), or the fallback program when the descriptor was
// built against another interface. Writes the services table (dr), the engine's command-line
// text and developer mode into the active descriptor. False when the entry function is
// missing or returned null; true otherwise, also when the fallback took over. Needs dr.
bool DRI_LoadProgram();

// Major and minor must be 15 and 57; the patch number is ignored.
bool DRI_IsInterfaceVersionAccepted(uint32_t interface_version);

// Start-up step right after DRI_LoadProgram: the active descriptor takes over the configured
// identity and parameters (every field from id to the end of parameters) from
// DRI_ConfiguredProgram. interface_version and the callbacks stay the program's, and so does
// developer_mode. While the requested width or height is 0, the requested size becomes the
// size the descriptor carried before. Then command_line is set again.
void DRI_ApplyConfiguredProgram();

// The built-in program that runs in place of an incompatible one: it clears the screen to
// green every frame. Filled by DRI_LoadProgram when it takes over.
extern dr_program_t DRI_FallbackProgram;

// Set when the fallback program replaced the program; shutdown then keeps DRI_Program.
extern bool DRI_IncompatibleProgram;

// The fallback program's callbacks.
int DRI_FallbackInit();
void DRI_FallbackShutdown();
void DRI_FallbackUpdate(float dt);
void DRI_FallbackDraw(float dt);
int DRI_FallbackHandleEvent(dr_event_t* event);
