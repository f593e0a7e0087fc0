// The sound event and sound scape editors in the whole program on the editor bench, used through
// SDL's input as a user does: the sound event editor pushed by name (id and time key shown)
// edits its scratch event field by field, adds a picked sound and plays it (the channels sound
// on OpenAL Soft's null device), SPACE restarts it and leaving fades it out; the scape editor
// starts on a new unsaved scape, adds, removes and duplicates events by the id rules, clamps the
// length, plays looping with the slider following and seeking, SPACE toggling; and it opens the
// project's test scape, saves it to the exact file, asks before leaving it changed, reloads it,
// and saves a new scape through the save dialog under a name relative to the search path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace sound_editors_run_test {

using namespace editor_bench;

// Typing into an edit box: a click starts editing with the whole text selected, the typed text
// replaces it, and a click on another component takes the focus away.
std::vector<std::string> TypeInto(const std::string& box, const std::string& text, const std::string& next) {
    return {"click-comp " + box, "wait 3", "type " + text, "wait 2", "click-comp " + next, "wait 3"};
}
std::vector<std::string> Clear(const std::string& box, const std::string& next) {
    return {"click-comp " + box, "wait 3", "keys Backspace", "wait 2", "click-comp " + next, "wait 3"};
}
std::vector<std::string> Click(const std::string& comp) { return {"click-comp " + comp, "wait 3"}; }

// The fields of a "scape event" or "sound event" line: id, time key, delay, probability, the
// volume, frequency, pan and radius ranges, looping, positional, fade in, fade out, duration,
// sounds.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}
std::vector<std::string> EventIds(const ChildRun& run, const std::string& label) {
    std::vector<std::string> ids;
    for (const std::string& line : Items(run, label, "scape event")) ids.push_back(Fields(line)[0]);
    return ids;
}
// The preview starts once its sound has loaded, which takes longer on a busy machine: the
// playback is read back every few updates, up to a deadline, and the first reading that shows
// a channel playing counts.
const int kPlaybackReadings = 60;
std::vector<std::string> ReadPlaybackUntilPlaying(const std::string& label) {
    std::vector<std::string> steps;
    for (int i = 0; i < kPlaybackReadings; i++) {
        steps.push_back("sound-editors " + label + std::to_string(i));
        steps.push_back("wait 5");
    }
    return steps;
}
std::string FirstPlayback(const ChildRun& run, const std::string& label) {
    std::string playing = "(none)";
    for (int i = 0; i < kPlaybackReadings && playing == "(none)"; i++) {
        playing = Item(run, label + std::to_string(i), "playing");
    }
    return playing;
}

