// The particle effect editor in the real program (a child process, headless, on a copy of the
// project's content), pushed over the main menu: a new effect and an opened test effect listed,
// a detail level added, components added, duplicated and removed while their particles live,
// the effect spawned into the preview by the button, Space, a click on the preview and the
// interval, the spawn point moved by the keys only while no edit box has the focus, the particles
// and the velocity markers read back from the frame, and saving through the native dialog's
// answers, which writes the file the editor then edits, or, without an answer, through the file
// chooser's save form, which writes nothing when it is cancelled.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kEditor[] = "ParticleEffectEditor";

class ParticleEffectEditorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

struct Mean {
    bool read = false;
    float r = -1, g = -1, b = -1, spread = -1;
};

Mean Pixels(const ChildRun& run, const std::string& label, const std::string& name) {
    Mean m;
    long count = 0;
    m.read = sscanf(Item(run, label, "pixels " + name).c_str(), "%ld mean %f,%f,%f spread %f", &count, &m.r, &m.g, &m.b,
                    &m.spread) == 5 &&
             count > 0;
    return m;
}

int Number(const ChildRun& run, const std::string& label, const std::string& kind) {
    return atoi(Item(run, label, kind).c_str());
}

std::vector<float> Spawn(const ChildRun& run, const std::string& label) {
    std::vector<float> p(3, 0.0f);
    sscanf(Item(run, label, "spawn").c_str(), "%f,%f,%f", &p[0], &p[1], &p[2]);
    return p;
}

