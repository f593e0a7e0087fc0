// A downcast checked by the object's dynamic type, with the answer kept per dynamic type (and
// thread): for the casts made of the same few classes many times a frame, where a plain
// dynamic_cast would walk the class hierarchy every time.
#pragma once

#include <typeinfo>
#include <utility>
#include <vector>

// What dynamic_cast<To*>(from) gives, for a To derived from From along single, non-virtual
// inheritance (a cast the compiler can also make statically).
template <typename To, typename From>
To* CachedDowncast(From* from) {
    if (!from) return nullptr;
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    const std::type_info* type = &typeid(*from);
    for (const std::pair<const std::type_info*, bool>& entry : known) {
        if (entry.first == type) return entry.second ? static_cast<To*>(from) : nullptr;
    }
    To* cast = dynamic_cast<To*>(from);
    known.emplace_back(type, cast != nullptr);
    return cast;
}
