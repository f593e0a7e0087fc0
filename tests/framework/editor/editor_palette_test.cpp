// The palette template on a UI of eight item buttons, the page buttons, the page slider and
// two filter check boxes: paging both ways, the slider's rounded page, a full page's empty
// extra page, the filter terms, a repeated refresh, item clicks and the check-box filter.
#include "framework/editor/editor_palette_template.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/ui/ui_test_services.h"

namespace editor_palette_test {

using Keys = std::vector<std::string>;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

std::string UI() {
    std::string ui = PROLOG "<root><array id=\"COMPONENTS\">";
    for (int n = 0; n < 8; n++) {
        ui += "<node type=\"IMAGE\" name=\"ObjectPalette_" + std::to_string(n) + "\" position.x=\"" +
              std::to_string(n * 0.12) + "\" position.y=\"0.1\" image.force_width=\"60\" image.force_height=\"60\"/>";
    }
    ui += "<node type=\"BUTTON\" name=\"ObjectPalette_PageNext\" localize=\"false\"/>"
          "<node type=\"BUTTON\" name=\"ObjectPalette_PagePrev\" localize=\"false\"/>"
          "<node type=\"TEXTBOX\" name=\"ObjectPalette_PageNumber\" localize=\"false\"/>"
          "<node type=\"SLIDER\" name=\"ObjectPalette_PageSlider\"/>"
          "<node type=\"CHECKBOX\" name=\"ObjectPalette_SetFilter_rat\" localize=\"false\"/>"
          "<node type=\"CHECKBOX\" name=\"ObjectPalette_SetFilter_-boss\" localize=\"false\"/>"
          "</array></root>";
    return ui;
}

// A palette of keys given by the test.
class KeyPalette : public EditorPaletteTemplate<int, StageObject*> {
public:
    void PopulateEntries() override {
        for (size_t i = 0; i < keys.size(); i++) {
            Entry entry;
            entry.key = keys[i].c_str();
            entry.item = static_cast<int>(i);
            entries.Add(entry);
        }
        populated++;
    }
    Keys PageKeys() {
        Keys page_keys;
        for (int i = 0; i < GetEntryCount(); i++) page_keys.push_back(GetEntry(i)->key.c_str());
        return page_keys;
    }
    Keys keys;
    int populated = 0;
};

Keys Numbered(int count) {
    Keys keys;
    for (int i = 0; i < count; i++) keys.push_back("actors/type-" + std::to_string(i) + ".xml");
    return keys;
}

class EditorPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = UI();
        services_.StartScreenManager(kTemplates);
        editor_ = std::make_unique<ScreenStageEditor>();
        ASSERT_TRUE(editor_->LoadUI("editor/ui"));
        ASSERT_EQ(Screen::FindScreen("StageEditor"), editor_.get());
    }
    void TearDown() override {
        editor_.reset();
        services_.Stop();
    }
    UIComp* Comp(const char* name) { return editor_->GetComp(name); }
    // A palette of count numbered keys after its first refresh.
    std::unique_ptr<KeyPalette> Palette(int count) {
        auto palette = std::make_unique<KeyPalette>();
        palette->keys = Numbered(count);
        palette->SetFilter(nullptr, 0);
        return palette;
    }
    std::string PageText() { return ScreenManager::Instance().GetCompText(Comp("ObjectPalette_PageNumber"), "").c_str(); }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenStageEditor> editor_;
};

