// The game's AI classes and behaviours, registered by the game's delegate after the
// framework's own AIs: every behaviour under its name with its flags, think interval, states
// and status effects; and what the damage rules and item functions below read of these AIs.
#pragma once

// Registers the game's AIs, then its behaviours, in their fixed order.
void RegisterGloomkinAIClasses();

// Fills the damage rules' AI slots (DamageRulesServices): the player's dash and input device,
// the thrown skull's first throw and throw origin, the units' no-flinch flag and alert.
void InstallDamageRulesAIServices();

// Fills the item functions' AI slots (ItemFunctionServices): the fired projectiles' values and
// the explosives' fuse; the remover empties them again.
void InstallItemFunctionAIServices();
void RemoveItemFunctionAIServices();
