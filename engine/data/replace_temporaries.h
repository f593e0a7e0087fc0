// The temporary files that whole-file replacement writes beside its target
// ("<target>.tmp-<process id>-<counter>"), and the removal of those that a process killed
// mid-write left behind.
#pragma once

#include "engine/core/string.h"

// The name of a temporary beside native_path for the process and counter.
String DRI_ReplaceTemporaryName(const char* native_path, int process_id, unsigned counter);

// The process id in a file name made by DRI_ReplaceTemporaryName, 0 when the name is not
// one: exactly "<base>.tmp-<id>-<counter>", both numbers plain decimal as written (no sign,
// no leading zero, in range, id above 0), the base at least one character. When base_name
// is given the base must equal it.
int DRI_ParseReplaceTemporaryName(const char* file_name, const char* base_name);

// Removes the temporaries of the target native_path whose process has ended. Only regular
// files are removed; the temporary of a running process (of any user) stays. Each removal
// is logged. Returns how many were removed.
int DRI_RemoveStaleTemporariesOf(const char* native_path);

// The same for every temporary in the directory and the directories below it (symbolic
// links are not followed, at most 16 levels).
int DRI_RemoveStaleTemporariesIn(const char* native_directory);
