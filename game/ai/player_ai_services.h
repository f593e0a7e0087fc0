// The player AI's answers the game core asks for through its services: a player's birth and
// blocking flags and its charge.
#pragma once

struct GloomkinGameServices;

// Fills the game core's player-AI slots; Remove empties them again.
void InstallPlayerAIServices(GloomkinGameServices* services);
void RemovePlayerAIServices(GloomkinGameServices* services);
