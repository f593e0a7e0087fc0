// The framework's maker of every stage's parts from the areas above the stage: its renderer and
// particles, its physics and queries, its interactions and its scripts' machine.
#pragma once

class StageParts;

// The one maker; the framework object installs it before any stage is made.
StageParts& GetFrameworkStageParts();
