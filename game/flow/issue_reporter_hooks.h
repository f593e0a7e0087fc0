// The game's answers to the issue reporter (last generation, player 0's position, the packed
// profile) and the crash popup's way to open it; the program installs them at start-up.
#pragma once

#include "engine/core/string.h"

class BinaryContainer;

void InstallIssueReporterHooks();

// The copy of a packed profile that travels with a report: the platform player id
// ("GAME_CENTER" / "profile" / "uid") is removed from its "xml" segment; the "bin" segment is
// kept. Null when the container has no readable "xml" segment. The caller deletes it.
BinaryContainer* MakeReportProfileCopy(const BinaryContainer& packed);
