// The debug tools in the running program, on a stage of 2 x 2 chunks: the FPS number in the
// top-left corner (gone with "show_fps" off), F1's overlay (its OnThink table at (100, 100)),
// 'O' opening the engine settings over the stage, and 'H' opening the frame history, which
// captured the play meanwhile, until its Cancel closes it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

// The project's settings with frame capture switched on.
std::string SettingsCapturing() {
    std::string text = ReadFile(BuildDirectory() / "res" / "cobaltfern.xml");
    const size_t end = text.rfind("</root>");
    EXPECT_NE(std::string::npos, end);
    text.insert(end, "<array id=\"KEY_VALUES_DEBUG_RUN\">\n<node id=\"capture_frame_history\" type=\"BOOLEAN\" "
                     "value=\"true\"/>\n</array>\n");
    return text;
}

struct Pixels {
    long count = 0;
    float mean[3] = {0, 0, 0};
    float spread = 0;
};

// A "rect-pixels" or "pixels" read-back line: "COUNT mean R,G,B spread S".
Pixels ReadPixels(const std::string& line) {
    Pixels p;
    EXPECT_EQ(5, sscanf(line.c_str(), "%ld mean %f,%f,%f spread %f", &p.count, &p.mean[0], &p.mean[1], &p.mean[2],
                        &p.spread))
        << line;
    return p;
}

TEST(DebugToolsRun, TheOverlayTheEngineSettingsAndTheFrameHistoryOverTheStage) {
    const std::string fps_corner = "0,0,40,24", think_header = "95,95,330,24";
    std::vector<std::string> script = {"wait-top Stage", "wait 20"};
    // The FPS number, then the same corner without it.
    Add(&script, {"rect-pixels fps " + fps_corner, "wait 2", "set-setting show_fps off", "wait 2",
                  "rect-pixels no-fps " + fps_corner, "wait 2", "set-setting show_fps on"});
    // F1 shows the overlay; the OnThink header lies where the stage was.
    Add(&script, {"rect-pixels hidden " + think_header, "wait 2"});
    Add(&script, Keys("F1"));
    Add(&script, {"stats shown", "rect-pixels shown " + think_header, "wait 2"});
    Add(&script, Keys("F1"));
    Add(&script, {"stats hidden-again"});
    // 'O' pushes the engine settings, Escape leaves them.
    Add(&script, Keys("O"));
    Add(&script, {"wait-top EngineSettings", "keys Escape", "wait-top Stage", "wait 20"});
    // A second of play captured; 'H' opens the history.
    Add(&script, Keys("H"));
    Add(&script, {"wait-top FrameHistory", "wait 3", "frame-history history", "comps history HelpText FrameSlider",
                  "pixels history PreviewFrame", "click-comp Cancel", "wait-top Stage", "wait 2"});
    BenchOptions options;
    options.size = kFullWindow;
    options.stage = "stages/editor/editor-chunks/index.xml";
    options.files = {{"cobaltfern.xml", SettingsCapturing()}};
    LogOnFailure on_failure;
    const ChildRun run = RunBench(script, options);
    on_failure.log = run.log;

    // White digits in the corner, nothing there without "show_fps". The number is the real
    // frame rate, so on a loaded machine it may be a single narrow digit: the corner is
    // compared by how much brighter it is in each channel, not by its spread, which the
    // stage's own edge there varies from run to run.
    const Pixels fps = ReadPixels(Item(run, "fps", "rect " + fps_corner));
    const Pixels no_fps = ReadPixels(Item(run, "no-fps", "rect " + fps_corner));
    for (int channel = 0; channel < 3; channel++)
        EXPECT_GT(fps.mean[channel], no_fps.mean[channel] + 1.5f)
            << "channel " << channel << ": " << fps.mean[channel] << " against " << no_fps.mean[channel];
    // The overlay: shown after F1 and its text over the stage, hidden after the second F1.
    const std::string shown = Item(run, "shown", "stats");
    EXPECT_NE(std::string::npos, shown.find("overlay=1")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("fps=0 ")) << shown;  // a value after half a second
    EXPECT_NE(std::string::npos, Item(run, "hidden-again", "stats").find("overlay=0"));
    const Pixels hidden = ReadPixels(Item(run, "hidden", "rect " + think_header));
    const Pixels with_text = ReadPixels(Item(run, "shown", "rect " + think_header));
    EXPECT_GT(with_text.mean[0] + with_text.mean[1] + with_text.mean[2],
              hidden.mean[0] + hidden.mean[1] + hidden.mean[2] + 3.0f);

    // The history: all frames made at the virtual size, the screens drawn through the target.
    EXPECT_EQ(Item(run, "history", "frame history"), "frames=100 size=1280x720 through_target=1 top=FrameHistory");
    const CompState help = ReadComp(run, "history", "HelpText");
    EXPECT_EQ(help.text,
              "Capturing gameplay at 20fps for the last 5 seconds. Select the frame you want to save as screenshot.");
    // The slider starts on the newest frame: the stage as it was drawn, not the flat colour the
    // frames start with.
    EXPECT_EQ(Item(run, "history", "slider FrameSlider"), "1.000");
    const Pixels preview = ReadPixels(Item(run, "history", "pixels PreviewFrame"));
    EXPECT_GT(preview.count, 0);
    EXPECT_GT(preview.spread, 1.0f);
}

}  // namespace
