// The game's AI classes and behaviours, registered by the game's delegate after the
// framework's own AIs: every behaviour under its name with its flags, think interval, states
// and status effects.
#pragma once

// Registers the game's AIs, then its behaviours, in their fixed order.
void RegisterGloomkinAIClasses();
