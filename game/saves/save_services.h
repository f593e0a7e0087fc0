// The saves' part of the game core's services table: the key ring's life through a run, the
// item stash's log-in upgrade and the achievement unlocks; with it the framework screens' slots
// of the achievement and leaderboards managers. The program installs it when the game starts and
// removes it at shutdown.
#pragma once

struct GloomkinGameServices;

void InstallSaveServices(GloomkinGameServices* services);
void RemoveSaveServices(GloomkinGameServices* services);
