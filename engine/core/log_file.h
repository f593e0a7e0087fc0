// The run's log file: starting and stopping logging, naming the file, its banner and the
// end-of-run summary. The line format inside the file belongs to the log line writer.
#pragma once

#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"

// Start-up step, after the program configuration and descriptor are known: creates the
// state mutex "DR_CONSOLE" and takes over the console and logging settings. With the
// console setting on it enables logging and, with the logging setting on, creates the log
// file with its banner; a log file that cannot be created leaves logging off. Returns 1.
int DRI_StartLogging(dr_log_state_t* state);

// The log file path of this run: "<scheme>://<id>.log" with the descriptor's id (blanks
// become '-'), scheme "logs", or "res" with LOGS_IN_WORKING_DIR. In developer mode without
// FIXED_LOGNAME the name carries the local date and minute, and "-1" to "-99" when taken.
String DRI_MakeLogFileName();

// DRI_MakeLogFileName for a given packed local date word (DR_GetLocalDateTime's date).
String DRI_MakeLogFileNameForDate(uint64_t date);

// The first two lines of a log file: the banner with the interface version, core build
// number and build date, and a line of 64 dashes, each ended by a line break.
String DRI_LogFileBanner();

// The list of files still open, for the summary; the file system installs it when it starts.
// Null while there is no file system (the summary then reports none).
extern dr_string_list_t* (*DRI_OpenFilePathsSource)();

// Shutdown step while logging is enabled: the per-level counts and the files left open.
void DRI_WriteLogSummary(dr_log_state_t* state);

// Shutdown step after the summary: frees the ring's texts, empties it and clears the
// console's open flag and the enabled flag, so that later lines are not stored.
void DRI_StopLogging(dr_log_state_t* state);
