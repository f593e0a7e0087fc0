// The --log copy: everything the process writes to stderr (the engine echoes each log line
// there) also goes to a file, from the start of the shell to its end.
#pragma once

// Opens (truncates) the file and routes stderr through a stream that writes to both the
// terminal and the file. False, with the reason on stderr, when the file cannot be created.
bool DRI_StartLogCopy(const char* path);

// Puts stderr back and closes the file. False when any part of the copy could not be
// written. Does nothing (true) when no copy runs.
bool DRI_StopLogCopy();
