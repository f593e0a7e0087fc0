// The model viewer in the real program (a child process, headless, on a copy of the project's
// content), pushed over the main menu and driven through SDL's own pointer and key events.
// The first run looks at the viewport: the lit default view read back from the frame against a
// reference, a vertex picked where the viewport's matrices put it and edited on Enter, the wheel,
// both drags, the arrow keys and F5; then the materials and the shader effects screen. The
// second run inspects a skinned model (statistics, bones, tabs by skeleton), plays, scales and
// converts animations, drops a foreign skeleton's, runs every tool and popup, the all-models
// pass with a broken model, and saves in both forms what the model reader reads back equal.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kViewer[] = "ModelViewer";
constexpr char kBlock[] = "models/test/viewer-block.model";
constexpr char kFigure[] = "models/test/viewer-figure.model";
constexpr char kFigureXml[] = "models/test/viewer-figure.xml";

class ModelViewerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

std::vector<std::string> OpenViewer() {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push " + std::string(kViewer), "wait-top " + std::string(kViewer), "wait 4"});
    return script;
}

std::vector<std::string> LoadModel(const std::string& path) {
    return {"message " + std::string(kViewer) + " LoadModel " + path, "wait 4"};
}

struct Triple {
    bool read = false;
    float x = 0, y = 0, z = 0;
};

Triple ReadTriple(const ChildRun& run, const std::string& label, const std::string& kind) {
    Triple t;
    t.read = sscanf(Item(run, label, kind).c_str(), "%f,%f,%f", &t.x, &t.y, &t.z) == 3;
    return t;
}

float ReadFloat(const ChildRun& run, const std::string& label, const std::string& kind) {
    float value = NAN;
    sscanf(Item(run, label, kind).c_str(), "%f", &value);
    return value;
}

