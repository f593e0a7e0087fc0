// The colouring palette over the editor fixture and the project's editor UI (eight swatch
// buttons): the stored colour texts become swatch keys, every add, edit and delete writes the
// whole stored list back to the database file (other pages, filtered-out colours and unreadable
// texts included), the picker is asked with the right titles and replies, and a chosen colour
// reaches the editor's coloring colour.
#include "framework/editor/editor_coloring_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/editor/screen_color_picker.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace editor_coloring_palette_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

// The database file as the writer gives it: the tab titles, then the colours in order.
std::string WrittenFile(const std::vector<std::string>& colours) {
    std::string text = PROLOG
        "<root>\n\n\t<array id=\"tab_titles\">\n"
        "\t\t<node id=\"Coloring\" palette_name=\"ColoringPalette\" />\n"
        "\t</array>\n\n\t<array id=\"coloring_templates\">\n";
    for (const std::string& colour : colours) text += "\t\t<node color=\"" + colour + "\" />\n";
    return text + "\t</array>\n</root>\n";
}

class EditorColoringPaletteTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        StageEditorProjectUIFixture::SetUp();
        ScreenColorPicker::Close();
    }
    void TearDown() override {
        ScreenColorPicker::Close();
        StageEditorProjectUIFixture::TearDown();
    }

    // The database with the tab titles and these "color" texts, read anew by the next refresh.
    static void SetColours(const std::vector<std::string>& colours) {
        std::string text = PROLOG
            "<root><array id=\"tab_titles\">"
            "<node id=\"Coloring\" palette_name=\"ColoringPalette\" /></array>"
            "<array id=\"coloring_templates\">";
        for (const std::string& colour : colours) text += "<node color=\"" + colour + "\" />";
        text += "<node name=\"no colour here\" /></array></root>";
        ui_test::UIServices::Files()["editor/editor.xml"] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName("editor/editor.xml");
    }
    // The text a save writes: the database as its writer gives it. (No search path finds the file
    // here, so nothing reaches a disk; the whole-program run reads the written file back.)
    static std::string Saved() {
        DMDatabase* database = DataManager::GetProgramInstance().GetDatabase("editor/editor.xml");
        dr_buffer_t* text = database ? database->SerializeToXml() : nullptr;
        if (!text) return std::string();
        std::string saved(reinterpret_cast<const char*>(text->data), static_cast<size_t>(text->length));
        DR_ReleaseBuffer(text);
        return saved;
    }
    static std::vector<std::string> Keys(EditorColoringPalette& palette) {
        std::vector<std::string> keys;
        for (int i = 0; i < palette.GetEntryCount(); i++) keys.push_back(palette.GetEntry(i)->key.c_str());
        return keys;
    }
    UIComp* Button(int n) {
        UIComp* button = editor_->GetComp(String::Format("ColoringPalette_%d", n).c_str());
        EXPECT_NE(button, nullptr) << n;
        return button;
    }
    static int LogCount(const std::string& part) {
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::RecordedMessageList()) {
            if (message.kind == test_support::MessageKind::kLog && message.text.find(part) != std::string::npos) {
                count++;
            }
        }
        return count;
    }
};

TEST_F(EditorColoringPaletteTest, StoredTextsBecomeSwatchKeysAndUnreadableOnesAreSkippedWithALogLine) {
    SetColours({"1,0,0,1", "0,0,1,0.5", "#00ff00", "0000ff80", "banana", "12345", "1,x,0,1", "FFFFFF"});
    test_support::ClearMessages();
    EditorColoringPalette palette;
    palette.SetFilter(nullptr, 0);
    EXPECT_EQ(palette.GetItemsPerPage(), 8);
    EXPECT_EQ(Keys(palette),
              (std::vector<std::string>{"#ff0000", "#0000ff7f", "#00ff00", "#0000ff80", "#ffffff", "ADD"}));
    for (const char* text : {"'banana'", "'12345'", "'1,x,0,1'"}) EXPECT_EQ(LogCount(text), 1) << text;
    const float* half_blue = palette.GetEntry(1)->item.color;
    EXPECT_FLOAT_EQ(half_blue[2], 1.0f);
    EXPECT_FLOAT_EQ(half_blue[3], 0.5f);
    const float* add = palette.GetEntry(5)->item.color;
    EXPECT_EQ(add[0] + add[1] + add[2] + add[3], 4.0f);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
    EXPECT_EQ(palette.CreateStageObject(), nullptr);
}

