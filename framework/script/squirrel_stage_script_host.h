// The stage objects' script machines are the script manager's: this host hands their calls to
// SquirrelManager, with the script path check before a file runs.
#pragma once

#include "framework/stage/objects/stage_script_host.h"

// The one host, registered with the stage objects by the script manager.
StageScriptHost* GetSquirrelStageScriptHost();