TEST_F(ModelViewerRunTest, TheViewportDrawsPicksTurnsAndLightsTheModel) {
    std::vector<std::string> script = OpenViewer();
    Add(&script, LoadModel(kBlock));
    Add(&script, {"viewer-log loaded", "comps loaded ModelName ModelVertices ModelTriangles Tab_Skeleton Tab_Materials",
                  "viewer-pixels lit 640,360 2", "wait 2", "viewer-pixels corner 40,680 2", "wait 2"});
    // A left press on vertex 0 of the front selects it; its texts are edited on Enter.
    Add(&script, {"viewer-vertex picked 0 0", "viewer-press-vertex 0 0", "wait 3", "viewer-release", "wait 2",
                  "viewer-log picked", "comps picked Vertex_index Vertex_position Vertex_normal Vertex_color"});
    Add(&script, {"click-comp Vertex_position", "wait 2", "type 5;6;7", "wait 2", "keys Return", "wait 2",
                  "click-comp Vertex_color", "wait 2", "type ff0000", "wait 2", "keys Return", "wait 2",
                  "click-comp Vertex_normal", "wait 2", "type 0;0", "wait 2", "comps typing Vertex_normal",
                  "keys Return", "wait 2", "viewer-log edited",
                  "comps edited Vertex_index Vertex_position Vertex_normal Vertex_color"});
    // The wheel over the viewport, then a left and a right drag inside it.
    Add(&script, {"viewer-move 200,560", "wait 3", "viewer-log before_wheel", "wheel 1", "wait 3",
                  "viewer-log wheeled"});
    Add(&script, {"viewer-press 200,560", "wait 2", "viewer-move 250,570", "wait 2", "viewer-release", "wait 2",
                  "viewer-log turned"});
    Add(&script, {"viewer-press 200,560 right", "wait 2", "viewer-move 250,580 right", "wait 2",
                  "viewer-release right", "wait 2", "viewer-log panned"});
    // The point light follows the arrow keys; F5 reloads the shaders and keeps the view.
    Add(&script, {"viewer-log before_keys", "key-down Left", "wait 10",
                  "key-up Left", "wait 2", "viewer-log left", "key-down Left Shift", "key-down Up", "wait 10",
                  "key-up Up", "key-up Left Shift", "wait 2", "viewer-log shift_up", "keys F5", "wait 4",
                  "viewer-log reloaded"});
    // Materials: the figure's "body", its blend mode, then the shader effects screen for it.
    Add(&script, LoadModel(kFigure));
    Add(&script, {"click-comp Tab_Materials", "wait 3",
                  "comps materials Materials Material_resolved_shader_effect Material_tags BlendMode RenderMode "
                  "SetTexture_Diffuse Material_two_sided",
                  "select-line BlendMode MULTIPLY_2X", "click-comp BlendMode", "wait 2", "keys Escape", "wait 3",
                  "comps blend BlendMode", "viewer-log blend",
                  "message ModelViewer SetTexture_Diffuse models/test/viewer-checker.png", "wait 3",
                  "comps textured SetTexture_Diffuse", "click-comp RemoveTexture_Diffuse", "wait 3",
                  "comps untextured SetTexture_Diffuse", "click-comp ShaderEffects", "wait-top ShaderEffects",
                  "wait 4", "comps effects NumberOfShaderEffects MaterialInfo ShaderEffectName ShaderEffectList",
                  "click-comp Skinned", "wait 3", "click-comp ShowShaderEffect", "wait 3",
                  "comps skinned MaterialInfo ShaderEffectName", "click-comp Back", "wait-top ModelViewer", "wait 3",
                  "viewer-log back"});
    LogOnFailure show_log;
    ChildRun run = RunBench(script, FullWindow());
    show_log.log = run.log;

    EXPECT_EQ(Item(run, "loaded", "model"), kBlock);
    EXPECT_EQ(ReadComp(run, "loaded", "ModelName").text, "test/viewer-block.model");
    EXPECT_EQ(ReadComp(run, "loaded", "ModelVertices").text, "Vertices: 4");
    EXPECT_EQ(ReadComp(run, "loaded", "ModelTriangles").text, "Triangles: 2");
    EXPECT_FALSE(ReadComp(run, "loaded", "Tab_Skeleton").own);
    EXPECT_TRUE(ReadComp(run, "loaded", "Tab_Materials").own);
    EXPECT_EQ(Item(run, "loaded", "sizes"), "1280x720 window 1280x720");
    EXPECT_NEAR(ReadFloat(run, "loaded", "zoom"), 10.0f / std::sqrt(800.0f), 1e-3f);

    // The lit framed view: the white block under the ambient, point and directional lights,
    // against the reference read from this view when it was made; the background beside it.
    const Triple lit = ReadTriple(run, "lit", "pixel 640,360");
    ASSERT_TRUE(lit.read);
    const float reference[3] = {231.8f, 231.8f, 231.8f};
    EXPECT_NEAR(lit.x, reference[0], 1.0f);
    EXPECT_NEAR(lit.y, reference[1], 1.0f);
    EXPECT_NEAR(lit.z, reference[2], 1.0f);
    const Triple corner = ReadTriple(run, "corner", "pixel 40,680");
    ASSERT_TRUE(corner.read);
    EXPECT_NEAR(corner.x, 0.0f, 1.0f);
    EXPECT_NEAR(corner.y, 0.1f * 255.0f, 1.5f);
    EXPECT_NEAR(corner.z, 0.0f, 1.0f);

    // Vertex 0 (-20, -20, 0) through the framed start view: scaled by zoom x 16, turned by Rz,
    // Ry and Rx, panned, 400 in front of the camera, then projected with a 60-degree field of
    // view onto the 1280 x 720 window.
    const Triple start = ReadTriple(run, "loaded", "rotation"), start_pan = ReadTriple(run, "loaded", "pan");
    ASSERT_TRUE(start.read && start_pan.read);
    const float s = ReadFloat(run, "loaded", "zoom") * 16.0f;
    const float cx = std::cos(start.x), sx = std::sin(start.x), cy = std::cos(start.y), sy = std::sin(start.y);
    const float cz = std::cos(start.z), sz = std::sin(start.z);
    const float v1[3] = {cz * -20.0f + sz * -20.0f, -sz * -20.0f + cz * -20.0f, 0.0f};
    const float v2[3] = {cy * v1[0] - sy * v1[2], v1[1], sy * v1[0] + cy * v1[2]};
    const float v3[3] = {v2[0], cx * v2[1] + sx * v2[2], -sx * v2[1] + cx * v2[2]};
    const float eye[3] = {s * v3[0] + start_pan.x, s * v3[1] + start_pan.y, s * v3[2] + start_pan.z + 400.0f};
    const float expected_x = 640.0f + eye[0] * (1.7320509f * 720.0f / 1280.0f) / eye[2] * 640.0f;
    const float expected_y = 360.0f + eye[1] * 1.7320509f / eye[2] * 360.0f;
    int vx = -1, vy = -1;
    ASSERT_EQ(sscanf(Item(run, "picked", "vertex 0 0").c_str(), "%d,%d", &vx, &vy), 2);
    EXPECT_NEAR(vx, expected_x, 1.0f);
    EXPECT_NEAR(vy, expected_y, 1.0f);
    EXPECT_EQ(Item(run, "picked", "selected"), "0,0");
    EXPECT_EQ(ReadComp(run, "picked", "Vertex_index").text, "Vertex #0");
    EXPECT_EQ(ReadComp(run, "picked", "Vertex_position").text, "-20;-20;0");
    EXPECT_EQ(ReadComp(run, "picked", "Vertex_normal").text, "0;0;-1");
    EXPECT_EQ(ReadComp(run, "picked", "Vertex_color").text, "ffffffff");
    // Typing tints the box as pending; Enter applies and tints it back.
    const CompState typing = ReadComp(run, "typing", "Vertex_normal");
    EXPECT_NEAR(typing.color[0], 0.2f, 1e-3f);
    EXPECT_NEAR(typing.color[1], 1.0f, 1e-3f);
    EXPECT_EQ(ReadComp(run, "edited", "Vertex_position").text, "5;6;7");
    EXPECT_EQ(ReadComp(run, "edited", "Vertex_color").text, "ff0000ff");
    EXPECT_EQ(ReadComp(run, "edited", "Vertex_normal").text, "0;0;0");
    EXPECT_NEAR(ReadComp(run, "edited", "Vertex_normal").color[1], 1.0f, 1e-3f);
    EXPECT_EQ(Item(run, "edited", "vertex 0 0").substr(0, 33), "5;6;7 normal 0;0;0 color ffff0000");
    EXPECT_EQ(Item(run, "edited", "selected"), "0,0");

    // One wheel notch adds 0.015 to the zoom; from the framed start view, a 50-unit left drag
    // turns 1 radian about Z and a 10-unit vertical one -0.2 about X; a right drag pans by the
    // pointer's travel.
    EXPECT_NEAR(ReadFloat(run, "wheeled", "zoom") - ReadFloat(run, "before_wheel", "zoom"), 0.015f, 1e-4f);
    const Triple framed = ReadTriple(run, "wheeled", "rotation"), framed_pan = ReadTriple(run, "wheeled", "pan");
    const Triple turned = ReadTriple(run, "turned", "rotation");
    EXPECT_NEAR(turned.z - framed.z, 1.0f, 1e-3f);
    EXPECT_NEAR(turned.x - framed.x, -0.2f, 1e-3f);
    const Triple panned = ReadTriple(run, "panned", "pan");
    EXPECT_NEAR(panned.x - framed_pan.x, 50.0f, 1e-3f);
    EXPECT_NEAR(panned.y - framed_pan.y, 20.0f, 1e-3f);
    EXPECT_EQ(Item(run, "panned", "rotation"), Item(run, "turned", "rotation"));

    // The light moves 100 units a second (5 an update of 0.05 s) while an arrow is held.
    const Triple before = ReadTriple(run, "before_keys", "light");
    const Triple left = ReadTriple(run, "left", "light");
    const Triple up = ReadTriple(run, "shift_up", "light");
    ASSERT_TRUE(before.read && left.read && up.read);
    const float moved_x = before.x - left.x, moved_z = up.z - left.z;
    EXPECT_GE(moved_x, 45.0f);
    EXPECT_LE(moved_x, 70.0f);
    EXPECT_NEAR(std::fmod(moved_x, 5.0f), 0.0f, 1e-2f);
    EXPECT_FLOAT_EQ(left.y, before.y);
    EXPECT_GE(moved_z, 45.0f);
    EXPECT_FLOAT_EQ(up.y, left.y);
    EXPECT_EQ(Item(run, "reloaded", "rotation"), Item(run, "panned", "rotation"));
    EXPECT_EQ(Item(run, "reloaded", "model"), kBlock);

    // Materials.
    EXPECT_EQ(ReadComp(run, "materials", "Material_tags").text, "(NONE)");
    EXPECT_EQ(ReadComp(run, "materials", "SetTexture_Diffuse").text, "... /white.png");
    EXPECT_EQ(ReadComp(run, "materials", "Material_two_sided").check, 1);
    EXPECT_NE(ReadComp(run, "materials", "Material_resolved_shader_effect").text, "(missing)");
    EXPECT_EQ(ReadComp(run, "textured", "SetTexture_Diffuse").text, "models/test/viewer-checker.png");
    EXPECT_EQ(ReadComp(run, "untextured", "SetTexture_Diffuse").text, "Browse...");
    // The shader effects screen lists the registry and resolves the viewer's material.
    const CompState count = ReadComp(run, "effects", "NumberOfShaderEffects");
    int effects = 0;
    EXPECT_EQ(sscanf(count.text.c_str(), "%d shader effects", &effects), 1) << count.text;
    EXPECT_GT(effects, 0);
    // The resolved line is the registry's answer for the material under the two switches, as the
    // viewer's read-back asks the registry for it: off and off, then skinned.
    const std::string material = Item(run, "back", "material");
    const size_t resolved_at = material.find(" resolved ");
    ASSERT_NE(resolved_at, std::string::npos) << material;
    std::vector<std::string> resolved;
    std::string rest = material.substr(resolved_at + 10);
    for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest = rest.substr(comma + 1)) {
        resolved.push_back(rest.substr(0, comma));
    }
    resolved.push_back(rest);
    ASSERT_EQ(resolved.size(), 4u) << material;
    EXPECT_EQ(ReadComp(run, "effects", "MaterialInfo").text, "Id: 'body'\\nResolved shader: '" + resolved[0] + "'\\n");
    EXPECT_EQ(ReadComp(run, "skinned", "MaterialInfo").text, "Id: 'body'\\nResolved shader: '" + resolved[1] + "'\\n");
    EXPECT_EQ(ReadComp(run, "skinned", "ShaderEffectName").text, resolved[1] == "null" ? "" : resolved[1]);
    EXPECT_EQ(Item(run, "back", "model"), kFigure);
}