TEST_F(EditorColoringPaletteTest, HexTextTruncatesChannelsAndDropsAnOpaqueAlpha) {
    struct Case {
        float color[4];
        const char* hex;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, "ff0000"},
        {{0, 0, 1, 0.5f}, "0000ff7f"},
        {{0.999f, 0.5f, 0.0039f, 1.5f}, "fe7f00"},
        {{0.1f, 0.2f, 0.3f, 0}, "19334c00"},
        {{2.0f, -1.0f, 0, 1}, "ff0000"},
        // A stored "333333333,0,0,0" is far past what a byte conversion holds.
        {{333333333.0f, -1e30f, 0, 0}, "ff000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(EditorColoringPalette::HexText(c.color, false).c_str()), c.hex);
        EXPECT_EQ(std::string(EditorColoringPalette::HexText(c.color, true).c_str()), std::string("#") + c.hex);
    }
}

TEST_F(EditorColoringPaletteTest, AddEditAndDeleteOnTheSecondPageWriteEveryStoredColour) {
    // Eleven colours and an unreadable text on eight buttons: the second page holds the last
    // three colours and "+".
    SetColours({"ff0000", "00ff00", "0000ff", "1,1,0,1", "ff00ff", "00ffff", "#808080", "404040", "not-a-colour",
                "102030", "a0b0c0d0", "0.5,0.5,0.5,0.5"});
    EditorColoringPalette palette;
    palette.SetFilter(nullptr, 8);
    ASSERT_EQ(Keys(palette), (std::vector<std::string>{"#102030", "#a0b0c0d0", "#7f7f7f7f", "ADD"}));

    // Delete "a0b0c0d0".
    palette.OnLongPress(Button(1));
    const std::vector<std::string> first_page = {"ff0000", "00ff00", "0000ff", "ffff00",      "ff00ff",
                                                 "00ffff", "808080", "404040", "not-a-colour"};
    std::vector<std::string> expected = first_page;
    expected.insert(expected.end(), {"102030", "7f7f7f7f"});
    EXPECT_EQ(Saved(), WrittenFile(expected));
    EXPECT_EQ(Keys(palette), (std::vector<std::string>{"102030", "7f7f7f7f", "ADD"}));

    // Add through "+".
    palette.OnClick(Button(2));
    const ScreenColorPickerRequest& request = ScreenColorPicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_EQ(std::string(request.title.c_str()), "Add color");
    EXPECT_EQ(std::string(request.reply_key.c_str()), "ColoringPaletteItemAdded");
    EXPECT_EQ(request.edited_color, nullptr);
    EXPECT_TRUE(palette.HandleScreenMessage("ColoringPaletteItemAdded", "0.5,0.25,1,1"));
    expected.push_back("7f3fff");
    EXPECT_EQ(Saved(), WrittenFile(expected));
    EXPECT_EQ(Keys(palette), (std::vector<std::string>{"102030", "7f7f7f7f", "7f3fff", "ADD"}));

    // Edit "102030", the selected one.
    ScreenColorPicker::Close();
    palette.SetSelectedIndex(0);
    palette.OnDoubleClick(Button(0));
    ASSERT_TRUE(request.shown);
    EXPECT_EQ(std::string(request.title.c_str()), "Edit color");
    EXPECT_EQ(std::string(request.reply_key.c_str()), "ColoringPaletteItemEdited");
    EXPECT_EQ(request.edited_color, palette.GetEntry(0)->item.color);
    EXPECT_TRUE(palette.HandleScreenMessage("ColoringPaletteItemEdited", "0,0,0,0.25"));
    expected[9] = "0000003f";
    EXPECT_EQ(Saved(), WrittenFile(expected));

    // A refresh reads back what was written, '#' again in the keys.
    palette.SetFilter("CLEAROUT", 0);
    palette.SetFilter(nullptr, 8);
    EXPECT_EQ(Keys(palette), (std::vector<std::string>{"#0000003f", "#7f7f7f7f", "#7f3fff", "ADD"}));
}

TEST_F(EditorColoringPaletteTest, ThePageButtonsTurnToTheColoursPastTheFirstPage) {
    SetColours({"010101", "020202", "030303", "040404", "050505", "060606", "070707", "080808", "090909"});
    EditorColoringPalette palette;
    palette.SetFilter(nullptr, 0);
    palette.OnClick(editor_->GetComp("ColoringPalette_PageNext"));
    EXPECT_EQ(palette.GetPage(), 1);
    EXPECT_EQ(Keys(palette), (std::vector<std::string>{"#090909", "ADD"}));
    palette.OnClick(editor_->GetComp("ColoringPalette_PagePrev"));
    EXPECT_EQ(palette.GetPage(), 0);
    EXPECT_EQ(Keys(palette).size(), 8u);
}

