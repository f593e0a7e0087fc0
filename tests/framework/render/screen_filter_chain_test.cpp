// The configured screen filter chain as the renderer, the scripts and the editors reach it:
// the start-up's chain in a program holding the framework object, an empty one without it.
#include <gtest/gtest.h>

#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/screen_filter_base.h"
#include "framework/render/screen_filter_chain.h"

namespace screen_filter_chain_test {

// A filter that is never run: the chain is only searched here.
class NamedFilter : public CobaltfernFilter {
public:
    explicit NamedFilter(const char* filter_name) : CobaltfernFilter(true), name(filter_name) {}
    const char* GetName() const override { return name; }
    bool CoversTarget() const override { return false; }
    bool IsActive() const override { return true; }
    void Apply(dr_bitmap_t*, dr_bitmap_t*, dr_bitmap_t*) override {}
    const char* name;
};

TEST(ScreenFilterChainTest, TheFrameworksChainIsTheOneReached) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    NamedFilter blur("Blur"), noise("Noise");
    framework.screen_filters.Add(&blur);
    framework.screen_filters.Add(&noise);
    ScreenFilterChain& chain = GetScreenFilterChain();
    EXPECT_EQ(&chain.GetFilters(), &framework.screen_filters);
    EXPECT_EQ(chain.GetFilter("Noise"), &noise);
    EXPECT_EQ(chain.GetFilter("Sparkle"), nullptr);
    EXPECT_EQ(chain.GetFilter(nullptr), nullptr);
    framework.screen_filters.Clear();
}

TEST(ScreenFilterChainTest, WithoutAChainNoFilterIsFoundAndAnImagePassesAsItIs) {
    ScreenFilterChain* registered = &GetScreenFilterChain();
    SetScreenFilterChain(nullptr);
    ScreenFilterChain& empty = GetScreenFilterChain();
    EXPECT_NE(&empty, registered);
    NamedFilter blur("Blur");
    empty.GetFilters().Add(&blur);  // an editor adding to it: the chain stays empty
    EXPECT_EQ(empty.GetFilters().Count(), 0);
    EXPECT_EQ(empty.GetFilter("Blur"), nullptr);
    dr_bitmap_t image = {};
    EXPECT_EQ(empty.Apply(&image), &image);
    EXPECT_EQ(empty.Apply(nullptr), nullptr);
    empty.Load();
    empty.Save();
    EXPECT_EQ(empty.GetFilters().Count(), 0);
    SetScreenFilterChain(registered);
    EXPECT_EQ(&GetScreenFilterChain(), registered);
}

}  // namespace screen_filter_chain_test
