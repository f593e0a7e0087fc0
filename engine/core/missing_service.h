// The slot stand-in for services whose subsystem is not built yet: each slot gets a function
// that logs "Engine service '<slot>' is not available." once and returns zero, null, false or
// a zeroed record. Engine areas and the start-up layer fill unbuilt slots with it.
#pragma once

#include <atomic>

// Logs, once per slot, that a service is called whose subsystem is not there.
void DRI_ReportMissingService(const char* slot_name, std::atomic<bool>* reported);

namespace dri_missing {

// The stand-in of one slot: reports the missing service and returns zero, null, false or
// a zeroed record. Tag names the slot; every slot gets its own instance and its own flag.
template <typename Tag, typename Function>
struct MissingService;

template <typename Tag, typename Result, typename... Args>
struct MissingService<Tag, Result (*)(Args...)> {
    static Result Call(Args...) {
        DRI_ReportMissingService(Tag::Name(), &reported);
        return Result();
    }
    static inline std::atomic<bool> reported{false};
};

// Slots with printf-style arguments.
template <typename Tag, typename Result, typename... Args>
struct MissingService<Tag, Result (*)(Args..., ...)> {
    static Result Call(Args..., ...) {
        DRI_ReportMissingService(Tag::Name(), &reported);
        return Result();
    }
    static inline std::atomic<bool> reported{false};
};

}  // namespace dri_missing

// Stores the stand-in of table->slot, tagged with the slot's name.
#define DRI_INSTALL_MISSING(table, slot)                                              \
    do {                                                                              \
        struct Tag {                                                                  \
            static const char* Name() { return #slot; }                               \
        };                                                                            \
        (table)->slot = &dri_missing::MissingService<Tag, decltype((table)->slot)>::Call; \
    } while (0)
