// The supported resolution text built from a display: the context's modes merged with the
// common modes, sorted larger first, and the two sort orders of resolution lists.
#include "engine/startup/resolutions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/program.h"

namespace {

// A rendering context that reports a fixed set of modes and notes which display it was asked for.
class ModeListContext : public ContextImplementation {
public:
    int ApplyDisplayParameters(const dr_parameters_t*) override { return 1; }
    uint32_t GetDefaultFramebuffer() override { return 0; }
    int GetNumDisplays() override { return 2; }
    void GetDesktopSize(int, int* width, int* height) override { *width = *height = 0; }
    void* GetFunction(const char*) override { return nullptr; }
    void GetSupportedResolutions(int display, Array<dr_resolution_t>* list) override {
        displays_asked.push_back(display);
        for (const dr_resolution_t& mode : modes) list->Add(mode);
    }
    bool Create(void*, const dr_parameters_t*, int) override { return true; }
    void OnFunctionsLoaded(const dr_parameters_t*) override {}
    bool IsResolutionSupported(int, int) override { return false; }
    void SetSwapInterval(int) override {}
    void Release() override {}
    void SwapBuffers() override {}

    std::vector<dr_resolution_t> modes;
    std::vector<int> displays_asked;
};

std::vector<std::string> Items(const char* text) {
    std::vector<std::string> items;
    std::string all = text ? text : "";
    size_t start = 0;
    while (start <= all.size() && !all.empty()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        items.push_back(all.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

class ResolutionsTest : public ::testing::Test {
protected:
    void SetUp() override { DRI_RenderingContext = &context_; }
    void TearDown() override {
        DRI_RenderingContext = nullptr;
        DRI_FreeSupportedResolutionText();
    }
    ModeListContext context_;
};

TEST_F(ResolutionsTest, ListBuiltFromTheDisplayMergesItsModesWithTheCommonModes) {
    struct Case {
        const char* name;
        bool lists_resolutions;
        std::vector<dr_resolution_t> modes;
        size_t count;
        std::vector<std::string> first;  // the first items, in order
        std::vector<std::string> last;   // the last items, in order
        std::vector<std::string> run;    // items that follow each other somewhere
    } cases[] = {
        {"no modes: the common modes alone", true, {}, 26,
         {"2560x1440", "1920x1440", "1920x1200", "1920x1080"}, {"800x600", "640x480"}, {}},
        {"a 4K display that also has a common mode", true, {{1920, 1080}, {3840, 2160}}, 27,
         {"3840x2160", "2560x1440", "1920x1440", "1920x1200", "1920x1080", "1856x1392"}, {"640x480"}, {}},
        {"equal widths sort by height, larger first", true, {{1280, 1000}, {700, 500}}, 28,
         {"2560x1440"}, {"800x600", "700x500", "640x480"}, {"1280x1024", "1280x1000", "1280x960", "1280x800"}},
        {"a context that keeps no mode list is not asked", false, {{3840, 2160}}, 26, {"2560x1440"}, {"640x480"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context_.lists_resolutions = c.lists_resolutions;
        context_.modes = c.modes;
        context_.displays_asked.clear();
        DRI_BuildSupportedResolutionList(0);
        const std::vector<std::string> items = Items(DRI_GetSupportedResolutionText());
        ASSERT_EQ(c.count, items.size()) << DRI_GetSupportedResolutionText();
        for (size_t i = 0; i < c.first.size(); i++) EXPECT_EQ(c.first[i], items[i]);
        for (size_t i = 0; i < c.last.size(); i++) EXPECT_EQ(c.last[i], items[items.size() - c.last.size() + i]);
        if (!c.run.empty()) {
            size_t at = 0;
            while (at < items.size() && items[at] != c.run[0]) at++;
            ASSERT_LE(at + c.run.size(), items.size());
            for (size_t i = 0; i < c.run.size(); i++) EXPECT_EQ(c.run[i], items[at + i]);
        }
        int times_1920x1080 = 0;
        for (const std::string& item : items) times_1920x1080 += item == "1920x1080";
        EXPECT_EQ(1, times_1920x1080);
        EXPECT_EQ(c.lists_resolutions ? 1u : 0u, context_.displays_asked.size());
    }
}

TEST_F(ResolutionsTest, ListWithoutAContextIsTheCommonModesSorted) {
    DRI_RenderingContext = nullptr;
    DRI_BuildSupportedResolutionList(0);
    EXPECT_STREQ(
        "2560x1440,1920x1440,1920x1200,1920x1080,1856x1392,1768x992,1680x1050,1600x1200,1600x1024,1600x900,"
        "1440x900,1400x1050,1366x768,1360x768,1280x1024,1280x960,1280x800,1280x768,1280x720,1152x864,1024x768,"
        "1024x600,1024x576,960x600,800x600,640x480",
        DRI_GetSupportedResolutionText());
}

TEST_F(ResolutionsTest, BuildingRecordsTheDisplayAndAsksTheContextForIt) {
    context_.lists_resolutions = true;
    context_.modes = {{5120, 2880}};
    EXPECT_EQ(0, DRI_GetSupportedResolutionDisplayIndex());
    DRI_BuildSupportedResolutionList(1);
    EXPECT_EQ(1, DRI_GetSupportedResolutionDisplayIndex());
    EXPECT_EQ(std::vector<int>{1}, context_.displays_asked);
    EXPECT_EQ("5120x2880", Items(DRI_GetSupportedResolutionText())[0]);
    ASSERT_EQ(1, DRI_GetDisplayModes().Count());
    EXPECT_EQ(5120, DRI_GetDisplayModes()[0].width);

    DRI_FreeSupportedResolutionText();
    EXPECT_EQ(nullptr, DRI_GetSupportedResolutionText());
    EXPECT_EQ(0, DRI_GetSupportedResolutionDisplayIndex());
}

TEST_F(ResolutionsTest, TheTextIsACopy) {
    char text[] = "1920x1080,1280x720";
    DRI_SetSupportedResolutionText(text);
    text[0] = '9';
    EXPECT_STREQ("1920x1080,1280x720", DRI_GetSupportedResolutionText());
    DRI_SetSupportedResolutionText(DRI_GetSupportedResolutionText());  // replacing with itself is safe
    EXPECT_STREQ("1920x1080,1280x720", DRI_GetSupportedResolutionText());
    DRI_SetSupportedResolutionText(nullptr);
    EXPECT_EQ(nullptr, DRI_GetSupportedResolutionText());
}

TEST(ResolutionOrderTest, AscendingAndDescendingOrders) {
    struct Case {
        bool descending;
        const char* expected;
    } cases[] = {
        {false, "800x600,1024x600,1024x768,1280x720,1280x720,1920x1080"},
        {true, "1920x1080,1280x720,1280x720,1024x768,1024x600,800x600"},
    };
    for (const Case& c : cases) {
        Array<dr_resolution_t> list;
        for (dr_resolution_t mode : {dr_resolution_t{1280, 720}, dr_resolution_t{1024, 768}, dr_resolution_t{1920, 1080},
                                     dr_resolution_t{800, 600}, dr_resolution_t{1280, 720}, dr_resolution_t{1024, 600}}) {
            list.Add(mode);
        }
        DRI_SortResolutions(&list, c.descending);
        EXPECT_STREQ(c.expected, DRI_FormatResolutionList(list).c_str());
    }
    EXPECT_STREQ("", DRI_FormatResolutionList(Array<dr_resolution_t>()).c_str());
}

}  // namespace
