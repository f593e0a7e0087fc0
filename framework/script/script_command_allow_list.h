// What scripts may ask of the engine beyond drawing and sound: the few string commands
// they may send, and who may quit the program or change its screen mode.
#pragma once

#include <squirrel.h>

// True when scripts may send the string command with this parameter: platform and program
// queries, the on-screen keyboard, popups, analytics events, the store review prompt and
// opening http:// or https:// links. Every other command is refused.
bool IsScriptCommandAllowed(const char* command, const char* parameter);

// IsScriptCommandAllowed, else a level 1 popup naming the command and the function, and false.
bool CheckScriptCommand(const char* command, const char* parameter, const char* functionName);

// True when the calling machine may quit the program or change its screen mode: in
// developer mode any machine, otherwise only a menu script (a machine owned by a UI set).
bool IsScriptProgramControlAllowed(HSQUIRRELVM vm);

// IsScriptProgramControlAllowed, else a level 1 popup naming the function, and false.
bool CheckScriptProgramControl(HSQUIRRELVM vm, const char* functionName);

// True for the platform-service commands "GameCenter", "SetLocalNotification" and
// "RemoveAllLocalNotifications", which unlock achievements, submit scores and schedule
// notifications in the player's name.
bool IsScriptPlatformServiceCommand(const char* command);

// Platform-service commands follow the program-control rule (IsScriptProgramControlAllowed):
// menu scripts, or any machine in developer mode; other scripts (mod content) get a level 1
// popup naming the command and the function, and false.
bool CheckScriptPlatformServiceCommand(HSQUIRRELVM vm, const char* command, const char* functionName);
