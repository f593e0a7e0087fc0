// The saves' part of the game core's services table: the key ring's life through a run and the
// item stash's log-in upgrade. The program installs it when the game starts and removes it at
// shutdown.
#pragma once

struct GloomkinGameServices;

void InstallSaveServices(GloomkinGameServices* services);
void RemoveSaveServices(GloomkinGameServices* services);
