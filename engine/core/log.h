// Logging, debug prints and popups: every part of the engine and the program reports
// through these three services. Lines go to stderr, numbered and stamped with the time.
#pragma once

// Log levels: 0 info (no tag), 1 "WARNING", 2 "ERROR", 3 "SYSTEM"; 4 to 7 are tagged
// "UNKNOWN", and a level above 7 counts as 2.

// Writes one log line at the level; returns the length of the formatted text.
int DR_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A level-0 line written only in developer mode; returns its length, or 0 when dropped.
int DR_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "[POPUP] <text>" at the level and, in developer mode, shows the text in a platform
// message box. Returns the box's result; 4 ("CONTINUE") when no box was shown.
int DR_Popup(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
