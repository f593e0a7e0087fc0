// Placing particle emitters and prefabs as a user does it in the stage editor: the real program,
// started headless in a child process on the runs' hand-made stage, its "AddStageObjects" tab
// switched to the emitter or the prefab palette, an item button pressed and the new object or
// group dragged into the view with SDL pointer events. The host reads back the placed objects,
// their emitter fields and parents, and the undo position.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

class StageEditorPalettesEffectsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// The editor up on the run's stage with the whole stage in view and the palette of that name
// shown in the objects tab; read back under "palette".
std::vector<std::string> PaletteUp(const std::string& palette) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12"});
    Add(&script, {"wait-until settled 14", "click-comp Tab_AddStageObjects", "wait-until settled 14",
                  "click-comp Add_" + palette, "wait 6"});
    return script;
}

// An effect of large white dots resting where they are spawned for a long time.
constexpr char kGlowEffect[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"DEFAULT\"><node class=\"BITMAP\" "
    "bitmaps=\"particles/dot.png\" number_of_particles=\"12\" age_to_die=\"100\" move_speed=\"0\" "
    "position_spread_box=\"20,20,0\" scale_multiplier=\"3\" blend_mode=\"NORMAL\" gravity_multiplier=\"0\"/>"
    "</array></root>";

// The objects of a read-back by id, for those with ids.
std::map<std::string, ObjectLine> ById(const ChildRun& run, const std::string& label) {
    std::map<std::string, ObjectLine> objects;
    for (const ObjectLine& object : ReadObjects(run, label)) {
        if (!object.id.empty()) objects[object.id] = object;
    }
    return objects;
}

// The mean colour and spread of the pixels under a component.
struct Pixels {
    float r = -1.0f, g = -1.0f, b = -1.0f, spread = -1.0f;
};
Pixels ReadPixels(const ChildRun& run, const std::string& label, const std::string& name) {
    Pixels p;
    long count = 0;
    const std::string text = Item(run, label, "pixels " + name);
    EXPECT_EQ(5, sscanf(text.c_str(), "%ld mean %f,%f,%f spread %f", &count, &p.r, &p.g, &p.b, &p.spread))
        << label << ": " << text;
    EXPECT_GT(count, 0) << label;
    return p;
}

// The detail lines of a read-back that describe emitters.
std::vector<std::string> EmitterDetails(const ChildRun& run, const std::string& label) {
    std::vector<std::string> found;
    const std::string prefix = "Editor host [" + label + "] detail ";
    size_t at = 0;
    while ((at = run.log.find(prefix, at)) != std::string::npos) {
        const size_t end = run.log.find('\n', at);
        const std::string line = run.log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(" effect=") != std::string::npos) found.push_back(line);
        at += prefix.size();
    }
    return found;
}