// A "scape" line's part after "name=".
std::string ScapePart(const ChildRun& run, const std::string& label, const std::string& name) {
    const std::string line = Item(run, label, "scape");
    const size_t at = line.find(name + "=");
    if (at == std::string::npos) return "(missing)";
    const size_t end = line.find('|', at);
    return line.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

TEST(SoundEditorsRunTest, EventFieldsPlaybackAndTheScapesEventCommands) {
    std::vector<std::string> script = MenuUp();
    // The sound event editor on its own: a scratch event, id and time key shown.
    Add(&script, {"push SoundEventEditor", "wait-top SoundEventEditor", "wait 3",
                  "comps pushed EventInfo Event_id Event_time_key Event_play_probability Event_pan_range "
                  "Event_radius_inner_outer"});
    Add(&script, TypeInto("Event_play_probability", "50", "Event_delay_random"));
    Add(&script, TypeInto("Event_volume_range", "0.7;0.9", "Event_delay_random"));
    Add(&script, TypeInto("Event_frequency_range", "0.8", "Event_delay_random"));
    Add(&script, TypeInto("Event_pan_range", "-0.5..0.5", "Event_delay_random"));
    Add(&script, {"sound-editors panned"});
    Add(&script, Clear("Event_pan_range", "Event_delay_random"));
    Add(&script, {"click-comp Event_radius_inner_outer", "wait 3", "keys Backspace", "wait 2",
                  "comps clearing Event_radius_inner_outer", "click-comp Event_delay_random", "wait 3",
                  "click-comp Event_looping", "wait 3"});
    Add(&script, {"comps typed Event_play_probability Event_volume_range Event_frequency_range Event_pan_range "
                  "Event_radius_inner_outer Event_looping",
                  "sound-editors typed"});
    // Every preview plays: probability 100 % again.
    Add(&script, TypeInto("Event_play_probability", "100", "Event_delay_random"));
    Add(&script, Click("Event_AddSound"));
    Add(&script, {"log picker", "pick-file sfx/test/test-hum.wav", "wait 3", "comps added Event_sounds"});
    Add(&script, Click("Play"));
    Add(&script, ReadPlaybackUntilPlaying("play"));
    Add(&script, {"key-down Space", "wait 1", "key-up Space", "wait 2", "sound-editors space"});
    Add(&script, {"click-comp Back", "wait-top MainMenu", "sound-editors left"});
    // The fade runs on the mixer's clock, not on updates: the limit is far above the half second
    // however fast the updates come, and the wait ends as soon as nothing plays.
    Add(&script, {"wait-until quiet 3000", "sound-editors faded"});

    // The scape editor without a scape: a new unsaved one.
    Add(&script, {"push SoundScapeEditor", "wait-top SoundScapeEditor", "wait 3",
                  "comps entry SoundScapeFilename TimelineLength Events EventInfo RemoveSelectedEvent"});
    for (int i = 0; i < 4; i++) Add(&script, Click("AddEvent"));
    Add(&script, {"sound-editors four"});
    Add(&script, {"click-comp Events 1", "wait 3"});
    Add(&script, Click("RemoveSelectedEvent"));
    Add(&script, Click("AddEvent"));
    Add(&script, {"comps readded Events", "sound-editors readded"});
    // The first event renamed "step" and duplicated twice: step2, then step3.
    Add(&script, {"click-comp Events 0", "wait 3"});
    Add(&script, TypeInto("Event_id", "step", "Event_time_key"));
    Add(&script, {"type 1.5", "wait 2"});
    Add(&script, Click("DuplicateSelectedEvent"));
    Add(&script, {"click-comp Events 0", "wait 3"});
    Add(&script, Click("DuplicateSelectedEvent"));
    Add(&script, {"sound-editors duplicated"});
    Add(&script, Click("SortEvents"));
    Add(&script, {"comps sorted Events", "sound-editors sorted"});
    // The length: clamped below and above, then 2 s.
    Add(&script, TypeInto("TimelineLength", "0", "Event_id"));
    Add(&script, {"sound-editors length_low"});
    Add(&script, TypeInto("TimelineLength", "500", "Event_id"));
    Add(&script, {"sound-editors length_high"});
    Add(&script, TypeInto("TimelineLength", "2", "Event_id"));
    // A sound for the selected event, then looping playback.
    Add(&script, Click("Event_AddSound"));
    Add(&script, {"pick-file sfx/test/test-tone-low.wav", "wait 3", "comps sound Event_Edit Event_sounds"});
    Add(&script, Click("Play"));
    Add(&script, {"wait 10", "sound-editors playing"});
    Add(&script, {"wait 40", "sound-editors looped"});
    Add(&script, {"click-comp Timeline", "wait 1", "sound-editors seek"});
    Add(&script, {"pixels timeline Timeline"});
    Add(&script, {"key-down Space", "wait 1", "key-up Space", "wait 2", "sound-editors space_stop"});
    Add(&script, {"key-down Space", "wait 1", "key-up Space", "wait 2", "sound-editors space_play"});
    // Leaving an unnamed scape with events asks first; "Discard" leaves.
    Add(&script, Click("Back"));
    Add(&script, {"wait-top EditorPopup", "log prompt", "click-comp Button_1", "wait-top MainMenu", "log discarded"});

    LogOnFailure show_log;
    const ChildRun run = RunBench(script);
    show_log.log = run.log;

    // Pushed by name before any opener: the id and time key show; the scratch event's values.
    EXPECT_TRUE(ReadComp(run, "pushed", "EventInfo").shown);
    EXPECT_TRUE(ReadComp(run, "pushed", "Event_id").shown);
    EXPECT_TRUE(ReadComp(run, "pushed", "Event_time_key").shown);
    EXPECT_EQ("100", ReadComp(run, "pushed", "Event_play_probability").text);
    EXPECT_EQ("0", ReadComp(run, "pushed", "Event_pan_range").text);
    EXPECT_EQ("500..1000", ReadComp(run, "pushed", "Event_radius_inner_outer").text);

    // Typed: percent, ranges with ";" and "..", the cleared pan centred, the cleared radius the
    // default once no longer typed into.
    EXPECT_EQ("-0.5..0.5", Fields(Item(run, "panned", "sound event"))[6]);
    EXPECT_EQ("", ReadComp(run, "clearing", "Event_radius_inner_outer").text);
    const std::vector<std::string> typed = Fields(Item(run, "typed", "sound event"));
    ASSERT_EQ(14u, typed.size()) << Item(run, "typed", "sound event");
    EXPECT_EQ("0.5", typed[3]);
    EXPECT_EQ("0.7..0.9", typed[4]);
    EXPECT_EQ("0.8..0.8", typed[5]);
    EXPECT_EQ("0..0", typed[6]);
    EXPECT_EQ("500..1000", typed[7]);
    EXPECT_EQ("1", typed[8]) << "looping";
    EXPECT_EQ("1", typed[9]) << "positional";
    EXPECT_EQ("500..1000", ReadComp(run, "typed", "Event_radius_inner_outer").text);
    EXPECT_EQ("", ReadComp(run, "typed", "Event_pan_range").text) << "only the radius box is written back";

    // The picked file: a sound without extension, selected.
    EXPECT_EQ("shown|sfx/|*.*|AddSound", Item(run, "picker", "picker"));
    EXPECT_EQ("0|sfx/test/test-hum=sfx/test/test-hum", Item(run, "added", "lines Event_sounds"));

    // Played, restarted by SPACE (the first fading), faded out after leaving.
    const std::string played = FirstPlayback(run, "play");
    EXPECT_EQ(0u, played.find("sfx/test/test-hum@")) << played;
    const std::string restarted = Item(run, "space", "playing");
    EXPECT_NE(std::string::npos, restarted.find("~,sfx/test/test-hum@")) << restarted;
    EXPECT_EQ("(none)", Item(run, "left", "sound event"));
    // Gone, the preview fades (the in-process test times the half second on the loopback device).
    const std::string leaving = Item(run, "left", "playing");
    EXPECT_TRUE(leaving == "(none)" || leaving.find("~") != std::string::npos) << leaving;
    EXPECT_EQ("(none)", Item(run, "faded", "playing"));

    // The scape editor: a new unsaved scape of 3 s, nothing to remove.
    EXPECT_EQ("new unsaved sound scape", ReadComp(run, "entry", "SoundScapeFilename").text);
    EXPECT_EQ("3", ReadComp(run, "entry", "TimelineLength").text);
    EXPECT_EQ("0|0", Item(run, "entry", "lines Events"));
    EXPECT_FALSE(ReadComp(run, "entry", "EventInfo").shown);
    EXPECT_FALSE(ReadComp(run, "entry", "RemoveSelectedEvent").active);
    EXPECT_EQ((std::vector<std::string>{"id0", "id1", "id2", "id3"}), EventIds(run, "four"));
    // With id1 removed the new event is a second id3, and the first id3 line is selected.
    EXPECT_EQ((std::vector<std::string>{"id0", "id2", "id3", "id3"}), EventIds(run, "readded"));
    EXPECT_EQ("id3", Item(run, "readded", "selected event"));
    EXPECT_EQ("2|4", Item(run, "readded", "lines Events"));
    EXPECT_EQ((std::vector<std::string>{"step", "id2", "id3", "id3", "step2", "step3"}), EventIds(run, "duplicated"));
    const std::vector<std::string> copies = Items(run, "duplicated", "scape event");
    ASSERT_EQ(6u, copies.size());
    EXPECT_EQ("1.5", Fields(copies[0])[1]);
    EXPECT_EQ("0", Fields(copies[4])[1]) << "a copy takes the marker time";
    EXPECT_EQ((std::vector<std::string>{"id2", "id3", "id3", "step2", "step3", "step"}), EventIds(run, "sorted"));
    EXPECT_EQ("0.1", Fields(Item(run, "length_low", "scape"))[1]);
    EXPECT_EQ("180", Fields(Item(run, "length_high", "scape"))[1]);
    EXPECT_EQ("test-tone-low", ReadComp(run, "sound", "Event_Edit").text);

    // Looping playback: the slider follows the player and wraps at the length; a click on the
    // timeline seeks; SPACE stops and plays again.
    EXPECT_EQ("1", ScapePart(run, "playing", "playing"));
    const float playing_at = std::stof(ScapePart(run, "playing", "player"));
    EXPECT_GT(playing_at, 0.3f);
    EXPECT_NEAR(std::stof(ScapePart(run, "playing", "slider")), playing_at / 2.0f, 0.05f);
    EXPECT_LT(std::stof(ScapePart(run, "looped", "player")), playing_at) << "the timeline wrapped at 2 s";
    EXPECT_NEAR(1.0f, std::stof(ScapePart(run, "seek", "player")), 0.15f);
    EXPECT_EQ("0", ScapePart(run, "space_stop", "playing"));
    EXPECT_EQ("none", ScapePart(run, "space_stop", "player"));
    EXPECT_EQ("1", ScapePart(run, "space_play", "playing"));
    EXPECT_NE("(missing)", Item(run, "timeline", "pixels Timeline"));

    // The unnamed scape's events are not dropped without a question.
    // (The popup's read-back ends at its text's first line break.)
    EXPECT_EQ("EditorPopup", Item(run, "prompt", "top"));
    EXPECT_EQ("Save Changes?|The new unsaved sound scape has events that are in no file.",
              Item(run, "prompt", "popup"));
    EXPECT_EQ("MainMenu", Item(run, "discarded", "top"));
}

// The test scape as saved after the edits: the length as "%g" in INFO, then one array per event
// named after its id, holding the values that differ from an event's defaults.
const char kSavedTones[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n"
    "\t<array id=\"INFO\">\n\t\t<node id=\"length_in_seconds\" value=\"2.5\" />\n\t</array>\n\n"
    "\t<array id=\"low\">\n"
    "\t\t<node id=\"id\" type=\"STRING\" value=\"low\" />\n"
    "\t\t<node id=\"time_key\" type=\"FLOAT\" value=\"0.25\" />\n"
    "\t\t<node id=\"play_as_positional\" type=\"BOOLEAN\" value=\"false\" />\n"
    "\t\t<node id=\"sounds\" type=\"STRING\" value=\"sfx/test/test-tone-low\" />\n"
    "\t</array>\n\n"
    "\t<array id=\"step1\">\n"
    "\t\t<node id=\"id\" type=\"STRING\" value=\"step1\" />\n"
    "\t\t<node id=\"time_key\" type=\"FLOAT\" value=\"1.25\" />\n"
    "\t\t<node id=\"delay_random\" type=\"FLOAT\" value=\"0.5\" />\n"
    "\t\t<node id=\"play_as_positional\" type=\"BOOLEAN\" value=\"false\" />\n"
    "\t\t<node id=\"volume_range\" type=\"FLOAT2\" value=\"0.7,0.9\" />\n"
    "\t\t<node id=\"sounds\" type=\"STRING\" value=\"sfx/test/test-tone-high;sfx/test/test-tone-low\" />\n"
    "\t</array>\n</root>\n";

TEST(SoundEditorsRunTest, OpenSaveAskReloadAndSaveANewScapeAs) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push SoundScapeEditor", "wait-top SoundScapeEditor", "wait 3"});
    Add(&script, Click("OpenSoundScape"));
    Add(&script, {"log open_picker", "pick-file sound-scapes/test/tones.xml", "wait 3",
                  "comps opened SoundScapeFilename TimelineLength Events Event_Edit", "sound-editors opened"});
    Add(&script, TypeInto("TimelineLength", "2.5", "Event_id"));
    Add(&script, {"click-comp Events 1", "wait 3"});
    Add(&script, TypeInto("Event_time_key", "1.25", "Event_id"));
    Add(&script, Click("SaveSoundScape"));
    Add(&script, {"sound-editors saved"});
    // Changed again: leaving asks; "Cancel" stays; reloading reads the saved file.
    Add(&script, TypeInto("TimelineLength", "3", "Event_id"));
    Add(&script, Click("Back"));
    Add(&script,
        {"wait-top EditorPopup", "log asked", "click-comp Button_2", "wait-top SoundScapeEditor", "log cancelled"});
    Add(&script, Click("ReloadSoundScape"));
    Add(&script, {"sound-editors reloaded", "comps reloaded TimelineLength"});
    // A new scape is saved through the dialog, named relative to the search path.
    Add(&script, Click("NewSoundScape"));
    Add(&script, Click("AddEvent"));
    Add(&script, Click("SaveSoundScape"));
    Add(&script, {"sound-editors saved_as", "comps saved_as SoundScapeFilename"});
    Add(&script, Click("Back"));
    Add(&script, {"wait 10", "log left"});

    BenchOptions options;
    options.answers = {"res://sound-scapes/test/made"};
    RunDirectory directory;
    LogOnFailure show_log;
    const ChildRun run = RunBenchIn(directory, script, options);
    show_log.log = run.log;

    EXPECT_EQ("shown|sound-scapes|*.xml|OpenSoundScape", Item(run, "open_picker", "picker"));
    EXPECT_EQ("sound-scapes/test/tones.xml", ReadComp(run, "opened", "SoundScapeFilename").text);
    EXPECT_EQ("2", ReadComp(run, "opened", "TimelineLength").text);
    EXPECT_EQ("test-tone-low", ReadComp(run, "opened", "Event_Edit").text);
    EXPECT_EQ((std::vector<std::string>{"low", "step1"}), EventIds(run, "opened"));

    // Saved: the exact file, and the console says so afterwards.
    EXPECT_EQ(kSavedTones, ReadFile(directory.Res() / "sound-scapes" / "test" / "tones.xml"));
    EXPECT_EQ(1, run.Count("Sound Scape 'res://sound-scapes/test/tones.xml' saved."));
    EXPECT_EQ(0, run.Count("could not be saved"));

    EXPECT_EQ("EditorPopup", Item(run, "asked", "top"));
    EXPECT_EQ("Save Changes?|File 'sound-scapes/test/tones.xml' has unsaved changes.", Item(run, "asked", "popup"));
    EXPECT_EQ("SoundScapeEditor", Item(run, "cancelled", "top"));
    EXPECT_EQ("2.5", Fields(Item(run, "reloaded", "scape"))[1]);
    EXPECT_EQ("2.5", ReadComp(run, "reloaded", "TimelineLength").text);

    EXPECT_EQ("sound-scapes/test/made.xml", Fields(Item(run, "saved_as", "scape"))[0]);
    EXPECT_EQ("sound-scapes/test/made.xml", ReadComp(run, "saved_as", "SoundScapeFilename").text);
    EXPECT_TRUE(fs::exists(directory.Res() / "sound-scapes" / "test" / "made.xml"));
    EXPECT_EQ(1, run.Count("Sound Scape 'res://sound-scapes/test/made.xml' saved."));
    EXPECT_EQ("MainMenu", Item(run, "left", "top"));
}

}  // namespace sound_editors_run_test