TEST_F(EditorColoringPaletteTest, ColoursFilteredOutStayInTheFileWhenOneIsDeleted) {
    SetColours({"ff0000", "00ff00", "ff8000", "0000ff", "zz"});
    EditorColoringPalette palette;
    palette.SetFilter("#ff", 0);
    ASSERT_EQ(Keys(palette), (std::vector<std::string>{"#ff0000", "#ff8000"}));
    palette.OnLongPress(Button(1));
    EXPECT_EQ(Saved(), WrittenFile({"ff0000", "00ff00", "0000ff", "zz"}));
    EXPECT_EQ(Keys(palette), (std::vector<std::string>{"ff0000"}));
}

TEST_F(EditorColoringPaletteTest, OnlyItsOwnItemButtonsInRangeAct) {
    SetColours({"ff0000", "00ff00"});
    EditorColoringPalette palette;
    palette.SetFilter(nullptr, 0);
    const std::string before = Saved();
    UIComp* other = editor_->GetComp("ObjectPalette_0");
    ASSERT_NE(other, nullptr);
    // Another palette's button, an empty button past the entries and "+" itself.
    for (UIComp* button : {other, Button(3), Button(2)}) {
        palette.OnLongPress(button);
        palette.OnDoubleClick(button);
    }
    EXPECT_FALSE(ScreenColorPicker::GetRequest().shown);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Keys(palette), (std::vector<std::string>{"#ff0000", "#00ff00", "ADD"}));
    EXPECT_FALSE(palette.HandleScreenMessage("RefreshColoringTab", nullptr));
    EXPECT_FALSE(palette.HandleScreenMessage("ColoringPaletteOther", "1,1,1,1"));
    EXPECT_FALSE(palette.HandleScreenMessage(nullptr, nullptr));
}

TEST_F(EditorColoringPaletteTest, AClickOnAColourMakesItTheColoringColourAndPlusChangesNothing) {
    SetColours({"ff0000", "00ff007f"});
    editor_->current_tab = "Coloring";
    EditorColoringPalette* palette = nullptr;
    for (EditorPalette* candidate : editor_->palettes) {
        if (candidate && std::string(candidate->GetName()) == "ColoringPalette") {
            palette = static_cast<EditorColoringPalette*>(candidate);
        }
    }
    ASSERT_NE(palette, nullptr);
    palette->SetFilter("CLEAROUT", 0);
    palette->SetFilter(nullptr, 0);
    palette->SetSelectedIndex(1);
    palette->OnClick(Button(1));
    EXPECT_FLOAT_EQ(editor_->coloring_color[0], 0.0f);
    EXPECT_FLOAT_EQ(editor_->coloring_color[1], 1.0f);
    EXPECT_NEAR(editor_->coloring_color[3], 0.498f, 0.001f);

    palette->SetSelectedIndex(2);
    palette->OnClick(Button(2));  // "+": the picker, and the colour stays
    EXPECT_TRUE(ScreenColorPicker::GetRequest().shown);
    EXPECT_FLOAT_EQ(editor_->coloring_color[1], 1.0f);
    EXPECT_FLOAT_EQ(editor_->coloring_color[0], 0.0f);

    // Deleting the selected colour keeps the index, which then shows the next entry.
    palette->SetSelectedIndex(0);
    palette->OnLongPress(Button(0));
    EXPECT_EQ(palette->GetSelectedIndex(), 0);
    EXPECT_EQ(std::string(palette->GetSelectedEntry()->key.c_str()), "00ff007f");
}

TEST_F(EditorColoringPaletteTest, SwatchesShowTheirKeyAndTheLastButtonAPlus) {
    SetColours({"ff0000"});
    EditorColoringPalette palette;
    palette.SetFilter(nullptr, 0);
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    DRI_ResetRecordingGraphics();
    palette.DrawItemButton(Button(0), 0);
    palette.DrawItemButton(Button(1), 1);
    std::vector<std::string> texts;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "DrawText") == 0) texts.push_back(call->text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"#ff0000", "+"}));
}

}  // namespace editor_coloring_palette_test
