// The parts of level generation the generator holds that are not built yet: the enemy spawner,
// the detailing and the enemy leveling tables. Each keeps only its one-time load, which records
// that it ran.
#pragma once

// stand-in(level_generation): the enemy catalogue is not built yet; it stays empty.
class EnemySpawner {
public:
    void Initialize() { initialized = true; }
    bool initialized = false;
};

// stand-in(level_generation): the detailing entries are not built yet; none are read.
class LevelGenerationDetailing {
public:
    void OnEngineOneTimeInitializationComplete() { initialized = true; }
    bool initialized = false;
};

// stand-in(level_generation): the enemy leveling tables are not built yet; they stay empty.
class EnemyLeveling {
public:
    void Initialize() { initialized = true; }
    bool initialized = false;
};
