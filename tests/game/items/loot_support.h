// A real loot module in the game core for the length of a test: installed on construction,
// taken out and deleted on destruction.
#pragma once

#include "game/items/loot_module.h"
#include "game/modules/gloomkin_game.h"

class ScopedLoot {
public:
    ScopedLoot() : module(new GloomkinModuleLoot) { GloomkinGame::Instance().SetLoot(module); }
    ~ScopedLoot() { GloomkinGame::Instance().SetLoot(nullptr); }
    ScopedLoot(const ScopedLoot&) = delete;
    ScopedLoot& operator=(const ScopedLoot&) = delete;

    GloomkinModuleLoot* operator->() const { return module; }
    GloomkinModuleLoot& operator*() const { return *module; }

    GloomkinModuleLoot* module;
};