TEST_F(ParticleEffectEditorRunTest, EffectsAreListedEditedSpawnedIntoThePreviewMovedAndSaved) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push " + std::string(kEditor), "wait-top " + std::string(kEditor), "wait 30", "particle-log entered",
                  "pixels empty Preview", "wait 2",
                  // A new effect, then the test effect the stage editor would send.
                  "click-comp NewEffect", "wait 3", "particle-log new", "comps new EffectFilename",
                  "message ParticleEffectEditor SelectEffect effects/test/bitmap-sparks.xml", "wait 3",
                  "particle-log sparks", "comps sparks DetailLevel SaveEffect RemoveDetailLevel",
                  // Spawning: the button, Space, a click on the preview.
                  "click-comp SpawnTest", "wait 3", "particle-log button", "pixels button Preview", "wait 2",
                  "click-comp Reset", "wait 3", "particle-log reset"});
    Add(&script, Keys("Space"));
    Add(&script,
        {"particle-log space", "click-comp Reset", "wait 3", "click-comp Preview", "wait 3", "particle-log clicked"});
    // The level list: MEDIUM added as a copy of the file's DEFAULT, spawned, removed again.
    Add(&script, {"select-line DetailLevel MEDIUM", "wait 3", "particle-log medium",
                  "comps medium DetailLevel RemoveDetailLevel", "click-comp SpawnTest", "wait 2",
                  "click-comp RemoveDetailLevel", "wait 3", "particle-log default", "comps default DetailLevel"});
    // The component actions while particles of the effect live.
    Add(&script, {"click-comp SpawnTest",
                  "wait 2",
                  "click-comp AddComponent",
                  "wait 2",
                  "click-comp EffectComponents 0",
                  "wait 2",
                  "click-comp DuplicateComponent",
                  "wait 2",
                  "particle-log duplicated",
                  "click-comp SpawnTest",
                  "wait 2",
                  "click-comp RemoveComponent",
                  "wait 3",
                  "particle-log removed",
                  "click-comp SpawnTest",
                  "wait 2",
                  "click-comp ReloadEffect",
                  "wait 3",
                  "particle-log reloaded",
                  "click-comp SpawnTest",
                  "wait 2",
                  "click-comp ReloadEffects",
                  "wait 5",
                  "particle-log reloaded-all"});
    // The spawn point: D moves it, not while the filter box has the keyboard focus.
    Add(&script, {"click-comp Reset", "wait 3", "particle-log at-centre", "key-down D", "wait 10", "key-up D", "wait 2",
                  "particle-log moved", "click-comp FilterParameters", "wait 2", "key-down W", "wait 10", "key-up W",
                  "wait 2", "particle-log typing", "keys Backspace", "wait 2"});
    // Automatic spawning at the interval.
    Add(&script, {"click-comp Reset", "wait 3", "click-comp SpawnAutomatically", "wait 40", "particle-log interval",
                  "click-comp SpawnAutomatically", "wait 2"});
    // The markers: velocity samples drawn from the spawn point.
    Add(&script, {"click-comp Reset", "wait 3", "pixels no-velocity Preview", "wait 2", "click-comp VisualizeVelocity",
                  "wait 3", "pixels velocity Preview", "wait 2", "click-comp VisualizeVelocity", "wait 2"});
    // Saving: an answer writes the file, which is then edited; without one the file chooser
    // asks, and cancelling it writes nothing.
    Add(&script,
        {"answer effects/test/run-copy", "click-comp SaveEffectAs", "wait 5",
         "particle-log saved effects/test/run-copy.xml", "click-comp SaveEffectAs", "wait-top FilePicker", "wait 4",
         "log chooser", "click-comp Cancel", "wait-top " + std::string(kEditor), "wait 5",
         "particle-log unanswered effects/test/run-copy.xml", "click-comp SaveEffect", "wait 3", "details save"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top MainMenu", "wait 3", "particle-log left"});
    RunDirectory directory;
    const ChildRun run = RunBenchIn(directory, script);
    LogOnFailure log;
    log.log = run.log;

    // Entering loads the preview stage; nothing is edited yet; the spawn point is its centre.
    EXPECT_EQ(Item(run, "entered", "effect"), "(none)");
    EXPECT_EQ(Number(run, "entered", "preview"), 1);
    EXPECT_EQ(Spawn(run, "entered"), (std::vector<float>{420.0f, 420.0f, -60.0f}));
    const Mean empty = Pixels(run, "empty", "Preview");
    ASSERT_TRUE(empty.read) << Item(run, "empty", "pixels Preview");

    EXPECT_EQ(Item(run, "new", "effect"), "effects/new-untitled-effect.xml");
    EXPECT_EQ(Items(run, "new", "line"), (std::vector<std::string>{"#0: BITMAP|"}));
    EXPECT_EQ(ReadComp(run, "new", "EffectFilename").text, "effects/new-untitled-effect.xml");
    EXPECT_EQ(Item(run, "sparks", "effect"), "effects/test/bitmap-sparks.xml");
    EXPECT_EQ(Items(run, "sparks", "line"), (std::vector<std::string>{"#0: BITMAP test-glow-white.png ...|sfx",
                                                                      "#1: [OFF] BITMAP test-glow-red.png|"}));
    EXPECT_EQ(Item(run, "sparks", "lines DetailLevel"), "0|DEFAULT=DEFAULT;MEDIUM=Add MEDIUM;LOW=Add LOW");
    EXPECT_TRUE(ReadComp(run, "sparks", "SaveEffect").shown);
    EXPECT_FALSE(ReadComp(run, "sparks", "RemoveDetailLevel").shown);

    // Every way of spawning gives live particles; Reset clears them; they are drawn.
    EXPECT_GT(Number(run, "button", "particles"), 0);
    EXPECT_EQ(Number(run, "reset", "particles"), 0);
    EXPECT_GT(Number(run, "space", "particles"), 0);
    EXPECT_GT(Number(run, "clicked", "particles"), 0);
    const Mean drawn = Pixels(run, "button", "Preview");
    ASSERT_TRUE(drawn.read);
    EXPECT_GT(drawn.r + drawn.g + drawn.b, empty.r + empty.g + empty.b + 1.0f) << Item(run, "button", "pixels Preview");

    EXPECT_EQ(Number(run, "medium", "level"), 1);
    EXPECT_EQ(Number(run, "medium", "components"), 2);
    EXPECT_EQ(Item(run, "medium", "lines DetailLevel"), "1|DEFAULT=DEFAULT;MEDIUM=MEDIUM;LOW=Add LOW");
    EXPECT_TRUE(ReadComp(run, "medium", "RemoveDetailLevel").shown);
    EXPECT_EQ(Number(run, "default", "level"), 0);
    EXPECT_EQ(Item(run, "default", "lines DetailLevel"), "0|DEFAULT=DEFAULT;MEDIUM=Add MEDIUM;LOW=Add LOW");

    // Add, duplicate (of the first, selecting the second), remove (selecting the one before).
    EXPECT_EQ(Number(run, "duplicated", "components"), 4);
    EXPECT_EQ(Number(run, "duplicated", "selected"), 1);
    EXPECT_EQ(Items(run, "duplicated", "line").back(), "#3: BITMAP test-glow-white.png ...|sfx");
    EXPECT_EQ(Number(run, "removed", "components"), 3);
    EXPECT_EQ(Number(run, "removed", "selected"), 0);
    EXPECT_EQ(Number(run, "removed", "particles"), 0);
    EXPECT_EQ(Number(run, "reloaded", "components"), 2);
    EXPECT_EQ(Number(run, "reloaded", "particles"), 0);
    EXPECT_EQ(Number(run, "reloaded-all", "components"), 2);

    // D moves x by +100 per second (10 updates of 0.05 s: about 50), W does nothing while typing.
    const std::vector<float> centre = Spawn(run, "at-centre"), moved = Spawn(run, "moved"),
                             typing = Spawn(run, "typing");
    EXPECT_GT(moved[0], centre[0] + 30.0f);
    EXPECT_EQ(moved[1], centre[1]);
    EXPECT_EQ(typing, moved);
    EXPECT_GT(Number(run, "interval", "particles"), 0);

    const Mean plain = Pixels(run, "no-velocity", "Preview"), lines = Pixels(run, "velocity", "Preview");
    ASSERT_TRUE(plain.read && lines.read);
    EXPECT_GT(lines.r + lines.g + lines.b, plain.r + plain.g + plain.b) << Item(run, "velocity", "pixels Preview");

    // Saved under the answered name plus ".xml", which is then edited; no answer, no file.
    EXPECT_EQ(Item(run, "saved", "effect"), "effects/test/run-copy.xml");
    EXPECT_EQ(Item(run, "saved", "file effects/test/run-copy.xml"), "1");
    // New content files land in the first writable search path, the sources' folder first.
    std::string copy = ReadFile(directory.Res() / "data-src/effects/test/run-copy.xml");
    if (copy.empty()) copy = ReadFile(directory.Res() / "effects/test/run-copy.xml");
    EXPECT_NE(copy.find("particles/test-glow-white.png;particles/test-glow-red.png"), std::string::npos) << copy;
    EXPECT_NE(copy.find("enabled=\"false\""), std::string::npos) << copy;
    EXPECT_EQ(Item(run, "unanswered", "effect"), "effects/test/run-copy.xml");
    EXPECT_EQ(Item(run, "chooser", "picker").rfind("shown|res://effects/|*.xml|", 0), 0u)
        << Item(run, "chooser", "picker");
    EXPECT_EQ(run.Count("could not be saved"), 0) << run.log;
    // "SaveEffect" of the edited copy finds its file and says so.
    EXPECT_GE(run.Count("Effect 'res://effects/test/run-copy.xml' saved.") +
                  run.Count("Effect 'res://data-src/effects/test/run-copy.xml' saved."),
              1)
        << run.log;
    EXPECT_EQ(Number(run, "left", "preview"), 0);
}

TEST_F(ParticleEffectEditorRunTest, ParameterRowsTakeTypedValuesPicksAndCurveAnswers) {
    std::vector<std::string> script = MenuUp();
    Add(&script,
        {"push " + std::string(kEditor), "wait-top " + std::string(kEditor), "wait 10",
         "message ParticleEffectEditor SelectEffect effects/test/bitmap-sparks.xml", "wait 5",
         "comps rows BOOLEAN_enabled AddVALUE_sound_event VALUE_class VALUE_bitmaps AddVALUE_bitmaps",
         // "+" appends the picked file to the list.
         "click-comp AddVALUE_bitmaps", "wait 2", "pick-file particles/dot.png", "wait 3",
         "comps picked VALUE_bitmaps BOOLEAN_bitmaps",
         // The filter leaves the colour curve's row; the tooltip names it.
         "click-comp FilterParameters", "type color_curve", "wait 4", "move-comp BOOLEAN_color_curve", "wait 3",
         "comps filtered Tooltip PARM_color_curve PARM_bitmaps",
         // The curve's box cleared: not set any more, its text shown still. "^" opens the
         // colour curve editor on that text; its answer lands and ticks the box again.
         "click-comp BOOLEAN_color_curve", "wait 3", "comps unset BOOLEAN_color_curve VALUE_color_curve",
         "click-comp PickCOLORCURVE_color_curve", "wait-top EditorColorCurveEditor", "wait 3", "click-comp Select",
         "wait-top " + std::string(kEditor), "wait 3", "comps answered VALUE_color_curve BOOLEAN_color_curve",
         "click-comp SpawnTest", "wait 3", "particle-log spawned"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top MainMenu", "wait 2"});
    const ChildRun run = RunBench(script);
    LogOnFailure log;
    log.log = run.log;

    EXPECT_TRUE(ReadComp(run, "rows", "BOOLEAN_enabled").shown);
    EXPECT_EQ(ReadComp(run, "rows", "BOOLEAN_enabled").check, 1);
    EXPECT_EQ(ReadComp(run, "rows", "AddVALUE_sound_event").text, "test-tone-low.wav");
    EXPECT_EQ(Item(run, "rows", "lines VALUE_class").substr(0, 2), "1|");
    EXPECT_EQ(ReadComp(run, "rows", "VALUE_bitmaps").text, "particles/test-glow-white.png;particles/test-glow-red.png");
    EXPECT_EQ(ReadComp(run, "rows", "AddVALUE_bitmaps").text, "+");
    EXPECT_EQ(ReadComp(run, "picked", "VALUE_bitmaps").text,
              "particles/test-glow-white.png;particles/test-glow-red.png;particles/dot.png");
    EXPECT_EQ(ReadComp(run, "picked", "BOOLEAN_bitmaps").check, -1);  // always set: a label, no box

    EXPECT_TRUE(ReadComp(run, "filtered", "PARM_color_curve").shown);
    EXPECT_FALSE(ReadComp(run, "filtered", "PARM_bitmaps").shown);
    EXPECT_EQ(ReadComp(run, "filtered", "Tooltip").text, "Color curve over time. (time,r,g,b;time,r,g,b;...)");

    // The curve editor's answer for the unset curve sets it and ticks its box, so that it stays.
    EXPECT_EQ(ReadComp(run, "unset", "BOOLEAN_color_curve").check, 0);
    EXPECT_EQ(ReadComp(run, "unset", "VALUE_color_curve").text, "0,1,1,1;1,1,0.5,0.2");
    EXPECT_EQ(ReadComp(run, "answered", "VALUE_color_curve").text, "0,1,1,1;1,1,0.5,0.2");
    EXPECT_EQ(ReadComp(run, "answered", "BOOLEAN_color_curve").check, 1);
    EXPECT_GT(Number(run, "spawned", "particles"), 0);
}

}  // namespace
