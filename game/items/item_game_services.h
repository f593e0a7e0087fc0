// The items' part of the game core's services table: what the game core, which sits below the
// items, asks of the perk types (a picked perk's announcement). The program installs it when the
// game starts and removes it at shutdown.
#pragma once

struct GloomkinGameServices;

void InstallItemGameServices(GloomkinGameServices* services);
void RemoveItemGameServices(GloomkinGameServices* services);
