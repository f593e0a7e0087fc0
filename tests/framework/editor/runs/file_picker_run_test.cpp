// The file picker, the colour picker and the bitmap browser in the whole program on the editor
// bench, used through SDL's input as a user does, over a file tree the runs write: the stage
// list without chunk files, a filter that narrows it to one line which Enter answers, pictures
// previewed fitted and never enlarged (read back by pixels), a bitmap sequence animating with
// its bar, a model spinning, a sound and music played on OpenAL Soft's null device, a script
// opened in the code editor, "Select None", cancel, the callback form and the filter kept per
// folder; the colour picker's typed code, tint, sliders, live colour, answer and revert; and the
// bitmap browser's filtered slots, its preview and the references it gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace file_picker_run_test {

using namespace editor_bench;

std::vector<std::string> Click(const std::string& comp) { return {"click-comp " + comp, "wait 3"}; }
std::vector<std::string> Show(const std::string& what) {
    return {"picker-show " + what, "wait-top FilePicker", "wait 3"};
}

struct Rgb {
    float r = -1, g = -1, b = -1;
};
Rgb Pixel(const ChildRun& run, const std::string& label, const std::string& offset) {
    Rgb rgb;
    sscanf(Item(run, label, "preview " + offset).c_str(), "%f,%f,%f", &rgb.r, &rgb.g, &rgb.b);
    return rgb;
}
bool IsRed(const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool IsBlue(const Rgb& c) { return c.b > 200 && c.r < 60 && c.g < 60; }
bool IsGreen(const Rgb& c) { return c.g > 200 && c.r < 60 && c.b < 60; }
bool IsYellow(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b < 60; }
// The preview panel's own dark grey.
bool IsPanel(const Rgb& c) { return c.r >= 0 && c.r < 70 && c.g < 70 && c.b < 70 && c.r > 20; }
bool Same(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) < 2 && std::abs(a.g - b.g) < 2 && std::abs(a.b - b.b) < 2;
}

// The points the spinning model is read at: a 7 x 7 grid over the middle of the preview. The
// block's lit faces are drawn saturated white, so a turn shows where its outline crosses the
// grid; a few points alone can all fall on a white face or the panel in both pictures.
std::vector<std::string> ModelPoints() {
    std::vector<std::string> points;
    for (int y = -3; y <= 3; y++) {
        for (int x = -3; x <= 3; x++) {
            char point[32];
            snprintf(point, sizeof point, "%.2fs,%.2fs", 0.12 * x, 0.12 * y);
            points.push_back(point);
        }
    }
    return points;
}
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += " " + text;
    return joined;
}

const std::vector<std::pair<std::string, std::string>> kTextFiles = {
    {"pickertest/stages/a.xml", "<?xml version=\"1.0\"?>\n<root>\n</root>\n"},
    {"pickertest/stages/big.stage", "stage"},
    {"pickertest/stages/big/chunk-0-0.stage", "chunk"},
    {"pickertest/stages/big/chunk-1-0.stage", "chunk"},
    {"pickertest/x/index.xml", "<?xml version=\"1.0\"?>\n<root>\n</root>\n"},
    {"pickertest/scripts/hello.nut", "function Hello()\n{\n\treturn 1;\n}\n"},
};

