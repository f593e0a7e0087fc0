#include "framework/render/screen_filter_chain.h"

namespace {

// The chain while no start-up registered its own: empty, and it stays so.
class EmptyScreenFilterChain : public ScreenFilterChain {
public:
    Array<CobaltfernFilter*>& GetFilters() override {
        filters.Clear();
        return filters;
    }
    CobaltfernFilter* GetFilter(const char*) const override { return nullptr; }
    dr_bitmap_t* Apply(dr_bitmap_t* source) override { return source; }
    void Load() override {}
    void Save() override {}

private:
    Array<CobaltfernFilter*> filters;
};

EmptyScreenFilterChain g_empty_screen_filter_chain;
ScreenFilterChain* g_screen_filter_chain = nullptr;

}  // namespace

void SetScreenFilterChain(ScreenFilterChain* chain) { g_screen_filter_chain = chain; }

ScreenFilterChain& GetScreenFilterChain() {
    return g_screen_filter_chain ? *g_screen_filter_chain : g_empty_screen_filter_chain;
}
