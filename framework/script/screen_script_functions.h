// The script functions through which UI scripts drive the screens: both stacks, the calling
// screen's properties, templates, screens made from a folder, the virtual screen and the clock.
#pragma once

// Registers the screen functions (UI_PushScreen, UI_PopScreen, UI_PeekScreen, ...). Names of
// screens are looked up with Screen::GetScreen; "the calling screen" is the screen of the UI set
// that owns the calling VM, and functions that need it do nothing from a VM without one.
void RegisterScreenScriptFunctions();
