// The script functions through which UI scripts read and change the components of their own
// UI set: properties by name, visibility and the position on screen.
#pragma once

// Registers UI_SetProperty, UI_GetProperty, UI_SetVisible, UI_SetVisibleWithAnimation and
// UI_GetComponentPositionOnScreen for every script VM created afterwards (and those alive).
// Each looks its component up by name in the UI set that owns the calling VM and does
// nothing when there is no such set or component.
void RegisterUIScriptFunctions();