TEST(FilePickerRunTest, ListsFiltersPreviewsAndAnswers) {
    RunDirectory directory;
    BenchOptions options;
    options.size = kFullWindow;
    options.files = kTextFiles;
    // A textured block, as the lit surface shaders need a diffuse texture.
    options.files.push_back(
        {"pickertest/models/block.model", ReadFile(BuildDirectory() / "res/models/test/viewer-block.model")});
    ASSERT_FALSE(options.files.back().second.empty());
    std::vector<std::string> script = MenuUp();
    Add(&script, {"picker-fixtures " + directory.Res().string(), "picker-caller", "wait-top BenchPickerCaller"});
    // Stages: no chunk files; a stage file's picture beside it; the filter leaves one line.
    Add(&script, Show("pickertest/stages|*.xml;*.stage;*.nut|OpenStage|1|0"));
    Add(&script, {"comps st FileList NumberOfFiles SearchFolder Select SelectNone"});
    Add(&script, {"click-comp FileList 0", "wait 6", "picker-state st-a", "comps st-a PreviewPanel EditInCodeEditor",
                  "preview-pixels st-a 0,0", "wait 2"});
    Add(&script, {"type Big", "wait 3", "comps st-caps FileList NumberOfFiles"});
    for (int i = 0; i < 3; i++) Add(&script, Keys("Backspace"));
    Add(&script, {"type bi g", "wait 3", "comps st-big Filter FileList NumberOfFiles Select"});
    Add(&script, {"keys Return", "wait-top BenchPickerCaller", "wait 2"});
    // Pictures: none first, each folder sorted, fitted and never enlarged, the sequence animates.
    Add(&script, Show("pickertest/gfx;pickertest/x|*.png;*.jpg;*.bms;*.xml|Picture|0|1"));
    Add(&script, {"comps img FileList SelectNone", "click-comp FileList 1", "wait 8",
                  "preview-pixels red 0,0 12,0 30,0", "wait 2", "bitmap-refs red-open pickertest/gfx/red.png"});
    Add(&script, {"click-comp FileList 3", "wait 8", "preview-pixels wide 0,0 0.45s,0 0,0.35s", "wait 2"});
    Add(&script, {"click-comp FileList 2", "wait 8"});
    for (int i = 0; i < 6; i++) {
        // A third of the sequence's one-second loop apart in real time.
        Add(&script, {"preview-pixels walk" + std::to_string(i) + " 0,0 -0.3s,0.5s+2", "wait 2", "picker-sleep 330"});
    }
    Add(&script, {"click-comp FileList 4", "wait 8", "picker-state idx", "preview-pixels idx 0,0", "wait 2"});
    Add(&script, Click("SelectNone"));
    Add(&script, {"wait-top BenchPickerCaller", "wait 2", "bitmap-refs red-left pickertest/gfx/red.png"});
    // A model spins; Escape cancels.
    Add(&script, Show("pickertest/models|*.model|Model|0|0"));
    // The model loads on the picker's loading threads; it turns while time passes.
    Add(&script, {"click-comp FileList 0", "wait 4", "picker-sleep 800", "wait 4", "comps mdl PreviewPanel",
                  "picker-state mdl",
                  "preview-pixels m1" + Joined(ModelPoints()),
                  "wait 2", "picker-sleep 400", "wait 2", "preview-pixels m2" + Joined(ModelPoints()),
                  "wait 2"});
    Add(&script, {"keys Escape", "wait-top BenchPickerCaller", "wait 2"});
    // Sounds: music plays as music, a sound as a sound; the answer has no extension.
    Add(&script, Show("pickertest/sfx;pickertest/music|*.wav|Sound|0|0"));
    Add(&script, {"comps snd FileList", "click-comp FileList 2", "wait 3", "keys Space", "wait 4", "picker-state music",
                  "click-comp FileList 1", "wait 3", "keys Space", "wait 4", "picker-state sound"});
    Add(&script, {"keys Return", "wait-top BenchPickerCaller", "wait 2"});
    // The callback form on the stages again: the filter typed there is back, Enter answers.
    Add(&script, {"picker-show-callback pickertest/stages|*.xml;*.stage;*.nut|0", "wait-top FilePicker", "wait 3",
                  "comps cb Filter FileList"});
    Add(&script, {"keys Return", "wait-top BenchPickerCaller", "wait 2"});
    // A script opens in the code editor.
    Add(&script, Show("pickertest/scripts|*.nut|Script|0|0"));
    Add(&script, {"click-comp FileList 0", "wait 3", "comps nut EditInCodeEditor PreviewPanel"});
    Add(&script, {"click-comp EditInCodeEditor", "wait-top CodeEditor", "picker-state nut", "code-editor-close",
                  "wait-top FilePicker", "wait 2"});
    Add(&script, Click("Cancel"));
    Add(&script, {"wait-top BenchPickerCaller", "wait 2", "picker-state end"});
    LogOnFailure on_failure;
    const ChildRun run = RunBenchIn(directory, script, options);
    on_failure.log = run.log;

    // The stage list.
    EXPECT_EQ(Items(run, "st", "line FileList"),
              (std::vector<std::string>{"pickertest/stages/a.xml", "pickertest/stages/big.stage"}));
    EXPECT_EQ(ReadComp(run, "st", "NumberOfFiles").text, "2 files");
    EXPECT_EQ(ReadComp(run, "st", "SearchFolder").text, "pickertest/stages / *.xml;*.stage;*.nut");
    EXPECT_FALSE(ReadComp(run, "st", "Select").active);
    EXPECT_FALSE(ReadComp(run, "st", "SelectNone").shown);
    EXPECT_EQ(Item(run, "st-a", "picker preview"), "pickertest/stages/a.jpg|1");
    EXPECT_TRUE(ReadComp(run, "st-a", "PreviewPanel").shown);
    EXPECT_TRUE(ReadComp(run, "st-a", "EditInCodeEditor").shown);
    EXPECT_TRUE(IsGreen(Pixel(run, "st-a", "0,0"))) << Item(run, "st-a", "preview 0,0");
    EXPECT_EQ(ReadComp(run, "st-caps", "NumberOfFiles").text, "0 files");
    EXPECT_EQ(ReadComp(run, "st-big", "Filter").text, "big");
    EXPECT_EQ(Item(run, "st-big", "lines FileList"), "0|1");
    EXPECT_TRUE(ReadComp(run, "st-big", "Select").active);

    // Pictures.
    EXPECT_EQ(Items(run, "img", "line FileList"),
              (std::vector<std::string>{"!NONE", "pickertest/gfx/red.png", "pickertest/gfx/walk.bms",
                                        "pickertest/gfx/wide.png", "pickertest/x/index.xml"}));
    EXPECT_TRUE(ReadComp(run, "img", "SelectNone").shown);
    EXPECT_TRUE(IsRed(Pixel(run, "red", "0,0"))) << Item(run, "red", "preview 0,0");
    EXPECT_TRUE(IsPanel(Pixel(run, "red", "12,0"))) << Item(run, "red", "preview 12,0");
    EXPECT_TRUE(IsPanel(Pixel(run, "red", "30,0"))) << Item(run, "red", "preview 30,0");
    EXPECT_EQ(Item(run, "red-open", "bitmap refs"), "1");
    EXPECT_TRUE(IsBlue(Pixel(run, "wide", "0,0"))) << Item(run, "wide", "preview 0,0");
    EXPECT_TRUE(IsBlue(Pixel(run, "wide", "0.45s,0"))) << Item(run, "wide", "preview 0.45s,0");
    EXPECT_TRUE(IsPanel(Pixel(run, "wide", "0,0.35s"))) << Item(run, "wide", "preview 0,0.35s");
    int red_frames = 0, blue_frames = 0;
    for (int i = 0; i < 6; i++) {
        const std::string label = "walk" + std::to_string(i);
        red_frames += IsRed(Pixel(run, label, "0,0")) ? 1 : 0;
        blue_frames += IsBlue(Pixel(run, label, "0,0")) ? 1 : 0;
        // The progress bar along the bottom edge.
        EXPECT_GT(Pixel(run, label, "-0.3s,0.5s+2").r, 80.0f) << Item(run, label, "preview -0.3s,0.5s+2");
    }
    EXPECT_GT(red_frames, 0);
    EXPECT_GT(blue_frames, 0);
    EXPECT_EQ(red_frames + blue_frames, 6);
    EXPECT_EQ(Item(run, "idx", "picker preview"), "pickertest/x/textures/index.jpg|1");
    EXPECT_TRUE(IsYellow(Pixel(run, "idx", "0,0"))) << Item(run, "idx", "preview 0,0");
    EXPECT_EQ(Item(run, "red-left", "bitmap refs"), "0");

    // The model is drawn and turns.
    EXPECT_TRUE(ReadComp(run, "mdl", "PreviewPanel").shown);
    EXPECT_EQ(Item(run, "mdl", "picker model"), "1|1|1");
    int drawn = 0, changed = 0;
    for (const std::string& offset : ModelPoints()) {
        const Rgb before = Pixel(run, "m1", offset), after = Pixel(run, "m2", offset);
        drawn += (before.r > 90 ? 1 : 0) + (after.r > 90 ? 1 : 0);
        changed += Same(before, after) ? 0 : 1;
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(changed, 0);

    // Sounds.
    EXPECT_EQ(Items(run, "snd", "line FileList"),
              (std::vector<std::string>{"!NONE", "pickertest/sfx/beep.wav", "pickertest/music/theme.wav"}));
    EXPECT_EQ(Item(run, "music", "picker music"), "pickertest/music/theme");
    EXPECT_EQ(Item(run, "music", "picker sound channel"), "0");
    EXPECT_EQ(Item(run, "sound", "picker sound channel"), "1");

    // The callback form starts on the filter last typed for the folder text.
    EXPECT_EQ(ReadComp(run, "cb", "Filter").text, "big");
    EXPECT_EQ(Item(run, "cb", "lines FileList"), "0|1");

    // The script in the code editor.
    EXPECT_TRUE(ReadComp(run, "nut", "EditInCodeEditor").shown);
    EXPECT_FALSE(ReadComp(run, "nut", "PreviewPanel").shown);
    EXPECT_EQ(Item(run, "nut", "code editor").substr(0, 32), "1|pickertest/scripts/hello.nut|p");

    // Every answer, in order: Escape and "Cancel" answer nothing, "Select None" an empty text.
    EXPECT_EQ(Items(run, "answers", "reply"),
              (std::vector<std::string>{"OpenStage=pickertest/stages/big.stage", "Picture=",
                                        "Sound=pickertest/sfx/beep"}));
    EXPECT_EQ(Items(run, "answers", "callback"), (std::vector<std::string>{"pickertest/stages/big.stage"}));
    EXPECT_EQ(Item(run, "end", "picker request"), "0");
}

TEST(FilePickerRunTest, ColourPickerAndBitmapBrowser) {
    RunDirectory directory;
    std::vector<std::string> script = MenuUp();
    Add(&script, {"picker-fixtures " + directory.Res().string(), "picker-caller", "wait-top BenchPickerCaller"});
    // A typed code (tinted while typed), Enter, a slider, the live colour and the answer.
    Add(&script, {"color-show Color 1,0.5,0,1", "wait-top ColorPicker", "wait 3",
                  "comps c-open Title HexCode SliderRed PreviewColor"});
    Add(&script, {"click-comp HexCode", "wait 3", "type 00ff00", "wait 3", "comps c-typed HexCode SliderGreen",
                  "color-live c-typed"});
    Add(&script, {"keys Return", "wait 3", "comps c-enter HexCode"});
    Add(&script, {"click-comp SliderRed", "wait 3", "color-live c-slid", "comps c-slid HexCode"});
    Add(&script, Click("Select"));
    Add(&script, {"wait-top BenchPickerCaller", "wait 2", "color-live c-left"});
    // Revert after a slider move puts the colour back and answers nothing.
    Add(&script, {"color-show Again 0.2,0.4,0.6,0.8", "wait-top ColorPicker", "wait 3", "click-comp SliderBlue",
                  "wait 3", "color-live c-moved"});
    Add(&script, Click("Revert"));
    Add(&script, {"wait-top BenchPickerCaller", "wait 2", "color-live c-reverted"});
    // The bitmap browser: a slot nobody holds is previewed and given back on leaving.
    Add(&script, {"bitmap-register pickertest/gfx/red.png", "bitmap-refs b-before pickertest/gfx/red.png",
                  "push BitmapBrowser", "wait-top BitmapBrowser", "wait 3", "comps b-all NumberOfFiles"});
    Add(&script, {"click-comp Filter", "wait 3", "type pickertest/gfx/re d", "wait 4",
                  "comps b-filter Filter FileList NumberOfFiles PreviewPanel",
                  "bitmap-refs b-open pickertest/gfx/red.png", "preview-pixels b-open 0,0 12,0", "wait 2"});
    Add(&script, {"type RED", "wait 3", "comps b-caps Filter NumberOfFiles"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top BenchPickerCaller", "wait 2", "bitmap-refs b-left pickertest/gfx/red.png"});
    LogOnFailure on_failure;
    const ChildRun run = RunBenchIn(directory, script);
    on_failure.log = run.log;

    EXPECT_EQ(ReadComp(run, "c-open", "Title").text, "Bench Color");
    EXPECT_EQ(ReadComp(run, "c-open", "HexCode").text, "ff7f00");
    const CompState typed = ReadComp(run, "c-typed", "HexCode");
    EXPECT_EQ(typed.text, "00ff00");
    EXPECT_NEAR(typed.color[0], 0.2f, 1e-3f);
    EXPECT_NEAR(typed.color[1], 1.0f, 1e-3f);
    EXPECT_NEAR(typed.color[2], 0.3f, 1e-3f);
    EXPECT_EQ(Item(run, "c-typed", "live color"), "0.00,1.00,0.00,1.00");
    EXPECT_EQ(Item(run, "c-typed", "slider SliderGreen"), "1.000");
    const CompState entered = ReadComp(run, "c-enter", "HexCode");
    EXPECT_EQ(entered.text, "00ff00");
    EXPECT_NEAR(entered.color[1], 1.0f, 1e-3f);
    EXPECT_NEAR(entered.color[0], 1.0f, 1e-3f);
    float red = -1, green = -1, blue = -1, alpha = -1;
    ASSERT_EQ(sscanf(Item(run, "c-slid", "live color").c_str(), "%f,%f,%f,%f", &red, &green, &blue, &alpha), 4);
    EXPECT_GT(red, 0.2f);
    EXPECT_LT(red, 0.8f);
    EXPECT_FLOAT_EQ(green, 1.0f);
    char answer[64];
    snprintf(answer, sizeof answer, "Color=%.2f,1.00,0.00,1.00", red);
    EXPECT_EQ(Items(run, "answers", "reply"), (std::vector<std::string>{answer}));
    EXPECT_NE(Item(run, "c-moved", "live color"), "0.20,0.40,0.60,0.80");
    EXPECT_EQ(Item(run, "c-reverted", "live color"), "0.20,0.40,0.60,0.80");

    EXPECT_EQ(Item(run, "b-before", "bitmap refs"), "0");
    EXPECT_NE(ReadComp(run, "b-all", "NumberOfFiles").text, "0 files");
    EXPECT_EQ(ReadComp(run, "b-filter", "Filter").text, "pickertest/gfx/red");
    EXPECT_EQ(Items(run, "b-filter", "line FileList"), (std::vector<std::string>{"pickertest/gfx/red.png"}));
    EXPECT_EQ(Item(run, "b-filter", "lines FileList"), "0|1");
    EXPECT_EQ(ReadComp(run, "b-filter", "NumberOfFiles").text, "1 files");
    EXPECT_TRUE(ReadComp(run, "b-filter", "PreviewPanel").shown);
    EXPECT_EQ(Item(run, "b-open", "bitmap refs"), "1");
    EXPECT_TRUE(IsRed(Pixel(run, "b-open", "0,0"))) << Item(run, "b-open", "preview 0,0");
    EXPECT_TRUE(IsPanel(Pixel(run, "b-open", "12,0"))) << Item(run, "b-open", "preview 12,0");
    EXPECT_EQ(ReadComp(run, "b-caps", "NumberOfFiles").text, "0 files");
    EXPECT_EQ(Item(run, "b-left", "bitmap refs"), "0");
}

}  // namespace file_picker_run_test
