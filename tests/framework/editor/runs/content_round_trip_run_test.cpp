// The content editors' round trips in the real program (child processes, headless, on one copy
// of the project's content): an actor type, its key-value store and a particle effect are each
// opened, one value of each is changed by a click into its value box, typing and the arrow key's
// step, and saved; the program is started again on the same content and the values are there
// when the same files are opened again. The key-value store's position, which the actor type
// editor offers as a typed text, is asked through the editor popup's text entry; the effect's
// sound event and alpha curve are edited in the sound event and float curve editors' boxes, and
// the sound event is opened in its editor again after the restart; a model's material is
// changed in the model viewer by a click on its two-sided box and the model saved, and the
// viewer shows the material so after the restart. A key-value store of a file of its own, a
// screen filter's parameters in the screen filter chain's file, is edited in the key-value
// store editor opened from the engine settings, saved there, and shows the value after the
// restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kType[] = "actors/test/round-trip.xml";
constexpr char kEffect[] = "effects/test/round-trip.xml";
constexpr char kModel[] = "models/test/round-trip-block.xml";

// A cube with a mass and two custom key values: a FLOAT (row 0) and a POSITION (row 1).
constexpr char kTypeFile[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "<array id=\"INFO\">\n<node id=\"version\" value=\"1\"/>\n<node id=\"name\" value=\"Round trip\"/>\n</array>\n"
    "<array id=\"ATTRIBUTES\">\n<node id=\"actor_flags\" value=\"SOLID\"/>\n<node id=\"mass\" value=\"10\"/>\n"
    "<node id=\"max_hit_points\" value=\"100\"/>\n</array>\n"
    "<array id=\"AI_PARAMETERS\" ai=\"Scriptable\">\n</array>\n"
    "<array id=\"CUSTOM_KEY_VALUES\">\n<node id=\"interval\" type=\"FLOAT\" value=\"2\"/>\n"
    "<node id=\"spot\" type=\"POSITION\" value=\"1,2,3\"/>\n</array>\n"
    "<array id=\"RENDERER_PARAMETERS\">\n<node id=\"renderer\" value=\"Model\"/>\n"
    "<node id=\"model\" value=\"models/cube.model\"/>\n<node id=\"render_scale\" value=\"40\"/>\n</array>\n"
    "<array id=\"COLLIDER\">\n<node id=\"type\" value=\"SPHERE\"/>\n<node id=\"radius\" value=\"16\"/>\n</array>\n"
    "</root>\n";

std::vector<std::string> Click(const std::string& name) { return {"click-comp " + name, "wait 3"}; }

// A click into the value box (which selects its text), the text typed over it, one step up
// with the arrow key and Enter.
std::vector<std::string> TypeAndStepUp(const std::string& name, const std::string& text) {
    return {"click-comp " + name, "wait 2", "type " + text, "wait 2", "keys Up", "wait 2", "keys Return", "wait 3"};
}

// The editor's field list scrolled down to its last buttons by the wheel.
std::vector<std::string> ScrollToKeyValues() { return {"move 300,500", "wait 2", "wheel -6", "wait-until settled 15"}; }

// The field list back at its top.
std::vector<std::string> ScrollToTop() { return {"move 300,500", "wait 2", "wheel 6", "wait-until settled 15"}; }

std::vector<std::string> OpenType() {
    return {"push ActorTypeEditor", "wait-top ActorTypeEditor", "wait 3",
            "message ActorTypeEditor ActorType " + std::string(kType), "wait 3", "ate-dismiss opened",
            "wait-top ActorTypeEditor", "wait 3"};
}

// The model viewer on the round trip's model, its first material shown.
std::vector<std::string> OpenModelMaterials() {
    return {"push ModelViewer",  "wait-top ModelViewer", "wait 4", "message ModelViewer LoadModel " + std::string(kModel),
            "wait 4", "click-comp Tab_Materials", "wait 3"};
}

// The engine settings' screen filter chain, its Blur line (the fourth) selected and its
// parameters opened in the key-value store editor.
std::vector<std::string> OpenBlurParameters() {
    return {"push EngineSettings",  "wait-top EngineSettings",         "wait 3",
            "click-comp ScreenFilters 3", "wait 3", "comps filters ScreenFilters",
            "click-comp EditScreenFilterKeyValues", "wait-top KeyValueStoreEditor", "wait 3"};
}

std::vector<std::string> OpenEffect() {
    return {"push ParticleEffectEditor", "wait-top ParticleEffectEditor", "wait 5",
            "message ParticleEffectEditor SelectEffect " + std::string(kEffect), "wait 5"};
}

class ContentRoundTripRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(ContentRoundTripRunTest, TypedAndSteppedValuesAreSavedAndThereAfterARestart) {
    RunDirectory directory;
    BenchOptions options = FullWindow();
    const std::string effect = ReadFile(BuildDirectory() / "res/effects/test/bitmap-sparks.xml");
    ASSERT_NE(effect.find("age_to_die"), std::string::npos) << effect;
    options.files = {{kType, kTypeFile},
                     {kEffect, effect},
                     {kModel, ReadFile(BuildDirectory() / "res/models/test/viewer-block.xml")}};

    // The first run: each value typed and stepped, then saved.
    std::vector<std::string> edit = MenuUp();
    Add(&edit, OpenType());
    // Left unchanged, the hand-written file counts no changes: "Back" leaves without a prompt.
    Add(&edit, {"ate-log opened"});
    Add(&edit, Click("Back"));
    Add(&edit, {"wait-top MainMenu", "wait 3"});
    Add(&edit, OpenType());
    Add(&edit, TypeAndStepUp("Actor_mass", "42"));
    Add(&edit, {"ate-log typed", "comps typed Actor_mass"});
    Add(&edit, ScrollToKeyValues());
    Add(&edit, Click("ActorEditCustomKeyValues"));
    Add(&edit, {"wait-top KeyValueStoreEditor", "wait 3"});
    Add(&edit, TypeAndStepUp("value_0_value", "2.5"));
    Add(&edit, {"comps kv-typed value_0_value"});
    // The position is asked in the popup's text entry, its current text selected.
    Add(&edit, Click("value_1_value"));
    Add(&edit, {"wait-top EditorPopup", "wait 3", "comps asked Title Value", "type 4,5,6", "wait 2", "keys Return",
                "wait-top KeyValueStoreEditor", "wait 3", "kv-log answered"});
    Add(&edit, Click("Back"));
    Add(&edit, {"wait-top ActorTypeEditor", "wait 3"});
    Add(&edit, Click("SaveActorType"));
    Add(&edit, {"wait 3", "ate-dismiss saved", "wait-top ActorTypeEditor", "ate-log saved"});
    Add(&edit, Click("Back"));
    Add(&edit, {"wait-top MainMenu", "wait 3"});
    Add(&edit, OpenEffect());
    Add(&edit, TypeAndStepUp("VALUE_age_to_die", "4.5"));
    Add(&edit, {"comps effect-typed VALUE_age_to_die"});
    // The component's sound event, edited in place: its probability stepped down from 100.
    Add(&edit, Click("AddVALUE_sound_event"));
    Add(&edit, {"wait-top SoundEventEditor", "wait 3", "click-comp Event_play_probability", "wait 2", "keys Down",
                "wait 2", "comps sound-stepped Event_play_probability"});
    Add(&edit, Click("Back"));
    Add(&edit, {"wait-top ParticleEffectEditor", "wait 3"});
    // The alpha curve typed into the curve editor's points box, its middle value stepped up
    // with the caret after it, and sent back.
    Add(&edit, {"click-comp FilterParameters", "type alpha_curve", "wait 4"});
    Add(&edit, Click("PickCURVE_alpha_curve"));
    Add(&edit, {"wait-top EditorFloatCurveEditor", "wait 3"});
    Add(&edit, {"click-comp Points", "wait 2", "type 0,0;0.5,0.8;1,0", "wait 2", "keys Return", "wait 3",
                "click-comp Points", "wait 2", "keys End", "keys Left", "keys Left", "keys Left", "keys Left",
                "keys Up", "wait 3", "comps curve-stepped Points"});
    Add(&edit, Click("Select"));
    Add(&edit, {"wait-top ParticleEffectEditor", "wait 3", "comps curve-answered VALUE_alpha_curve"});
    Add(&edit, Click("SaveEffect"));
    Add(&edit, Keys("Escape"));
    Add(&edit, {"wait-top MainMenu", "wait 3"});
    // The model's material: its two-sided box clicked off, the model saved from the file tab.
    Add(&edit, OpenModelMaterials());
    Add(&edit, {"comps material-opened Material_two_sided"});
    Add(&edit, Click("Material_two_sided"));
    Add(&edit, {"comps material-clicked Material_two_sided", "click-comp Tab_File", "wait 2", "click-comp SaveModel",
                "wait-top EditorPopup", "wait 3", "comps model-saved Title", "click-comp Button_0",
                "wait-top ModelViewer", "wait 3", "click-comp Exit", "wait-top MainMenu", "wait 3"});
    // The Blur filter's alpha typed and stepped up, the chain saved from the engine settings.
    Add(&edit, OpenBlurParameters());
    Add(&edit, TypeAndStepUp("value_0_value", "0.4"));
    Add(&edit, {"kv-log filter-typed"});
    Add(&edit, Click("Back"));
    Add(&edit, {"wait-top EngineSettings", "wait 3"});
    Add(&edit, Click("SaveScreenFilters"));
    Add(&edit, Click("Back"));
    Add(&edit, {"wait-top MainMenu", "wait 3"});
    const ChildRun first = RunBenchIn(directory, edit, options);
    LogOnFailure first_log;
    first_log.log = first.log;

    EXPECT_EQ(ReadComp(first, "typed", "Actor_mass").text, "43");
    EXPECT_EQ(Item(first, "typed", "ate mass"), "43");
    EXPECT_EQ(ReadComp(first, "kv-typed", "value_0_value").text, "2.6");
    EXPECT_EQ(Item(first, "asked", "text Value"), "1,2,3");
    EXPECT_EQ(Items(first, "answered", "kv").size(), 2u);
    EXPECT_NE(Item(first, "answered", "kv").find("interval|FLOAT"), std::string::npos) << first.log;
    EXPECT_EQ(ReadComp(first, "effect-typed", "VALUE_age_to_die").text, "4.6");
    EXPECT_EQ(ReadComp(first, "sound-stepped", "Event_play_probability").text, "99");
    EXPECT_EQ(ReadComp(first, "curve-stepped", "Points").text, "0,0;0.5,0.9;1,0");
    EXPECT_EQ(ReadComp(first, "curve-answered", "VALUE_alpha_curve").text, "0,0;0.5,0.9;1,0");
    EXPECT_EQ(Item(first, "opened", "ate unsaved"), "0");
    EXPECT_EQ(Item(first, "typed", "ate unsaved"), "1");
    EXPECT_EQ(Item(first, "saved", "ate unsaved"), "0");
    // The files on disk hold the new values.
    const std::string saved_type = ReadFile(directory.Res() / kType);
    EXPECT_NE(saved_type.find("43"), std::string::npos) << saved_type;
    EXPECT_NE(saved_type.find("2.6"), std::string::npos) << saved_type;
    EXPECT_NE(saved_type.find("4,5,6"), std::string::npos) << saved_type;
    const std::string saved_effect = ReadFile(directory.Res() / kEffect);
    EXPECT_NE(saved_effect.find("age_to_die=\"4.6\""), std::string::npos) << saved_effect;
    EXPECT_NE(saved_effect.find("0.99"), std::string::npos) << saved_effect;
    EXPECT_EQ(ReadComp(first, "material-opened", "Material_two_sided").check, 1);
    EXPECT_EQ(ReadComp(first, "material-clicked", "Material_two_sided").check, 0);
    EXPECT_EQ(ReadComp(first, "model-saved", "Title").text, "Save Successful");
    const std::string saved_model = ReadFile(directory.Res() / kModel);
    EXPECT_EQ(saved_model.find("two_sided=\"true\""), std::string::npos) << saved_model;
    EXPECT_EQ(Item(first, "filters", "lines ScreenFilters"), "3|9");
    const std::vector<std::string> filters = Items(first, "filters", "line ScreenFilters");
    ASSERT_GT(filters.size(), 3u) << first.log;
    EXPECT_EQ(filters[3], "Blur");
    EXPECT_NE(Item(first, "filter-typed", "kv").find("alpha|FLOAT"), std::string::npos) << first.log;
    EXPECT_NE(Item(first, "filter-typed", "kv").find("|0.5"), std::string::npos) << first.log;
    const std::string saved_filters = ReadFile(directory.Res() / "screen-filters.xml");
    const size_t blur = saved_filters.find("filter=\"Blur\"");
    ASSERT_NE(blur, std::string::npos) << saved_filters;
    const std::string blur_node = saved_filters.substr(blur, saved_filters.find('>', blur) - blur);
    EXPECT_NE(blur_node.find("alpha=\"0.5\""), std::string::npos) << blur_node;
    EXPECT_EQ(ReadFile(fs::canonical(BuildDirectory() / "res") / "screen-filters.xml").find("alpha=\"0.5\""),
              std::string::npos)
        << "the project's own chain is left alone";

    // The second run, started again on the same content: the same files show the new values.
    std::vector<std::string> check = MenuUp();
    Add(&check, OpenType());
    Add(&check, {"ate-log reopened", "comps reopened Actor_mass"});
    Add(&check, ScrollToKeyValues());
    Add(&check, Click("ActorEditCustomKeyValues"));
    Add(&check, {"wait-top KeyValueStoreEditor", "wait 3", "kv-log reopened", "comps reopened value_0_value"});
    Add(&check, Click("Back"));
    Add(&check, {"wait-top ActorTypeEditor", "wait 3", "ate-log unchanged"});
    // One change, then "Back": the prompt asks, and "Exit" leaves without saving.
    Add(&check, ScrollToTop());
    Add(&check, TypeAndStepUp("Actor_mass", "50"));
    Add(&check, {"ate-log changed"});
    Add(&check, Click("Back"));
    Add(&check, {"wait-top EditorPopup", "wait 3", "comps leaving Title Text"});
    Add(&check, Click("Button_1"));  // "Exit"
    Add(&check, {"wait-top MainMenu", "wait 3"});
    Add(&check, OpenEffect());
    Add(&check, {"comps reopened-effect VALUE_age_to_die"});
    // The effect's sound event, opened in its editor again.
    Add(&check, Click("AddVALUE_sound_event"));
    Add(&check, {"wait-top SoundEventEditor", "wait 3", "comps reopened-sound Event_play_probability"});
    Add(&check, Click("Back"));
    Add(&check, {"wait-top ParticleEffectEditor", "wait 3", "click-comp FilterParameters", "type alpha_curve",
                 "wait 4", "comps reopened-curve VALUE_alpha_curve"});
    Add(&check, Keys("Escape"));
    Add(&check, {"wait-top MainMenu", "wait 3"});
    Add(&check, OpenModelMaterials());
    Add(&check, {"comps material-reopened Material_two_sided", "click-comp Exit", "wait-top MainMenu", "wait 3"});
    Add(&check, OpenBlurParameters());
    Add(&check, {"kv-log filter-reopened", "comps filter-reopened value_0_value"});
    Add(&check, Click("Back"));
    Add(&check, {"wait-top EngineSettings", "wait 3"});
    Add(&check, Click("Back"));
    Add(&check, {"wait-top MainMenu", "wait 3"});
    BenchOptions again = FullWindow();
    // Every run starts on a fresh copy of the project's content; the chain's file is one of it,
    // so the file the first run wrote is put into the copy as it was written.
    again.files = {{"screen-filters.xml", saved_filters}};
    const ChildRun second = RunBenchIn(directory, check, again);
    LogOnFailure second_log;
    second_log.log = second.log;

    EXPECT_EQ(Item(second, "reopened", "ate mass"), "43");
    EXPECT_EQ(ReadComp(second, "reopened", "Actor_mass").text, "43");
    EXPECT_EQ(ReadComp(second, "reopened", "value_0_value").text, "2.6");
    const std::vector<std::string> values = Items(second, "reopened", "kv");
    ASSERT_EQ(values.size(), 2u) << second.log;
    EXPECT_NE(values[0].find("|2.6"), std::string::npos) << values[0];
    EXPECT_NE(values[1].find("4,5,6"), std::string::npos) << values[1];
    EXPECT_EQ(Item(second, "unchanged", "ate unsaved"), "0");
    EXPECT_EQ(Item(second, "changed", "ate mass"), "51");
    EXPECT_EQ(Item(second, "changed", "ate unsaved"), "1");
    EXPECT_EQ(ReadComp(second, "leaving", "Title").text, "Unsaved changes");
    EXPECT_NE(ReadComp(second, "leaving", "Text").text.find(kType), std::string::npos) << second.log;
    EXPECT_NE(ReadFile(directory.Res() / kType).find("43"), std::string::npos) << "left without saving";
    EXPECT_EQ(ReadComp(second, "reopened-effect", "VALUE_age_to_die").text, "4.6");
    EXPECT_EQ(ReadComp(second, "reopened-curve", "VALUE_alpha_curve").text, "0,0;0.5,0.9;1,0");
    EXPECT_EQ(ReadComp(second, "reopened-sound", "Event_play_probability").text, "99");
    EXPECT_EQ(ReadComp(second, "material-reopened", "Material_two_sided").check, 0);
    EXPECT_EQ(ReadComp(second, "filter-reopened", "value_0_value").text, "0.5");
    EXPECT_NE(Item(second, "filter-reopened", "kv").find("alpha|FLOAT"), std::string::npos) << second.log;
}

}  // namespace
