// The GL driver is unloaded when the context's display goes away; its allocations left at
// exit would then be reported without a library name, which no leak suppression can match.
// Keeping every loaded library until exit lets the reports name it.
#pragma once

#include <dlfcn.h>
#include <link.h>

namespace test_support {

inline void KeepLoadedLibrariesUntilExit() {
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) {
                void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                if (handle) dlclose(handle);
            }
            return 0;
        },
        nullptr);
}

}  // namespace test_support
