// What the AI answers to the layers below it: the start-up fill of the combat and movement
// service tables (every slot whose answering subsystem exists: the AI state, the unit AI, the
// AI's shared generator, particle effects) and the AI's shared generator itself.
#pragma once

class MersenneTwister;

// Fills the AI-state, unit and effect slots of GetCombatServices() and the generator and unit
// speed slots of GetActorMovementServices(); the other slots keep their empty answers. Called
// once by the framework start-up when it registers the AIs.
void InstallAIServices();

// The AI's shared MT19937 generator, drawn from by the AI code and the movement helpers; the
// game seeds it for each level.
MersenneTwister& GetAIRandomGenerator();
