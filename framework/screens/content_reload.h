// Developer mode's F5 over any screen reloads content before the key reaches the screen: the
// localization mappings, and whatever the hook the framework's start-up registers reloads (the
// particle and shader effects, whose registries sit above the screens).
#pragma once

// The hook F5 calls besides reloading the mappings; null (the default) calls none.
void SetContentReloadHook(void (*reload)());
