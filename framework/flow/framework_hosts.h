// The framework object's answers to the interfaces the lower areas declare for it (the editors'
// host, the configured screen filter chain), registered once before any of them is used.
#pragma once

// Registers the framework object as the editors' host and the screen filter chain.
void RegisterFrameworkHosts();