TEST_F(EditorPaletteTest, PagesWrapBothWaysAndTheLastPageHoldsTheRest) {
    auto palette = Palette(20);
    EXPECT_EQ(palette->GetItemsPerPage(), 8);
    EXPECT_EQ(palette->GetPageCount(), 3);
    palette->Update(0.0f);
    EXPECT_EQ(PageText(), "1/3");
    palette->OnClick(Comp("ObjectPalette_PagePrev"));  // the first page wraps to the last
    EXPECT_EQ(palette->GetPage(), 2);
    EXPECT_EQ(palette->PageKeys(), (Keys{"actors/type-16.xml", "actors/type-17.xml", "actors/type-18.xml", "actors/type-19.xml"}));
    palette->Update(0.0f);
    EXPECT_EQ(PageText(), "3/3");
    palette->OnClick(Comp("ObjectPalette_PageNext"));  // the last page wraps to the first
    EXPECT_EQ(palette->GetPage(), 0);
    EXPECT_EQ(palette->GetEntryCount(), 8);
    EXPECT_STREQ(palette->GetEntry(0)->key.c_str(), "actors/type-0.xml");

    // The page keys of the palette's key handler wrap the same way; other keys are not its.
    dr_event_t key = {};
    key.type = DR_EVENT_KEY_DOWN;
    key.key.key = 33;  // page up
    EXPECT_TRUE(palette->HandleKeyEvent(&key));
    EXPECT_EQ(palette->GetPage(), 2);
    key.key.key = 34;  // page down
    EXPECT_TRUE(palette->HandleKeyEvent(&key));
    EXPECT_EQ(palette->GetPage(), 0);
    key.key.key = 'G';
    EXPECT_FALSE(palette->HandleKeyEvent(&key));
}

TEST_F(EditorPaletteTest, AFullPageGivesAnEmptyExtraPage) {
    auto palette = Palette(8);
    EXPECT_EQ(palette->GetPageCount(), 2);
    palette->OnClick(Comp("ObjectPalette_PageNext"));
    EXPECT_EQ(palette->GetPage(), 1);
    EXPECT_EQ(palette->GetEntryCount(), 0);
    EXPECT_EQ(palette->GetItemIndexAt(5.0f, 5.0f), -1);
    palette->OnClick(Comp("ObjectPalette_PageNext"));
    EXPECT_EQ(palette->GetPage(), 0);
    EXPECT_EQ(palette->GetEntryCount(), 8);

    auto empty = Palette(0);
    EXPECT_EQ(empty->GetPageCount(), 1);
    empty->Update(0.0f);
    EXPECT_EQ(PageText(), "1/1");
}

TEST_F(EditorPaletteTest, TheSliderTakesTheRoundedPage) {
    auto palette = Palette(24);  // 24 / 8 + 1 = 4 pages
    ASSERT_EQ(palette->GetPageCount(), 4);
    struct Case {
        float value;
        int page;
    };
    for (const Case& c : {Case{0.5f, 2}, Case{0.0f, 0}, Case{1.0f, 3}, Case{0.16f, 0}, Case{0.17f, 1}}) {
        ScreenManager::Instance().SetSliderValue(Comp("ObjectPalette_PageSlider"), c.value);
        palette->OnClick(Comp("ObjectPalette_PageSlider"));
        EXPECT_EQ(palette->GetPage(), c.page) << c.value;
        EXPECT_EQ(palette->GetSelectedIndex(), 0);
    }
    palette->Update(0.0f);
    EXPECT_FLOAT_EQ(ScreenManager::Instance().GetSliderValue(Comp("ObjectPalette_PageSlider")), 1.0f / 3.0f);
}

TEST_F(EditorPaletteTest, FilterTerms) {
    auto palette = std::make_unique<KeyPalette>();
    palette->keys = {"actors/rat.xml", "actors/rat-boss.xml", "actors/Rat-king.xml", "actors/bat.xml", ""};
    struct Case {
        const char* filter;
        Keys kept;
    };
    const std::string long_term(1023, 'x');
    const std::string too_long = "rat," + long_term;
    const Case cases[] = {
        {"", {"actors/rat.xml", "actors/rat-boss.xml", "actors/Rat-king.xml", "actors/bat.xml", ""}},
        {"rat", {"actors/rat.xml", "actors/rat-boss.xml"}},  // case-sensitive
        {"Rat", {"actors/Rat-king.xml"}},
        {"rat,-boss", {"actors/rat.xml"}},
        {"-rat", {"actors/Rat-king.xml", "actors/bat.xml", ""}},
        {"-", {}},  // a lone '-' hides every key
        {",,", {"actors/rat.xml", "actors/rat-boss.xml", "actors/Rat-king.xml", "actors/bat.xml", ""}},
        {"at,-b", {"actors/rat.xml", "actors/Rat-king.xml"}},
        {" rat", {}},  // terms are not trimmed
        {too_long.c_str(), {"actors/rat.xml", "actors/rat-boss.xml"}},  // the long term counts as empty
    };
    for (const Case& c : cases) {
        palette->SetFilter(c.filter, 0);
        EXPECT_EQ(palette->PageKeys(), c.kept) << c.filter;
    }
    palette->SetFilter("CLEAROUT", 0);
    EXPECT_EQ(palette->GetEntryCount(), 0);
}

