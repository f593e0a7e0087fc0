// The configured chain of screen filters, in the order they run over a finished image. The
// framework's start-up keeps the chain (read from and written to its file) and registers it
// before any stage is drawn; the renderer, the scripts and the editors reach it through here.
// Without a registered chain an empty one answers: no filter is found and an image passes as it is.
#pragma once

#include "engine/core/array.h"

class CobaltfernFilter;
struct dr_bitmap_t;

class ScreenFilterChain {
public:
    virtual ~ScreenFilterChain() = default;
    // The filters in running order; the filter registry owns them.
    virtual Array<CobaltfernFilter*>& GetFilters() = 0;
    // The first filter of the chain with that name; null for a null or unknown name.
    virtual CobaltfernFilter* GetFilter(const char* name) const = 0;
    // The render target holding the image after the chain ran over source.
    virtual dr_bitmap_t* Apply(dr_bitmap_t* source) = 0;
    // Reads the chain from its file again / writes it there.
    virtual void Load() = 0;
    virtual void Save() = 0;
};

// Null goes back to the empty chain.
void SetScreenFilterChain(ScreenFilterChain* chain);
// The registered chain, else the empty one.
ScreenFilterChain& GetScreenFilterChain();
