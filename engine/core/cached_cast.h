// A downcast checked by the object's dynamic type, with the answer kept per dynamic type (and
// thread): for the casts made of the same few classes many times a frame, where a plain
// dynamic_cast would walk the class hierarchy every time.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

// What dynamic_cast<To*>(from) gives, for a To derived from From along single, non-virtual
// inheritance (a cast the compiler can also make statically).
template <typename To, typename From>
To* CachedDowncast(From* from) {
    if (!from) return nullptr;
    // A small table indexed by the type's address answers most casts in one probe; every answer
    // is also kept in the list, so a type the table lost to another is not cast again. The table
    // is plain data, so a thread reaches it without a first-use check.
    struct Slot {
        const std::type_info* type;
        bool cast;
    };
    static const int kSlots = 64;
    thread_local Slot slots[kSlots];
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    const std::type_info* type = &typeid(*from);
    Slot& slot = slots[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots];
    if (slot.type == type) return slot.cast ? static_cast<To*>(from) : nullptr;
    for (const std::pair<const std::type_info*, bool>& entry : known) {
        if (entry.first == type) {
            slot = Slot{type, entry.second};
            return entry.second ? static_cast<To*>(from) : nullptr;
        }
    }
    To* cast = dynamic_cast<To*>(from);
    known.emplace_back(type, cast != nullptr);
    slot = Slot{type, cast != nullptr};
    return cast;
}
