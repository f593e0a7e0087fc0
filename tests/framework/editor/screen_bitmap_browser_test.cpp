// The bitmap browser in process on its own UI file over scripted bitmap slots: the names in slot
// order as they are at each entry, the filter that lowers the names only, and the preview panel
// shown only for a name the engine still has.
#include "framework/editor/screen_bitmap_browser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_bitmap_browser_test {

using Lines = std::vector<std::string>;

using editor_test::Development;
using editor_test::ReadProjectFile;

// The scripted slots: a null name is a free slot.
struct Slots {
    std::vector<std::string> names;
    std::vector<dr_bitmap_t> bitmaps;
    void Set(const std::vector<std::string>& slot_names) {
        names = slot_names;
        bitmaps.assign(names.size(), dr_bitmap_t{});
        for (size_t i = 0; i < names.size(); i++) {
            bitmaps[i].name = names[i].empty() ? nullptr : const_cast<char*>(names[i].c_str());
        }
    }
};

Slots& TheSlots() {
    static Slots slots;
    return slots;
}

int FakeNumBitmaps() { return static_cast<int>(TheSlots().bitmaps.size()); }
dr_bitmap_t* FakeBitmapByIndex(const int* index) {
    Slots& slots = TheSlots();
    if (!index || *index < 0 || *index >= static_cast<int>(slots.bitmaps.size())) return nullptr;
    return slots.bitmaps[*index].name ? &slots.bitmaps[*index] : nullptr;
}
dr_bitmap_t* FakeLookup(const char* name, int cache_mode) {
    (void)cache_mode;
    const char* looked_up = name && *name ? name : "!NONE";
    for (dr_bitmap_t& bitmap : TheSlots().bitmaps) {
        if (bitmap.name && strcmp(bitmap.name, looked_up) == 0) return &bitmap;
    }
    return nullptr;
}

class ScreenBitmapBrowserTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        services_.graphics->DR_Graphics_GetNumBitmaps = FakeNumBitmaps;
        services_.graphics->DR_Graphics_GetBitmapByIndex = FakeBitmapByIndex;
        services_.graphics->DR_Graphics_GetBitmapWithCacheMode = FakeLookup;
        TheSlots().Set({"!NONE", "ui/atlas-main.png", "", "gfx/Atlas2.png", "fonts/small.png"});
        ui_test::UIServices::Files()["editor/ui/BitmapBrowser.xml"] =
            ReadProjectFile("res/editor/ui/BitmapBrowser.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        browser_ = std::make_unique<ScreenBitmapBrowser>();
        ASSERT_TRUE(Screen::Preload(browser_.get()));
        ASSERT_FALSE(browser_->disabled);
        for (const char* name : {"Filter", "FileList", "NumberOfFiles", "PreviewPanel", "Preview", "Back", "fader"}) {
            ASSERT_NE(browser_->GetComp(name), nullptr) << name;
        }
    }

    void TearDown() override {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        browser_.reset();
        services_.Stop();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    UICompListbox* List() const { return browser_->GetComp<UICompListbox>("FileList"); }
    Lines ListIds() const {
        Lines ids;
        for (int i = 0; i < List()->GetLineCount(); i++) ids.push_back(List()->GetLine(i)->id.c_str());
        return ids;
    }
    void Type(const char* text) {
        browser_->GetComp<UICompEditbox>("Filter")->SetText("%s", text);
        browser_->OnUpdate(0.0f);
    }
    std::string Count() const { return manager().GetCompText(browser_->GetComp("NumberOfFiles"), "").c_str(); }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenBitmapBrowser> browser_;
};

TEST_F(ScreenBitmapBrowserTest, TheSlotsAreListedInSlotOrderAsTheyAreAtEachEntry) {
    manager().PushScreen(browser_.get());
    EXPECT_EQ(ListIds(), (Lines{"!NONE", "ui/atlas-main.png", "gfx/Atlas2.png", "fonts/small.png"}));
    EXPECT_EQ(Count(), "4 files");
    TheSlots().Set({"b.png", "a.png"});
    browser_->OnUpdate(0.0f);
    EXPECT_EQ(ListIds().size(), 4u);
    manager().PopScreen(browser_.get(), false);
    manager().screen_stack.Clear();
    manager().PushScreen(browser_.get());
    EXPECT_EQ(ListIds(), (Lines{"b.png", "a.png"}));
}

TEST_F(ScreenBitmapBrowserTest, TheFilterLowersTheNamesOnly) {
    manager().PushScreen(browser_.get());
    const struct {
        const char* filter;
        Lines ids;
    } cases[] = {
        {"atlas", {"ui/atlas-main.png", "gfx/Atlas2.png"}},
        {"Atlas", {}},
        {" at las2", {"gfx/Atlas2.png"}},
        {"", {"!NONE", "ui/atlas-main.png", "gfx/Atlas2.png", "fonts/small.png"}},
    };
    for (const auto& c : cases) {
        Type(c.filter);
        EXPECT_EQ(ListIds(), c.ids) << c.filter;
        EXPECT_EQ(Count(), std::to_string(c.ids.size()) + " files") << c.filter;
    }
    Type("atlas2");
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
}

TEST_F(ScreenBitmapBrowserTest, ThePreviewPanelNeedsANameTheEngineStillHas) {
    manager().PushScreen(browser_.get());
    List()->SelectLineById("fonts/small.png");
    EXPECT_TRUE(browser_->CanPreview());
    TheSlots().Set({"!NONE", "ui/atlas-main.png"});
    EXPECT_FALSE(browser_->CanPreview());
    // With no line selected the lookup is of an empty name, which the engine takes as "!NONE".
    List()->ClearSelection();
    EXPECT_TRUE(browser_->CanPreview());
}

}  // namespace screen_bitmap_browser_test
