// The animation editors in the real program (a child process, headless, on a copy of the
// project's content), opened over the main menu on a test actor type with the skinned figure:
// the list's texts and the filter typed without Enter, the skeleton animation picker's wildcard
// by skeleton name and with CONTROL and its reply, then the events editor: sorted events, the
// event ticks read back from the frame (the selected one brighter), the spawn marker drawn only
// while its check box is on, SPACE pausing, and the slider scrubbing the preview.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kType[] = "actors/test/run-animated-figure.xml";

std::string SourceFile(const char* relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TypeFile() {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
           "<array id=\"INFO\"><node id=\"version\" value=\"1\"/></array>\n"
           "<array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"STATIC\"/></array>\n"
           "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"ModelSkinned\"/>"
           "<node id=\"model\" value=\"models/test/viewer-figure.xml\"/></array>\n"
           "<array id=\"RENDERABLES\"></array>\n<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>\n"
           "<array id=\"SCRIPTS\"></array>\n"
           "<array id=\"COLLIDER\"><node id=\"type\" value=\"NONE\"/></array>\n"
           "<array id=\"ANIMATIONS\">\n"
           "<node id=\"Walk\" forced_animation_length_in_seconds=\"2\" wrap_mode=\"LOOP\""
           " skeleton_animation=\"models/animations/figure-sway.anim\""
           " event_0_id=\"late\" event_0_trigger_time=\"1.5\" event_0_bone_id=\"spine\""
           " event_0_effect=\"effects/test/bitmap-sparks.xml\""
           " event_1_id=\"early\" event_1_trigger_time=\"0.5\" event_1_command_word=\"pause_game\""
           " event_2_id=\"mid\" event_2_trigger_time=\"1\"/>\n"
           "<node id=\"idle\" wrap_mode=\"LOOP\"/>\n"
           "<node id=\"Broken\" animation_controller=\"Playback\"/>\n"
           "</array>\n</root>\n";
}

class AnimationEditorsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

float TickMean(const ChildRun& run, const std::string& label) {
    long count = 0;
    float r = -1, g = -1, b = -1, spread = -1;
    const std::string item = Item(run, label, "pixels tick");
    if (sscanf(item.c_str(), "%ld mean %f,%f,%f spread %f", &count, &r, &g, &b, &spread) != 5 || count == 0) return -1;
    return r + g + b;
}

TEST_F(AnimationEditorsRunTest, AnimationsFilteredPickedAndTheirEventsTickedMarkedAndScrubbed) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"anim-open " + std::string(kType), "wait-top ActorTypeAnimations", "wait 5", "anim-log opened",
                  "comps opened AnimInfo AnimId Anim_length Events",
                  // The filter, typed in capitals, rebuilds the list without Enter.
                  "click-comp Filter", "wait 2", "type WA", "wait 3", "anim-log filtered"});
    Add(&script, Keys("Backspace"));
    Add(&script, Keys("Backspace"));
    Add(&script, {"wait 3", "anim-log unfiltered",
                  // The skeleton animation picker: files of the figure's skeleton; all with CONTROL.
                  "click-comp Animations 1", "wait 3", "anim-log idle", "click-comp AnimSkeletonAnimation", "wait 3",
                  // The picker is cancelled before it is opened again.
                  "anim-log picker", "click-comp Cancel", "wait-top ActorTypeAnimations", "wait 2", "key-down Left Ctrl",
                  "wait 2", "click-comp AnimSkeletonAnimation", "wait 3",
                  "key-up Left Ctrl", "wait 2", "anim-log picker-all", "pick-file models/animations/strip-curl.anim",
                  "wait 3", "comps picked AnimSkeletonAnimation",
                  // The events editor on Walk.
                  "click-comp Animations 0", "wait 3", "click-comp Events", "wait-top ActorTypeAnimationEvents",
                  "wait 5", "anim-log events",
                  "click-comp Events 0", "wait 3", "anim-log selected",
                  "comps fields EventId EventTime EventBoneId EventEffect EventCommandWord EventSoundEvent Title",
                  "anim-tick-pixels tick-selected 0", "wait 3", "anim-tick-pixels tick-other 2", "wait 3",
                  // The spawn marker only while its check box is on.
                  "anim-log marker-before", "click-comp DrawEffectSpawnMarker", "wait 5", "anim-log marker-on",
                  "click-comp DrawEffectSpawnMarker", "wait 2", "anim-log marker-off", "wait 5",
                  "anim-log marker-still-off", "click-comp PreviewPlay", "wait 3", "anim-log playing"});
    Add(&script, Keys("Space"));
    Add(&script, {"wait 2", "anim-log space", "click-comp PreviewSlider", "wait 3", "anim-log scrubbed",
                  "click-comp Back", "wait-top ActorTypeAnimations", "wait 3", "anim-log back",
                  // Left before the program ends: the previews are freed while their stage still exists.
                  "click-comp Back", "wait-top MainMenu", "wait 3"});
    BenchOptions options;
    options.size = kFullWindow;
    options.files = {{kType, TypeFile()},
                     {"models/animations/figure-sway.anim", SourceFile("res/models/test/figure-viewer-sway.anim")},
                     {"models/animations/strip-curl.anim", SourceFile("res/models/test/strip-viewer-curl.anim")}};
    const ChildRun run = RunBench(script, options);
    LogOnFailure log;
    log.log = run.log;

    EXPECT_EQ(Item(run, "opened", "selected"), "Walk");
    EXPECT_EQ(Items(run, "opened", "line"),
              (std::vector<std::string>{"Walk|3 events", "idle|", "Broken||#ffaa11|WARNING|#ffffff|"}));
    EXPECT_EQ(Item(run, "opened", "text Events"), "Events... (3)");
    EXPECT_EQ(Item(run, "opened", "text Anim_length"), "2.00 secs");
    EXPECT_EQ(Items(run, "filtered", "line"), (std::vector<std::string>{"Walk|3 events"}));
    EXPECT_EQ(Items(run, "unfiltered", "line").size(), 3u);

    EXPECT_EQ(Item(run, "idle", "selected"), "idle");
    EXPECT_EQ(Item(run, "picker", "picker"), "shown|models/animations|figure*.xml;figure*.anim|SelectedAnimation");
    EXPECT_EQ(Item(run, "picker-all", "picker"), "shown|models/animations|*.xml;*.anim|SelectedAnimation");
    EXPECT_EQ(Item(run, "picked", "text AnimSkeletonAnimation"), ".../strip-curl.anim");

    // Sorted by time on entering; nothing selected until a line is chosen.
    EXPECT_EQ(Item(run, "events", "event-animation"), "Walk");
    EXPECT_EQ(Item(run, "events", "event-times"), "0.5,1,1.5");
    EXPECT_EQ(Item(run, "events", "event-selected"), "-1");
    EXPECT_EQ(Item(run, "selected", "event-selected"), "0");
    EXPECT_EQ(Item(run, "fields", "text EventId"), "early");
    EXPECT_EQ(Item(run, "fields", "text EventTime"), "0.5");
    EXPECT_EQ(Item(run, "fields", "text EventCommandWord"), "pause_game");
    EXPECT_EQ(Item(run, "fields", "text EventSoundEvent"), "Edit...");
    EXPECT_EQ(Item(run, "fields", "text Title"), "Events for animation 'Walk'");

    const float selected_tick = TickMean(run, "tick-selected"), other_tick = TickMean(run, "tick-other");
    ASSERT_GE(selected_tick, 0.0f) << Item(run, "tick-selected", "pixels tick");
    ASSERT_GE(other_tick, 0.0f) << Item(run, "tick-other", "pixels tick");
    EXPECT_GT(selected_tick, other_tick + 30.0f) << "the selected event's tick is opaque";

    EXPECT_EQ(Item(run, "marker-before", "markers"), "0");
    EXPECT_GT(atoi(Item(run, "marker-on", "markers").c_str()), 0);
    EXPECT_EQ(Item(run, "marker-off", "markers"), Item(run, "marker-still-off", "markers"));

    EXPECT_EQ(Item(run, "playing", "paused"), "0");
    EXPECT_EQ(Item(run, "space", "paused"), "1") << "SPACE outside an edit box pauses";
    EXPECT_EQ(Item(run, "scrubbed", "scrubbed"), "1");
    EXPECT_EQ(Item(run, "scrubbed", "paused"), "1");
    EXPECT_EQ(Item(run, "scrubbed", "stage-time"), "52000");
    EXPECT_EQ(Item(run, "back", "selected"), "Walk");
}

}  // namespace
