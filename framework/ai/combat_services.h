// The start-up fill of the combat services table: every slot whose answering subsystem exists
// (the AI state, the unit AI, particle effects) gets its real function.
#pragma once

// Fills the AI-state, unit and effect slots of GetCombatServices(); the other slots keep
// their empty answers. Called once by the framework start-up when it registers the AIs.
void InstallCombatServices();
