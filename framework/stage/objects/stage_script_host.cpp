// The registered host of the stage objects' script machines.
#include "framework/stage/objects/stage_script_host.h"

#include <atomic>

namespace {

std::atomic<StageScriptHost*> g_host{nullptr};

}  // namespace

void SetStageScriptHost(StageScriptHost* host) { g_host.store(host, std::memory_order_release); }

StageScriptHost* GetStageScriptHost() { return g_host.load(std::memory_order_acquire); }
