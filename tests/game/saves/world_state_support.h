// A real world-state module in the game core for the length of a test: installed on
// construction, taken out and deleted on destruction, so every test starts from a new world.
#pragma once

#include "game/modules/gloomkin_game.h"
#include "game/saves/world_state.h"

class ScopedWorldState {
public:
    ScopedWorldState() : module(new GloomkinModuleWorldState) { GloomkinGame::Instance().SetWorldState(module); }
    ~ScopedWorldState() { GloomkinGame::Instance().SetWorldState(nullptr); }
    ScopedWorldState(const ScopedWorldState&) = delete;
    ScopedWorldState& operator=(const ScopedWorldState&) = delete;

    GloomkinModuleWorldState* operator->() const { return module; }
    GloomkinModuleWorldState& operator*() const { return *module; }

    GloomkinModuleWorldState* module;
};
