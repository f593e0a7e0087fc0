// The parts of level generation the generator holds that are not built yet: the enemy spawner
// and the enemy leveling tables. Each keeps only its one-time load, which records that it ran.
#pragma once

class LevelGenerator;
class Stage;

// stand-in(level_generation): the enemy catalogue is not built yet; it stays empty and the
// generation's enemy step places nothing.
class EnemySpawner {
public:
    void Initialize() { initialized = true; }
    void PlaceEnemies(Stage*, LevelGenerator*) {}
    bool initialized = false;
};

// stand-in(level_generation): the enemy leveling tables are not built yet; they stay empty.
class EnemyLeveling {
public:
    void Initialize() { initialized = true; }
    bool initialized = false;
};