TEST_F(EditorPaletteTest, ARepeatedRefreshChangesNothing) {
    auto palette = Palette(5);
    palette->SetSelectedIndex(3);
    const int populated = palette->populated;
    palette->SetFilter(nullptr, 0);
    palette->SetFilter("", 0);
    EXPECT_EQ(palette->populated, populated);
    EXPECT_EQ(palette->GetSelectedIndex(), 3);
    palette->SetSelectedIndex(7);  // out of range: ignored
    EXPECT_EQ(palette->GetSelectedIndex(), 3);
    EXPECT_EQ(palette->GetEntry(5), nullptr);
}

TEST_F(EditorPaletteTest, ClicksOnItemButtonsSelectAndPageButtonsDoNot) {
    auto palette = Palette(5);
    palette->OnClick(Comp("ObjectPalette_4"));
    EXPECT_EQ(palette->GetSelectedIndex(), 4);
    palette->OnClick(Comp("ObjectPalette_6"));  // no entry
    EXPECT_EQ(palette->GetSelectedIndex(), 4);
    palette->OnClick(Comp("ObjectPalette_PageNext"));
    EXPECT_EQ(palette->GetSelectedIndex(), 0);
    // Every window point answers the entry of the button whose own hit test takes it, and -1
    // on a button without an entry or off the buttons.
    ScreenManager& sm = ScreenManager::Instance();
    const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
    sm.CaptureUIProjectionFrom(projection.m, 800, 600);
    std::vector<int> hits(8, 0);
    int off = 0;
    for (float y = 2.0f; y < 600.0f; y += 8.0f) {
        for (float x = 2.0f; x < 800.0f; x += 8.0f) {
            int under = -1;
            for (int n = 0; n < 8 && under < 0; n++) {
                if (Comp(("ObjectPalette_" + std::to_string(n)).c_str())->ContainsPoint(x, y)) under = n;
            }
            const int expected = under >= 0 && under < 5 ? under : -1;
            ASSERT_EQ(palette->GetItemIndexAt(x, y), expected) << x << "," << y;
            if (under >= 0) hits[under]++; else off++;
        }
    }
    for (int n = 0; n < 8; n++) EXPECT_GT(hits[n], 0) << n;
    EXPECT_GT(off, 0);
}

TEST_F(EditorPaletteTest, CheckBoxesBuildTheFilter) {
    auto palette = std::make_unique<KeyPalette>();
    palette->keys = {"actors/rat.xml", "actors/rat-boss.xml", "actors/bat.xml"};
    palette->SetFilter(nullptr, 0);
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetCheckboxValue(Comp("ObjectPalette_SetFilter_rat"), true);
    palette->OnClick(Comp("ObjectPalette_SetFilter_rat"));
    EXPECT_STREQ(palette->GetFilter().c_str(), "rat");
    screens.SetCheckboxValue(Comp("ObjectPalette_SetFilter_-boss"), true);
    palette->OnClick(Comp("ObjectPalette_SetFilter_-boss"));
    EXPECT_STREQ(palette->GetFilter().c_str(), "rat,-boss");
    EXPECT_EQ(palette->PageKeys(), (Keys{"actors/rat.xml"}));
}

}  // namespace editor_palette_test
