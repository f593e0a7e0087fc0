// The items' part of the game core's services table: what the game core, which sits below the
// items, asks of the perk types (a picked perk's announcement). The program installs it when the
// game starts and removes it at shutdown.
#pragma once

#include <cstdint>

class AffixType;
struct GloomkinGameServices;

// The framed perk icon (type, rarity, centre, scale) the HUD's perk row draws through. The
// screens, which sit above the items, fill it at start-up; while it is empty no icon is drawn.
using PerkIconDrawing = void (*)(const AffixType* type, int32_t rarity, float x, float y, float scale);
void SetPerkIconDrawing(PerkIconDrawing drawing);

void InstallItemGameServices(GloomkinGameServices* services);
void RemoveItemGameServices(GloomkinGameServices* services);
