// A bag of entries drawn without replacement, refilled when empty, whose remaining
// entries can be kept in the current profile between sessions.
#pragma once

#include "engine/core/array.h"
#include "engine/core/random_generator.h"
#include "engine/core/string.h"

struct ShuffleBagEntry {
    int id = -1;
    String name;
    float value = 0.0f;
};

// Entries are the same when id, value and name are equal.
bool operator==(const ShuffleBagEntry& a, const ShuffleBagEntry& b);

// Not locked; one owner on one thread. Draws repeat from bag to bag unless the owner
// reseeds generator.
class ShuffleBag {
public:
    // Reads the system random device once (through the generator), then reseeds with 0.
    ShuffleBag();

    // Adds copies copies of the entry to the bag and to the current cycle.
    void Add(int copies, const ShuffleBagEntry& entry);
    // Starts a new cycle: remaining becomes a copy of all.
    void Refill();
    // Draws one remaining entry, refilling first when the cycle is over. A bag without
    // entries returns {id -1, empty name, value 0}.
    ShuffleBagEntry Draw();

    // Writes the remaining entries into the current profile's array "lootbag_<name>",
    // one node per distinct entry with its name, id, value and count.
    void SaveState();
    // Restores the remaining entries from the current profile; starts a fresh cycle when
    // nothing was saved. Reads the older form too, whose node id held the entry as
    // "<name>_<id>_<value>" and whose names therefore could not hold '_'.
    void LoadState();

    Array<ShuffleBagEntry> all;
    Array<ShuffleBagEntry> remaining;
    RandomGenerator generator;
    String name;
};
