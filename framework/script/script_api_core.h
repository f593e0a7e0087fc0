// The core script API: text helpers, rounding, logging, files, string commands, clocks,
// keys, 2D drawing, fonts, sounds and music, and the program's window and lifetime.
#pragma once

// Registers the core constants, then the core functions, with SquirrelManager.
void RegisterCoreScriptAPI();