// The palette filtered down to one effect plays it in its button; a press on that button drags
// a new emitter of the effect with an interval of half a second into the view, and one undo
// takes it away again.
TEST_F(StageEditorPalettesEffectsRunTest, AnEmitterIsPlacedWithItsEffectAndHalfASecond) {
    std::vector<std::string> script = PaletteUp("ParticleEmitterPalette");
    Add(&script, {"log palette", "details palette"});
    Add(&script, {"click-comp ObjectPaletteFilter", "wait 2", "type run-glow", "wait 10",
                  "pixels preview ObjectPalette_0", "wait 3", "pixels empty ObjectPalette_1", "wait 3"});
    Add(&script, {"press-comp ObjectPalette_0", "wait 3", "move-ground 480,250", "wait 4", "release", "wait 4",
                  "log dropped", "details dropped"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 3", "log undone"});
    LogOnFailure show_log;
    RunOptions options;
    options.size = kFullWindow;
    options.files = {{"effects/run-glow.xml", kGlowEffect}};
    const ChildRun run = RunScript(script, options);
    show_log.log = run.log;

    EXPECT_NE(std::string::npos, Item(run, "palette", "palette").find("ParticleEmitterPalette")) << run.log;
    // The live preview shows inside its button; the button without an entry stays flat.
    const Pixels preview = ReadPixels(run, "preview", "ObjectPalette_0"),
                 empty = ReadPixels(run, "empty", "ObjectPalette_1");
    EXPECT_GT(preview.spread, 10.0f);
    EXPECT_GT(preview.r + preview.g + preview.b, empty.r + empty.g + empty.b + 30.0f);
    EXPECT_LT(empty.spread, 1.0f);
    EXPECT_TRUE(EmitterDetails(run, "palette").empty());
    const std::vector<std::string> placed = EmitterDetails(run, "dropped");
    ASSERT_EQ(1u, placed.size()) << run.log;
    EXPECT_NE(std::string::npos, placed[0].find("effect=effects/run-glow.xml")) << placed[0];
    EXPECT_NE(std::string::npos, placed[0].find("interval=0.5000")) << placed[0];
    const int objects = ReadStage(run, "palette").objects;
    EXPECT_EQ(objects + 1, ReadStage(run, "dropped").objects);
    EXPECT_EQ(1, ReadEditor(run, "dropped").selected);
    float ground_x = 0.0f, ground_y = 0.0f;
    ASSERT_TRUE(ReadPointerGround(run, "dropped", &ground_x, &ground_y));
    bool under_pointer = false;
    for (const ObjectLine& object : ReadObjects(run, "dropped")) {
        if (object.selected)
            under_pointer = std::fabs(object.x - ground_x) < 3.0f && std::fabs(object.y - ground_y) < 3.0f;
    }
    EXPECT_TRUE(under_pointer) << run.log;
    EXPECT_EQ(objects, ReadStage(run, "undone").objects);
}

// The fire pit prefab lands as one group: dragged into the view its objects keep their places
// to each other and the sparks stay the light's child; one undo removes the whole group, and a
// group dropped back on the panel is deleted with its children. Its button shows its picture.
TEST_F(StageEditorPalettesEffectsRunTest, APrefabIsDraggedAsOneGroupUndoneAtOnceAndDeletedOnThePanel) {
    std::vector<std::string> script = PaletteUp("PrefabPalette");
    Add(&script, {"click-comp ObjectPaletteFilter", "wait 2", "type fire-pit", "wait 4", "log palette",
                  "comps palette ObjectPaletteFilter", "pixels picture ObjectPalette_0", "wait 3",
                  "pixels empty ObjectPalette_1", "wait 3"});
    Add(&script, {"press-comp ObjectPalette_0", "wait 3", "move-ground 480,400", "wait 4", "release", "wait 4",
                  "log dropped", "details dropped"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 3", "log undone"});
    Add(&script, {"press-comp ObjectPalette_0", "wait 3", "move-ground 480,400", "wait 4", "move-comp ObjectPalette_2",
                  "wait 4", "release", "wait 4", "log cancelled"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, FullWindowRun());
    show_log.log = run.log;

    // The palette filtered down to the fire pit, which its first button shows.
    EXPECT_EQ("fire-pit", Item(run, "palette", "text ObjectPaletteFilter"));
    // The prefab's picture, a fire on dark ground, covers its button.
    const Pixels picture = ReadPixels(run, "picture", "ObjectPalette_0"),
                 empty = ReadPixels(run, "empty", "ObjectPalette_1");
    EXPECT_GT(picture.spread, 10.0f);
    EXPECT_GT(picture.r, picture.b + 20.0f);
    EXPECT_LT(empty.spread, 1.0f);
    const int objects = ReadStage(run, "palette").objects;
    EXPECT_EQ(objects + 4, ReadStage(run, "dropped").objects) << run.log;
    std::map<std::string, ObjectLine> placed = ById(run, "dropped");
    ASSERT_TRUE(placed.count("fire_glow") && placed.count("block_a") && placed.count("block_b") &&
                placed.count("fire_sparks"))
        << run.log;
    // The prefab's own distances between its objects.
    EXPECT_NEAR(-80.0f, placed["block_a"].x - placed["fire_glow"].x, 0.1f);
    EXPECT_NEAR(-50.0f, placed["block_a"].y - placed["fire_glow"].y, 0.1f);
    EXPECT_NEAR(80.0f, placed["block_b"].x - placed["fire_glow"].x, 0.1f);
    EXPECT_NEAR(50.0f, placed["block_b"].y - placed["fire_glow"].y, 0.1f);
    const std::string sparks = Item(run, "dropped", "detail fire_sparks");
    EXPECT_EQ(std::string::npos, sparks.find("parent=0 ")) << sparks;
    EXPECT_NE(std::string::npos, sparks.find("effect=effects/spark_fountain-small.xml")) << sparks;
    EXPECT_EQ(objects, ReadStage(run, "undone").objects);
    EXPECT_EQ(objects, ReadStage(run, "cancelled").objects);
}

}  // namespace