TEST_F(ModelViewerRunTest, ASkinnedModelIsInspectedAnimatedReworkedAndSaved) {
    std::vector<std::string> script = OpenViewer();
    Add(&script, LoadModel(kFigure));
    Add(&script, {"viewer-broken-model models/test/viewer-broken.model",
                  "comps stats ModelName ModelVertices ModelTriangles ModelSurfaces ModelBones ModelVertexWeights "
                  "Tab_Skeleton Tab_Animation",
                  "click-comp Tab_Skeleton", "wait 3", "click-comp Bones 2", "wait 3",
                  "comps bone Skeleton_name NumberOfBones BoneGroups BoneId BoneParentId BonePosition BoneRotation "
                  "TabGroup_Skeleton TabGroup_File"});
    // Two animations: the figure's own sway and the strip's curl (bound to the figure), played
    // at half speed, the first made additive.
    Add(&script, {"click-comp Tab_Animation", "wait 3", "click-comp LoadAnimationSequence_0", "wait 2",
                  "pick-file models/test/figure-viewer-sway.anim", "wait 3", "click-comp LoadAnimationSequence_1",
                  "wait 2", "pick-file models/test/strip-viewer-curl.anim", "wait 3",
                  "comps slots LoadAnimationSequence_0 Animation_0_length LoadAnimationSequence_1",
                  "click-comp Animation_0_play", "wait 1", "viewer-log playing_start", "wait 20",
                  "viewer-log playing", "click-comp ConvertAnimationSequenceToAdditive_0", "wait 2",
                  "viewer-log additive"});
    // The other form of the same skeleton keeps the slots; the strip's skeleton empties them.
    Add(&script, LoadModel(kFigureXml));
    Add(&script, {"viewer-log xml_form"});
    Add(&script, LoadModel("models/strip.model"));
    Add(&script, {"viewer-log strip", "comps strip LoadAnimationSequence_0 Animation_0_controls"});
    // The tools on the block, each popup answered, then saving in both forms and "save as".
    Add(&script, LoadModel(kBlock));
    Add(&script, {"click-comp Tab_File", "wait 2", "click-comp ScaleModel", "wait 2", "viewer-log scaled",
                  "click-comp ScaleModel", "wait 2", "viewer-log not_scaled", "click-comp FlipNormals", "wait 2",
                  "click-comp ReverseTriangleOrder", "wait 2", "viewer-log flipped", "click-comp GenerateNormals",
                  "wait 2", "click-comp GenerateTangentsAndBitangents", "wait 2", "viewer-log generated",
                  "click-comp OptimizeModel", "wait-top EditorPopup", "wait 3", "comps optimized Title Text",
                  "click-comp Button_0", "wait-top ModelViewer", "wait 3", "click-comp SaveModel",
                  "wait-top EditorPopup", "wait 3", "comps saved Title Text", "click-comp Button_0",
                  "wait-top ModelViewer", "wait 3", "viewer-compare saved " + std::string(kBlock)});
    Add(&script, LoadModel("models/test/viewer-block.xml"));
    Add(&script, {"click-comp FlipNormals", "wait 2", "click-comp SaveModel", "wait-top EditorPopup", "wait 3",
                  "comps saved_xml Title Text", "click-comp Button_0", "wait-top ModelViewer", "wait 3",
                  "viewer-compare saved_xml models/test/viewer-block.xml", "click-comp SaveModelAs", "wait 3",
                  "viewer-compare saved_as models/test/viewer-copy.model"});
    // Every model loaded, optimised and saved; the broken one only warned of.
    Add(&script, LoadModel(kFigure));
    Add(&script, {"click-comp LoadAndSaveAllModels", "wait 4", "viewer-log all_saved",
                  "viewer-compare all_saved " + std::string(kFigure), "click-comp Exit", "wait-top MainMenu",
                  "wait 2"});
    BenchOptions options;
    options.answers = {"2", "", "res://data/models/test/viewer-copy"};
    options.files = {{"models/test/viewer-broken.model", "not a model"}};
    LogOnFailure show_log;
    RunDirectory directory;
    ChildRun run = RunBenchIn(directory, script, options);
    show_log.log = run.log;

    EXPECT_EQ(ReadComp(run, "stats", "ModelName").text, "test/viewer-figure.model");
    EXPECT_EQ(ReadComp(run, "stats", "ModelVertices").text, "Vertices: 12");
    EXPECT_EQ(ReadComp(run, "stats", "ModelTriangles").text, "Triangles: 6");
    EXPECT_EQ(ReadComp(run, "stats", "ModelSurfaces").text, "Surfaces: 3");
    EXPECT_EQ(ReadComp(run, "stats", "ModelBones").text, "Bones: 3");
    EXPECT_EQ(ReadComp(run, "stats", "ModelVertexWeights").text, "Vertex Weights: 16");
    EXPECT_TRUE(ReadComp(run, "stats", "Tab_Skeleton").own);
    EXPECT_TRUE(ReadComp(run, "stats", "Tab_Animation").own);
    EXPECT_EQ(ReadComp(run, "bone", "Skeleton_name").text, "figure");
    EXPECT_EQ(ReadComp(run, "bone", "NumberOfBones").text, "3 Bones");
    EXPECT_EQ(ReadComp(run, "bone", "BoneId").text, "spine");
    EXPECT_EQ(ReadComp(run, "bone", "BoneParentId").text, "hip-root");
    EXPECT_EQ(ReadComp(run, "bone", "BonePosition").text, "x=0.00 y=-20.00 z=0.00");
    EXPECT_EQ(ReadComp(run, "bone", "BoneRotation").text,
              "x-axis: (1.00 0.00 0.00)\\ny-axis: (0.00 1.00 0.00)\\nz-axis: (0.00 0.00 1.00)\\n");
    EXPECT_TRUE(ReadComp(run, "bone", "TabGroup_Skeleton").own);
    EXPECT_FALSE(ReadComp(run, "bone", "TabGroup_File").own);
    EXPECT_NE(Item(run, "bone", "lines BoneGroups").find("TorsoOnly"), std::string::npos)
        << Item(run, "bone", "lines BoneGroups");

    EXPECT_EQ(ReadComp(run, "slots", "LoadAnimationSequence_0").text, "sway");
    EXPECT_EQ(ReadComp(run, "slots", "Animation_0_length").text, "2.00");
    EXPECT_EQ(ReadComp(run, "slots", "LoadAnimationSequence_1").text, "curl");
    // Speed 0.5 (the slider's start) plays one second a second: 20 updates of 0.05 s are one
    // second, half the sway's length; the key slider follows.
    float start_time = NAN, start_key = NAN, time = NAN, key = NAN;
    char name[32] = "";
    int additive = -1;
    ASSERT_EQ(sscanf(Item(run, "playing_start", "slot 0").c_str(), "%31s %d %f %f", name, &additive, &start_time,
                     &start_key), 4);
    ASSERT_EQ(sscanf(Item(run, "playing", "slot 0").c_str(), "%31s %d %f %f", name, &additive, &time, &key), 4);
    EXPECT_NEAR(time - start_time, 1.0f, 0.11f);
    EXPECT_NEAR(key, time / 2.0f, 1e-3f);
    EXPECT_EQ(Item(run, "playing", "slot 1").substr(0, 7), "curl 0 ");
    EXPECT_EQ(Item(run, "additive", "slot 0").substr(0, 7), "sway 1 ");
    EXPECT_EQ(Item(run, "xml_form", "slot 0").substr(0, 5), "sway ");
    EXPECT_EQ(Item(run, "strip", "slot 0").substr(0, 7), "(empty)");
    EXPECT_EQ(Item(run, "strip", "slot 1").substr(0, 7), "(empty)");
    EXPECT_EQ(ReadComp(run, "strip", "LoadAnimationSequence_0").text, "Load Animation...");
    EXPECT_FALSE(ReadComp(run, "strip", "Animation_0_controls").own);

    // Scale 2, then an empty answer changes nothing; normals flipped, triangles reversed.
    EXPECT_EQ(Item(run, "scaled", "vertex 0 0").substr(0, 12), "-40;-40;0 no");
    EXPECT_EQ(Item(run, "not_scaled", "vertex 0 0").substr(0, 12), "-40;-40;0 no");
    EXPECT_NE(Item(run, "flipped", "vertex 0 0").find("normal -0;-0;1 "), std::string::npos)
        << Item(run, "flipped", "vertex 0 0");
    EXPECT_NE(Item(run, "flipped", "vertex 0 0").find("index0 2"), std::string::npos);
    EXPECT_EQ(ReadComp(run, "optimized", "Title").text, "Model already optimal");
    EXPECT_EQ(ReadComp(run, "optimized", "Text").text, kBlock);
    EXPECT_EQ(ReadComp(run, "saved", "Title").text, "Save Successful");
    EXPECT_EQ(Item(run, "saved", std::string("same ") + kBlock), "1");
    EXPECT_EQ(ReadComp(run, "saved_xml", "Title").text, "Save Successful");
    EXPECT_EQ(Item(run, "saved_xml", "same models/test/viewer-block.xml"), "1");
    EXPECT_EQ(Item(run, "saved_as", "same models/test/viewer-copy.model"), "1");
    EXPECT_TRUE(fs::exists(directory.Res() / "models/test/viewer-copy.model"));

    EXPECT_EQ(1, run.Count("Selected 'res://data/models/test/viewer-copy'"));

    // The all-models pass warned of the broken model, left its file alone and showed the figure
    // again from the saved data.
    bool warned = false;
    for (const std::string& text : Items(run, "all_saved", "console")) {
        warned |= text == "Model 'models/test/viewer-broken.model' is not valid.";
    }
    EXPECT_TRUE(warned);
    EXPECT_EQ(ReadFile(directory.Res() / "models/test/viewer-broken.model"), "not a model");
    EXPECT_EQ(Item(run, "all_saved", "selected"), "-1,-1");
    EXPECT_EQ(Item(run, "all_saved", std::string("same ") + kFigure), "1");
}

}  // namespace
