// The behaviour an item's type describes in "func_1" and "func_2": what its owner's attack
// buttons do with it.
#pragma once

#include <cstdint>

// stand-in(items): the item function classes (melee combos, skull throws, projectiles) come
// with their own kinds; until then no kind is made and an item holds none. This base is only
// what an item asks of its functions.
class GXItemFunction {
public:
    virtual ~GXItemFunction() = default;
    virtual bool HasCapability(int32_t) const { return false; }
    virtual bool IsBusy() const { return false; }
};
