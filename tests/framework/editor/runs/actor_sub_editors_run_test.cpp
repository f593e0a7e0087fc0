// The actor type's sub-editors in the real program (a child process, headless, on a copy of the
// project's content with a scripted test type written into it): the material overrides of its
// diffuse- and normal-mapped model and the refusal of a type without a model; the AI class
// chosen with its descriptions, behaviours, the script reply and the cache file taken over on
// activation and on leaving; the interactions list with the preview's marker, the ON_INTERVAL
// warning, the id rules, an added interaction and an external script's metadata; and the
// program quitting with all three open.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kType[] = "actors/test/sub-editors.xml";
constexpr char kNoThink[] = "actors/test/sub-editors-no-think.xml";
constexpr char kModel[] = "models/test/sub-editors.xml";

// The project's cube with its material diffuse- and normal-mapped.
std::string MappedCube() {
    std::ifstream in((BuildDirectory() / "res" / "models" / "cube.xml").string());
    std::stringstream text;
    text << in.rdbuf();
    std::string model = text.str();
    const std::string plain = "<node id=\"cube\"\n  />";
    const size_t at = model.find(plain);
    if (at != std::string::npos) {
        model.replace(at, plain.size(),
                      "<node id=\"cube\" diffuse_map=\"models/textures/white.png\" "
                      "normal_map=\"models/textures/black.png\" color=\"0.5,0.25,0,1\" />");
    }
    return model;
}

std::string TypeFile(const char* ai, const char* interactions, bool with_model) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
        "<array id=\"INFO\"><node id=\"version\" value=\"1\"/><node id=\"name\" value=\"Sub Editors\"/></array>\n"
        "<array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"STATIC\"/></array>\n"
        "<array id=\"AI_PARAMETERS\" ai=\"" +
        std::string(ai) +
        "\"></array>\n"
        "<array id=\"SCRIPTS\"><node id=\"embedded_ai_script\"><![CDATA[function OnThink(so_actor, tdelta) {}]]>"
        "</node></array>\n";
    if (with_model) {
        text += "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Model\"/><node id=\"model\" value=\"" +
                std::string(kModel) + "\"/></array>\n";
    } else {
        text += "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/></array>\n";
    }
    text += "<array id=\"INTERACTIONS\"><node " + std::string(interactions) + "/></array>\n</root>\n";
    return text;
}

constexpr char kMetadataScript[] =
    "function GetMetadata()\n{\n return { interaction_text = \"Read from metadata\", interaction_radius = 120.0 };\n}\n"
    "function OnInteraction(so_self, so_activator)\n{\n}\n";

std::vector<std::string> Click(const std::string& name) { return {"click-comp " + name, "wait 3"}; }

bool Near(float a, float b) { return a > b - 0.01f && a < b + 0.01f; }

class ActorSubEditorsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(ActorSubEditorsRunTest, OverridesAIPropertiesAndInteractions) {
    BenchOptions options;
    options.size = kFullWindow;
    options.files = {
        {kModel, MappedCube()},
        {kType,
         TypeFile(
             "Scriptable",
             "interaction_0_id=\"open\" interaction_0_trigger=\"PRESS_BUTTON\" interaction_0_attach_offset=\"0,0,20\" "
             "interaction_1_id=\"tick\" interaction_1_trigger=\"ON_INTERVAL\"",
             true)},
        {kNoThink, TypeFile("Null", "interaction_0_id=\"pulse\" interaction_0_trigger=\"ON_INTERVAL\"", false)},
        {"scripts/interactions/test.nut", kMetadataScript},
    };
    const std::string type = kType;
    std::vector<std::string> script = MenuUp();
    // Material overrides: listed, rows of the used slots only, a picked colour and texture written back.
    Add(&script, {"message ModelMaterialOverrides SetActorType " + type, "push ModelMaterialOverrides",
                  "wait-top ModelMaterialOverrides", "wait 4",
                  "comps mmo Materials MaterialColor MaterialGlowColor Texture_diffuse Texture_normal Texture_specular "
                  "Texture_custom"});
    Add(&script, Click("MaterialColor"));
    Add(&script, {"actor-color 0,1,0,1", "wait 3"});
    Add(&script, Click("Texture_normal"));
    Add(&script, {"pick-file models/textures/white.png", "wait 3", "comps mmo-picked MaterialColor KeyValueStore"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu", "actor-log mmo-left " + type});
    // A type without a model: the popup, and the screen closes itself.
    Add(&script, {"message ModelMaterialOverrides SetActorType " + std::string(kNoThink), "push ModelMaterialOverrides",
                  "wait-top EditorPopup", "wait 3", "comps nomodel Title Text"});
    Add(&script, Click("Button_0"));
    Add(&script, {"wait-top MainMenu"});
    // AI properties: a stale cache file goes on entry; the AI classes with their descriptions.
    Add(&script,
        {"actor-cache " + type + " stale", "message ActorTypeAIProperties SetActorType " + type,
         "push ActorTypeAIProperties", "wait-top ActorTypeAIProperties", "wait 3", "actor-cache-log entry " + type});
    Add(&script, Click("ActorAI"));
    Add(&script,
        {"actor-log select " + type, "message ActorTypeAIProperties SelectedActorAI ScriptableBehavioral", "wait 3"});
    // The value selector the click opened goes without an answer of its own.
    Add(&script, {"keys Escape", "wait-top ActorTypeAIProperties"});
    Add(&script, Click("AddAIBehavior"));
    Add(&script,
        {"message ActorTypeAIProperties SelectedAIBehavior Explode", "wait 3", "keys Escape",
         "wait-top ActorTypeAIProperties",
         "comps behaviours ActorAI AIBehaviors EditBehaviorKeyValues RemoveSelectedAIBehavior panel_behaviors"});
    Add(&script, Click("RemoveSelectedAIBehavior"));
    Add(&script, {"comps removed AIBehaviors EditBehaviorKeyValues RemoveSelectedAIBehavior",
                  "message ActorTypeAIProperties ActorAIScript \\s\\n\\t", "wait 3", "actor-log blank " + type});
    // The cache file written outside: taken over when the program becomes active, kept; then
    // taken over and deleted on leaving.
    Add(&script, {"actor-cache " + type + " function\\sOnThink(a,\\st)\\s{\\sreturn\\s1|2;\\s}", "actor-focus",
                  "wait 4", "comps focus script_preview", "actor-log focus " + type, "actor-cache-log focus " + type,
                  "actor-cache " + type + " function\\sOnThink(a,\\st)\\s{}"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu", "actor-log ai-left " + type, "actor-cache-log ai-left " + type});
    // Interactions: the list, the marker of the selected one twice, the interval warning.
    Add(&script, {"actor-interactions " + std::string(kNoThink), "wait-top ActorInteractions", "wait 3",
                  "actor-console warn ON_INTERVAL"});
    // The interaction's id changed: leaving asks; "Exit" leaves unsaved.
    Add(&script, {"click-comp Interaction_id", "wait 2", "type s", "wait 3"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top EditorPopup", "comps prompt Title Text Button_0 Button_1 Button_2"});
    Add(&script, Click("Button_1"));
    Add(&script, {"wait-top MainMenu", "actor-interactions " + type, "wait-top ActorInteractions", "wait 4",
                  "comps int Interactions InteractionInfo Interaction_controller_button "
                  "Interaction_trigger_parameter_float",
                  "actor-marks marks0", "wait 7", "actor-marks marks1"});
    // The id typed over: another interaction's id is refused, then one more letter makes it free.
    Add(&script, {"click-comp Interaction_id", "wait 2", "type tick", "wait 3", "comps refused Interaction_id",
                  "type s", "wait 3", "comps typed Interaction_id Interactions"});
    Add(&script, Click("AddInteraction"));
    Add(&script, Click("Interaction_external_script"));
    Add(&script, {"pick-file scripts/interactions/test.nut", "wait 3",
                  "comps external Interactions Interaction_script_to_run_on_interaction"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top EditorPopup"});
    Add(&script, Click("Button_1"));
    Add(&script, {"wait-top MainMenu", "actor-log int-left " + type});
    // The program quits with the three editors open over each other.
    Add(&script, {"actor-interactions " + type, "wait-top ActorInteractions", "wait 2",
                  "message ModelMaterialOverrides SetActorType " + type, "push ModelMaterialOverrides",
                  "wait-top ModelMaterialOverrides", "wait 2", "message ActorTypeAIProperties SetActorType " + type,
                  "push ActorTypeAIProperties", "wait-top ActorTypeAIProperties", "wait 2"});

    const ChildRun run = RunBench(script, options);
    LogOnFailure on_failure;
    on_failure.log = run.log;

    // Material overrides.
    EXPECT_EQ(Item(run, "mmo", "lines Materials"), "0|cube=cube");
    EXPECT_TRUE(ReadComp(run, "mmo", "Texture_diffuse").own);
    EXPECT_TRUE(ReadComp(run, "mmo", "Texture_normal").own);
    EXPECT_FALSE(ReadComp(run, "mmo", "Texture_specular").own);
    EXPECT_FALSE(ReadComp(run, "mmo", "Texture_custom").own);
    const CompState swatch = ReadComp(run, "mmo", "MaterialColor");
    EXPECT_TRUE(Near(swatch.color[0], 0.5f) && Near(swatch.color[1], 0.25f)) << Item(run, "mmo", "color MaterialColor");
    const std::vector<std::string> left = Items(run, "mmo-left", "actor kv");
    bool color_written = false, texture_written = false;
    for (const std::string& kv : left) {
        if (kv.rfind("color_material_cube|", 0) == 0) color_written = kv.find("|1|0,1,0,1") != std::string::npos;
        if (kv.rfind("mtl_tex_normal_cube|", 0) == 0) texture_written = kv.find("|1|") != std::string::npos;
    }
    EXPECT_TRUE(color_written) << "PERSISTENT color_material_cube with the picked colour";
    EXPECT_TRUE(texture_written) << "PERSISTENT mtl_tex_normal_cube";
    EXPECT_EQ(ReadComp(run, "nomodel", "Title").text, "No 3D Model");
    EXPECT_EQ(ReadComp(run, "nomodel", "Text").text, "ActorType doesn't have initial model.");

    // AI properties.
    EXPECT_EQ(Item(run, "entry", "actor cache"), "0") << "a stale cache file is deleted on entry";
    EXPECT_EQ(Item(run, "select", "actor selector"), "Select AI");
    const std::string choices = Item(run, "select", "actor choices");
    EXPECT_EQ(choices.rfind("Null,Scriptable,ScriptableBehavioral,", 0), 0u) << choices;
    EXPECT_NE(Item(run, "select", "actor descriptions").find("Also supports behaviors."), std::string::npos);
    EXPECT_EQ(ReadComp(run, "behaviours", "ActorAI").text, "ScriptableBehavioral");
    EXPECT_EQ(Item(run, "behaviours", "line AIBehaviors"), "Explode");
    EXPECT_TRUE(ReadComp(run, "behaviours", "panel_behaviors").own);
    EXPECT_TRUE(ReadComp(run, "behaviours", "RemoveSelectedAIBehavior").active);
    EXPECT_EQ(Item(run, "removed", "lines AIBehaviors"), "-1|0");
    EXPECT_FALSE(ReadComp(run, "removed", "RemoveSelectedAIBehavior").active);
    EXPECT_FALSE(ReadComp(run, "removed", "EditBehaviorKeyValues").active);
    EXPECT_EQ(Item(run, "blank", "actor script"), "") << "a blank reply clears the script";
    EXPECT_EQ(Item(run, "focus", "actor script"), "function OnThink(a, t) { return 1|2; }");
    EXPECT_NE(ReadComp(run, "focus", "script_preview").text.find("1||2"), std::string::npos);
    EXPECT_EQ(Item(run, "focus", "actor cache"), "1") << "activation keeps the file";
    EXPECT_EQ(Item(run, "ai-left", "actor script"), "function OnThink(a, t) {}");
    EXPECT_EQ(Item(run, "ai-left", "actor cache"), "0") << "leaving deletes the file";

    // Interactions.
    EXPECT_EQ(
        Item(run, "warn", "actor console"),
        "Actor AI 'Null' doesn't support TriggerType ON_INTERVAL for interaction 'pulse'. Change it AI that calls "
        "OnThink.");
    EXPECT_EQ(ReadComp(run, "prompt", "Title").text, "Unsaved changes");
    EXPECT_EQ(
        ReadComp(run, "prompt", "Text").text,
        "Actor type 'actors/test/sub-editors-no-think.xml' has unsaved changes.\\n\\nSave changes before leaving?");
    EXPECT_EQ(ReadComp(run, "prompt", "Button_2").text, "Cancel");
    EXPECT_EQ(Items(run, "int", "line Interactions"), (std::vector<std::string>{"open", "tick"}));
    EXPECT_TRUE(ReadComp(run, "int", "InteractionInfo").own);
    EXPECT_TRUE(ReadComp(run, "int", "Interaction_controller_button").own);
    EXPECT_FALSE(ReadComp(run, "int", "Interaction_trigger_parameter_float").own);
    for (const char* label : {"marks0", "marks1"}) {
        EXPECT_EQ(Item(run, label, "actor marks"), "3") << label;
        const std::vector<std::string> boxes = Items(run, label, "actor box");
        ASSERT_EQ(boxes.size(), 2u) << label;
        float inner = 0, outer = 0, x = 0, y = 0, z = 0, ox = 0, oy = 0, oz = 0;
        ASSERT_EQ(sscanf(boxes[0].c_str(), "%f|%f,%f,%f", &inner, &x, &y, &z), 4);
        ASSERT_EQ(sscanf(boxes[1].c_str(), "%f|%f,%f,%f", &outer, &ox, &oy, &oz), 4);
        EXPECT_TRUE(Near(inner, 0.25f)) << boxes[0];
        EXPECT_TRUE(outer >= 2.0f - 0.01f && outer <= 3.0f + 0.01f) << boxes[1];
        EXPECT_TRUE(Near(x, ox) && Near(y, oy) && Near(z, oz)) << "both boxes at the interaction's position";
        char text[64] = "";
        float tx = 0, ty = 0, tz = 0;
        ASSERT_EQ(sscanf(Item(run, label, "actor text").c_str(), "%63[^|]|%f,%f,%f", text, &tx, &ty, &tz), 4);
        EXPECT_STREQ(text, "open");
        EXPECT_TRUE(Near(tx, x + 10.0f) && Near(ty, y - 6.0f) && Near(tz, z));
        EXPECT_NE(Item(run, label, "actor text").find("|0.50|0.00,1.00,0.00,0.75"), std::string::npos);
    }
    EXPECT_NE(Item(run, "marks0", "actor box"), "(missing)");
    EXPECT_NE(Items(run, "marks0", "actor box")[1], Items(run, "marks1", "actor box")[1]) << "the outer box pulses";
    const CompState refused = ReadComp(run, "refused", "Interaction_id");
    EXPECT_TRUE(Near(refused.color[0], 1.0f) && Near(refused.color[1], 0.0f))
        << Item(run, "refused", "color Interaction_id");
    const CompState typed = ReadComp(run, "typed", "Interaction_id");
    EXPECT_TRUE(Near(typed.color[1], 1.0f)) << Item(run, "typed", "color Interaction_id");
    EXPECT_EQ(Items(run, "typed", "line Interactions"), (std::vector<std::string>{"ticks", "tick"}));
    EXPECT_EQ(Items(run, "external", "line Interactions"), (std::vector<std::string>{"ticks", "tick", "id2"}));
    EXPECT_FALSE(ReadComp(run, "external", "Interaction_script_to_run_on_interaction").own)
        << "inline scripts hidden with an external script";
    const std::vector<std::string> kept = Items(run, "int-left", "actor interaction");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], "ticks|PRESS_BUTTON||80");
    EXPECT_EQ(kept[1], "tick|ON_INTERVAL||80");
    EXPECT_EQ(kept[2], "id2|PRESS_BUTTON|Read from metadata|120") << "the script's GetMetadata() set its fields";
}

}  // namespace
